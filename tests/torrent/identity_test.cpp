// The strict scan for the info value, the hashes over its exact bytes, the facts read from the
// tree, the magnet link, and the re-read of the loaded file.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <limits>

#include <filesystem>
#include <string>

#include "tests/case_name.h"
#include "tests/torrent/bencode_writer.h"
#include "tests/torrent/temp_dir.h"
#include "text/format.h"
#include "torrent/info_span.h"
#include "torrent/loaded_source.h"
#include "torrent/torrent_facts.h"
#include "torrent/torrent_file.h"
#include "torrent/torrent_identity.h"

using namespace bencode_writer;

namespace {

// The array length comes from the digest type, so the 20-byte v1 hash and the 32-byte v2 hash both
// go through here with no length passed by hand.
template <size_t N>
std::string Hex(const std::array<std::uint8_t, N>& bytes) {
    return BytesToHex(bytes.data(), static_cast<std::int32_t>(N), "");
}

// Parses with the lenient parser, so a file that the strict scan refuses can still give facts
// here. The check is an EXPECT because the fatal ASSERT form does not compile in a function that
// returns a value; after a failed load the test goes on with whatever root the parser left.
CTorrentFacts FactsOf(const std::string& bytes) {
    CTorrentFile torrent;
    EXPECT_TRUE(torrent.LoadFromBytes(bytes));
    return ReadTorrentFacts(torrent.m_root);
}

// One input for the strict scan. For a status other than Found, `span` is left empty and is not
// compared.
struct SpanCase {
    const char* note;
    std::string file;
    InfoSpanStatus status;
    std::string span;  // expected bytes when found
};

// Eleven bytes, a complete dictionary with one key. It must stay above the table: both are
// initialized in order of definition, and the rows concatenate it.
const std::string kInfo = "d4:name1:ae";

// In the "plain" row the info value starts at offset 22 (1 for "d", 10 for "8:announce", 5 for
// "3:url", 6 for "4:info") and runs for 11 bytes. Keys may stand in any order but must be unique,
// at every depth. The unsorted duplicate row has the keys a, b, 0, a, so comparing neighbours
// alone would miss the repeat. Bytes after the final "e" are tolerated, yet a missing final "e" is
// not. The integer limits are tried from both sides: -2^63 is accepted, 2^63 is refused.
const SpanCase kSpanCases[] = {
    {"plain", "d8:announce3:url4:info" + kInfo + "e", InfoSpanStatus::Found, kInfo},
    {"info first, keys after", "d4:info" + kInfo + "4:zzzzi1ee", InfoSpanStatus::Found, kInfo},
    {"nested values of every kind", "d4:infod1:ai-5e1:bli0eld0:0:ee1:c0:eee", InfoSpanStatus::Found,
     "d1:ai-5e1:bli0eld0:0:ee1:c0:ee"},
    {"unsorted unique keys are accepted", "d4:infod1:bi1e1:ai2eee", InfoSpanStatus::Found,
     "d1:bi1e1:ai2ee"},
    {"malformed value after info", "d4:info" + kInfo + "4:zzzzi01ee", InfoSpanStatus::NotWellFormed,
     ""},
    {"trailing bytes after the top level", "d4:info" + kInfo + "egarbage", InfoSpanStatus::Found,
     kInfo},
    {"no info", "d8:announce3:urle", InfoSpanStatus::Missing, ""},
    {"empty dictionary", "de", InfoSpanStatus::Missing, ""},
    {"no info and unterminated", "d8:announce3:url", InfoSpanStatus::NotWellFormed, ""},
    {"info is a list", "d4:infoli1eee", InfoSpanStatus::NotWellFormed, ""},
    {"leading zero integer", "d4:infod1:ai01eee", InfoSpanStatus::NotWellFormed, ""},
    {"minus zero", "d4:infod1:ai-0eee", InfoSpanStatus::NotWellFormed, ""},
    {"integer without digits", "d4:infod1:aieee", InfoSpanStatus::NotWellFormed, ""},
    {"plus sign", "d4:infod1:ai+1eee", InfoSpanStatus::NotWellFormed, ""},
    {"leading zero length", "d4:infod02:abee", InfoSpanStatus::NotWellFormed, ""},
    {"string past the end", "d4:infod1:a99:abcee", InfoSpanStatus::NotWellFormed, ""},
    {"huge length", "d4:infod1:a99999999999999999999999:xee", InfoSpanStatus::NotWellFormed, ""},
    {"integer key", "d4:infodi1ei2eee", InfoSpanStatus::NotWellFormed, ""},
    {"unterminated info", "d4:infod1:ai1e", InfoSpanStatus::NotWellFormed, ""},
    {"duplicate adjacent key in info", "d4:infod1:ai1e1:ai2eee", InfoSpanStatus::NotWellFormed, ""},
    {"duplicate key in unsorted info", "d4:infod1:ai1e1:bi1e1:0i0e1:ai2eee",
     InfoSpanStatus::NotWellFormed, ""},
    {"duplicate key deep inside", "d4:infod1:ald1:xi1e1:xi2eeeee", InfoSpanStatus::NotWellFormed,
     ""},
    {"duplicate top-level key before info", "d1:ai1e1:ai2e4:info" + kInfo + "e",
     InfoSpanStatus::NotWellFormed, ""},
    {"second info after the first", "d4:info" + kInfo + "4:info" + kInfo + "e",
     InfoSpanStatus::NotWellFormed, ""},
    {"malformed key before info", "d1:ai1x4:info" + kInfo + "e", InfoSpanStatus::NotWellFormed, ""},
    // Past a malformed value the lenient parser may find another info; it keeps the last.
    {"malformed value after info hides a later info", "d4:info" + kInfo + "1:ai1x4:infod1:bi2eee",
     InfoSpanStatus::NotWellFormed, ""},
    {"unterminated top level after info", "d4:info" + kInfo, InfoSpanStatus::NotWellFormed, ""},
    // The lenient tree cuts keys at NUL: "info\0x" would be its info.
    {"NUL in a top-level key", "d4:info" + kInfo + std::string("6:info\0xd1:bi2eee", 18),
     InfoSpanStatus::NotWellFormed, ""},
    // The lenient parser wraps or cuts longer integers.
    {"integer beyond 64 bits", "d4:infod1:ai9223372036854775808eee", InfoSpanStatus::NotWellFormed,
     ""},
    {"smallest 64-bit integer", "d4:infod1:ai-9223372036854775808eee", InfoSpanStatus::Found,
     "d1:ai-9223372036854775808ee"},
    {"not a dictionary", "l4:infoe", InfoSpanStatus::NotWellFormed, ""},
    {"nested deeper than the parser allows",
     "d4:info" + std::string(300, 'l') + std::string(300, 'e') + "e", InfoSpanStatus::NotWellFormed,
     ""},
};

class InfoSpanTest : public ::testing::TestWithParam<SpanCase> {};

}  // namespace

