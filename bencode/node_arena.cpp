#include "bencode/node_arena.h"

#include <sys/mman.h>

#include <algorithm>

#include "platform/bulk_buffer.h"

namespace {

constexpr size_t kMinStep = 64u << 10;
constexpr size_t kMaxStep = 64u << 20;
constexpr size_t kMinRange = 1u << 20;
constexpr size_t kHugeFrom = 4u << 20;
constexpr size_t kHugePage = 2u << 20;

size_t RoundUp(size_t n, size_t to) {
    return (n + to - 1) / to * to;
}

}  // namespace

CNodeArena::CNodeArena(size_t inputSize, size_t limit)
    : m_nStep(RoundUp(std::clamp(inputSize, kMinStep, kMaxStep), kMinStep)),
      m_nInputSize(inputSize),
      m_nLimit(limit) {}

CNodeArena::~CNodeArena() {
    Release();
}

void CNodeArena::Release() {
    if (m_nBase != 0) {
        ::munmap(reinterpret_cast<void*>(m_nBase), m_nRange);
        m_nCharged -= m_nEnd - m_nBase;
    }
    m_nBase = m_nCur = m_nEnd = 0;
    m_nRange = 0;
}

void CNodeArena::Charge(size_t bytes) {
    if (bytes > m_nLimit - std::min(m_nLimit, m_nCharged))
        throw std::bad_alloc();
    m_nCharged += bytes;
}

void CNodeArena::Reserve() {
    // Address space only: pages are taken as the tree is written. Where the system will not
    // reserve that much, a smaller range still serves a smaller tree.
    // The densest trees (one empty dictionary per two bytes) take about 16 bytes per input
    // byte; a small input needs no large range, which costs time to map and unmap.
    const size_t needed = m_nInputSize >= kMaxRange / kMaxPerInputByte
                              ? kMaxRange
                              : kMaxPerInputByte * m_nInputSize + kMinRange;
    size_t range = RoundUp(std::clamp(std::min(m_nLimit, needed), kMinRange, kMaxRange), kMinRange);
    for (;;) {
        void* p = ::mmap(nullptr, range, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        // A range of whole huge pages that starts on one gets them from its first byte.
        if (p != MAP_FAILED && range >= 2 * kHugePage &&
            reinterpret_cast<std::uintptr_t>(p) % kHugePage != 0) {
            ::munmap(p, range);
            p = ::mmap(nullptr, range + kHugePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
            if (p != MAP_FAILED) {
                const auto begin = reinterpret_cast<std::uintptr_t>(p);
                const std::uintptr_t aligned = RoundUp(begin, kHugePage);
                if (aligned > begin)
                    ::munmap(p, aligned - begin);
                if (aligned + range < begin + range + kHugePage)
                    ::munmap(reinterpret_cast<void*>(aligned + range), begin + kHugePage - aligned);
                p = reinterpret_cast<void*>(aligned);
            }
        }
        if (p != MAP_FAILED) {
            m_nBase = m_nCur = m_nEnd = reinterpret_cast<std::uintptr_t>(p);
            m_nRange = range;
            // A tree is written once into fresh memory, and huge pages take 512 times fewer
            // faults; small trees (most parses) keep to normal pages at the start.
            const size_t from = m_nInputSize >= kHugeFrom ? 0 : kHugeFrom;
            if (range > from)
                AdviseHugePages(static_cast<char*>(p) + from, range - from);
            return;
        }
        if (range <= kMinRange)
            throw std::bad_alloc();
        range /= 2;
    }
}

void* CNodeArena::AllocateSlow(size_t size, size_t align) {
    if (m_nBase == 0)
        Reserve();
    const std::uintptr_t at = (m_nCur + align - 1) & ~(std::uintptr_t{align} - 1);
    const std::uintptr_t limitOfRange = m_nBase + m_nRange;
    if (size > limitOfRange - std::min(limitOfRange, at))
        throw std::bad_alloc();
    // The part in use grows in steps that double, each counted against the limit before use.
    std::uintptr_t end = std::min(limitOfRange, std::max(at + size, m_nEnd + m_nStep));
    end = std::min(limitOfRange, RoundUp(end, kMinStep));
    Charge(end - m_nEnd);
    m_nEnd = end;
    m_nStep = std::min(m_nStep * 2, kMaxStep);
    m_nCur = at + size;
    return reinterpret_cast<void*>(at);
}
