#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <ostream>
#include <string_view>
#include <vector>

#include "platform/cstring.h"

// The text of a file entry's field: code page 936 bytes, NUL-terminated, read like a
// read-only CString. A field's text never holds a NUL (texts end at the first one), so the
// terminator loses nothing and the field is one pointer: a torrent may have millions of
// entries. The bytes belong to the entry list's CTextPool (or are a literal).
class CEntryText {
public:
    constexpr CEntryText() = default;
    // Only a literal outlives every entry; other texts come from a CTextPool.
    template <size_t N>
    consteval CEntryText(const char (&literal)[N]) : m_p(literal) {}

    const char* c_str() const { return m_p; }
    const char* data() const { return m_p; }
    std::string_view View() const { return std::string_view(m_p); }
    size_t size() const { return std::strlen(m_p); }
    bool empty() const { return m_p[0] == '\0'; }

    operator std::string_view() const { return View(); }
    operator CString() const { return CString(m_p); }

    friend bool operator==(const CEntryText& a, const CEntryText& b) {
        return std::strcmp(a.m_p, b.m_p) == 0;
    }
    friend bool operator==(const CEntryText& a, std::string_view b) { return a.View() == b; }
    friend bool operator==(const CEntryText& a, const char* b) {
        return std::strcmp(a.m_p, b) == 0;
    }
    friend std::ostream& operator<<(std::ostream& out, const CEntryText& text) {
        return out << text.View();
    }

private:
    friend class CTextPool;
    const char* m_p = "";
};

// Owns the bytes of many entry texts in a few large blocks, released together.
class CTextPool {
public:
    // A copy of `text` (which holds no NUL) that stays valid until Clear.
    CEntryText Add(std::string_view text);
    // Room for a text of up to `size` bytes to be written in place and kept with EndText;
    // null for a text too long to share a block (Add it instead). Another Begin or Add
    // abandons the room.
    char* BeginText(size_t size);
    // Keeps the first `size` bytes written at BeginText's room as a text.
    CEntryText EndText(size_t size);
    // Takes over every text of `other`, which is left empty; texts keep their addresses.
    void Absorb(CTextPool&& other);
    // Releases every text.
    void Clear() noexcept;

private:
    static constexpr size_t kMinBlock = 512;
    static constexpr size_t kMaxBlock = size_t{4} << 20;

    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_pFree = nullptr;  // room left in the newest shared block
    size_t m_nFree = 0;
    size_t m_nNextBlock = kMinBlock;
};
