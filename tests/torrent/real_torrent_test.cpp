// Torrents made by mktorrent and transmission-create, loaded and compared against what
// transmission-show reads from the same files.

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "tests/torrent/bencode_writer.h"
#include "tests/torrent/temp_dir.h"
#include "tests/torrent/tool_runner.h"
#include "tests/torrent/transmission_show.h"
#include "torrent/torrent_file.h"

namespace {

// "中文" in UTF-8.
const std::string kChinese = "\xe4\xb8\xad\xe6\x96\x87";

// The loader keeps its texts in code page 936 while transmission-show prints UTF-8, so loaded
// texts pass through here before the two are compared.
std::string ToUtf8(const CString& cp936) {
    return EncodeUtf8(DecodeCp936(cp936));
}

// Gives the same bytes on every run. The pattern repeats every 251 bytes, which divides no
// power-of-two piece length, so neighbouring pieces differ. With seed 1 it starts 1, 132, 12 (263
// % 251).
std::string Content(size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + seed) % 251);
    return bytes;
}

// Formats a creation date the way transmission-show prints it, in local time, with 0 standing for
// a torrent that has no date. asctime_r ends its text with a newline, which is cut off.
std::string ShownDate(std::int32_t seconds) {
    if (seconds == 0)
        return "Unknown";
    std::time_t t = seconds;
    std::tm parts{};
    char text[64];
    localtime_r(&t, &parts);
    std::string shown = asctime_r(&parts, text);
    return shown.substr(0, shown.find('\n'));
}

// One tool run and what the torrent it makes must hold. `comment` is a bare pointer, so the string
// behind it has to outlive the test, and `pieceLength` is in bytes whatever unit the tool's own
// option takes.
struct ToolCase {
    const char* label;
    std::vector<std::string> command;  // "{out}" and "{in}" stand for the paths
    const char* target;                // in the content folder
    std::vector<std::string> trackers;
    const char* comment;
    std::int32_t pieceLength;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label in failure
// messages instead of the struct's raw bytes.
void PrintTo(const ToolCase& c, std::ostream* out) {
    *out << c.label;
}

class RealTorrent : public ::testing::TestWithParam<ToolCase> {
protected:
    // The album adds up to 75012 bytes (70000 + 0 + 12 + 5000). It includes an empty file, nested
    // folders and a non-ASCII name, so entry order, zero lengths and path conversion all get
    // exercised.
    void SetUp() override {
        m_dir.Write("content/single.bin", Content(100000, 1));
        m_dir.Write("content/album/track1.bin", Content(70000, 2));
        m_dir.Write("content/album/empty.txt", "");
        m_dir.Write("content/album/cd2/notes.txt", "twelve bytes");
        m_dir.Write("content/album/cd2/deep/" + kChinese + ".txt", Content(5000, 3));
    }

    // Only arguments that equal a placeholder in full are replaced. The path is returned even if
    // the tool fails, and the caller's ASSERT on Load then ends the test.
    std::string Make(const ToolCase& c) {
        std::string out = (m_dir.Path() / "made.torrent").string();
        std::string in = (m_dir.Path() / "content" / c.target).string();
        std::vector<std::string> argv;
        for (const std::string& arg : c.command)
            argv.push_back(arg == "{out}" ? out : arg == "{in}" ? in : arg);
        EXPECT_EQ(RunTool(argv, nullptr), 0) << c.command[0];
        return out;
    }

