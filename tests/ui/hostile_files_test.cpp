// Hostile .torrent files through the real main window: each either shows what it holds or
// the parse-failed box, and the window stays usable for the next file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "platform/string_format.h"
#include "tests/torrent/bencode_writer.h"
#include "tests/ui/support/torrent_fixtures.h"
#include "tests/widgets/support/recording_host.h"
#include "text/convert.h"
#include "text_messages.h"
#include "ui/main_dlg.h"
#include "ui/resource.h"

#if defined(__SANITIZE_ADDRESS__)
#define QF_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QF_LEAK_CHECK 1
#endif
#endif
#ifdef QF_LEAK_CHECK
#include <sanitizer/lsan_interface.h>

// fontconfig keeps a few blocks of its set-up unreachable; they are not ours to find.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

extern char** environ;

namespace fs = std::filesystem;
using namespace bencode_writer;

namespace {

CString PathText(const fs::path& path) {
    return Utf8ToAnsi(path.string());
}

void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Two files over two pieces of 256 bytes, one alternative tracker.
std::string GoodTorrent() {
    return Dict(
        {{"announce", Str("http://good.example/announce")},
         {"announce-list", List({List({Str("http://alt.example/announce")})})},
         {"info",
          Dict({{"files",
                 List({Dict({{"length", Int(300)}, {"path", List({Str("dir"), Str("a.txt")})}}),
                       Dict({{"length", Int(100)}, {"path", List({Str("b.bin")})}})})},
                {"name", Str("good")},
                {"piece length", Int(256)},
                {"pieces", Str(std::string(20, '\x01') + std::string(20, '\x02'))}})}});
}

// `depth` nested lists as the value of "announce-list", after an announce.
std::string Nested(int depth) {
    return "d8:announce" + Str("http://deep.example/") + "13:announce-list" +
           std::string(static_cast<size_t>(depth), 'l') + Str("http://inner.example/") +
           std::string(static_cast<size_t>(depth), 'e') + "e";
}

// "info" with `files` copies of one file entry, written straight as bytes.
std::string ManyFiles(int files) {
    const std::string entry = Dict({{"length", Int(0)}, {"path", List({Str("f")})}});
    std::string bytes = "d4:infod5:filesl";
    bytes.reserve(bytes.size() + entry.size() * static_cast<size_t>(files) + 64);
    for (int i = 0; i < files; ++i) bytes += entry;
    return bytes + "e4:name4:many12:piece lengthi16384eee";
}

std::string ManyTrackers(int urls) {
    std::string bytes = "d13:announce-listl";
    for (int i = 0; i < urls; ++i)
        bytes += List({Str("udp://t" + std::to_string(i) + ".example:80")});
    return bytes + "ee";
}

// The low 32 bits of the value the parser makes of the first 63 of `digits` (it wraps).
std::int32_t WrappedLow32(const std::string& digits) {
    std::uint64_t value = 0;
    for (size_t i = 0; i < 63 && i < digits.size(); ++i)
        value = value * 10 + static_cast<unsigned>(digits[i] - '0');
    return static_cast<std::int32_t>(value);
}

// Filesystem checks run as the user nobody while it lives: root's override of file modes
// is gone, so a file of mode 000 really cannot be opened.
class CNoFileOverride {
public:
    CNoFileOverride() : m_previous(::geteuid() == 0 ? ::setfsuid(65534) : -1) {}
    ~CNoFileOverride() {
        if (m_previous >= 0)
            ::setfsuid(static_cast<uid_t>(m_previous));
    }
    CNoFileOverride(const CNoFileOverride&) = delete;
    CNoFileOverride& operator=(const CNoFileOverride&) = delete;

private:
    int m_previous;
};

class HostileFiles : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureQtApp();
        UseShanghaiTime();
        dlg.SetModalHost(&host);
        ASSERT_TRUE(dlg.Create());
        good = dir.Path() / "good.torrent";
        WriteBytes(good, GoodTorrent());
    }
    CString Text(int id) const { return dlg.GetDlgItemText(id); }
    fs::path Write(const std::string& name, const std::string& bytes) {
        const fs::path file = dir.Path() / name;
        WriteBytes(file, bytes);
        return file;
    }
    // Opens `file`; true when the parse-failed box came up (and only that box).
    bool OpenFails(const fs::path& file) {
        const size_t boxes = host.m_messageBoxes.size();
        dlg.OpenTorrent(PathText(file));
        if (host.m_messageBoxes.size() == boxes)
            return false;
        EXPECT_EQ(host.m_messageBoxes.size(), boxes + 1);
        EXPECT_EQ(host.m_messageBoxes.back().strText, CString(msg::kParseFailed));
        EXPECT_EQ(host.m_messageBoxes.back().strCaption, CString(msg::kPrompt));
        return true;
    }
    // The good torrent, as the window shows it.
    void ExpectGoodShown() {
        EXPECT_EQ(Text(IDC_EDIT_ANNOUNCE), "http://good.example/announce");
        EXPECT_EQ(Text(IDC_EDIT_NAME), "good");
        EXPECT_EQ(Text(IDC_EDIT_PIECE_COUNT), "2");
        ASSERT_EQ(dlg.m_listTrackers.GetItemCount(), 1);
        EXPECT_EQ(dlg.m_listTrackers.GetItemText(0, 0), "http://alt.example/announce");
        ASSERT_EQ(dlg.m_listFiles.GetItemCount(), 2);
        EXPECT_EQ(dlg.m_listFiles.GetItemText(0, 0), "dir/a.txt");
        EXPECT_EQ(dlg.m_listFiles.GetItemText(1, 1), "100 ");
        ASSERT_EQ(dlg.m_listPieces.GetItemCount(), 2);
        EXPECT_EQ(dlg.m_listPieces.GetItemText(1, 0), "001");
        CString hex;
        for (int i = 0; i < 20; ++i) hex += "02";
        EXPECT_EQ(dlg.m_listPieces.GetItemText(1, 1), hex);
    }
    // The window still works: a valid load shows correctly and the lists take selections.
    void ExpectUsable() {
        const size_t boxes = host.m_messageBoxes.size();
        dlg.OpenTorrent(PathText(good));
        ASSERT_EQ(host.m_messageBoxes.size(), boxes) << "the good torrent failed to load";
        ExpectGoodShown();
        for (CListCtrl* list : std::initializer_list<CListCtrl*>{
                 &dlg.m_listFiles, &dlg.m_listPieces, &dlg.m_listTrackers}) {
            const int last = list->GetItemCount() - 1;
            EXPECT_TRUE(list->SetItemState(last, LVIS_SELECTED, LVIS_SELECTED));
            EXPECT_TRUE(list->EnsureVisible(last));
            EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), last);
            EXPECT_TRUE(list->SetItemState(last, 0, LVIS_SELECTED));
            EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), -1);
        }
        dlg.GetWindow()->repaint();
    }

    TempDir dir;
    CRecordingModalHost host;
    CMainDlg dlg;
    fs::path good;
};

