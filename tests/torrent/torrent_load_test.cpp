/*
 * Tests what a load from disk does to a document that already holds a torrent. The fixture loads a
 * sample and keeps a snapshot of it, and the tests then load other paths into the same document
 * and compare. Two kinds of failure are told apart: a path that is refused leaves the old content
 * in place, while a file that is read but holds no dictionary leaves the document empty.
 */
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/torrent/bencode_writer.h"
#include "tests/torrent/document_snapshot.h"
#include "tests/torrent/temp_dir.h"
#include "torrent/torrent_file.h"

using namespace bencode_writer;

namespace {

std::string SampleTorrent() {
    return Dict({
        {"announce", Str("http://tracker.test/announce")},
        {"announce-list", List({List({Str("http://a/")}), List({Str("udp://b:1")})})},
        {"comment", Str("c")},
        {"comment.utf-8", Str("cu")},
        {"created by", Str("me")},
        {"creation date", Int(1700000000)},
        {"encoding", Str("GBK")},
        {"info", Dict({{"files", List({Dict({{"length", Int(3)}, {"path", List({Str("a")})}}),
                                       Dict({{"length", Int(4)}, {"path", List({Str("b")})}})})},
                       {"name", Str("n")},
                       {"piece length", Int(16384)},
                       {"pieces", Str(std::string(40, '\x01'))},
                       {"publisher", Str("p")}})},
        {"nodes", List({List({Str("h"), Int(1)})})},
    });
}

class TorrentLoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_doc.Load(m_dir.Write("sample.torrent", SampleTorrent())));
        m_before = TakeSnapshot(m_doc);
        // Both file entries must be there, or "the document is unchanged" would be shown on a
        // document with little in it.
        ASSERT_EQ(m_doc.m_info.m_listEntries.size(), 2u);
    }

    // A refused path: false, and the loaded document stays as it was.
    void ExpectRefusedKeepingDocument(const std::filesystem::path& path) {
        SCOPED_TRACE(path.string());
        EXPECT_FALSE(m_doc.Load(path));
        EXPECT_EQ(TakeSnapshot(m_doc), m_before);
    }

    CTempDir m_dir;
    CTorrentFile m_doc;
    CDocumentSnapshot m_before;
};

TEST_F(TorrentLoad, LoadsFromDiskLikeFromBytes) {
    CTorrentFile fromBytes;
    ASSERT_TRUE(fromBytes.LoadFromBytes(SampleTorrent()));
    CDocumentSnapshot bytes = TakeSnapshot(fromBytes);
    // These are two separate documents, so their addresses are not compared: the snapshot takes
    // over those of m_before and only the other fields have to match.
    bytes.addresses = m_before.addresses;
    EXPECT_EQ(bytes, m_before);
    EXPECT_EQ(m_doc.m_strEncoding, "GBK");
    EXPECT_EQ(m_doc.m_tCreationDate, 1700000000);
}

// While it lives, this thread's file access is checked as the user nobody's: root's override
// of file modes is gone, so a file of mode 000 really cannot be opened.
class CNoFileOverride {
public:
    // setfsuid returns the previous user, which the destructor puts back; -1 marks that the
    // process was not root and nothing was switched.
    CNoFileOverride() : m_previous(::geteuid() == 0 ? ::setfsuid(kNobody) : -1) {}
    ~CNoFileOverride() {
        if (m_previous >= 0)
            ::setfsuid(static_cast<uid_t>(m_previous));
    }
    CNoFileOverride(const CNoFileOverride&) = delete;
    CNoFileOverride& operator=(const CNoFileOverride&) = delete;

    // Whether access is now checked like an ordinary user's.
    static bool Active() {
        // An id of -1 is not valid, so this call changes nothing and only returns the current
        // user. It is the way to check the switch, as setfsuid itself reports no error.
        return ::geteuid() != 0 || ::setfsuid(static_cast<uid_t>(-1)) == static_cast<int>(kNobody);
    }

private:
    static constexpr uid_t kNobody = 65534;
    int m_previous;
};

