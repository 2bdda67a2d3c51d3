#include "bencode/node_arena.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>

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

constexpr size_t kSmallPage = 4u << 10;
// Room beyond the bound per input byte, for the gaps between the parts of a parse read in
// parts, which start on huge pages.
constexpr size_t kPartsMargin = 64u << 20;

// Trees of inputs this large get their pages taken ahead by a helper.
constexpr size_t kTakeAheadFrom = 8u << 20;

}  // namespace

// A large tree is written into fresh memory, and the kernel's zeroing of each new huge page
// is a good part of the parse. This helper takes the pages a step ahead of the parser
// (MADV_POPULATE_WRITE, which faults them in without writing a byte), so that zeroing runs
// on another core. It only ever takes pages of the counted part, at most two huge pages
// beyond the parser's cursor.
class CNodeArena::CPageTaker {
public:
    explicit CPageTaker(std::uintptr_t begin) : m_nTaken(begin), m_nWanted(begin) {
        m_thread = std::thread([this] { Run(); });
    }
    ~CPageTaker() { Stop(); }
    // Pages up to `end` are wanted.
    void Want(std::uintptr_t end) {
        m_nWanted.store(end);
        m_nWanted.notify_one();
    }
    // Ends the helper; returns how far it took pages.
    std::uintptr_t Stop() {
        if (m_thread.joinable()) {
            m_nWanted.store(kStop);
            m_nWanted.notify_one();
            m_thread.join();
        }
        return m_nTaken;
    }

private:
    static constexpr std::uintptr_t kStop = ~std::uintptr_t{0};

    void Run() {
        for (;;) {
            const std::uintptr_t wanted = m_nWanted.load();
            if (wanted == kStop)
                return;
            if (wanted <= m_nTaken) {
                m_nWanted.wait(wanted);
                continue;
            }
            // Kernels before 5.14 do not know the advice: the parser then takes its own.
            if (::madvise(reinterpret_cast<void*>(m_nTaken), wanted - m_nTaken,
                          MADV_POPULATE_WRITE) != 0)
                return;
            m_nTaken = wanted;
        }
    }

    std::uintptr_t m_nTaken;  // the helper's own until it ends
    std::atomic<std::uintptr_t> m_nWanted;
    std::thread m_thread;
};

CNodeArena::CNodeArena(size_t inputSize, size_t limit)
    : m_nStep(RoundUp(std::clamp(inputSize, kMinStep, kMaxStep), kMinStep)),
      m_nInputSize(inputSize),
      m_nLimit(limit) {}

CNodeArena::CNodeArena(CNodeArena& whole, std::uintptr_t begin, std::uintptr_t end)
    : m_pWhole(&whole),
      m_nBase(whole.m_nBase),
      m_nRange(whole.m_nRange),
      m_nRangeEnd(end),
      m_nCur(begin),
      m_nEnd(begin),
      m_nFastEnd(begin),
      m_nStep(kMinStep),
      m_nInputSize(0),
      m_nPartBegin(begin),
      m_nLimit(whole.m_nLimit) {}

CNodeArena::~CNodeArena() {
    Release();
}

void CNodeArena::Release() {
    m_pTaker.reset();
    if (m_pWhole != nullptr) {
        m_pWhole->Discard(*this);
        return;
    }
    if (m_nBase != 0) {
        ::munmap(reinterpret_cast<void*>(m_nBase), m_nRange);
        m_nCharged -= m_nRangeCounted;
    }
    m_nRangeCounted = 0;
    m_nBase = m_nCur = m_nEnd = m_nFastEnd = m_nRangeEnd = 0;
    m_nRange = 0;
}

void CNodeArena::EndFilling() noexcept {
    if (!m_pTaker)
        return;
    const std::uintptr_t taken = m_pTaker->Stop();
    m_pTaker.reset();
    m_nFastEnd = m_nEnd;
    const std::uintptr_t used = RoundUp(m_nCur, kHugePage);
    if (taken > used)
        ::madvise(reinterpret_cast<void*>(used), taken - used, MADV_DONTNEED);
}

void CNodeArena::StartTaking() noexcept {
    if (m_pWhole != nullptr || m_nInputSize < kTakeAheadFrom || m_pTaker)
        return;
    try {
        m_pTaker = std::make_unique<CPageTaker>(RoundUp(m_nCur, kSmallPage));
    } catch (const std::exception&) {
        // No helper: the parser takes its pages itself.
    }
    SetFastEnd();
}

