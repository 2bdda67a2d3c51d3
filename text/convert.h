#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/cstring.h"

// UTF-8 to UTF-16; invalid sequences become U+FFFD. Empty input gives the empty result.
std::u16string Utf8ToWide(std::string_view bytes);

// UTF-8 to code page 936 bytes. Invalid sequences and characters the code page cannot hold
// become "?". A NUL byte in the input is carried into the result.
std::string Utf8ToAnsi(std::string_view bytes);

// Escapes bytes for a URL query: letters, digits and "-_.~" stay, a space becomes "+",
// every other byte becomes "%" and two upper-case hexadecimal digits.
CString UrlEncode(const void* data, size_t length);

// "0".."9" for 0..9, "A".."F" for 10..15.
char HexDigit(unsigned value);