TEST_F(TorrentLoad, UnopenablePathKeepsTheDocument) {
    ExpectRefusedKeepingDocument(m_dir.Path() / "missing.torrent");
    ExpectRefusedKeepingDocument("");

    // Nobody may pass the folder but not read the locked file.
    ASSERT_EQ(::chmod(m_dir.Path().c_str(), 0755), 0);
    // "de" is an empty dictionary, the shortest content that loads.
    const std::filesystem::path readable = m_dir.Write("readable.torrent", "de");
    const std::filesystem::path locked = m_dir.Write("locked.torrent", "de");
    ASSERT_EQ(::chmod(readable.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    // Must come after the writes and chmods above, which need the rights of the files' owner.
    CNoFileOverride asNobody;
    ASSERT_TRUE(CNoFileOverride::Active()) << "cannot drop root's file access override";
    CTorrentFile other;
    // Loaded into a second document, so that m_doc still matches its snapshot. Success here shows
    // that the refusal below comes from the file's mode and not from the folder.
    EXPECT_TRUE(other.Load(readable));  // the folder is open to the same user
    ExpectRefusedKeepingDocument(locked);
}

TEST_F(TorrentLoad, SpecialFilesAreRefusedWithoutBlocking) {
    ExpectRefusedKeepingDocument(m_dir.Path());
    // Reading this device never reaches an end, whereas /dev/null ends at once. Neither may count
    // as an empty file, which would clear the document.
    ExpectRefusedKeepingDocument("/dev/zero");
    ExpectRefusedKeepingDocument("/dev/null");
    std::filesystem::path fifo = m_dir.Path() / "pipe.torrent";
    // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test
    // here.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ExpectRefusedKeepingDocument(fifo);
}

TEST_F(TorrentLoad, ShortReadIsRefused) {
    // sysfs reports 4096 bytes for files that deliver a few dozen.
    const std::filesystem::path sysfs = "/sys/kernel/mm/transparent_hugepage/enabled";
    std::error_code error;
    // When the file is missing, file_size returns the largest value and sets the error, so the
    // test is skipped then too.
    if (std::filesystem::file_size(sysfs, error) != 4096 || error) {
        GTEST_SKIP() << "no sysfs file that reads short";
    }
    ExpectRefusedKeepingDocument(sysfs);
}

TEST_F(TorrentLoad, FileAboveTheSizeLimitIsRefused) {
    // Sparse: costs no disk space.
    std::filesystem::path big = m_dir.Write("big.torrent", "d");
    // One byte above the limit. The document must stay as it was, so the refusal has to come
    // before the content is parsed.
    std::filesystem::resize_file(big, CTorrentFile::kMaxFileSize + 1);
    ExpectRefusedKeepingDocument(big);
}

TEST_F(TorrentLoad, ContentThatIsNotADictionaryEmptiesTheDocument) {
    for (std::string_view content : {"", "i42e", "<html>"}) {
        // The previous round left the document empty, so the sample is loaded again; otherwise
        // only the first content would be shown to clear a filled one.
        ASSERT_TRUE(m_doc.Load(m_dir.Path() / "sample.torrent"));
        EXPECT_FALSE(m_doc.Load(m_dir.Write("bad.torrent", content)));
        EXPECT_EQ(TakeSnapshot(m_doc), TakeSnapshot(CTorrentFile()));
    }
}

TEST_F(TorrentLoad, SymlinkToATorrentLoads) {
    std::filesystem::path link = m_dir.Path() / "link.torrent";
    std::filesystem::create_symlink(m_dir.Path() / "sample.torrent", link);
    CTorrentFile doc;
    EXPECT_TRUE(doc.Load(link));
    EXPECT_EQ(doc.m_strAnnounce, "http://tracker.test/announce");
}

}  // namespace