void CNodeArena::TrimTail() noexcept {
    const std::uintptr_t from = RoundUp(m_nCur, kSmallPage);
    if (m_nEnd > from) {
        ::madvise(reinterpret_cast<void*>(from), m_nEnd - from, MADV_DONTNEED);
        Refund(m_nEnd - from);
        m_nRangeCounted -= m_nEnd - from;
        m_nEnd = from;
    }
    m_nFastEnd = m_nEnd;
}

std::uintptr_t CNodeArena::Adopt(CNodeArena& part) noexcept {
    part.TrimTail();
    const std::uintptr_t end = part.m_nEnd;
    m_nRangeCounted += part.m_nRangeCounted;
    part.m_nRangeCounted = 0;
    part.m_nCur = part.m_nEnd = part.m_nFastEnd = part.m_nPartBegin;
    return end;
}

void CNodeArena::Discard(CNodeArena& part) noexcept {
    if (part.m_nEnd > part.m_nPartBegin) {
        ::madvise(reinterpret_cast<void*>(part.m_nPartBegin), part.m_nEnd - part.m_nPartBegin,
                  MADV_DONTNEED);
    }
    Refund(part.m_nRangeCounted);
    part.m_nRangeCounted = 0;
    part.m_nCur = part.m_nEnd = part.m_nFastEnd = part.m_nPartBegin;
}

void CNodeArena::StopAtCursor() noexcept {
    EndFilling();
    TrimTail();
}

void CNodeArena::ContinueAt(std::uintptr_t at) noexcept {
    StopAtCursor();
    m_nCur = m_nEnd = m_nFastEnd = at;
    StartTaking();
}

void CNodeArena::Charge(size_t bytes) {
    if (m_pWhole != nullptr) {
        m_pWhole->Charge(bytes);
        return;
    }
    size_t before = m_nCharged.load(std::memory_order_relaxed);
    do {
        if (bytes > m_nLimit - std::min(m_nLimit, before))
            throw std::bad_alloc();
    } while (!m_nCharged.compare_exchange_weak(before, before + bytes));
}

void CNodeArena::Refund(size_t bytes) {
    if (m_pWhole != nullptr) {
        m_pWhole->Refund(bytes);
        return;
    }
    m_nCharged -= bytes;
}

void CNodeArena::Reserve() {
    // Address space only: pages are taken as the tree is written. Where the system will not
    // reserve that much, a smaller range still serves a smaller tree.
    // The densest trees (one empty dictionary per two bytes) take about 16 bytes per input
    // byte; a small input needs no large range, which costs time to map and unmap.
    const size_t needed = m_nInputSize >= kMaxRange / kMaxPerInputByte
                              ? kMaxRange
                              : kMaxPerInputByte * m_nInputSize + kMinRange +
                                    (m_nInputSize >= kHugeFrom ? kPartsMargin : 0);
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
            m_nBase = m_nCur = m_nEnd = m_nFastEnd = reinterpret_cast<std::uintptr_t>(p);
            m_nRange = range;
            m_nRangeEnd = m_nBase + range;
            StartTaking();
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

void CNodeArena::SetFastEnd() {
    if (!m_pTaker) {
        m_nFastEnd = m_nEnd;
        return;
    }
    const std::uintptr_t nextPage = RoundUp(m_nCur + 1, kHugePage);
    m_nFastEnd = std::min(m_nEnd, nextPage);
    m_pTaker->Want(std::min(m_nEnd, nextPage + kHugePage));
}

void* CNodeArena::AllocateSlow(size_t size, size_t align) {
    if (m_nBase == 0)
        Reserve();
    const std::uintptr_t at = (m_nCur + align - 1) & ~(std::uintptr_t{align} - 1);
    if (at >= m_nCur && at + size <= m_nEnd) {
        // Only a huge page was crossed.
        m_nCur = at + size;
        SetFastEnd();
        return reinterpret_cast<void*>(at);
    }
    const std::uintptr_t limitOfRange = m_nRangeEnd;
    if (size > limitOfRange - std::min(limitOfRange, at))
        throw std::bad_alloc();
    // The part in use grows in steps that double, each counted against the limit before use.
    std::uintptr_t end = std::min(limitOfRange, std::max(at + size, m_nEnd + m_nStep));
    end = std::min(limitOfRange, RoundUp(end, kMinStep));
    Charge(end - m_nEnd);
    m_nRangeCounted += end - m_nEnd;
    m_nEnd = end;
    m_nStep = std::min(m_nStep * 2, kMaxStep);
    m_nCur = at + size;
    SetFastEnd();
    return reinterpret_cast<void*>(at);
}
