#pragma once

#include <filesystem>
#include <optional>
#include <string>

// What the program's arguments ask for. Qt's own options (-platform, -display, -style, ...)
// are passed over here and left for QApplication.
struct CCommandLine {
    enum class Action { Run, Help, Version, Fail };
    Action action = Action::Run;
    // The file to open at start, as the file system's own bytes.
    std::optional<std::filesystem::path> file;
    // The value of Qt's -platform and -display options, empty when not given.
    std::string strPlatform;
    std::string strDisplay;
    // For Fail: the one line to print (UTF-8, no newline).
    std::string strError;
};

CCommandLine ParseCommandLine(int argc, const char* const* argv);

// The texts printed for --help and --version (UTF-8, ending in a newline).
std::string HelpText();
std::string VersionText();

// Exit status for a command line that cannot be run.
constexpr int kExitUsage = 2;
