// The parse's memory limit: inputs that are valid but odd load whatever their shape; trees
// that outgrow the limit fail whole, within it, and the failure says why and where.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "bencode/node.h"
#include "tests/bencode/parse_input.h"
#include "tests/bencode/tree_dump.h"
#include "tests/case_name.h"

#if defined(__SANITIZE_ADDRESS__)
#define QF_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QF_SANITIZED 1
#endif
#endif

namespace {

constexpr size_t kMiB = size_t{1} << 20;

std::string Repeat(std::string_view unit, size_t bytes) {
    std::string out;
    out.reserve(bytes + unit.size());
    while (out.size() < bytes) out += unit;
    return out;
}

// The peak resident memory that `work` adds, measured in a child process; `work` returns
// whether the child should report success.
struct ChildResult {
    bool ok = false;
    size_t peakGrowth = 0;
};

// A figure of /proc/self/status in bytes: VmHWM (peak resident) or VmSize (address space).
size_t StatusBytes(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0 && line.size() > field.size())
            return std::stoul(line.substr(field.size() + 1)) * 1024;
    }
    return 0;
}

size_t HighWaterMark() {
    return StatusBytes("VmHWM");
}

ChildResult RunInChild(const std::function<bool()>& work) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const size_t before = HighWaterMark();
        const bool ok = work();
        const ChildResult result{ok, HighWaterMark() - before};
        (void)!::write(fds[1], &result, sizeof result);
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildResult result;
    const bool read = ::read(fds[0], &result, sizeof result) == sizeof result;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(read && WIFEXITED(status)) << "the child died";
    return result;
}

TEST(MemoryLimitTest, OddButValidInputsLoadUnderTheDefaultLimit) {
    // Two million stray colons: each an empty string in the list.
    CNodeDict root;
    const std::string colons = "d1:al" + std::string(2 * kMiB, ':') + "ee";
    ASSERT_TRUE(ParseExact(root, colons));
    const auto* list = LookupAs<CNodeList>(root, "a");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->m_list.size(), 2 * kMiB);
    EXPECT_EQ(NodeAs<CNodeStr>(list->m_list.back().get())->m_nParsedLen, 1);

    // A torrent whose unknown key holds three million one-byte strings keeps its own keys.
    const std::string torrent = "d8:announce14:http://t.x/ann4:infod6:lengthi5e4:name3:abce" +
                                ("7:unknownl" + Repeat("1:x", 9 * kMiB)) + "ee";
    ASSERT_TRUE(ParseExact(root, torrent));
    EXPECT_EQ(LookupAs<CNodeStr>(root, "announce")->View(), "http://t.x/ann");
    const auto* info = LookupAs<CNodeDict>(root, "info");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(LookupAs<CNodeStr>(*info, "name")->View(), "abc");
    EXPECT_EQ(LookupAs<CNodeList>(root, "unknown")->m_list.size(), 3 * kMiB);
    EXPECT_EQ(root.ParseStatus().failure, EParseFailure::kNone);
}

struct BombCase {
    const char* note;
    const char* prefix;
    const char* unit;  // repeated to the input's size
};

// Each grows a tree of many times its input; unbounded, each takes well over 100 MB.
const BombCase kBombs[] = {
    {"one key given again and again", "d", "1:ai0e"},
    {"stray bytes", "d1:al", ":"},
    {"one-byte strings", "d1:al", "1:x"},
    {"empty dictionaries", "d1:al", "de"},
    {"empty lists", "d1:al", "le"},
    {"small integers", "d1:al", "i1e"},
    {"distinct keys", "d", "1:a0:1:b0:1:c0:1:d0:"},
    {"files of one byte", "d4:infod5:filesl", "d6:lengthi1e4:pathl1:xee"},
};

class MemoryBombTest : public testing::TestWithParam<BombCase> {};

TEST_P(MemoryBombTest, FailsWhollyWithinTheLimit) {
    const BombCase& c = GetParam();
    constexpr size_t kLimit = 16 * kMiB;
    const std::string input = c.prefix + Repeat(c.unit, 8 * kMiB);
    const ChildResult child = RunInChild([&] {
        CNodeDict root;
        CParseLimits limits;
        limits.nMaxMemory = kLimit;
        const bool ok = root.Parse(input.data(), input.size(), limits);
        const CParseStatus status = root.ParseStatus();
        return !ok && root.m_map.IsEmpty() && root.m_nParsedLen == 0 &&
               status.failure == EParseFailure::kOutOfMemory && status.nPosition > 0 &&
               status.nPosition < static_cast<std::int64_t>(input.size());
    });
    EXPECT_TRUE(child.ok) << c.note;
    // Room for what sanitizers keep beside the limit (shadow memory, freed blocks).
    EXPECT_LE(child.peakGrowth, 2 * kLimit + 16 * kMiB) << c.note;

    // The same input under a limit it fits in loads.
    CNodeDict root;
    CParseLimits roomy;
    roomy.nMaxMemory = 64 * kLimit;
    EXPECT_TRUE(root.Parse(input.data(), input.size(), roomy)) << c.note;
}

INSTANTIATE_TEST_SUITE_P(Cases, MemoryBombTest, testing::ValuesIn(kBombs), CaseName);

