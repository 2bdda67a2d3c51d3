#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/cstring.h"

// A text held once, in code page 936, with the offset where each of its lines starts. A line
// ends at "\n", and a "\r" just before that "\n" belongs to the break. Positions are byte
// offsets into the text; the helpers keep them on character boundaries (a lead byte
// 0x81-0xFE and a trail byte 0x40-0xFE other than 0x7F make one character, as the screen
// conversion reads them), so that a line's n-th character is the n-th unit of its Unicode
// form.
class CTextLines {
public:
    CTextLines();
    explicit CTextLines(CString text);

    void Assign(CString text);
    const CString& Text() const { return m_strText; }
    size_t Size() const { return m_strText.size(); }

    size_t LineCount() const { return m_lineStarts.size(); }
    size_t LineStart(size_t line) const { return m_lineStarts[line]; }
    // Offset just past the line's last character, before its break.
    size_t LineEnd(size_t line) const;
    std::string_view Line(size_t line) const;
    // The line that holds `offset` (a break belongs to the line it ends).
    size_t LineOf(size_t offset) const;

    // Byte offsets of the character boundaries of a line, from 0 to its length, relative
    // to its start.
    std::vector<size_t> CharStops(size_t line) const;
    // The boundary before or after `offset`; a line break is one step.
    size_t PrevChar(size_t offset) const;
    size_t NextChar(size_t offset) const;
    // Start of the word at or before / after `offset`, within its line (words are runs of
    // letters, digits and double-byte characters; the rest are single separators).
    size_t PrevWord(size_t offset) const;
    size_t NextWord(size_t offset) const;
    // The word around `offset` as [first, second).
    std::pair<size_t, size_t> WordAt(size_t offset) const;

private:
    CString m_strText;
    std::vector<size_t> m_lineStarts;
};
