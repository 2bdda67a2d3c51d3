/*
 * Loads torrents written in memory and checks what the info section keeps of them: names, lengths,
 * piece data and the list of file entries. Most tests pass an info dictionary through LoadInfo and
 * read the fields of the section that the document owns, so the document must outlive that
 * reference. The long lists test that order, numbering and joined paths hold at a size where
 * reading is split up. The last test fills a CFileEntryList directly, because its entries must
 * keep their addresses as it grows.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/torrent/bencode_writer.h"
#include "torrent/torrent_file.h"

using namespace bencode_writer;

namespace {

// Above 2^32, so a length cut to 32 bits would come back as 1 GiB and fail.
constexpr std::int64_t k5GiB = std::int64_t{5} << 30;

// Loads a document whose "info" is `info`.
const CInfoSection& LoadInfo(CTorrentFile& doc, const std::string& info) {
    // A second call on the same document replaces its contents, so a reference from an earlier
    // call then shows the new values.
    EXPECT_TRUE(doc.LoadFromBytes(Dict({{"info", info}})));
    return doc.m_info;
}

TEST(InfoSection, SingleFileForm) {
    CTorrentFile doc;
    const CInfoSection& info = LoadInfo(doc, Dict({
                                                 {"length", Int(500)},
                                                 {"name", Str("movie.mkv")},
                                                 {"piece length", Int(16384)},
                                                 {"publisher", Str("pub")},
                                                 {"publisher-url", Str("http://pub/")},
                                                 {"publisher-url.utf-8", Str("http://pub/u")},
                                                 {"publisher.utf-8", Str("pub-u")},
                                             }));
    EXPECT_EQ(info.m_strName, "movie.mkv");
    EXPECT_EQ(info.m_nTotalLength, 500);
    EXPECT_EQ(info.m_nPieceLength, 16384);
    EXPECT_EQ(info.m_strPublisher, "pub");
    EXPECT_EQ(info.m_strPublisherUtf8, "pub-u");
    EXPECT_EQ(info.m_strPublisherUrl, "http://pub/");
    EXPECT_EQ(info.m_strPublisherUrlUtf8, "http://pub/u");
    ASSERT_EQ(info.m_listEntries.size(), 1u);
    EXPECT_EQ(info.m_listEntries[0]->m_nIndex, 0);
    // With no "files" list the torrent's name serves as the path of its one entry. There is no
    // "name.utf-8" here, so the UTF-8 path stays empty.
    EXPECT_EQ(info.m_listEntries[0]->m_strPath, "movie.mkv");
    EXPECT_EQ(info.m_listEntries[0]->m_strPathUtf8, "");
    EXPECT_EQ(info.m_listEntries[0]->m_nLength, 500);
}

TEST(InfoSection, LengthsBeyond4GiBKeepAll64Bits) {
    CTorrentFile single;
    EXPECT_EQ(LoadInfo(single, Dict({{"length", Int(k5GiB)}, {"name", Str("big")}}))
                  .m_listEntries.at(0)
                  ->m_nLength,
              k5GiB);
    CTorrentFile multi;
    EXPECT_EQ(
        LoadInfo(
            multi,
            Dict({{"files", List({Dict({{"length", Int(k5GiB)}, {"path", List({Str("big")})}})})}}))
            .m_listEntries.at(0)
            ->m_nLength,
        k5GiB);
}

TEST(InfoSection, FilesWinOverLengthAndNoSumIsFormed) {
    CTorrentFile doc;
    const CInfoSection& info = LoadInfo(
        doc, Dict({
                 {"files", List({Dict({{"length", Int(10)}, {"path", List({Str("a")})}}),
                                 Dict({{"length", Int(20)}, {"path", List({Str("b")})}})})},
                 {"length", Int(999)},
                 {"name", Str("folder")},
             }));
    // Neither 999 from "length" nor the sum of 30: with a file list the total stays 0, so code
    // that wants the size of such a torrent must add up the entries.
    EXPECT_EQ(info.m_nTotalLength, 0);
    ASSERT_EQ(info.m_listEntries.size(), 2u);
    EXPECT_EQ(info.m_listEntries[1]->m_strPath, "b");
    EXPECT_EQ(info.m_listEntries[1]->m_nLength, 20);
}

// Five elements give four entries. Bad input costs as little as possible: a wrong element is
// dropped, while an entry with an unusable path or no length is kept, with an empty path or a
// length of 0.
TEST(InfoSection, FileListShapes) {
    CTorrentFile doc;
    const CInfoSection& info = LoadInfo(
        doc, Dict({
                 {"files", List({
                               // Folders first, name last, joined by "/"; non-strings are skipped.
                               Dict({{"length", Int(1)},
                                     {"path", List({Str("dir"), Int(3), Str("sub"), Str("f.txt")})},
                                     {"path.utf-8", List({Str("u"), Str("f.txt")})}}),
                               Int(42),  // not a dictionary: no entry, no index
                               Dict({{"path", Str("plain-string")}}),  // no length: 0
                               Dict({{"length", Int(2)}, {"path", List({Int(1), Str("x")})}}),
                               Dict({{"length", Int(3)}, {"path", List({})}}),
                           })},
             }));
    ASSERT_EQ(info.m_listEntries.size(), 4u);
    for (size_t i = 0; i < info.m_listEntries.size(); ++i) {
        // The index counts entries, not list elements: "plain-string" is the third element but has
        // index 1.
        EXPECT_EQ(info.m_listEntries[i]->m_nIndex, static_cast<std::int32_t>(i));
    }
    EXPECT_EQ(info.m_listEntries[0]->m_strPath, "dir/sub/f.txt");
    EXPECT_EQ(info.m_listEntries[0]->m_strPathUtf8, "u/f.txt");
    EXPECT_EQ(info.m_listEntries[1]->m_strPath, "plain-string");
    EXPECT_EQ(info.m_listEntries[1]->m_nLength, 0);
    // A non-string is skipped in the middle of a path, but in first place it empties the whole
    // path, even though "x" follows.
    EXPECT_EQ(info.m_listEntries[2]->m_strPath, "");  // first element is not a string
    EXPECT_EQ(info.m_listEntries[3]->m_strPath, "");
}

// A long list is read in parts side by side: entries keep the list's order, and elements that
// are not dictionaries (here at the start, the end and near where parts meet) take no index.
TEST(InfoSection, LongFileListKeepsOrderAndNumbering) {
    constexpr int kElements = 100003;
    std::vector<std::string> elements;
    std::vector<std::string> expectedPaths;
    std::vector<std::int64_t> expectedLengths;
    for (int i = 0; i < kElements; ++i) {
        // Drops 13 of the 100003 elements, which leaves 99990 entries. From the first one on, an
        // entry's index lags behind its element number, so numbering by element would fail at
        // once.
        if (i == 0 || i == kElements - 1 || i % 16384 == 1 || i % 25000 == 0) {
            elements.push_back(Int(i));
            continue;
        }
        const std::string name = "file-" + std::to_string(i);
        // A few names are UTF-8 text that the rule converts.
        const std::string stored = i % 9999 == 0 ? name + "\xe4\xb8\xad" : name;
        // Ten names end in a character stored as three UTF-8 bytes and expected as two GBK bytes.
        // They have no folder, so they also mix one-part paths with two-part ones.
        expectedPaths.push_back(i % 9999 == 0 ? name + "\xd6\xd0" : "d/" + name);
        // The length repeats the element number, so an entry that lands in the wrong place shows
        // in its length as well as its path.
        expectedLengths.push_back(i);
        elements.push_back(i % 9999 == 0
                               ? Dict({{"length", Int(i)}, {"path", List({Str(stored)})}})
                               : Dict({{"length", Int(i)}, {"path", List({Str("d"), Str(name)})}}));
    }
    CTorrentFile doc;
    const CInfoSection& info = LoadInfo(doc, Dict({{"files", List(elements)}}));
    ASSERT_EQ(info.m_listEntries.size(), expectedPaths.size());
    size_t i = 0;
    for (const CFileEntryPtr& entry : info.m_listEntries) {
        // Walking the list and indexing it must lead to the same objects. ASSERT stops at the
        // first mismatch, where EXPECT could print nearly 100000 of them.
        ASSERT_EQ(entry.get(), info.m_listEntries[i].get()) << i;
        ASSERT_EQ(entry->m_nIndex, static_cast<std::int32_t>(i));
        ASSERT_EQ(entry->m_strPath, expectedPaths[i]) << i;
        ASSERT_EQ(entry->m_nLength, expectedLengths[i]) << i;
        ++i;
    }
    EXPECT_EQ(i, expectedPaths.size());
}

// Paths of every size, across many of the text pool's blocks: short and empty components,
// components longer than a block, and a path the text rule changes between plain ones.
TEST(InfoSection, PathsOfEverySizeJoinWhole) {
    constexpr int kChanged = 1500;
    std::string files = "l";
    std::vector<std::string> expected;
    for (int i = 0; i < 3000; ++i) {
        // Every seventh path starts with a long part, up to 8989 bytes at i = 2996. The others are
        // 0 to 12 bytes wide, and a width of 0 gives a path that starts with "/".
        const size_t width = static_cast<size_t>(i % 7 == 0 ? 1 + i * 3 : i % 13);
        std::vector<std::string> parts = {std::string(width, static_cast<char>('a' + i % 26))};
        if (i % 5 == 0)
            parts.push_back("");
        // Empty parts keep their separators: i = 5 gives "fffff//f5". The number at the end makes
        // each path unique, so text taken from a neighbour cannot match.
        parts.push_back("f" + std::to_string(i));
        if (i == kChanged)
            parts.insert(parts.begin(), "\xe4\xb8\xad");
        std::string path = "l";
        std::string joined;
        for (size_t k = 0; k < parts.size(); ++k) {
            path += Str(parts[k]);
            joined += (k > 0 ? "/" : "") + parts[k];
        }
        files += Dict({{"length", Int(i)}, {"path", path + "e"}});
        expected.push_back(joined);
    }
    CTorrentFile doc;
    const CInfoSection& info = LoadInfo(doc, Dict({{"files", files + "e"}}));
    ASSERT_EQ(info.m_listEntries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // A view of the section's own text, good only while doc lives.
        const std::string_view path = info.m_listEntries[i]->m_strPath;
        if (i == kChanged) {
            EXPECT_NE(path, expected[i]);
            // The leading character takes 3 bytes in UTF-8. What follows it, "/sssss//f1500", is
            // plain ASCII and must survive the conversion whole.
            EXPECT_TRUE(path.ends_with(expected[i].substr(3))) << path;
        } else {
            ASSERT_EQ(path, expected[i]) << i;
        }
    }
}

TEST(InfoSection, PiecesAreKeptWholeWithNulBytes) {
    std::string pieces(45, '\0');
    // Sets every third byte and leaves two NULs behind it, so code that treated the data as a C
    // string would stop after the first byte.
    for (size_t i = 0; i < pieces.size(); i += 3) pieces[i] = static_cast<char>(0xA0 + i);
    CTorrentFile doc;
    const CInfoSection& info = LoadInfo(doc, Dict({{"pieces", Str(pieces)}}));
    ASSERT_EQ(info.m_nPiecesLen, 45);
    ASSERT_NE(info.m_pPieces, nullptr);
    EXPECT_EQ(std::memcmp(info.m_pPieces.get(), pieces.data(), pieces.size()), 0);
    // Two whole hashes of 20 bytes. The 5 bytes left over are kept, so the number of pieces has to
    // come from a division that rounds down.
    EXPECT_EQ(info.m_nPiecesLen / 20, 2);
}

// The value is cut, not clamped or refused: 2^31 turns negative and 2^32 + 7 becomes 7. Code that
// divides by the piece length must first check that it is positive.
TEST(InfoSection, PieceLengthKeepsTheLow32Bits) {
    CTorrentFile doc;
    EXPECT_EQ(LoadInfo(doc, Dict({{"piece length", Int(std::int64_t{1} << 31)}})).m_nPieceLength,
              INT32_MIN);
    EXPECT_EQ(
        LoadInfo(doc, Dict({{"piece length", Int((std::int64_t{1} << 32) + 7)}})).m_nPieceLength,
        7);
}

// With "encoding" set to GBK the plain name and path keep their bytes, even though these would
// also read as UTF-8. The ".utf-8" keys are UTF-8 whatever the encoding says, so they are still
// converted. Both rules hold for the torrent's name and for the paths of its files.
TEST(InfoSection, UnconvertedNameWhileUtf8KeyIsStillConverted) {
    CTorrentFile doc;
    ASSERT_TRUE(doc.LoadFromBytes(Dict({
        {"encoding", Str("GBK")},
        {"info", Dict({{"files", List({Dict({{"path", List({Str("\xc3\xa9")})},
                                             {"path.utf-8", List({Str("\xe4\xb8\xad")})}})})},
                       {"name", Str("\xc3\xa9")},
                       {"name.utf-8", Str("\xe4\xb8\xad")}})},
    })));
    EXPECT_EQ(doc.m_info.m_strName, "\xc3\xa9");
    EXPECT_EQ(doc.m_info.m_strNameUtf8, "\xd6\xd0");
    EXPECT_EQ(doc.m_info.m_listEntries.at(0)->m_strPath, "\xc3\xa9");
    EXPECT_EQ(doc.m_info.m_listEntries.at(0)->m_strPathUtf8, "\xd6\xd0");
}

// A length is enough for an entry; without a name it is kept with an empty path and not dropped.
TEST(InfoSection, SingleFileWithoutNameHasAnEmptyPath) {
    CTorrentFile doc;
    const CInfoSection& info = LoadInfo(doc, Dict({{"length", Int(5)}}));
    ASSERT_EQ(info.m_listEntries.size(), 1u);
    EXPECT_EQ(info.m_listEntries[0]->m_strPath, "");
}

// A length written as a string does not count as a length, and a file list with no dictionary in
// it yields nothing, so code must be ready for an empty list after a successful load.
TEST(InfoSection, NeitherFilesNorLengthGivesNoEntries) {
    CTorrentFile doc;
    EXPECT_TRUE(
        LoadInfo(doc, Dict({{"length", Str("5")}, {"name", Str("n")}})).m_listEntries.empty());
    EXPECT_TRUE(LoadInfo(doc, Dict({{"files", List({Int(1), Str("x")})}})).m_listEntries.empty());
}

TEST(InfoSection, ClearEmptiesEverything) {
    CTorrentFile doc;
    // LoadInfo returns a const reference, but doc itself is not const, so changing its section
    // through the cast is well defined.
    CInfoSection& info =
        const_cast<CInfoSection&>(LoadInfo(doc, Dict({{"length", Int(5)},
                                                      {"name", Str("n")},
                                                      {"pieces", Str(std::string(20, 'x'))},
                                                      {"piece length", Int(4)},
                                                      {"publisher", Str("p")}})));
    info.Clear();
    EXPECT_EQ(info.m_strName, "");
    EXPECT_EQ(info.m_strPublisher, "");
    EXPECT_EQ(info.m_nTotalLength, 0);
    EXPECT_EQ(info.m_nPieceLength, 0);
    // The piece data and its length must be reset together; a length left behind would describe a
    // null pointer.
    EXPECT_EQ(info.m_nPiecesLen, 0);
    EXPECT_EQ(info.m_pPieces, nullptr);
    EXPECT_TRUE(info.m_listEntries.empty());
}

TEST(FileEntryList, EntriesStayPutWhileTheListGrows) {
    // The window's rows hold entry pointers while a torrent of many files is read in.
    CFileEntryList list;
    std::vector<const CFileEntry*> seen;
    for (std::int32_t i = 0; i < 20000; ++i) {
        // Runs at 0, 7000 and 14000 and asks for room for 3000 more, while at least 6000 follow.
        // The list must therefore grow past each reservation with pointers already handed out,
        // which a plain vector of entries would not survive.
        if (i % 7000 == 0)
            list.reserve(static_cast<size_t>(i) + 3000);  // reserves smaller than what follows
        CFileEntry& entry = list.Add();
        entry.m_nIndex = i;
        // The joined string is a temporary that dies at the end of this statement, so the text the
        // entry keeps must not depend on it.
        entry.m_strPath = list.AddText("file-" + std::to_string(i));
        seen.push_back(&entry);
    }
    ASSERT_EQ(list.size(), seen.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        // Compares addresses, not contents: an entry that had moved would fail here even if its
        // fields were equal.
        ASSERT_EQ(list[i].get(), seen[i]) << i;
        ASSERT_EQ(seen[i]->m_nIndex, static_cast<std::int32_t>(i));
        ASSERT_EQ(seen[i]->m_strPath, "file-" + std::to_string(i));
    }
    size_t walked = 0;
    // The sizes were found equal above, so the index stays within seen as long as the walk visits
    // as many entries as size() reports.
    for (const auto& entry : list) ASSERT_EQ(entry.get(), seen[walked++]);
    EXPECT_EQ(walked, seen.size());
    EXPECT_EQ(list.front().get(), seen.front());
    EXPECT_EQ(list.back().get(), seen.back());
    // The index one past the last entry is the smallest bad one, and at() must throw for it.
    EXPECT_THROW(list.at(seen.size()), std::out_of_range);
}

}  // namespace
