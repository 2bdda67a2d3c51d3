#pragma once

#include <string>
#include <string_view>

// Code-page conversion in the manner of the Windows converters called without flags:
// invalid input and unrepresentable characters are replaced, never rejected.

// UTF-8 to UTF-16. Each maximal invalid subsequence becomes one U+FFFD; overlong forms,
// encoded surrogates and values above U+10FFFF are invalid. NUL bytes are carried through.
std::u16string DecodeUtf8(std::string_view utf8);

// UTF-16 to code page 936. A character that the code page cannot hold, a lone surrogate
// and a surrogate pair each become one "?".
std::string EncodeCp936(std::u16string_view utf16);

// Code page 936 to UTF-16, for the screen. Bytes that form no character become U+FFFD.
std::u16string DecodeCp936(std::string_view cp936);

// UTF-16 to UTF-8 (lone surrogates become U+FFFD).
std::string EncodeUtf8(std::u16string_view utf16);