    // Each parameterized case gets its own fixture object and so its own folder, which is why the
    // fixed name "made.torrent" can't clash between cases.
    CTempDir m_dir;
};

TEST_P(RealTorrent, FieldsMatchTransmissionShow) {
    const ToolCase& c = GetParam();
    const std::string path = Make(c);
    CTorrentFile doc;
    ASSERT_TRUE(doc.Load(path));
    // The same file is read a second time by the outside tool. ASSERT is used for both loads
    // because the comparisons below mean nothing without them.
    CShownTorrent shown;
    ASSERT_TRUE(ShowTorrent(path, shown));

    EXPECT_EQ(ToUtf8(doc.m_info.m_strName), shown.m_strName);
    EXPECT_EQ(ToUtf8(doc.m_strCreatedBy), shown.m_strCreatedBy);
    EXPECT_EQ(ToUtf8(doc.m_strComment), shown.m_strComment);
    EXPECT_EQ(ToUtf8(doc.m_strComment), c.comment);
    EXPECT_EQ(ShownDate(doc.m_tCreationDate), shown.m_strCreatedOn);

    EXPECT_EQ(doc.m_info.m_nPieceLength, c.pieceLength);
    EXPECT_EQ(ShownPieceSize(doc.m_info.m_nPieceLength), shown.m_strPieceSize);
    // Piece hashes are 20-byte SHA-1 digests stored end to end. Checking the remainder first makes
    // the division on the next line an exact piece count.
    EXPECT_EQ(doc.m_info.m_nPiecesLen % 20, 0);
    EXPECT_EQ(doc.m_info.m_nPiecesLen / 20, shown.m_nPieceCount);

    // A torrent with one tracker may carry no "announce-list".
    CStringArray trackers = doc.m_arrAnnounceList;
    if (trackers.empty() && !doc.m_strAnnounce.empty())
        trackers.push_back(doc.m_strAnnounce);
    EXPECT_EQ(trackers, shown.m_arrTrackers);
    // Compared with the command line as well as with transmission-show, so a mistake shared by
    // both readers would still show up.
    EXPECT_EQ(trackers, c.trackers);
    EXPECT_EQ(doc.m_strAnnounce, c.trackers.empty() ? "" : c.trackers.front());

    const CFileEntryList& entries = doc.m_info.m_listEntries;
    ASSERT_EQ(entries.size(), shown.m_arrFilePaths.size());
    // One entry alone doesn't prove a single-file torrent, since a folder may hold just one file.
    // The shown path settles it: it is the bare torrent name only when there is no folder in
    // front.
    const bool single = entries.size() == 1 && shown.m_arrFilePaths[0] == shown.m_strName;
    std::int64_t total = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const CFileEntry& entry = *entries[i];
        EXPECT_EQ(entry.m_nIndex, static_cast<std::int32_t>(i));
        // transmission-show puts the torrent's name in front of paths inside a folder, while the
        // loaded entries leave it out, so it is added back here.
        std::string shownPath = single
                                    ? ToUtf8(entry.m_strPath)
                                    : ToUtf8(doc.m_info.m_strName + "/" + CString(entry.m_strPath));
        EXPECT_EQ(shownPath, shown.m_arrFilePaths[i]);
        EXPECT_EQ(ShownFileSize(entry.m_nLength), shown.m_arrFileSizes[i]);
        // The exact length is the one the test wrote.
        std::error_code error;
        // For a single file the folder part is empty and the target itself is the file name;
        // otherwise the target is the folder and the entry's path goes below it. The error_code
        // overload reports a missing file through `error` instead of throwing.
        auto onDisk = std::filesystem::file_size(
            m_dir.Path() / "content" / (single ? "" : c.target) /
                std::filesystem::path(single ? c.target : ToUtf8(entry.m_strPath)),
            error);
        EXPECT_FALSE(error) << shownPath;
        EXPECT_EQ(entry.m_nLength, static_cast<std::int64_t>(onDisk)) << shownPath;
        total += entry.m_nLength;
    }
    // For folder torrents both sides become 0, so m_nTotalLength is compared for single files
    // only.
    EXPECT_EQ(single ? doc.m_info.m_nTotalLength : 0, single ? total : 0);
    // Rounds up to whole pieces: the album at 32768 gives (75012 + 32767) / 32768 = 3.
    EXPECT_EQ((total + c.pieceLength - 1) / c.pieceLength, shown.m_nPieceCount);

    // The last file with bytes ends in the last piece.
    for (size_t i = entries.size(); i-- > 0;) {
        // An empty file has no last byte to place, so the search goes on to the entry before it.
        if (entries[i]->m_nLength == 0)
            continue;
        std::int32_t sp, so, ep, eo;
        ASSERT_TRUE(doc.GetFilePlacement(static_cast<std::int32_t>(i), sp, so, ep, eo));
        EXPECT_EQ(ep, shown.m_nPieceCount - 1);
        // The end offset is inclusive, hence the + 1. For the album at 32768 the last piece is 2
        // and the offset 9475: 2 * 32768 + 9475 + 1 = 75012.
        EXPECT_EQ(static_cast<std::int64_t>(ep) * c.pieceLength + eo + 1, total);
        break;
    }
}

// Kept at namespace scope because the cases below hold pointers from its c_str().
const std::string kComment = "made for tests " + kChinese;