TEST(ParseStatusTest, TellsWhyAndWhereAParseFailed) {
    struct Row {
        std::string input;
        CParseLimits limits;
        EParseFailure failure;
        std::int64_t position;
    };
    CParseLimits shallow;
    shallow.nMaxDepth = 2;
    CParseLimits tiny;
    tiny.nMaxMemory = 4096;
    const Row rows[] = {
        {"d1:ai1ee", {}, EParseFailure::kNone, 0},
        {"", {}, EParseFailure::kNotADictionary, 0},
        {"li1ee", {}, EParseFailure::kNotADictionary, 0},
        // Levels 1 and 2 are allowed; the third list, at offset 6, is one too deep.
        {"d1:alllee1:bi1ee", shallow, EParseFailure::kTooDeep, 6},
        {"d1:a" + std::string(300, 'l'),
         {},
         EParseFailure::kTooDeep,
         4 + CParseLimits::kDefaultMaxDepth},
        {"d1:al" + std::string(100000, ':') + "e", tiny, EParseFailure::kOutOfMemory, -1},
    };
    for (const Row& row : rows) {
        CNodeDict root;
        const bool ok = root.Parse(row.input.data(), row.input.size(), row.limits);
        EXPECT_EQ(ok, row.failure == EParseFailure::kNone) << row.input.substr(0, 20);
        EXPECT_EQ(root.ParseStatus().failure, row.failure) << row.input.substr(0, 20);
        if (row.position >= 0) {
            EXPECT_EQ(root.ParseStatus().nPosition, row.position) << row.input.substr(0, 20);
        }
        if (!ok) {
            EXPECT_EQ(DumpTree(root), "{}");
        }
    }
    CNodeDict root;
    EXPECT_FALSE(root.Parse(nullptr, 0));
    EXPECT_EQ(root.ParseStatus().failure, EParseFailure::kNoInput);
    root.RemoveAll();
    EXPECT_EQ(root.ParseStatus().failure, EParseFailure::kNone);
}

TEST(DefaultLimitTest, FollowsTheMachineNotTheInput) {
    const size_t physical = static_cast<size_t>(::sysconf(_SC_PHYS_PAGES)) *
                            static_cast<size_t>(::sysconf(_SC_PAGE_SIZE));
    const size_t limit = DefaultParseMemory();
    EXPECT_LE(limit, physical);
    EXPECT_GE(limit, std::min(physical, size_t{4} << 30));
    // A lower address-space limit lowers it to half (in a child, not to bind this process;
    // the old limit comes back before the child goes on).
    const ChildResult child = RunInChild([] {
        rlimit old{};
        ::getrlimit(RLIMIT_AS, &old);
        rlimit low = old;
        low.rlim_cur = std::min<rlim_t>(old.rlim_max, rlim_t{2} << 30);
        if (::setrlimit(RLIMIT_AS, &low) != 0)
            return false;
        const size_t limit = DefaultParseMemory();
        ::setrlimit(RLIMIT_AS, &old);
        return limit == std::min<size_t>(low.rlim_cur / 2, DefaultParseMemory());
    });
    EXPECT_TRUE(child.ok);
}

#ifndef QF_SANITIZED
// A real shape at the file size limit: 21 million one-byte files in about 504 MB. Too slow
// for the sanitizer build.
TEST(MemoryLimitTest, TwentyOneMillionFilesLoad) {
    constexpr size_t kFiles = 21'000'000;
    const std::string unit = "d6:lengthi1e4:pathl1:xee";
    std::string input = "d8:announce14:http://t.x/ann4:infod5:filesl";
    input.reserve(kFiles * unit.size() + 128);
    for (size_t i = 0; i < kFiles; ++i) input += unit;
    input += "e4:name3:abc12:piece lengthi16384e6:pieces20:01234567890123456789ee";
    CNodeDict root;
    ASSERT_TRUE(root.Parse(input));
    const auto* info = LookupAs<CNodeDict>(root, "info");
    ASSERT_NE(info, nullptr);
    const auto* files = LookupAs<CNodeList>(*info, "files");
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->m_list.size(), kFiles);
    const auto* last = NodeAs<CNodeDict>(files->m_list.back().get());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(LookupAs<CNodeInt>(*last, "length")->m_nValue, 1);
    EXPECT_EQ(LookupAs<CNodeStr>(*info, "name")->View(), "abc");
}

// The system refusing memory (here: a small address space) fails the parse like the limit
// does, instead of ending the program. The sanitizers' allocator reports instead of throwing.
TEST(MemoryLimitTest, MemoryRefusedByTheSystemFailsTheParse) {
    const std::string input = "d1:al" + Repeat("i1e", 64 * kMiB) + "e";
    const ChildResult child = RunInChild([&] {
        rlimit as{};
        ::getrlimit(RLIMIT_AS, &as);
        as.rlim_cur = 512 * kMiB + static_cast<rlim_t>(StatusBytes("VmSize"));
        if (::setrlimit(RLIMIT_AS, &as) != 0)
            return false;
        CNodeDict root;
        CParseLimits unlimited;
        unlimited.nMaxMemory = SIZE_MAX;
        const bool ok = root.Parse(input.data(), input.size(), unlimited);
        return !ok && root.ParseStatus().failure == EParseFailure::kOutOfMemory &&
               root.m_map.IsEmpty();
    });
    EXPECT_TRUE(child.ok);
}
#endif

}  // namespace
