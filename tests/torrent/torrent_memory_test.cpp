#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "bencode/node.h"
#include "tests/torrent/bencode_writer.h"
#include "tests/torrent/document_snapshot.h"
#include "tests/torrent/temp_dir.h"
#include "torrent/file_reader.h"
#include "torrent/torrent_file.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QF_ASAN_ALLOCATOR 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QF_ASAN_ALLOCATOR 1
#endif

using namespace bencode_writer;

namespace {

#ifndef QF_ASAN_ALLOCATOR
constexpr size_t kMiB = size_t{1} << 20;

constexpr size_t kBig = 16 * kMiB;
constexpr int kFiles = 200000;

// A large input and what a complete load of it shows. The bytes are made in a child process,
// so that the test's own heap keeps no large free room for the capped loads to use.
struct CMemoryCase {
    const char* name;
    std::function<std::string()> make;
    std::function<bool(const CTorrentFile&)> loadedWhole;
    // Past its parse the document needs more memory than the parse did, so some limit must
    // let the parse through and stop the document.
    bool documentNeedsMore;
};

std::string Utf8Comment() {
    std::string comment;
    while (comment.size() + 3 <= kBig) comment += "\xE4\xB8\xAD";
    return comment;
}

std::string ManyFiles() {
    const std::string file = Dict({{"length", Int(7)}, {"path", List({Str("dir"), Str("file")})}});
    std::string files = "d4:infod5:filesl";
    for (int i = 0; i < kFiles; ++i) files += file;
    return files + "e4:name4:manyee";
}

const CMemoryCase kMemoryCases[] = {
    // The single file's path is a copy of the name: the document holds it twice.
    {"long name of a single file",
     [] {
         return Dict({{"info", Dict({{"length", Int(1)}, {"name", Str(std::string(kBig, 'n'))}})}});
     },
     [](const CTorrentFile& doc) {
         return doc.m_info.m_strName.size() == kBig && doc.m_info.m_listEntries.size() == 1 &&
                doc.m_info.m_listEntries[0]->m_strPath.size() == kBig;
     },
     true},
    // Converting UTF-8 to code page 936 takes room of its own.
    {"long UTF-8 comment",
     [] {
         return Dict({{"comment", Str(Utf8Comment())}});
     },
     [](const CTorrentFile& doc) { return doc.m_strComment.size() == kBig / 3 * 2; }, true},
    {"long pieces string",
     [] {
         return Dict({{"info", Dict({{"length", Int(1)},
                                     {"name", Str("n")},
                                     {"piece length", Int(16384)},
                                     {"pieces", Str(std::string(kBig, '\x01'))}})}});
     },
     [](const CTorrentFile& doc) {
         return doc.m_info.m_nPiecesLen == static_cast<std::int32_t>(kBig) &&
                doc.m_info.m_pPieces[kBig - 1] == 1;
     },
     false},
    {"many files", ManyFiles,
     [](const CTorrentFile& doc) {
         const CFileEntryList& entries = doc.m_info.m_listEntries;
         return entries.size() == kFiles && entries.back()->m_strPath == "dir/file";
     },
     false},
};

// Writes the case's bytes to `path` from a child process; their size, or 0 on failure.
size_t WriteCase(const CMemoryCase& c, const CTempDir& dir, const std::string& name) {
    int fds[2];
    if (::pipe(fds) != 0)
        return 0;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const std::string bytes = c.make();
        dir.Write(name, bytes);
        const size_t size = bytes.size();
        const bool sent = ::write(fds[1], &size, sizeof size) == sizeof size;
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    size_t size = 0;
    if (pid < 0 || ::read(fds[0], &size, sizeof size) != sizeof size)
        size = 0;
    ::close(fds[0]);
    int status = 0;
    if (pid > 0)
        ::waitpid(pid, &status, 0);
    return size;
}

// What one load under a memory limit came to.
struct COutcome {
    enum Stage { kReadRanOut, kParseRanOut, kParseFits };
    enum Result { kLoaded, kEmptied, kInconsistent, kThrew, kCrashed };
    int stage = kReadRanOut;  // how far the same bytes get without the document
    int result = kCrashed;
};

size_t MappedBytes() {
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    return static_cast<size_t>(pages) * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// In a child: loads `sample`, caps the address space `extra` bytes above what is mapped, then
// reads and parses `path` alone (to learn how far its bytes get) and loads it. Exits with
// stage * 10 + result.
[[noreturn]] void LoadCapped(const std::filesystem::path& sample, const std::filesystem::path& path,
                             size_t extra, const CMemoryCase& c) {
    // Large blocks are mapped and unmapped, so memory freed is memory available again.
    ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMiB));
    CTorrentFile doc;
    const CDocumentSnapshot empty = TakeSnapshot(CTorrentFile());
    if (!doc.Load(sample) || TakeSnapshot(doc) == empty)
        ::_exit(99);
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = MappedBytes() + extra;
    if (::setrlimit(RLIMIT_AS, &limit) != 0)
        ::_exit(98);

