#pragma once

#include <cstddef>
#include <cstdint>

#include "bencode/node.h"
#include "bencode/parse_stack.h"

// What a root owns besides its own map: the memory of every node below it, and how its last
// parse ended.
class CNodeTree {
public:
    CNodeTree(size_t inputSize, size_t memoryLimit) : m_arena(inputSize, memoryLimit) {}

    CNodeArena m_arena;
    CParseStatus m_status;
};

class CParseInput;

// Creates the node for the element at `pos` in the input's arena and parses it there.
INode* ParseElement(CParseInput& in, std::int64_t pos, int depth);

// Reads on the elements of the list at `listPos` from its second one, at `listPos + at`, in
// parts side by side where the list is long and its elements can be told apart; appends
// their places to the pending elements. Gives the new `at`: past the last element read, at
// the list's end when the parts covered the rest of it (`at` unchanged when nothing was read
// this way).
std::int64_t ParseListInParts(CParseInput& in, std::int64_t listPos, std::int64_t at, int depth);

// The bytes being parsed and what the whole parse shares: its limits, the tree's arena, and
// the stacks on which containers gather their elements until their end. A read at or beyond
// the end yields NUL; nothing outside the input is touched.
class CParseInput {
public:
    CParseInput(const char* data, size_t size, const CParseLimits& limits, CNodeArena& arena);

    char At(std::int64_t pos) const { return pos >= 0 && pos < m_size ? m_data[pos] : '\0'; }
    std::int64_t Size() const { return m_size; }
    const char* Data() const { return m_data; }

    int MaxDepth() const { return m_nMaxDepth; }
    const CParseLimits& Limits() const { return m_limits; }
    // Whether a list whose elements go on at `pos` may be read in parts: not within a part,
    // nor while parts are being read.
    bool MaySplitAt(std::int64_t pos) const {
        return m_bMaySplit && m_limits.nSplitFrom > 0 && pos < m_size &&
               static_cast<size_t>(m_size - pos) >= m_limits.nSplitFrom;
    }
    void AllowSplit(bool allow) { m_bMaySplit = allow; }
    // Whether the caller frees the input right after the parse (CNodeDict::ParseConsuming).
    bool Consuming() const { return m_bConsuming; }
    void SetConsuming(bool consuming) { m_bConsuming = consuming; }
    std::int32_t PartsKept() const { return m_nPartsKept; }
    void CountPartsKept(std::int32_t parts) { m_nPartsKept += parts; }
    bool TooDeep() const { return m_nTooDeepAt >= 0; }
    std::int64_t TooDeepAt() const { return m_nTooDeepAt; }
    void MarkTooDeep(std::int64_t pos) {
        if (m_nTooDeepAt < 0)
            m_nTooDeepAt = pos;
    }
    // The element being read, for the record of a parse that runs out of memory.
    std::int64_t ElementAt() const { return m_nElementAt; }
    void SetElementAt(std::int64_t pos) { m_nElementAt = pos; }

    CNodeArena& Arena() { return m_arena; }
    // Elements by their place in the arena (CNodeArena::IndexOf), 4 bytes each.
    CParseStack<std::uint32_t>& PendingElements() { return m_pendingElements; }
    CParseStack<CPendingEntry>& PendingEntries() { return m_pendingEntries; }
    // The shared node of the empty string read in `parsedLen` bytes (1 to 33), or null.
    CNodeStr*& EmptyString(std::int64_t parsedLen) { return m_emptyStrings[parsedLen]; }
    // Where a recent string node of up to kMaxSharedLen bytes is kept for sharing, by a hash
    // of its bytes (the slot may hold another string, or none). The hash is kept beside the
    // node, so that a string seen for the first time touches no older node.
    static constexpr std::int32_t kMaxSharedLen = 32;
    struct RecentSlot {
        std::uint64_t nHash = 0;
        CNodeStr* pNode = nullptr;
    };
    RecentSlot& RecentString(std::uint64_t hash) { return m_recentStrings[hash >> kSlotShift]; }

private:
    static constexpr int kMaxLengthText = 32;

    const char* m_data;
    std::int64_t m_size;
    CParseLimits m_limits;
    int m_nMaxDepth;
    bool m_bMaySplit = true;
    bool m_bConsuming = false;
    std::int32_t m_nPartsKept = 0;
    std::int64_t m_nTooDeepAt = -1;
    std::int64_t m_nElementAt = 0;
    CNodeArena& m_arena;
    CParseStack<std::uint32_t> m_pendingElements;
    CParseStack<CPendingEntry> m_pendingEntries;
    // 256 slots, by the hash's top bits: small enough to stay in the nearest cache, and
    // folder names repeat within neighbouring paths.
    static constexpr int kSlotShift = 64 - 8;

    CNodeStr* m_emptyStrings[kMaxLengthText + 2] = {};
    RecentSlot m_recentStrings[size_t{1} << (64 - kSlotShift)] = {};
};
