// The program's arguments: Qt's own options pass, one file is taken as its bytes, the rest
// is a usage error.
#include "ui/command_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/case_name.h"

namespace {

using Action = CCommandLine::Action;

// Which fields are compared depends on action: file, platform and display for Run, errorNames for
// Fail, and nothing further for Help and Version.
struct Row {
    const char* note;
    std::vector<const char*> args;  // after the program name
    Action action;
    const char* file;  // nullptr: none
    const char* platform;
    const char* display;
    const char* errorNames;  // a part the error line must quote
};

// An option that needs a value takes the next argument. In the row with seven arguments,
// "-platform" takes "xcb" and "--display" takes ":3", while "-style=Fusion" and "-reverse" take
// nothing, which leaves "a.torrent" as the one file. After "--" a leading dash no longer marks an
// option.
const Row kRows[] = {
    {"nothing", {}, Action::Run, nullptr, "", "", ""},
    {"one file", {"a.torrent"}, Action::Run, "a.torrent", "", "", ""},
    {"file bytes kept as they are",
     {"/t/bad\xff\xfe.torrent"},
     Action::Run,
     "/t/bad\xff\xfe.torrent",
     "",
     "",
     ""},
    {"help", {"--help"}, Action::Help, nullptr, "", "", ""},
    {"short help before a file", {"-h", "a.torrent"}, Action::Help, nullptr, "", "", ""},
    {"version", {"--version"}, Action::Version, nullptr, "", "", ""},
    {"Qt options around the file",
     {"-platform", "xcb", "-style=Fusion", "a.torrent", "--display", ":3", "-reverse"},
     Action::Run,
     "a.torrent",
     "xcb",
     ":3",
     ""},
    {"platform given inline", {"--platform=offscreen"}, Action::Run, nullptr, "offscreen", "", ""},
    {"a dash file after --", {"--", "-x.torrent"}, Action::Run, "-x.torrent", "", "", ""},
    {"a lone dash is a name", {"-"}, Action::Run, "-", "", "", ""},
    {"unknown option",
     {"--frobnicate", "a.torrent"},
     Action::Fail,
     nullptr,
     "",
     "",
     "--frobnicate"},
    {"unknown single dash", {"-q"}, Action::Fail, nullptr, "", "", "-q"},
    {"Qt option without its value",
     {"a.torrent", "-platform"},
     Action::Fail,
     nullptr,
     "",
     "",
     "-platform"},
    {"two files", {"a.torrent", "b.torrent"}, Action::Fail, nullptr, "", "", "b.torrent"},
};

class CommandLine : public testing::TestWithParam<Row> {};

TEST_P(CommandLine, Parses) {
    const Row& row = GetParam();
    // Index 0 is the program name, so argc is one more than the row's arguments. No null pointer
    // ends the array; the parser has to go by the count.
    std::vector<const char*> argv{"quenfold"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    const CCommandLine parsed = ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(parsed.action, row.action);
    if (row.action == Action::Run) {
        // Asserted because the dereference below needs a value whenever the row names a file.
        ASSERT_EQ(parsed.file.has_value(), row.file != nullptr);
        if (row.file) {
            // native() gives the stored bytes, so "\xff\xfe" is compared without any text
            // conversion.
            EXPECT_EQ(parsed.file->native(), row.file);
        }
        EXPECT_EQ(parsed.strPlatform, row.platform);
        EXPECT_EQ(parsed.strDisplay, row.display);
    }
    if (row.action == Action::Fail) {
        // The wording is left free; the line only has to quote the offending argument.
        EXPECT_NE(parsed.strError.find(row.errorNames), std::string::npos) << parsed.strError;
        EXPECT_EQ(parsed.strError.find('\n'), std::string::npos) << "one line";
    }
}

// Each row becomes a test of its own, so one failing row does not hide the others.
INSTANTIATE_TEST_SUITE_P(Rows, CommandLine, testing::ValuesIn(kRows), CaseName);

TEST(CommandLineTexts, HelpNamesTheOptionsVersionIsOneLine) {
    const std::string help = HelpText();
    EXPECT_NE(help.find("--help"), std::string::npos);
    EXPECT_NE(help.find("--version"), std::string::npos);
    const std::string version = VersionText();
    // The first newline must also be the last character, so a missing one or text after it fails.
    EXPECT_EQ(version.find('\n'), version.size() - 1);
}

}  // namespace
