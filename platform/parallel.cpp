/*
 * Spreads work over threads and falls back to the calling thread where the system refuses to start
 * more. The bulk copies derive the number of parts from the size and the usable cores, cut the
 * target at 2 MiB addresses and run the parts through RunInParallel; a move also hands back source
 * pages behind each step.
 */
#include "platform/parallel.h"

#include "platform/bulk_buffer.h"

#include <sched.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

unsigned UsableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    // hardware_concurrency may return 0 when the count is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}

unsigned PartsFor(size_t amount, size_t perPart, unsigned maxParts) {
    // Rounds down, so a part never gets less than perPart on average: 10 MiB at 4 MiB each makes 2
    // parts. The max avoids dividing by zero.
    const size_t parts = amount / std::max<size_t>(perPart, 1);
    if (parts < 2 || maxParts < 2)
        return 1;
    return static_cast<unsigned>(std::min<size_t>({parts, maxParts, UsableCores()}));
}

void RunInParallel(unsigned count, const std::function<void(unsigned part)>& task) {
    // One slot per part lets threads record errors without a lock. An exception that left a
    // thread's function would end the program.
    std::vector<std::exception_ptr> errors(count);
    const auto run = [&](unsigned part) {
        try {
            task(part);
        } catch (...) {
            errors[part] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> threads;
        threads.reserve(count);
        unsigned next = 1;
        try {
            for (; next < count; ++next) threads.emplace_back(run, next);
        } catch (const std::system_error&) {
            // No more threads: this one takes the rest.
        }
        if (count > 0)
            run(0);
        // If a thread failed to start, next still names that part, so none is skipped or run
        // twice.
        for (; next < count; ++next) run(next);
    }  // joins
    // Read in part order: of several failures the lowest-numbered part's is rethrown.
    for (const std::exception_ptr& error : errors) {
        if (error)
            std::rethrow_exception(error);
    }
}

namespace {

// Copies [from, from + size) to `to`; with `giveBack` the source's whole pages go back to the
// system behind the copy, a few at a time.
void CopyPart(char* to, const char* from, size_t size, bool giveBack) {
    constexpr size_t kStep = size_t{2} << 20;
    for (size_t done = 0; done < size;) {
        const size_t step = std::min(kStep, size - done);
        std::memcpy(to + done, from + done, step);
        // Must follow the memcpy, since the pages read as zero afterwards.
        if (giveBack)
            GiveBackPages(from + done, step);
        done += step;
    }
}

void CopyInParts(void* to, const void* from, size_t size, bool giveBack) {
    // Below this a thread costs more than the faults it takes over. Parts end on huge-page
    // boundaries of the target, so no two threads fault the same page.
    constexpr size_t kMinPart = size_t{4} << 20;
    constexpr size_t kPageAlign = size_t{2} << 20;
    constexpr unsigned kMaxParts = 8;
    const unsigned parts = PartsFor(size, kMinPart, kMaxParts);
    auto* out = static_cast<char*>(to);
    const auto* in = static_cast<const char*>(from);
    if (parts <= 1) {
        CopyPart(out, in, size, giveBack);
        return;
    }
    const auto boundary = [&](unsigned part) -> size_t {
        // The last part ends exactly at size, which picks up the bytes lost to division and
        // rounding.
        if (part == parts)
            return size;
        // With 16 MiB in 4 parts and a target 1 MiB past a 2 MiB boundary, part 1 begins at offset
        // 3 MiB, not 4. Slices of at least 4 MiB keep the rounded boundaries in rising order.
        const auto at = reinterpret_cast<std::uintptr_t>(out) + size / parts * part;
        return (at & ~(std::uintptr_t{kPageAlign} - 1)) - reinterpret_cast<std::uintptr_t>(out);
    };
    RunInParallel(parts, [&](unsigned part) {
        const size_t begin = part == 0 ? 0 : boundary(part);
        const size_t end = boundary(part + 1);
        CopyPart(out + begin, in + begin, end - begin, giveBack);
    });
}

}  // namespace

void CopyBulk(void* to, const void* from, size_t size) {
    CopyInParts(to, from, size, false);
}

void MoveBulk(void* to, void* from, size_t size) {
    CopyInParts(to, from, size, true);
}

CTaskBeside::CTaskBeside(const std::function<void()>& task) {
    try {
        m_thread = std::jthread(task);
    } catch (const std::system_error&) {
        // Runs before the constructor returns; m_thread stays empty, so the destructor has nothing
        // to wait for.
        task();
    }
}
