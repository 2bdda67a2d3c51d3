#pragma once

#include <cstddef>
#include <cstdint>

// The memory a parse may take by default: a fixed share of the machine's physical memory
// (never less than a floor of a few GiB, never more than the memory itself), lowered to a
// share of the address-space limit and of the control group's memory limit when those are
// set. A tree that would outgrow it is one the machine could not hold beside the program.
size_t DefaultParseMemory() noexcept;

// The limits of one parse. Only hostile input comes near either of them.
struct CParseLimits {
    // Nesting levels of lists and dictionaries below the root.
    static constexpr int kDefaultMaxDepth = 256;

    int nMaxDepth = kDefaultMaxDepth;
    // Every byte the parse allocates counts: the tree and the stacks it is built on.
    size_t nMaxMemory = DefaultParseMemory();
    // A list with at least this many input bytes after its first element may be read in
    // parts side by side (the tree is the same either way); 0 never.
    static constexpr size_t kDefaultSplitFrom = size_t{8} << 20;
    size_t nSplitFrom = kDefaultSplitFrom;
};

// Why a root's parse failed, for tests and fuzzers; callers only see the false result.
enum class EParseFailure : std::uint8_t {
    kNone,            // the parse succeeded, or none was made
    kNoInput,         // a null position
    kNotADictionary,  // the first byte is not "d" (an empty input included)
    kTooDeep,         // nesting beyond CParseLimits::nMaxDepth
    kOutOfMemory,     // beyond CParseLimits::nMaxMemory, or the system refused memory
};

struct CParseStatus {
    EParseFailure failure = EParseFailure::kNone;
    // Input offset where the parse stopped: the container that went too deep, or the element
    // being read when memory ran out.
    std::int64_t nPosition = 0;
    // Parts read side by side and kept, over all long lists (0: every list read in order).
    std::int32_t nPartsKept = 0;
};
