#pragma once

#include <ctime>

#include "platform/cstring.h"

// The 20-character peer id sent with every announce: the local time as
// "YYYYMMDDhhmm", the letters "dartwyn" and one digit 0..8 drawn from the MSVC generator
// seeded with the time in seconds.
CString MakePeerId();

// The same for a given clock reading (seconds since 1970).
CString MakePeerId(std::time_t now);