// The tools count piece sizes differently: mktorrent's -l is a power of two, so "15" means 32768
// bytes, while transmission-create's -s is in KiB. The first case also mixes two trackers in one
// -a with separate -a options, and the expected list is flat either way. The closing lambda names
// the tests by label, so labels must be unique and use only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Tools, RealTorrent,
    ::testing::Values(
        ToolCase{"MktorrentSingleFile",
                 {"mktorrent", "-l", "15", "-a", "http://one.test/a,http://two.test/a", "-a",
                  "udp://three.test:80/announce", "-a", "http://four.test/a", "-c", kComment, "-o",
                  "{out}", "{in}"},
                 "single.bin",
                 {"http://one.test/a", "http://two.test/a", "udp://three.test:80/announce",
                  "http://four.test/a"},
                 kComment.c_str(),
                 1 << 15},
        ToolCase{
            "MktorrentNestedFolders",
            {"mktorrent", "-l", "15", "-a", "http://only.test/announce", "-o", "{out}", "{in}"},
            "album",
            {"http://only.test/announce"},
            "",
            1 << 15},
        ToolCase{"MktorrentWithoutDate",
                 {"mktorrent", "-d", "-l", "16", "-a", "http://a.test/", "-c", "plain", "-o",
                  "{out}", "{in}"},
                 "album",
                 {"http://a.test/"},
                 "plain",
                 1 << 16},
        ToolCase{"TransmissionSingleFile",
                 {"transmission-create", "-s", "16", "-t", "http://one.test/a", "-t",
                  "udp://two.test:6969", "-c", kComment, "-o", "{out}", "{in}"},
                 "single.bin",
                 {"http://one.test/a", "udp://two.test:6969"},
                 kComment.c_str(),
                 16 * 1024},
        ToolCase{"TransmissionNestedFolders",
                 {"transmission-create", "-s", "32", "-t", "http://one.test/a", "-t",
                  "http://two.test/a", "-t", "http://three.test/a", "-o", "{out}", "{in}"},
                 "album",
                 {"http://one.test/a", "http://two.test/a", "http://three.test/a"},
                 "",
                 32 * 1024},
        ToolCase{"TransmissionWithoutTracker",
                 {"transmission-create", "-s", "16", "-o", "{out}", "{in}"},
                 "album",
                 {},
                 "",
                 16 * 1024}),
    [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.label); });

// Neither tool writes DHT nodes: splice a "nodes" key (sorting after "info") into a real
// torrent and check that nothing else moves.
TEST(RealTorrentNodes, NodesSplicedIntoAMadeTorrent) {
    using namespace bencode_writer;
    CTempDir dir;
    dir.Write("content/file.bin", Content(40000, 4));
    const std::string made = (dir.Path() / "made.torrent").string();
    // The 40000 bytes and 16 KiB pieces give three piece hashes, a real payload that the splice
    // must leave as it was.
    ASSERT_EQ(RunTool({"transmission-create", "-s", "16", "-t", "http://t.test/a", "-o", made,
                       (dir.Path() / "content/file.bin").string()},
                      nullptr),
              0);
    std::ifstream in(made, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    // The last byte closes the outermost dictionary. Inserting right before it makes "nodes" a
    // top-level key and leaves the bytes of "info" untouched.
    ASSERT_EQ(bytes.back(), 'e');
    bytes.insert(bytes.size() - 1, Str("nodes") + List({List({Str("router.test"), Int(6881)}),
                                                        List({Str("127.0.0.1"), Int(51413)})}));
    const std::filesystem::path spliced = dir.Write("nodes.torrent", bytes);

    CTorrentFile plain, withNodes;
    ASSERT_TRUE(plain.Load(made));
    ASSERT_TRUE(withNodes.Load(spliced));
    EXPECT_EQ(withNodes.m_arrNodeHosts, (CStringArray{"router.test", "127.0.0.1"}));
    // 51413 is above 32767, so it would come out negative if ports were held as signed 16-bit
    // numbers.
    EXPECT_EQ(withNodes.m_arrNodePorts, (CWordArray{6881, 51413}));
    EXPECT_EQ(withNodes.m_info.m_strName, plain.m_info.m_strName);
    EXPECT_EQ(withNodes.m_info.m_nPiecesLen, plain.m_info.m_nPiecesLen);
    EXPECT_EQ(withNodes.m_strAnnounce, plain.m_strAnnounce);

    // Having transmission-show read the spliced file confirms that it is still a torrent to
    // another parser, not just to the loader under test.
    CShownTorrent shown;
    ASSERT_TRUE(ShowTorrent(spliced.string(), shown));
    EXPECT_EQ(shown.m_strName, "file.bin");
}

}  // namespace