// Content that parses (leniently) or not: what the window shows of it.
struct ContentCase {
    const char* name;
    std::function<std::string()> bytes;
    bool fails;
    std::function<void(HostileFiles&, CMainDlg&)> check;  // when it loads
};

}  // namespace

TEST_F(HostileFiles, HostileContent) {
    const std::string longDigits(70, '7');
    const ContentCase cases[] = {
        {"nesting one level past the limit fails", [] { return Nested(257); }, true, nullptr},
        {"nesting at the limit loads", [] { return Nested(256); }, false,
         [](HostileFiles&, CMainDlg& d) {
             ASSERT_EQ(d.m_listTrackers.GetItemCount(), 1);
             EXPECT_EQ(d.m_listTrackers.GetItemText(0, 0), "http://inner.example/");
         }},
        // Declared lengths past the end are cut to the bytes that remain.
        {"string length 2^31-1",
         [] { return std::string("d7:comment2:ok8:announce2147483647:http://cut.example/"); },
         false,
         [](HostileFiles&, CMainDlg& d) {
             EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_ANNOUNCE), "http://cut.example/");
             EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_COMMENT), "ok");
         }},
        {"negative length",
         [] { return std::string("d7:comment2:ok8:announce-5:http://rest.example/"); }, false,
         [](HostileFiles&, CMainDlg& d) {
             EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_ANNOUNCE), "http://rest.example/");
         }},
        {"negative length as a key", [] { return std::string("d-2147483648:x7:comment2:oke"); },
         false,
         [](HostileFiles&, CMainDlg& d) { EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_COMMENT), ""); }},
        {"over-long integer",
         [longDigits] {
             return "d7:comment2:ok13:creation datei" + longDigits + "e8:announce" +
                    Str("http://x/") + "e";
         },
         false,
         [longDigits](HostileFiles&, CMainDlg& d) {
             EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_CREATION_DATE),
                       FormatCreationDate(WrappedLow32(longDigits)));
             EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_COMMENT), "ok");
             // The rest of the digits reads as a key whose length swallows the announce.
             EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_ANNOUNCE), "");
         }},
        {"pieces of odd length",
         [] {
             return Dict({{"info", Dict({{"length", Int(5)},
                                         {"name", Str("odd")},
                                         {"piece length", Int(16384)},
                                         {"pieces", Str(std::string(59, '\xab'))}})}});
         },
         false,
         [](HostileFiles&, CMainDlg& d) {
             EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_PIECE_COUNT), "2");
             ASSERT_EQ(d.m_listPieces.GetItemCount(), 2);
             EXPECT_EQ(d.m_listPieces.GetItemText(1, 1).size(), 40u);
         }},
        {"pieces shorter than one hash",
         [] {
             return Dict({{"info", Dict({{"pieces", Str(std::string(19, '\0'))}})}});
         },
         false,
         [](HostileFiles&, CMainDlg& d) {
             EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_PIECE_COUNT), "0");
             EXPECT_EQ(d.m_listPieces.GetItemCount(), 0);
         }},
        {"info that is a list",
         [] {
             return Dict({{"announce", Str("http://a/")},
                          {"info", List({Dict({{"name", Str("n")}, {"length", Int(1)}})})}});
         },
         false,
         [](HostileFiles&, CMainDlg& d) {
             EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_ANNOUNCE), "http://a/");
             EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_NAME), "");
             EXPECT_EQ(d.GetDlgItemText(IDC_EDIT_PIECE_COUNT), "0");
             EXPECT_EQ(d.m_listFiles.GetItemCount(), 0);
         }},
        {"path lists holding integers and dictionaries",
         [] {
             const std::string dictionary = Dict({{"x", Int(1)}});
             return Dict(
                 {{"info",
                   Dict({{"files",
                          List({Dict({{"length", Int(1)}, {"path", List({Int(1), Str("lost")})}}),
                                Dict({{"length", Int(2)},
                                      {"path",
                                       List({Str("dir"), Int(9), dictionary, Str("kept.txt")})}}),
                                Dict({{"length", Int(3)}, {"path", List({dictionary})}}),
                                Dict({{"length", Int(4)}, {"path", Int(5)}})})},
                         {"name", Str("paths")}})}});
         },
         false,
         [](HostileFiles&, CMainDlg& d) {
             ASSERT_EQ(d.m_listFiles.GetItemCount(), 4);
             EXPECT_EQ(d.m_listFiles.GetItemText(0, 0), "");
             EXPECT_EQ(d.m_listFiles.GetItemText(1, 0), "dir/kept.txt");
             EXPECT_EQ(d.m_listFiles.GetItemText(2, 0), "");
             EXPECT_EQ(d.m_listFiles.GetItemText(3, 0), "");
             EXPECT_EQ(d.m_listFiles.GetItemText(3, 1), "4 ");
         }},
        {"nothing but a list", [] { return std::string("l8:announcee"); }, true, nullptr},
        {"empty", [] { return std::string(); }, true, nullptr},
    };
    for (const ContentCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = Write("case.torrent", c.bytes());
        const bool failed = OpenFails(file);
        EXPECT_EQ(failed, c.fails);
        if (failed) {
            // Whatever was shown before went with the emptied document.
            EXPECT_EQ(dlg.m_listFiles.GetItemCount(), 0);
            EXPECT_EQ(dlg.m_listTrackers.GetItemCount(), 0);
            EXPECT_EQ(Text(IDC_EDIT_ANNOUNCE), "");
        } else if (c.check) {
            c.check(*this, dlg);
        }
        ExpectUsable();
    }
}

