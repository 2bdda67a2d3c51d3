#pragma once

#include <string>
#include <string_view>

// Case-insensitive comparison of code page 936 text, like _mbsicmp: ASCII letters are
// folded to lower case; a lead byte 0x81..0xFE and the byte after it compare as one unit
// by their two-byte value. Returns <0, 0 or >0.
int MbsICmp(std::string_view a, std::string_view b);

// Appends to `out` a sort key of `text` whose plain byte order (std::string comparison, a
// prefix before its extensions) is MbsICmp's order, so that sorting by keys made once gives
// the order MbsICmp gives. The key holds no zero byte.
void AppendMbsICmpKey(std::string_view text, std::string& out);
