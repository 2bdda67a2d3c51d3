/*
 * Conversions between UTF-8, UTF-16 and code page 936, plus URL escaping. Utf8ToAnsi goes through
 * UTF-16 unless the input is pure ASCII, and UrlEncode works on raw bytes, so the caller picks the
 * encoding by what it passes in.
 */
#include "text/convert.h"

#include "platform/codepage.h"

std::u16string Utf8ToWide(std::string_view bytes) {
    return DecodeUtf8(bytes);
}

std::string Utf8ToAnsi(std::string_view bytes) {
    // Plain ASCII is the same in both code pages.
    bool ascii = true;
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return std::string(bytes);
    return EncodeCp936(DecodeUtf8(bytes));
}

char HexDigit(unsigned value) {
    // 10 + 55 is 65, "A"; values above 15 would run past "F".
    return static_cast<char>(value < 10 ? value + 48 : value + 55);
}

CString UrlEncode(const void* data, size_t length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    CString out;
    // Room for the worst case, where every byte takes three characters.
    out.reserve(length * 3);
    for (size_t i = 0; i < length; ++i) {
        unsigned char b = bytes[i];
        bool letterOrDigit =
            (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9');
        if (letterOrDigit || b == '-' || b == '_' || b == '.' || b == '~') {
            out.push_back(static_cast<char>(b));
        } else if (b == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            // High half first: 0xE4 gives 14 and 4, so "%E4".
            out.push_back(HexDigit(b / 16));
            out.push_back(HexDigit(b % 16));
        }
    }
    return out;
}
