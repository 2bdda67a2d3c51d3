/*
 * Exercises the threading helpers by their visible effects: how often each part runs, when an
 * exception reaches the caller, and which bytes a bulk copy writes. Results are read only after
 * the helper has returned or the task object has been destroyed, because until then the work may
 * still be running.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/parallel.h"

namespace {

TEST(RunInParallel, RunsEveryPartOnce) {
    // With a count of 0 the vector is empty, so the callback must not run at all.
    for (const unsigned count : {0u, 1u, 7u}) {
        std::vector<std::atomic<int>> runs(count);
        RunInParallel(count, [&](unsigned part) { ++runs[part]; });
        for (unsigned part = 0; part < count; ++part) EXPECT_EQ(runs[part], 1) << part;
    }
}

TEST(RunInParallel, RethrowsOnceEveryPartHasEnded) {
    std::atomic<int> ended = 0;
    EXPECT_THROW(RunInParallel(6,
                               [&](unsigned part) {
                                   // Counting comes before the throw, so part 3 is included and
                                   // the total must be 6.
                                   ++ended;
                                   if (part == 3)
                                       throw std::runtime_error("part 3");
                               }),
                 std::runtime_error);
    EXPECT_EQ(ended, 6);
}

TEST(CopyBulk, CopiesEveryByteAtAnySizeAndAlignment) {
    // Small copies stay on the caller's thread; the large ones are split at huge pages of a
    // target that does not start on one.
    for (const size_t size : {size_t{0}, size_t{1}, (size_t{8} << 20) - 1, (size_t{8} << 20) + 1,
                              (size_t{37} << 20) + 5}) {
        // The offsets 3 and 1 keep source and target from sharing an alignment, and the extra
        // target bytes hold the guards that reveal a write outside the range.
        std::vector<char> from(size + 3);
        // The pattern repeats every 253 bytes, which does not divide a page, so a block copied
        // from the wrong page shows.
        for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<char>(i * 13 % 253);
        std::vector<char> to(size + 8, '\x7f');
        CopyBulk(to.data() + 1, from.data() + 3, size);
        EXPECT_EQ(to.front(), '\x7f');
        EXPECT_TRUE(std::memcmp(to.data() + 1, from.data() + 3, size) == 0) << size;
        EXPECT_EQ(to[size + 1], '\x7f') << size;

        // Moving gives the source's pages back behind the copy, never before it.
        std::vector<char> source(from);
        std::vector<char> moved(size + 8, '\x7f');
        MoveBulk(moved.data() + 1, source.data() + 3, size);
        // The check uses the untouched original, since the source's contents cannot be relied on
        // after the move.
        EXPECT_TRUE(std::memcmp(moved.data() + 1, from.data() + 3, size) == 0) << size;
        EXPECT_EQ(moved[size + 1], '\x7f') << size;
    }
}

TEST(CTaskBeside, TaskHasRunWhenItEnds) {
    int value = 0;
    {
        CTaskBeside task([&] { value = 42; });
    }
    EXPECT_EQ(value, 42);
}

TEST(UsableCores, AtLeastOne) {
    EXPECT_GE(UsableCores(), 1u);
}

}  // namespace
