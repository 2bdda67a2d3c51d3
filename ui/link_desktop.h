#pragma once

#include <QString>
#include <vector>

#include "platform/cstring.h"

// Result codes of opening an address, numbered as the link's message table knows them:
// greater than 32 is success.
constexpr int SE_ERR_OUTOFRESOURCES = 0;
constexpr int ERROR_FILE_NOT_FOUND = 2;
constexpr int ERROR_PATH_NOT_FOUND = 3;
constexpr int SE_ERR_ACCESSDENIED = 5;
constexpr int SE_ERR_OOM = 8;
constexpr int ERROR_BAD_FORMAT = 11;
constexpr int SE_ERR_SHARE = 26;
constexpr int SE_ERR_ASSOCINCOMPLETE = 27;
constexpr int SE_ERR_DDETIMEOUT = 28;
constexpr int SE_ERR_DDEFAIL = 29;
constexpr int SE_ERR_DDEBUSY = 30;
constexpr int SE_ERR_NOASSOC = 31;
constexpr int SE_ERR_DLLNOTFOUND = 32;
constexpr int ERROR_MORE_DATA = 234;
// What the desktop layer answers when something was started.
constexpr int kOpenStarted = 33;

constexpr int SW_SHOW = 5;
constexpr unsigned kRegistryValueSize = 260;  // bytes of a default value, terminator included
constexpr size_t kOpenCommandSize = 520;  // bytes of the fallback's command, terminator included

// What the link control needs from the desktop; tests put their own in its place.
class CLinkDesktop {
public:
    virtual ~CLinkDesktop() = default;
    // Opens the address with the desktop's handler ("open" verb).
    virtual int ShellOpen(const CString& address, int showCommand) = 0;
    // The default value of a key under the file-type classes: ".htm" gives the class of HTML
    // files, "<class>\shell\open\command" its open command. 0 on success, else an error code.
    virtual int ReadClassesRootDefault(const CString& subKey, CString& value) = 0;
    // Starts a command line without a shell.
    virtual int Exec(const CString& commandLine, int showCommand) = 0;
    virtual void MessageBeep(unsigned type) = 0;
};

// The desktop of this machine: xdg-open, waited for (else QDesktopServices); the XDG default
// application for HTML and its desktop entry stand in for the file-type classes.
CLinkDesktop& RealLinkDesktop();

// The fallback's command: `registered` cut at the first quoted "%1" (quote included), else at
// the first plain "%1", then a blank and the address. Empty when it would not fit the
// command buffer.
CString BuildOpenCommand(const CString& registered, const CString& address);

// A desktop entry's Exec value with its file and URL field codes (%f %F %u %U) as the "%1"
// placeholder; "%%" is a percent sign, the other field codes are dropped.
CString DesktopExecToOpenCommand(const CString& exec);

// Splits a command line into its program and arguments: blanks separate, double quotes
// group, and inside quotes a backslash escapes the next character.
std::vector<CString> SplitCommandLine(const CString& commandLine);

// The desktop entry id that the XDG MIME application settings name as default for `mimeType`
// (mimeapps.list in the config and data directories); empty when none names an installed one.
CString FindDefaultApplication(const QString& mimeType);
// The Exec value of an installed desktop entry; empty when there is none.
CString ReadDesktopExec(const CString& desktopId);

// Runs the desktop's opener `program` (xdg-open) with the address and waits up to `waitMs`
// for its verdict: 33 when it opened it or is still busy opening, ERROR_FILE_NOT_FOUND when
// the opener is missing, SE_ERR_NOASSOC when it found nothing to open the address with.
int RunDesktopOpener(const QString& program, const CString& address, int waitMs);
