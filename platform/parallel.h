#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <utility>

// How many threads may usefully run at once: the cores this process may be scheduled on.
unsigned UsableCores();

// How many threads should share `amount` of work: one per `perPart` of it, at most `maxParts`
// and the usable cores, at least one. Small amounts never ask the system for its cores.
unsigned PartsFor(size_t amount, size_t perPart, unsigned maxParts);

// Part `part` of `parts` even slices of [0, count): its first index and the one past its end.
inline std::pair<size_t, size_t> SliceOf(size_t count, unsigned part, unsigned parts) {
    return {count * part / parts, count * (part + 1) / parts};
}

// Runs task(0), ..., task(count - 1), each part on its own thread (part 0 on the caller's),
// and returns when all have ended. Where the system will not start another thread, the
// caller runs the parts left. The first exception a part throws is rethrown once all end.
void RunInParallel(unsigned count, const std::function<void(unsigned part)>& task);

// memcpy for one large block written into fresh memory: there the page faults, not the
// copying, take most of the time, so a large copy is split among a few threads that take
// their faults side by side. The ranges must not overlap.
void CopyBulk(void* to, const void* from, size_t size);
// The same for a source about to be freed: its whole pages go back to the system as the copy
// passes them (they read as zero then), so the bytes are never held twice.
void MoveBulk(void* to, void* from, size_t size);

// Runs `task`, which must not throw, on a thread of its own while the caller goes on; the
// destructor waits for it. Where no thread can be started, the task runs at once instead.
class CTaskBeside {
public:
    explicit CTaskBeside(const std::function<void()>& task);
    CTaskBeside(const CTaskBeside&) = delete;
    CTaskBeside& operator=(const CTaskBeside&) = delete;

private:
    std::jthread m_thread;
};
