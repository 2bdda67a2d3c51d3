/*
 * Reads the program's arguments into a CCommandLine and builds the help, version and error texts.
 * ParseCommandLine walks the arguments once, returning early for help, version or the first error;
 * otherwise it collects one file and the platform and display values. Qt's own options are
 * recognized from a table so that they are not refused and their values are not taken for the
 * file. The message constants are stored in code page 936 and are converted to UTF-8 before use.
 */
#include "ui/command_line.h"

#include <array>
#include <string_view>

#include "platform/codepage.h"
#include "text_messages.h"

namespace {

// Qt's standard options (QGuiApplication, QApplication, the xcb platform), with whether the
// next argument is their value. Qt accepts them with one dash or two.
struct QtOption {
    // Without dashes, because the parser strips one or two before comparing.
    std::string_view name;
    bool bTakesValue;
};
constexpr std::array kQtOptions{
    QtOption{"platform", true},        QtOption{"platformpluginpath", true},
    QtOption{"platformtheme", true},   QtOption{"plugin", true},
    QtOption{"qwindowgeometry", true}, QtOption{"qwindowicon", true},
    QtOption{"qwindowtitle", true},    QtOption{"geometry", true},
    QtOption{"title", true},           QtOption{"icon", true},
    QtOption{"display", true},         QtOption{"name", true},
    QtOption{"session", true},         QtOption{"style", true},
    QtOption{"stylesheet", true},      QtOption{"reverse", false},
    QtOption{"widgetcount", false},    QtOption{"testability", false},
    QtOption{"nograb", false},         QtOption{"dograb", false},
    QtOption{"sync", false},           QtOption{"visual", true},
    QtOption{"qmljsdebugger", false},
};

std::string Utf8Of(const char* cp936) {
    return EncodeUtf8(DecodeCp936(cp936));
}

// `format` with its one "%s" replaced by `value` (both UTF-8).
std::string Fill(const char* cp936Format, std::string_view value) {
    std::string text = Utf8Of(cp936Format);
    // Plain text replacement rather than printf formatting, so a '%' in the user's argument has no
    // effect.
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

// Starts from a fresh result, so a file or option value parsed earlier is dropped when parsing
// ends early.
CCommandLine Only(CCommandLine::Action action) {
    CCommandLine result;
    result.action = action;
    return result;
}

CCommandLine Failure(std::string line) {
    CCommandLine result = Only(CCommandLine::Action::Fail);
    result.strError = std::move(line);
    return result;
}

}  // namespace

CCommandLine ParseCommandLine(int argc, const char* const* argv) {
    CCommandLine result;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        // A lone "-" fails the size test and is taken as a file name, as is everything after "--".
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            // Acts on the first match in order: an unknown option further left has already failed,
            // and one further right is not looked at.
            if (arg == "--help" || arg == "-h")
                return Only(CCommandLine::Action::Help);
            if (arg == "--version" || arg == "-v")
                return Only(CCommandLine::Action::Version);
            std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
            std::string_view inlineValue;
            bool hasInlineValue = false;
            if (const size_t eq = name.find('='); eq != std::string_view::npos) {
                // Cuts at the first '=' only, so the value may contain more of them: "--title=a=b"
                // gives the name "title" and the value "a=b".
                inlineValue = name.substr(eq + 1);
                name = name.substr(0, eq);
                hasInlineValue = true;
            }
            const QtOption* known = nullptr;
            for (const QtOption& option : kQtOptions)
                if (option.name == name)
                    known = &option;
            if (!known)
                return Failure(Fill(msg::kCmdUnknownOption, arg));
            std::string_view value = inlineValue;
            // An inline value, even an empty one as in "--display=", keeps the next argument from
            // being consumed.
            if (known->bTakesValue && !hasInlineValue) {
                if (i + 1 >= argc)
                    return Failure(Fill(msg::kCmdMissingValue, arg));
                // The next argument is taken as it stands, even if it begins with a dash, and
                // advancing `i` keeps the loop from reading it again as an option or file.
                value = argv[++i];
            }
            // Just these two values are kept, and a repeated option overrides the earlier one. The
            // other options are accepted and passed over.
            if (name == "platform")
                result.strPlatform = value;
            if (name == "display")
                result.strDisplay = value;
            continue;
        }
        if (result.file)
            return Failure(Fill(msg::kCmdTooManyFiles, arg));
        result.file = std::filesystem::path(std::string(arg));
    }
    return result;
}

std::string HelpText() {
    return Utf8Of(msg::kCmdHelp) + "\n";
}

std::string VersionText() {
    return Utf8Of(msg::kCmdVersion) + "\n";
}
