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
