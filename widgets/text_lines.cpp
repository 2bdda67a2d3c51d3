/*
 * Indexes a text by line and steps through it by character and word. Assign builds the table of
 * line starts, which the line lookups search. CharStops decodes a line forward from its start,
 * because a trail byte can look like a lead byte or a letter and so can't be judged on its own.
 * PrevChar and NextChar search those stops, and the word steps build on them, so they test bytes
 * at character boundaries.
 */
#include "widgets/text_lines.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsLead(unsigned char c) {
    return c >= 0x81 && c <= 0xFE;
}

bool IsTrail(unsigned char c) {
    return c >= 0x40 && c != 0x7F && c != 0xFF;
}

// Letters, digits and double-byte characters make words.
bool IsWordByte(unsigned char c) {
    return c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
           (c >= 'a' && c <= 'z') || c == '_';
}

}  // namespace

// Even an empty text has one line, starting at 0; LineOf relies on that entry.
CTextLines::CTextLines() : m_lineStarts{0} {}

CTextLines::CTextLines(CString text) {
    Assign(std::move(text));
}

void CTextLines::Assign(CString text) {
    m_strText = std::move(text);
    const char* data = m_strText.data();
    const size_t size = m_strText.size();
    // Counted first, so that the index is allocated once at its final size.
    const size_t breaks = static_cast<size_t>(std::count(data, data + size, '\n'));
    m_lineStarts.clear();
    m_lineStarts.shrink_to_fit();
    m_lineStarts.reserve(breaks + 1);
    m_lineStarts.push_back(0);
    // Each start lies just past a "\n": "a\r\nb" gives 0 and 3, and a final "\n" opens an empty
    // last line.
    for (const char* p = data; (p = static_cast<const char*>(std::memchr(
                                    p, '\n', static_cast<size_t>(data + size - p)))) != nullptr;) {
        ++p;
        m_lineStarts.push_back(static_cast<size_t>(p - data));
    }
}

size_t CTextLines::LineEnd(size_t line) const {
    if (line + 1 >= m_lineStarts.size())
        return m_strText.size();
    size_t end = m_lineStarts[line + 1] - 1;  // at the "\n"
    // The first test keeps an empty line from looking at bytes before its own start.
    if (end > m_lineStarts[line] && m_strText[end - 1] == '\r')
        --end;
    return end;
}

std::string_view CTextLines::Line(size_t line) const {
    const size_t start = m_lineStarts[line];
    return std::string_view(m_strText).substr(start, LineEnd(line) - start);
}

size_t CTextLines::LineOf(size_t offset) const {
    auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset);
    return static_cast<size_t>(it - m_lineStarts.begin()) - 1;
}

std::vector<size_t> CTextLines::CharStops(size_t line) const {
    const std::string_view text = Line(line);
    std::vector<size_t> stops;
    stops.reserve(text.size() + 1);
    size_t i = 0;
    while (i < text.size()) {
        stops.push_back(i);
        const auto c = static_cast<unsigned char>(text[i]);
        // A lead byte without a valid trail byte counts as one character, so the bytes 81 40 41
        // give the stops 0, 2 and 3.
        i += IsLead(c) && i + 1 < text.size() && IsTrail(static_cast<unsigned char>(text[i + 1]))
                 ? 2
                 : 1;
    }
    stops.push_back(text.size());
    return stops;
}

size_t CTextLines::PrevChar(size_t offset) const {
    const size_t line = LineOf(offset);
    const size_t start = m_lineStarts[line];
    if (offset <= start)
        return line == 0 ? 0 : LineEnd(line - 1);
    const std::vector<size_t> stops = CharStops(line);
    auto it = std::lower_bound(stops.begin(), stops.end(), std::min(offset, LineEnd(line)) - start);
    return start + *(it - 1);
}

size_t CTextLines::NextChar(size_t offset) const {
    const size_t line = LineOf(offset);
    const size_t start = m_lineStarts[line];
    if (offset >= LineEnd(line))
        return line + 1 < LineCount() ? m_lineStarts[line + 1] : LineEnd(line);
    const std::vector<size_t> stops = CharStops(line);
    // A later stop exists, as the last one is the line's length and `offset` is before it. From
    // inside a double-byte character this moves to its end.
    auto it = std::upper_bound(stops.begin(), stops.end(), offset - start);
    return start + *it;
}

size_t CTextLines::PrevWord(size_t offset) const {
    const size_t line = LineOf(offset);
    if (offset <= m_lineStarts[line])
        return PrevChar(offset);
    // In "ab  cd", offset 4 first steps to 3, passes the spaces to 1, then reaches 0.
    size_t pos = PrevChar(offset);
    // Back over separators, then over the word before them.
    while (pos > m_lineStarts[line] && !IsWordByte(static_cast<unsigned char>(m_strText[pos])))
        pos = PrevChar(pos);
    while (pos > m_lineStarts[line]) {
        const size_t before = PrevChar(pos);
        if (!IsWordByte(static_cast<unsigned char>(m_strText[before])))
            break;
        pos = before;
    }
    return pos;
}

size_t CTextLines::NextWord(size_t offset) const {
    const size_t line = LineOf(offset);
    const size_t end = LineEnd(line);
    if (offset >= end)
        return NextChar(offset);
    size_t pos = offset;
    while (pos < end && IsWordByte(static_cast<unsigned char>(m_strText[pos]))) pos = NextChar(pos);
    // Separators after the word are skipped too: in "ab  cd", offset 0 leads to 4.
    while (pos < end && !IsWordByte(static_cast<unsigned char>(m_strText[pos])))
        pos = NextChar(pos);
    return pos;
}

std::pair<size_t, size_t> CTextLines::WordAt(size_t offset) const {
    const size_t line = LineOf(offset);
    const size_t start = m_lineStarts[line];
    const size_t end = LineEnd(line);
    if (start == end)
        return {start, start};
    const std::vector<size_t> stops = CharStops(line);
    // The character under the offset (at the end of a line: the last one).
    auto it = std::upper_bound(stops.begin(), stops.end(), std::min(offset, end - 1) - start) - 1;
    size_t first = static_cast<size_t>(it - stops.begin());
    const bool word = IsWordByte(static_cast<unsigned char>(m_strText[start + stops[first]]));
    // A separator is returned alone, not as a run.
    if (!word)
        return {start + stops[first], start + stops[first + 1]};
    size_t last = first + 1;
    while (first > 0 && IsWordByte(static_cast<unsigned char>(m_strText[start + stops[first - 1]])))
        --first;
    // `last` is the boundary after the word. The final stop is the line's length, not a character,
    // so the loop must not test it. In "ab cd", offset 3 gives [3, 5).
    while (last + 1 < stops.size() &&
           IsWordByte(static_cast<unsigned char>(m_strText[start + stops[last]])))
        ++last;
    return {start + stops[first], start + stops[last]};
}
