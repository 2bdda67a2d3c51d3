#pragma once

#include <QString>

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
// What the desktop layer answers when something was started.
constexpr int kOpenStarted = 33;

constexpr int SW_SHOW = 5;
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

// The desktop of this machine: xdg-open, its verdict awaited (else QDesktopServices). It keeps
// no file-type classes of its own, since xdg-open already asked the desktop's associations:
// the link's fallback finds no command and reports the opener's code.
CLinkDesktop& RealLinkDesktop();

// The fallback's command: `registered` cut at the first quoted "%1" (quote included), else at
// the first plain "%1", then a blank and the address. Empty when it would not fit the
// command buffer.
CString BuildOpenCommand(const CString& registered, const CString& address);

// Starts the desktop's opener `program` (xdg-open) with the address as its one argument, no
// shell between, and waits up to `waitMs` for its exit status while the windows keep painting
// and user input is dropped. The link's result code: 33 when it opened the address or is
// still busy opening it (it is then left to run), else the code for how it failed.
int RunDesktopOpener(const QString& program, const CString& address, int waitMs);
