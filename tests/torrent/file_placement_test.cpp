/*
 * Builds small torrents in memory and checks where GetFilePlacement puts a file in the stream that
 * the files form when joined in order and cut into pieces. MakeDoc writes and loads the file list,
 * Place asks for one index and packs the answer, and the tests compare it with a Placement worked
 * out by hand. The end is inclusive: it names the file's last byte, so 100 bytes over pieces of
 * 100 end at (0, 99). A failed call must leave zeros in the outputs.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <ostream>

#include "tests/torrent/bencode_writer.h"
#include "torrent/torrent_file.h"

using namespace bencode_writer;

namespace {

struct Placement {
    bool ok;
    std::int32_t startPiece, startOffset, endPiece, endOffset;
    bool operator==(const Placement&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Placement& p) {
    return out << (p.ok ? "ok" : "none") << " (" << p.startPiece << ", " << p.startOffset << ")-("
               << p.endPiece << ", " << p.endOffset << ")";
}

// A document with the given piece length and files of the given lengths, in order.
std::unique_ptr<CTorrentFile> MakeDoc(std::int64_t pieceLength,
                                      std::initializer_list<std::int64_t> lengths) {
    std::string files = "l";
    for (std::int64_t length : lengths) {
        files += Dict({{"length", Int(length)}, {"path", List({Str("f")})}});
    }
    files += "e";
    auto doc = std::make_unique<CTorrentFile>();
    EXPECT_TRUE(doc->LoadFromBytes(
        Dict({{"info", Dict({{"files", files}, {"piece length", Int(pieceLength)}})}})));
    return doc;
}

Placement Place(const CTorrentFile& doc, std::int32_t index) {
    // Garbage in the outputs shows whether a failure resets them.
    Placement p{false, -7, -7, -7, -7};
    p.ok = doc.GetFilePlacement(index, p.startPiece, p.startOffset, p.endPiece, p.endOffset);
    return p;
}

// Place starts the outputs at -7, so a result equals this only if the failing call wrote zeros
// over them.
constexpr Placement kNone{false, 0, 0, 0, 0};

TEST(FilePlacement, ThreeFilesOverPiecesOf100) {
    // File 0 covers bytes 0 to 249, and byte 249 is offset 49 of piece 2. File 1 begins at byte
    // 250, in the middle of that piece.
    const auto doc = MakeDoc(100, {250, 100, 50});
    EXPECT_EQ(Place(*doc, 0), (Placement{true, 0, 0, 2, 49}));
    EXPECT_EQ(Place(*doc, 1), (Placement{true, 2, 50, 3, 49}));
    // Ends exactly on a piece boundary: (3, 99), not (4, -1).
    EXPECT_EQ(Place(*doc, 2), (Placement{true, 3, 50, 3, 99}));
}

TEST(FilePlacement, SmallFilesAtTheStart) {
    EXPECT_EQ(Place(*MakeDoc(100, {1}), 0), (Placement{true, 0, 0, 0, 0}));
    EXPECT_EQ(Place(*MakeDoc(100, {100}), 0), (Placement{true, 0, 0, 0, 99}));
}

TEST(FilePlacement, EmptyFileHasNoPlaceAndTakesNoRoom) {
    const auto doc = MakeDoc(100, {250, 0, 100});
    EXPECT_EQ(Place(*doc, 1), kNone);
    EXPECT_EQ(Place(*doc, 2), (Placement{true, 2, 50, 3, 49}));
}

TEST(FilePlacement, IndexOutOfRange) {
    const auto doc = MakeDoc(100, {250, 100, 50});
    EXPECT_EQ(Place(*doc, -1), kNone);
    EXPECT_EQ(Place(*doc, 3), kNone);
    EXPECT_EQ(Place(*doc, INT32_MIN), kNone);
    EXPECT_EQ(Place(CTorrentFile(), 0), kNone);
}

TEST(FilePlacement, NoPositivePieceLength) {
    EXPECT_EQ(Place(*MakeDoc(0, {10}), 0), kNone);
    // 2^31 reads back as a negative 32-bit piece length.
    EXPECT_EQ(Place(*MakeDoc(std::int64_t{1} << 31, {10}), 0), kNone);
}

TEST(FilePlacement, FileBeyond4GiBOfTheStream) {
    constexpr std::int64_t kPiece = 1 << 20;
    // The first file fills 5 * 1024 pieces of 1 MiB and 123 bytes of the next, so it ends at
    // offset 122 and the second file starts at 123.
    const std::int64_t first = (std::int64_t{5} << 30) + 123;  // 5 GiB + 123 bytes
    const auto doc = MakeDoc(kPiece, {first, 3 * kPiece});
    EXPECT_EQ(Place(*doc, 0), (Placement{true, 0, 0, 5 * 1024, 122}));
    EXPECT_EQ(Place(*doc, 1), (Placement{true, 5 * 1024, 123, 5 * 1024 + 3, 122}));
}

TEST(FilePlacement, HostileLengthsDoNotOverflow) {
    // The first two lengths together exceed a signed 64-bit sum. The negative length gets no
    // place; the last file must get one, but its position is left open.
    const auto doc = MakeDoc(100, {INT64_MAX, INT64_MAX, -5, 10});
    EXPECT_EQ(Place(*doc, 2), kNone);
    EXPECT_TRUE(Place(*doc, 3).ok);
}

TEST(FilePlacement, SingleFileForm) {
    CTorrentFile doc;
    ASSERT_TRUE(doc.LoadFromBytes(Dict(
        {{"info", Dict({{"length", Int(250)}, {"name", Str("x")}, {"piece length", Int(100)}})}})));
    EXPECT_EQ(Place(doc, 0), (Placement{true, 0, 0, 2, 49}));
}

}  // namespace