// The span is a view into `c.file`, which belongs to the test parameter and so outlives it; a
// temporary string passed here would leave the view dangling.
TEST_P(InfoSpanTest, FindsTheExactBytesOrRefuses) {
    const SpanCase& c = GetParam();
    const InfoSpan span = FindInfoSpan(c.file);
    EXPECT_EQ(span.status, c.status);
    if (c.status == InfoSpanStatus::Found) {
        EXPECT_EQ(span.bytes, c.span);
        // A view into the file itself, not a copy.
        EXPECT_GE(span.bytes.data(), c.file.data());
        EXPECT_LE(span.bytes.data() + span.bytes.size(), c.file.data() + c.file.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, InfoSpanTest, ::testing::ValuesIn(kSpanCases), CaseName);

// The facts come from the parsed tree, but the tree cannot give back how the file was spelled,
// which is why the raw bytes are passed to IdentifyTorrent as well.
TEST(Identity, HashesTheBytesAsTheyStandNotARencoding) {
    // Keys out of order: a re-encoding of the tree would sort them and hash other bytes.
    const std::string info = "d12:piece lengthi16384e4:name1:a6:pieces0:e";
    // Dict copies values verbatim, so the hand-written info keeps its key order inside the file.
    const std::string file = Dict({{"info", info}});
    const CTorrentIdentity identity = IdentifyTorrent(file, FactsOf(file));
    ASSERT_EQ(identity.m_state, IdentityState::Hashed);
    ASSERT_TRUE(identity.m_bHasV1);
    EXPECT_FALSE(identity.m_bHasV2);
    // sha1sum of exactly these bytes.
    EXPECT_EQ(Hex(identity.m_v1), "b6eefe7404b0137edfc9e2310ef9e0a6a92a74a3");
}

// A "pieces" key gives a v1 hash even when its string is empty, and a file tree with meta version
// 2 gives a v2 hash; an info with both gets both.
TEST(Identity, KindDecidesWhichHashesExist) {
    // In a file tree the entry under the empty key holds a file's properties, so this is one file
    // "a" of 5 bytes, encoded as d1:ad0:d6:lengthi5eeee.
    const std::string tree = Dict({{"a", Dict({{"", Dict({{"length", Int(5)}})}})}});
    struct Row {
        const char* note;
        std::string info;
        bool v1, v2;
    } const rows[] = {
        {"v1", Dict({{"name", Str("a")}, {"pieces", Str("")}}), true, false},
        {"v2", Dict({{"file tree", tree}, {"meta version", Int(2)}, {"name", Str("a")}}), false,
         true},
        {"hybrid",
         Dict({{"file tree", tree},
               {"meta version", Int(2)},
               {"name", Str("a")},
               {"pieces", Str("")}}),
         true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        const std::string file = Dict({{"info", row.info}});
        const CTorrentIdentity identity = IdentifyTorrent(file, FactsOf(file));
        EXPECT_EQ(identity.m_state, IdentityState::Hashed);
        EXPECT_EQ(identity.m_bHasV1, row.v1);
        EXPECT_EQ(identity.m_bHasV2, row.v2);
    }
}

TEST(Identity, RefusesWhatTheLenientParserLetsPass) {
    // The parser reads "i01e" as 1; the hash of such bytes would name no swarm.
    const std::string file = "d4:infod6:lengthi01e4:name1:aee";
    const CTorrentFacts facts = FactsOf(file);
    // The tree does have an info, so the refusal below comes from the strict scan and not from a
    // missing key.
    EXPECT_TRUE(facts.m_bHasInfo);
    const CTorrentIdentity identity = IdentifyTorrent(file, facts);
    EXPECT_EQ(identity.m_state, IdentityState::InfoNotWellFormed);
    EXPECT_FALSE(identity.m_bHasV1);
    // Without hashes the link is empty, even though the facts still hold usable data.
    EXPECT_EQ(MakeMagnetLink(identity, facts), "");
    // A well-formed file with no info gets its own state, apart from the malformed one.
    EXPECT_EQ(IdentifyTorrent("d1:a1:be", FactsOf("d1:a1:be")).m_state, IdentityState::NoInfo);
}

// The middle file is padding, marked by "p" in its attr, and has no path. It adds to the padding
// count but neither to the file count nor to the total size.
TEST(TorrentFacts, V1MultiFileWithPaddingSeedsAndTrackers) {
    const std::string file = Dict({
        {"announce", Str("http://a/ann")},
        {"announce-list", List({List({Str("http://a/ann"), Str("udp://b:1")}), List({Str("")})})},
        {"info",
         Dict({
             {"files", List({Dict({{"length", Int(5000000000)}, {"path", List({Str("x")})}}),
                             Dict({{"attr", Str("p")}, {"length", Int(7)}}),
                             Dict({{"length", Int(3)}, {"path", List({Str("y")})}})})},
             {"name", Str("n")},
             {"pieces", Str(std::string(45, 'h'))},
             {"private", Int(1)},
             {"source", Str("SRC")},
         })},
        {"url-list", List({Str("http://s1/"), Str("http://s2/")})},
    });
    const CTorrentFacts facts = FactsOf(file);
    EXPECT_EQ(facts.m_kind, TorrentKind::V1);
    EXPECT_TRUE(facts.m_bPrivate);
    EXPECT_EQ(facts.m_strSource, "SRC");
    EXPECT_EQ(facts.m_arrWebSeeds, (std::vector<std::string>{"http://s1/", "http://s2/"}));
    // The main tracker once, empty URLs skipped.
    EXPECT_EQ(facts.m_arrTrackers, (std::vector<std::string>{"http://a/ann", "udp://b:1"}));
    // 5000000000 + 3, without the 7 bytes of padding; the sum does not fit in 32 bits.
    EXPECT_EQ(facts.m_nTotalSize, 5000000003);
    EXPECT_EQ(facts.m_nFileCount, 2);
    EXPECT_EQ(facts.m_nPadFileCount, 1);
    // A v1 piece hash takes 20 bytes, so the 45 bytes hold 45 / 20 = 2 whole hashes and the 5 left
    // over are not counted.
    EXPECT_EQ(facts.m_nPieceCount, 2);
    EXPECT_FALSE(facts.m_bPiecesPerFile);
}

// Also covers a "private" key that is present but 0, which leaves the flag off, and a file inside
// a folder, which must be reached by descending the tree.
TEST(TorrentFacts, V2CountsPiecesPerFileAndOtherFlagsStayOff) {
    const auto file1 = Dict({{"", Dict({{"length", Int(40000)}, {"pieces root", Str("r")}})}});
    const auto file2 = Dict({{"", Dict({{"length", Int(3)}})}});
    const std::string file = Dict({
        {"info", Dict({{"file tree", Dict({{"a", file1}, {"dir", Dict({{"b", file2}})}})},
                       {"meta version", Int(2)},
                       {"name", Str("n")},
                       {"piece length", Int(16384)},
                       {"private", Int(0)}})},
        {"url-list", Str("http://only/")},
    });
    const CTorrentFacts facts = FactsOf(file);
    EXPECT_EQ(facts.m_kind, TorrentKind::V2);
    EXPECT_TRUE(facts.m_bPiecesPerFile);
    EXPECT_FALSE(facts.m_bPrivate);
    EXPECT_EQ(facts.m_nTotalSize, 40003);
    EXPECT_EQ(facts.m_nFileCount, 2);
    // Each file is rounded up by itself: 40000 / 16384 gives 3 pieces and the 3-byte file gives 1.
    // Rounding up the joined 40003 bytes would give only 3.
    EXPECT_EQ(facts.m_nPieceCount, 3 + 1);
    // "url-list" may be a single string instead of a list; it then counts as one seed.
    EXPECT_EQ(facts.m_arrWebSeeds, (std::vector<std::string>{"http://only/"}));
}

TEST(TorrentFacts, TotalsPastTheLargestNumberStayThere) {
    // Hostile lengths whose sum no 64-bit number holds, in both forms.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    // One such length still fits, but adding the second would overflow, so the total must stop at
    // kMax instead of wrapping to a negative number.
    const auto v1File = Dict({{"length", Int(kMax - 1)}, {"path", List({Str("x")})}});
    const CTorrentFacts v1 =
        FactsOf(Dict({{"info", Dict({{"files", List({v1File, v1File})},
                                     {"name", Str("n")},
                                     {"pieces", Str(std::string(20, 'h'))}})}}));
    EXPECT_EQ(v1.m_nTotalSize, kMax);
    EXPECT_EQ(v1.m_nFileCount, 2);
    const auto v2File = Dict({{"", Dict({{"length", Int(kMax)}})}});
    // With a piece length of 1 each file alone has kMax pieces, so the piece sum has to stop at
    // the limit just as the size does.
    const CTorrentFacts v2 =
        FactsOf(Dict({{"info", Dict({{"file tree", Dict({{"a", v2File}, {"b", v2File}})},
                                     {"meta version", Int(2)},
                                     {"name", Str("n")},
                                     {"piece length", Int(1)}})}}));
    EXPECT_EQ(v2.m_nTotalSize, kMax);
    EXPECT_EQ(v2.m_nPieceCount, kMax);
}

TEST(TorrentFacts, NameForTheMagnetIsTheUtf8One) {
    const std::string gbkName = "\xd6\xd0";       // "中" in code page 936
    const std::string utf8Name = "\xe4\xb8\xad";  // "中" in UTF-8
    const auto info = Dict({{"name", Str(gbkName)}, {"name.utf-8", Str(utf8Name)}});
    EXPECT_EQ(FactsOf(Dict({{"encoding", Str("GBK")}, {"info", info}})).m_strName, utf8Name);
    // With neither an encoding nor a "name.utf-8" key, a name that is already UTF-8 comes through
    // unchanged.
    EXPECT_EQ(FactsOf(Dict({{"info", Dict({{"name", Str(utf8Name)}})}})).m_strName, utf8Name);
}

// Escaping works byte by byte with upper-case hex digits, so one three-byte character becomes
// three escapes, and a space becomes %20, not "+". The last row gives its length explicitly
// because a plain literal would end at the NUL.
TEST(Magnet, PercentEncodingKeepsOnlyUnreservedBytes) {
    struct Row {
        std::string in, out;
    } const rows[] = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b+c&d=e?f/g:h#%", "a%20b%2Bc%26d%3De%3Ff%2Fg%3Ah%23%25"},
        {"\xe4\xb8\xad", "%E4%B8%AD"},
        {std::string("\0\xff", 2), "%00%FF"},
    };
    for (const Row& row : rows) EXPECT_EQ(PercentEncode(row.in), row.out) << row.in;
}

// The identity is filled in by hand, so this tests only the link's layout. The v2 hash is written
// as a multihash: 12 stands for SHA-256 and 20 is its length, 32 in hex.
TEST(Magnet, HybridLinkCarriesBothHashesNameAndTrackers) {
    CTorrentIdentity identity;
    identity.m_state = IdentityState::Hashed;
    identity.m_bHasV1 = true;
    identity.m_v1.fill(0xab);
    identity.m_bHasV2 = true;
    identity.m_v2.fill(0x01);
    CTorrentFacts facts;
    facts.m_strName = "a b";
    facts.m_arrTrackers = {"http://t/a?x=1", "udp://u:2"};
    std::string v1Hex, v2Hex;
    for (int i = 0; i < 20; ++i) v1Hex += "ab";
    for (int i = 0; i < 32; ++i) v2Hex += "01";
    EXPECT_EQ(MakeMagnetLink(identity, facts),
              "magnet:?xt=urn:btih:" + v1Hex + "&xt=urn:btmh:1220" + v2Hex +
                  "&dn=a%20b&tr=http%3A%2F%2Ft%2Fa%3Fx%3D1&tr=udp%3A%2F%2Fu%3A2");
    // The flag decides, not the bytes: m_v1 is still filled, yet the link must now open with the
    // v2 hash and no stray "&". Searching backwards from position 0 can match only at the start.
    identity.m_bHasV1 = false;
    EXPECT_EQ(MakeMagnetLink(identity, facts).rfind("magnet:?xt=urn:btmh:1220", 0), 0u);
}

// Walks one object through its states in order; each step relies on the path and stamp remembered
// by the step before.
TEST(LoadedSource, ReadsOnlyTheFileAsLoaded) {
    CTempDir dir;
    const std::string first = Dict({{"info", kInfo}});
    const auto path = dir.Write("a.torrent", first);
    CFileBytes bytes;

    CLoadedSource source;
    EXPECT_EQ(source.Read(1 << 20, bytes), CLoadedSource::ReadResult::NotLoaded);
    CFileStamp before;
    ASSERT_TRUE(StampFile(path, before));
    source.Remember(path, &before);
    ASSERT_EQ(source.Read(1 << 20, bytes), CLoadedSource::ReadResult::Read);
    EXPECT_EQ(std::string(bytes.m_pData.get(), bytes.m_nSize), first);

    // Same size, new content and time.
    const std::string second = Dict({{"info", "d4:name1:be"}});
    // Equal sizes make sure that the size cannot give the change away. Writing to the same path
    // also keeps the inode, which leaves the time as the telling difference.
    ASSERT_EQ(second.size(), first.size());
    // The access time is left alone and the modification time is moved 7 seconds on, so the result
    // does not depend on how finely the file system keeps time. It has to be set after the write,
    // which would otherwise overwrite it.
    struct timespec times[2] = {{0, UTIME_OMIT}, {before.m_nModSeconds + 7, 5}};
    dir.Write("a.torrent", second);
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(source.Read(1 << 20, bytes), CLoadedSource::ReadResult::Changed);

    // Replaced by another file of the same name: another inode.
    CFileStamp now;
    ASSERT_TRUE(StampFile(path, now));
    // Accepts the new content as the loaded one, so that the rename below is the only change since
    // then.
    source.Remember(path, &now);
    ASSERT_EQ(source.Read(1 << 20, bytes), CLoadedSource::ReadResult::Read);
    const auto other = dir.Write("b.torrent", second);
    // The replacement holds the same bytes as the remembered file, so comparing content would not
    // notice it.
    std::filesystem::rename(other, path);
    EXPECT_EQ(source.Read(1 << 20, bytes), CLoadedSource::ReadResult::Changed);

    std::filesystem::remove(path);
    EXPECT_EQ(source.Read(1 << 20, bytes), CLoadedSource::ReadResult::Gone);

    // A file that changed while it loaded is never taken for the one loaded.
    dir.Write("a.torrent", first);
    CFileStamp stale;
    ASSERT_TRUE(StampFile(path, stale));
    // A single nanosecond of difference is enough to count as changed.
    stale.m_nModNanos += 1;
    source.Remember(path, &stale);
    EXPECT_EQ(source.Read(1 << 20, bytes), CLoadedSource::ReadResult::Changed);
    // With no stamp the path is still remembered, but no file can match it, so the answer is
    // Changed and not NotLoaded.
    source.Remember(path, nullptr);
    EXPECT_EQ(source.Read(1 << 20, bytes), CLoadedSource::ReadResult::Changed);
    // Back to the initial state, although the file is still on disk.
    source.Forget();
    EXPECT_EQ(source.Read(1 << 20, bytes), CLoadedSource::ReadResult::NotLoaded);
}