// 100,000 alternative trackers and 1,000,000 files of length 0: shown whole, rows borrowed.
TEST_F(HostileFiles, HugeListsAreShownWhole) {
    dlg.OpenTorrent(PathText(Write("trackers.torrent", ManyTrackers(100000))));
    ASSERT_TRUE(host.m_messageBoxes.empty());
    ASSERT_EQ(dlg.m_listTrackers.GetItemCount(), 100000);
    EXPECT_EQ(dlg.m_listTrackers.GetItemText(99999, 0), "udp://t99999.example:80");
    EXPECT_EQ(Text(IDC_STATIC_TRACKER_TOTAL), FormatString(msg::kFormatTrackerTotal, 100000));
    ExpectUsable();

    dlg.OpenTorrent(PathText(Write("files.torrent", ManyFiles(1000000))));
    ASSERT_TRUE(host.m_messageBoxes.empty());
    ASSERT_EQ(dlg.m_listFiles.GetItemCount(), 1000000);
    EXPECT_EQ(dlg.m_listFiles.GetItemText(999999, 0), "f");
    EXPECT_EQ(dlg.m_listFiles.GetItemText(999999, 1), "0 ");
    EXPECT_EQ(dlg.m_listFiles.GetItemData(999999), dlg.m_torrent.m_info.m_listEntries.back().get());
    EXPECT_TRUE(dlg.m_listFiles.SetItemState(999999, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_TRUE(dlg.m_listFiles.EnsureVisible(999999));
    dlg.GetWindow()->repaint();
    ExpectUsable();
}

// Paths that cannot be read as a file: the box, and the shown document stays as it was.
TEST_F(HostileFiles, FilesThatCannotBeRead) {
    const fs::path fifo = dir.Path() / "fifo.torrent";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = dir.Path() / "folder.torrent";
    fs::create_directory(folder);
    const fs::path locked = Write("locked.torrent", GoodTorrent());
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    // Sparse: one byte past the size limit, a dictionary at its start.
    const fs::path large = Write("large.torrent", GoodTorrent());
    fs::resize_file(large, CTorrentFile::kMaxFileSize + 1);

    struct Case {
        const char* name;
        fs::path file;
        bool noOverride;
    } const cases[] = {
        {"a FIFO without writer", fifo, false},
        {"a directory", folder, false},
        {"a file of mode 000, for root too", locked, true},
        {"a file above the size limit", large, false},
        {"a missing file", dir.Path() / "missing.torrent", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dlg.OpenTorrent(PathText(good));
        const size_t boxes = host.m_messageBoxes.size();
        {
            std::optional<CNoFileOverride> asNobody;
            if (c.noOverride)
                asNobody.emplace();
            dlg.OpenTorrent(PathText(c.file));
        }
        ASSERT_EQ(host.m_messageBoxes.size(), boxes + 1);
        EXPECT_EQ(host.m_messageBoxes.back().strText, CString(msg::kParseFailed));
        EXPECT_EQ(host.m_messageBoxes.back().strCaption, CString(msg::kPrompt));
        ExpectGoodShown();
        ExpectUsable();
    }
    // Root really was kept out: the same file opens once the override is back.
    if (::geteuid() == 0) {
        EXPECT_FALSE(OpenFails(locked));
    }
}

// A file under /proc that claims no bytes and fails to read: nothing to parse.
TEST_F(HostileFiles, ProcFileThatFailsToRead) {
    EXPECT_TRUE(OpenFails("/proc/self/mem"));
    ExpectUsable();
}

// Loading, failing and reloading 100 times: under the sanitizers LeakSanitizer finds no
// unreachable block; elsewhere the heap in use does not grow from round to round.
TEST_F(HostileFiles, LoadingAgainAndAgainLeaksNothing) {
    // A larger document, so that a leak of any part of it would show in the heap.
    std::string pieces;
    for (int i = 0; i < 2000; ++i) pieces += std::string(20, static_cast<char>(i));
    const fs::path big = Write(
        "big.torrent",
        Dict({{"announce", Str("http://big.example/")},
              {"info",
               Dict({{"files",
                      List({Dict({{"length", Int(1)}, {"path", List({Str("a"), Str("b.txt")})}}),
                            Dict({{"length", Int(2)}, {"path", List({Int(3), Str("c")})}})})},
                     {"name", Str("big")},
                     {"piece length", Int(16384)},
                     {"pieces", Str(pieces)}})}}));
    const fs::path deep = Write("deep.torrent", Nested(300));
    const fs::path junk = Write("junk.torrent", "i1e");
    const fs::path missing = dir.Path() / "missing.torrent";
    // In-use heap after the first round; LeakSanitizer needs no baseline.
    [[maybe_unused]] size_t heapAfterFirst = 0;
    // The boxes are counted and forgotten each round, so that their records do not grow the
    // heap that the check below measures.
    size_t boxes = 0;
    for (int round = 0; round < 100; ++round) {
        for (const fs::path& file : {big, good, deep, big, junk, missing})
            dlg.OpenTorrent(PathText(file));
        boxes += host.m_messageBoxes.size();
        host.m_messageBoxes.clear();
        if (round == 0)
            heapAfterFirst = mallinfo2().uordblks;
    }
    EXPECT_EQ(boxes, 300u);
    ExpectUsable();
#ifdef QF_LEAK_CHECK
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0) << "LeakSanitizer found leaks (see above)";
#else
    const size_t heapAfterLast = mallinfo2().uordblks;
    EXPECT_LT(heapAfterLast, heapAfterFirst + (64u << 10))
        << heapAfterFirst << " -> " << heapAfterLast;
#endif
}

namespace {

// What a child reports of one load under a memory limit.
enum LimitedLoad : int {
    kLoaded = 0,         // the whole document is shown
    kFailedCleanly = 1,  // the box, a true display, and the next load works
    kNoBox = 2,          // neither loaded nor the box
    kStaleDisplay = 3,   // the box, but the display is neither the old one nor cleared
    kNotUsable = 4,      // the good torrent did not load afterwards
    kHalfShown = 5,      // no box, yet not all rows are shown
};

size_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

// The exit code of child `pid`, or -1 when it died or did not end within `seconds`.
int ExitCodeOf(pid_t pid, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `load` in a forked child whose address space may grow by `budget` bytes; the child's
// exit code, or -1 when it died or hung.
int InLimitedChild(size_t budget, const std::function<int()>& load) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        const rlim_t limit = AddressSpaceInUse() + budget;
        const rlimit rl{limit, limit};
        if (::setrlimit(RLIMIT_AS, &rl) != 0)
            ::_exit(100);
        ::_exit(load());
    }
    return pid < 0 ? -1 : ExitCodeOf(pid, 60);
}

constexpr char kFreshProcess[] = "QF_TEST_FRESH_PROCESS";

// Runs the current test alone in a new copy of this program: its exit code.
int RunInFreshProcess() {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string filter =
        std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    char self[] = "/proc/self/exe";
    char* argv[] = {self, filter.data(), nullptr};
    ::setenv(kFreshProcess, "1", 1);
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, self, nullptr, nullptr, argv, environ);
    ::unsetenv(kFreshProcess);
    return error != 0 ? -1 : ExitCodeOf(pid, 300);
}

}  // namespace

