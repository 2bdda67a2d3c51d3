#include "platform/mbcs_compare.h"

namespace {

bool IsLeadByte(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}

// Reads the next character unit at `pos` and advances past it.
unsigned NextUnit(std::string_view text, size_t& pos) {
    auto c = static_cast<unsigned char>(text[pos++]);
    if (IsLeadByte(c) && pos < text.size()) {
        return (static_cast<unsigned>(c) << 8) | static_cast<unsigned char>(text[pos++]);
    }
    if (c >= 'A' && c <= 'Z')
        return c + ('a' - 'A');
    return c;
}

}  // namespace

int MbsICmp(std::string_view a, std::string_view b) {
    size_t i = 0;
    size_t j = 0;
    while (i < a.size() && j < b.size()) {
        unsigned ua = NextUnit(a, i);
        unsigned ub = NextUnit(b, j);
        if (ua != ub)
            return ua < ub ? -1 : 1;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

void AppendMbsICmpKey(std::string_view text, std::string& out) {
    // Each character unit gets a code that sorts as the unit does, holds no zero byte (so a
    // key padded with zeros sorts before its extensions), and is the start of no other code:
    // single bytes below 0x7F become byte + 1; other single bytes (0x7F, 0x80, 0xFF, a lead
    // byte without its trail) become 0x80 and byte - 0x7E; a double-byte unit keeps its lead
    // (0x81..0xFE) and takes trail + 1, except trails 0xFE and 0xFF, which become 0xFF 0x01
    // and 0xFF 0x02.
    // Plain ASCII, the common case, in place after one copy.
    const size_t base = out.size();
    out.append(text);
    char* ascii = out.data() + base;
    size_t pos = 0;
    for (; pos < text.size(); ++pos) {
        const auto c = static_cast<unsigned char>(ascii[pos]);
        if (c >= 0x7F)
            break;
        ascii[pos] = static_cast<char>(c + 1 + (static_cast<unsigned>(c - 'A') < 26u ? 32 : 0));
    }
    if (pos == text.size())
        return;
    out.resize(base + pos);
    char buffer[256];
    size_t used = 0;
    while (pos < text.size()) {
        if (used + 3 > sizeof buffer) {
            out.append(buffer, used);
            used = 0;
        }
        const auto c = static_cast<unsigned char>(text[pos++]);
        if (c < 0x7F) {
            buffer[used++] = static_cast<char>((c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c) + 1);
        } else if (IsLeadByte(c) && pos < text.size()) {
            const auto trail = static_cast<unsigned char>(text[pos++]);
            buffer[used++] = static_cast<char>(c);
            if (trail < 0xFE) {
                buffer[used++] = static_cast<char>(trail + 1);
            } else {
                buffer[used++] = static_cast<char>(0xFF);
                buffer[used++] = static_cast<char>(trail - 0xFD);
            }
        } else {
            buffer[used++] = static_cast<char>(0x80);
            buffer[used++] = static_cast<char>(c - 0x7E);
        }
    }
    out.append(buffer, used);
}
