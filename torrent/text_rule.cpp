/*
 * Turns byte strings into field texts, with a fast path for ASCII without NUL, which reads the
 * same in UTF-8 and code page 936 and is copied as it stands. Other input is cut at its first NUL.
 * What is left is converted only if the caller asks for it and a non-ASCII byte remains.
 */
#include "torrent/text_rule.h"

#include <cstdint>
#include <cstring>

#include "bencode/node.h"
#include "text/convert.h"

namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighs = 0x8080808080808080u;

// Whether any of the 8 bytes is NUL or above 0x7F.
bool HasStop(std::uint64_t word) {
    // Subtracting 1 turns a 0x00 byte into 0xFF, while 0x01 to 0x7F stay below 0x80; or-ing in the
    // word catches 0x80, which drops to 0x7F.
    return (((word - kOnes) | word) & kHighs) != 0;
}

std::uint64_t Load8(const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

std::uint64_t Load4(const char* p) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word | (kOnes & 0xFFFFFFFF00000000u);  // the upper half never stops
}

}  // namespace

// Words of 8 bytes, the last one overlapping its neighbour; every read stays in `bytes`.
bool IsPlainText(std::string_view bytes) {
    const char* p = bytes.data();
    const size_t n = bytes.size();
    if (n >= 8) {
        // With n = 16 the loop takes bytes 0-7 and the final load 8-15; with n = 9 the final load
        // starts at 1.
        for (size_t i = 0; i + 8 < n; i += 8) {
            if (HasStop(Load8(p + i)))
                return false;
        }
        return !HasStop(Load8(p + n - 8));
    }
    if (n >= 4)
        return !HasStop(Load4(p)) && !HasStop(Load4(p + n - 4));
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == '\0' || static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    }
    return true;
}

void AppendText(CString& out, std::string_view bytes, bool convert) {
    if (IsPlainText(bytes)) {
        out.append(bytes);
        return;
    }
    std::string_view text = bytes.substr(0, bytes.find('\0'));
    if (convert && !IsPlainText(text)) {
        out.append(Utf8ToAnsi(text));
    } else {
        out.append(text);
    }
}

CString TextFromBytes(std::string_view bytes, bool convert) {
    if (IsPlainText(bytes))
        return CString(bytes);
    std::string_view text = bytes.substr(0, bytes.find('\0'));
    if (convert && !IsPlainText(text))
        return Utf8ToAnsi(text);
    return CString(text);
}

CString TextFromNode(const CNodeStr& node, bool convert) {
    return TextFromBytes(node.View(), convert);
}
