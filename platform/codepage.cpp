/*
 * Converts text between UTF-8, UTF-16 and code page 936, with UTF-16 as the middle form: going
 * from UTF-8 to code page 936 takes DecodeUtf8 and then EncodeCp936, and the way back takes
 * DecodeCp936 and then EncodeUtf8. UTF-8 is handled by bit arithmetic, while code page characters
 * outside ASCII go through the two generated tables. The functions share no mutable state, and bad
 * input puts a replacement in the output instead of stopping the conversion.
 */
#include "platform/codepage.h"

#include <cstdint>

// kCp936Encode and kCp936Decode, made at build time from glibc's CP936 converter.
#include "cp936_tables.inc"

namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr std::uint16_t kUnmapped = 0xFFFF;  // no code page 936 code ends in byte 0xFF

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Expects a value up to 0x10FFFF that is no surrogate, which the byte bounds in DecodeUtf8 ensure.
// U+1F600 leaves 0xF600 after the subtraction and becomes D83D DE00.
void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

}  // namespace

std::u16string DecodeUtf8(std::string_view utf8) {
    std::u16string out;
    // Enough for any input: no sequence yields more units than it has bytes, and four bytes give
    // at most two.
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        size_t need = 0;
        char32_t cp = 0;
        // Bounds of the second byte per the Unicode well-formedness table.
        unsigned char lo = 0x80, hi = 0xBF;
        // C0 and C1 could only start overlong forms, so they fall to the last branch with stray
        // continuation bytes and F5 to FF.
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need = 2;
            cp = c & 0x0F;
            // A lower second byte after E0 would spell a value below 0x800; a higher one after ED
            // would spell a surrogate.
            if (c == 0xE0)
                lo = 0xA0;
            if (c == 0xED)
                hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            need = 3;
            cp = c & 0x07;
            if (c == 0xF0)
                lo = 0x90;
            if (c == 0xF4)
                hi = 0x8F;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        size_t j = i + 1;
        size_t taken = 0;
        while (taken < need && j < n) {
            unsigned char t = s[j];
            bool ok = taken == 0 ? (t >= lo && t <= hi) : IsContinuation(t);
            if (!ok)
                break;
            cp = (cp << 6) | (t & 0x3F);
            ++j;
            ++taken;
        }
        if (taken == need) {
            AppendUtf16(out, cp);
        } else {
            out.push_back(kReplacement);  // one per maximal invalid subpart
        }
        // Resumes at the byte that broke the sequence, since it may start a character: E4 BD 41
        // gives U+FFFD and then "A". As j is at least i + 1, the loop always advances.
        i = j;
    }
    return out;
}

std::string EncodeCp936(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size() * 2);
    for (size_t i = 0; i < utf16.size(); ++i) {
        char16_t c = utf16[i];
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            ++i;  // a pair is one character outside the code page
            out.push_back('?');
            continue;
        }
        // Lone surrogates are settled before the table is consulted.
        std::uint16_t code = (c >= 0xD800 && c <= 0xDFFF) ? kUnmapped : kCp936Encode[c];
        if (code == kUnmapped) {
            out.push_back('?');
        } else if (code < 0x100) {
            out.push_back(static_cast<char>(code));
        } else {
            out.push_back(static_cast<char>(code >> 8));
            out.push_back(static_cast<char>(code & 0xFF));
        }
    }
    return out;
}

std::u16string DecodeCp936(std::string_view cp936) {
    std::u16string out;
    out.reserve(cp936.size());
    const auto* s = reinterpret_cast<const unsigned char*>(cp936.data());
    size_t n = cp936.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = s[i];
        if (c < 0x80) {
            out.push_back(c);
        } else if (c >= 0x81 && c <= 0xFE && i + 1 < n && s[i + 1] >= 0x40 && s[i + 1] != 0x7F &&
                   s[i + 1] != 0xFF) {
            // Pairs index from 0x8140 up and single bytes below 0x100, so the two share one table
            // without clashing.
            out.push_back(kCp936Decode[c << 8 | s[i + 1]]);
            ++i;
        } else {
            // Only this byte is consumed; the next is read afresh, so 81 30 still yields the "0".
            out.push_back(kCp936Decode[c]);
        }
    }
    return out;
}

std::string EncodeUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size() * 3);
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            // Undoes the split in AppendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            // U+1F600 comes out as F0 9F 98 80. These four bytes stand for two units, so the three
            // bytes reserved per unit suffice.
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}
