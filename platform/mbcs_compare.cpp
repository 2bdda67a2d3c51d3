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
    // Each character unit gets a code that sorts as the unit does, and no code is the start of
    // another: single bytes below 0x80 stand for themselves, other single bytes (0x80, 0xFF,
    // a lead byte without its trail) become 0x80 and a second byte below 0x80, and a
    // double-byte unit keeps its lead (0x81..0xFE) and trail bytes.
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t start = pos;
        const unsigned unit = NextUnit(text, pos);
        if (pos - start == 2) {
            out.append(text.substr(start, 2));
        } else if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
        } else {
            out.push_back(static_cast<char>(0x80));
            out.push_back(static_cast<char>(unit - 0x80));
        }
    }
}