    int stage = COutcome::kReadRanOut;
    try {
        CFileBytes bytes;
        if (!ReadWholeFile(path, CTorrentFile::kMaxFileSize, bytes))
            ::_exit(97);
        stage = COutcome::kParseRanOut;
        CNodeDict root;
        if (root.Parse(bytes.m_pData.get(), bytes.m_nSize))
            stage = COutcome::kParseFits;
    } catch (const std::bad_alloc&) {
    }

    int result = COutcome::kInconsistent;
    try {
        if (doc.Load(path)) {
            result = c.loadedWhole(doc) ? COutcome::kLoaded : COutcome::kInconsistent;
        } else {
            result = TakeSnapshot(doc) == empty ? COutcome::kEmptied : COutcome::kInconsistent;
        }
    } catch (...) {
        result = COutcome::kThrew;
    }
    ::_exit(stage * 10 + result);
}

COutcome RunCapped(const std::filesystem::path& sample, const std::filesystem::path& path,
                   size_t extra, const CMemoryCase& c) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0)
        LoadCapped(sample, path, extra, c);
    int status = 0;
    COutcome outcome;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return outcome;
    const int code = WEXITSTATUS(status);
    if (code >= 90) {
        ADD_FAILURE() << "child set-up failed: " << code;
        return outcome;
    }
    outcome.stage = code / 10;
    outcome.result = code % 10;
    return outcome;
}

#endif

// Memory running out anywhere in a load, from the read of the file to its last field, ends
// that load with false and an empty document, never with an exception or half-filled fields.
// Each case is loaded under a rising limit until it loads whole.
TEST(TorrentMemory, RunningOutOfMemoryEmptiesTheDocumentAtEveryStage) {
#ifdef QF_ASAN_ALLOCATOR
    GTEST_SKIP() << "the sanitizer's allocator reports exhaustion instead of throwing";
#else
    CTempDir dir;
    const std::filesystem::path sample = dir.Write(
        "sample.torrent", Dict({{"announce", Str("http://a/")},
                                {"info", Dict({{"length", Int(5)}, {"name", Str("s")}})}}));
    for (const CMemoryCase& c : kMemoryCases) {
        SCOPED_TRACE(c.name);
        const size_t size = WriteCase(c, dir, "big.torrent");
        ASSERT_GT(size, 0u);
        const std::filesystem::path path = dir.Path() / "big.torrent";
        // Fine enough to fall between the peaks of the parse and of the document.
        const size_t step = std::max(size / 8, kMiB);
        bool readRanOut = false, documentRanOut = false, loaded = false;
        for (size_t extra = step; !loaded && extra <= 40 * size; extra += step) {
            const COutcome outcome = RunCapped(sample, path, extra, c);
            ASSERT_TRUE(outcome.result == COutcome::kLoaded || outcome.result == COutcome::kEmptied)
                << "limit " << extra / kMiB << " MiB above use: stage " << outcome.stage
                << ", result " << outcome.result;
            loaded = outcome.result == COutcome::kLoaded;
            readRanOut |= outcome.stage == COutcome::kReadRanOut;
            documentRanOut |= outcome.stage == COutcome::kParseFits && !loaded;
        }
        EXPECT_TRUE(loaded) << "no limit let the load through";
        EXPECT_TRUE(readRanOut) << "no limit stopped the read of the file";
        if (c.documentNeedsMore) {
            EXPECT_TRUE(documentRanOut) << "no limit stopped the document after its parse";
        }
    }
#endif
}

}  // namespace