// Memory running out anywhere between the file and the filled window (read, parse, fields,
// file entries, rows) ends that load with the failure box; the program goes on. The limit
// grows in small steps until the load succeeds, so that steps fail at each stage.
TEST_F(HostileFiles, MemoryRunningOutEndsOnlyThatLoad) {
#ifdef QF_LEAK_CHECK
    GTEST_SKIP() << "AddressSanitizer reserves its heap up front: an address-space limit "
                    "does not bound it";
#endif
    // Blocks that earlier tests freed would serve the children beyond their limit.
    if (!std::getenv(kFreshProcess)) {
        EXPECT_EQ(RunInFreshProcess(), 0) << "the test failed in its own process (see above)";
        return;
    }
    // 20,000 files and a million pieces: every stage needs megabytes, and the rows more than
    // the parse frees, so some steps run out while the window fills.
    std::string bytes = ManyFiles(20000);
    bytes.insert(bytes.size() - 2, "6:pieces" + Str(std::string(20 * 1000000, '\x05')));
    const fs::path big = Write("big.torrent", bytes);
    dlg.OpenTorrent(PathText(good));
    ASSERT_TRUE(host.m_messageBoxes.empty());

    auto load = [&]() -> int {
        const CString shownBefore = Text(IDC_EDIT_NAME);
        dlg.OpenTorrent(PathText(big));
        if (host.m_messageBoxes.empty()) {
            const bool whole = dlg.m_listFiles.GetItemCount() == 20000 &&
                               dlg.m_listPieces.GetItemCount() == 1000000 &&
                               Text(IDC_EDIT_NAME) == "many";
            return whole ? kLoaded : kHalfShown;
        }
        if (host.m_messageBoxes.size() != 1 ||
            host.m_messageBoxes[0].strText != CString(msg::kParseFailed))
            return kNoBox;
        const bool untouched = Text(IDC_EDIT_NAME) == shownBefore &&
                               dlg.m_listFiles.GetItemCount() == 2 &&
                               dlg.m_listPieces.GetItemCount() == 2;
        const bool cleared = Text(IDC_EDIT_NAME).empty() && Text(IDC_EDIT_ANNOUNCE).empty() &&
                             dlg.m_listFiles.GetItemCount() == 0 &&
                             dlg.m_listPieces.GetItemCount() == 0 &&
                             dlg.m_listTrackers.GetItemCount() == 0;
        if (!untouched && !cleared)
            return kStaleDisplay;
        dlg.OpenTorrent(PathText(good));
        const bool usable = host.m_messageBoxes.size() == 1 && Text(IDC_EDIT_NAME) == "good" &&
                            dlg.m_listFiles.GetItemCount() == 2;
        return usable ? kFailedCleanly : kNotUsable;
    };
    int failures = 0;
    for (size_t budget = 1u << 20;; budget = budget * 9 / 8) {
        ASSERT_LT(budget, size_t{4} << 30) << "the load never succeeded";
        const int outcome = InLimitedChild(budget, load);
        if (outcome == kLoaded)
            break;
        ASSERT_EQ(outcome, kFailedCleanly) << "with " << (budget >> 10) << " KiB to spare";
        ++failures;
    }
    EXPECT_GT(failures, 3);
}
