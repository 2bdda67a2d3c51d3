#pragma once

#include <string_view>

// Case-insensitive comparison of code page 936 text, like _mbsicmp: ASCII letters are
// folded to lower case; a lead byte 0x81..0xFE and the byte after it compare as one unit
// by their two-byte value. Returns <0, 0 or >0.
int MbsICmp(std::string_view a, std::string_view b);
