#pragma once

#include <string>

// Whether the platform Qt is about to load can reach its display server. Qt aborts when no
// platform plugin starts; the program says what is missing instead.
// `platform`: the -platform argument (else QT_QPA_PLATFORM is read); `display`: the -display
// argument (else DISPLAY). When only a Wayland compositor is at hand and no platform was
// named, QT_QPA_PLATFORM is set to "wayland". Returns an empty text when the display is
// usable, else the one line to print (UTF-8).
std::string CheckDisplay(const std::string& platform, const std::string& display);
