/*
 * Finds out before Qt starts whether a display server can be reached, by opening a connection and
 * closing it again, and turns a failure into one line of text. CheckDisplay takes the X display
 * and the platform names from its arguments or the environment and puts them to XDisplayAnswers or
 * WaylandAnswers; an empty string means success. Message formats are kept in CP936 and go through
 * Line, which returns UTF-8. The setenv of QT_QPA_PLATFORM outlives the call, so the check has to
 * run before Qt reads that variable.
 */
#include "app/display_check.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/codepage.h"
#include "text_messages.h"

namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Only the first "%s" is replaced, and the value goes in as plain text, so percent signs inside a
// path or display name are harmless. A format without "%s" ignores the value.
std::string Line(const char* cp936Format, std::string_view value = {}) {
    std::string text = EncodeUtf8(DecodeCp936(cp936Format));
    if (const size_t at = text.find("%s"); at != std::string::npos)
        text.replace(at, 2, value);
    return text;
}

bool XDisplayAnswers(const std::string& display) {
    xcb_connection_t* connection =
        xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
    // xcb_connect reports failure through a connection object in an error state, not a null
    // pointer, so the error query is what decides. The object is released in either case.
    const bool ok = connection && xcb_connection_has_error(connection) == 0;
    if (connection)
        xcb_disconnect(connection);
    return ok;
}

// The compositor's socket as libwayland-client finds it.
std::string WaylandSocketPath() {
    std::string name = Env("WAYLAND_DISPLAY");
    if (name.empty())
        name = "wayland-0";
    // An absolute name bypasses the runtime folder. Otherwise "wayland-1" with
    // XDG_RUNTIME_DIR=/run/user/1000 becomes /run/user/1000/wayland-1.
    if (name.front() == '/')
        return name;
    const std::string runtime = Env("XDG_RUNTIME_DIR");
    // Without a runtime folder the name stays relative, and names nothing to connect to.
    return runtime.empty() ? name : runtime + "/" + name;
}

bool WaylandAnswers(const std::string& path) {
    // WAYLAND_SOCKET hands over a descriptor that is already connected, which libwayland uses
    // instead of a path, so there is no path to probe.
    if (!Env("WAYLAND_SOCKET").empty())
        return true;
    sockaddr_un address{};
    // The >= keeps one byte for the closing zero: with a 108-byte sun_path the longest accepted
    // path has 107 characters. The memcpy below copies no terminator; the zeroed address supplies
    // it.
    if (path.empty() || path.front() != '/' || path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return ok;
}

std::vector<std::string> Split(const std::string& list) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t semicolon = list.find(';', start);
        // For the last part semicolon is npos, and substr cuts the huge length down to what is
        // left. Empty parts are dropped, so "wayland;;xcb" gives two names.
        std::string part = list.substr(start, semicolon - start);
        if (!part.empty())
            parts.push_back(std::move(part));
        if (semicolon == std::string::npos)
            return parts;
        start = semicolon + 1;
    }
}

}  // namespace

std::string CheckDisplay(const std::string& platform, const std::string& display) {
    const std::string xDisplay = display.empty() ? Env("DISPLAY") : display;
    std::string names = platform.empty() ? Env("QT_QPA_PLATFORM") : platform;
    if (names.empty()) {
        // With no platform named, a set X display decides alone: if it does not answer, Wayland is
        // not tried.
        if (!xDisplay.empty())
            return XDisplayAnswers(xDisplay) ? std::string() : Line(msg::kNoXDisplay, xDisplay);
        if (Env("WAYLAND_DISPLAY").empty())
            return Line(msg::kNoDisplayAtAll);
        // Qt would try X first; a Wayland session without X is run natively.
        const std::string socket = WaylandSocketPath();
        if (!WaylandAnswers(socket))
            return Line(msg::kNoWaylandCompositor, socket);
        // The overwrite flag counts when the variable exists but is empty, which Env reads like a
        // missing one; 0 would keep the empty value.
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        return std::string();
    }
    // Qt tries the platforms of a list in order and takes the first that starts.
    std::string firstProblem;
    for (const std::string& name : Split(names)) {
        // Plugin options after a colon are cut off for the comparison. The view points into name,
        // which lives for the whole iteration.
        const std::string_view plugin(
            name.data(), name.find(':') == std::string::npos ? name.size() : name.find(':'));
        std::string problem;
        if (plugin == "xcb") {
            if (xDisplay.empty())
                problem = Line(msg::kNoDisplayAtAll);
            else if (!XDisplayAnswers(xDisplay))
                problem = Line(msg::kNoXDisplay, xDisplay);
        } else if (plugin.starts_with("wayland")) {
            const std::string socket = WaylandSocketPath();
            if (!WaylandAnswers(socket))
                problem = Line(msg::kNoWaylandCompositor, socket);
        }
        // A name that is neither xcb nor wayland* has no problem recorded and is accepted
        // untested, so "xcb;offscreen" passes without an X server.
        if (problem.empty())
            return std::string();
        if (firstProblem.empty())
            firstProblem = std::move(problem);
    }
    return firstProblem;
}
