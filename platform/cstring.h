#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Text of the program: bytes in code page 936 (GBK), converted to Unicode only at the screen.
using CString = std::string;

// Growable arrays of texts and of unsigned 16-bit values.
using CStringArray = std::vector<CString>;
using CWordArray = std::vector<std::uint16_t>;

// A text taken from a byte string holds the bytes up to the first NUL.
inline CString TextUpToNul(std::string_view bytes) {
    return CString(bytes.substr(0, bytes.find('\0')));
}
