// Info hashes, magnet links and the further keys of torrents made by mktorrent,
// transmission-create and libtorrent's creator (v1, v2, hybrid), checked against
// transmission-show and libtorrent's own reading of the same files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/torrent/libtorrent_oracle.h"
#include "tests/torrent/temp_dir.h"
#include "tests/torrent/tool_runner.h"
#include "text/format.h"
#include "torrent/loaded_source.h"
#include "torrent/torrent_facts.h"
#include "torrent/torrent_file.h"
#include "torrent/torrent_identity.h"

namespace {

std::string One(const OracleLines& lines, const std::string& key) {
    const auto found = lines.find(key);
    return found == lines.end() ? "<none>" : found->second;
}

template <size_t N>
std::string Hex(const std::array<std::uint8_t, N>& bytes) {
    return BytesToHex(bytes.data(), static_cast<std::int32_t>(N), "");
}

// The magnet link transmission-show prints, without the web seeds it adds ("ws").
std::string TransmissionMagnet(const std::string& torrent) {
    // A failed run gives an empty link, which then differs from the expected one and fails the
    // test.
    std::string output;
    if (RunTool({"transmission-show", "-m", torrent}, &output) != 0)
        return std::string();
    std::string link = output.substr(0, output.find('\n'));
    for (size_t ws; (ws = link.find("&ws=")) != std::string::npos;) {
        // The search starts one past the "&" of "&ws=", or it would find that same character. The
        // next "&" stays in place: "a&ws=b&tr=c" becomes "a&tr=c". A seed at the end of the link
        // is cut to the end.
        const size_t end = link.find('&', ws + 1);
        link.erase(ws, end == std::string::npos ? std::string::npos : end - ws);
    }
    return link;
}

std::string TransmissionHash(const std::string& torrent) {
    std::string output;
    if (RunTool({"transmission-show", torrent}, &output) != 0)
        return std::string();
    // The label is 8 characters long, and the SHA-1 hash behind it is 20 bytes, printed as 40 hex
    // digits.
    const size_t at = output.find("  Hash: ");
    return at == std::string::npos ? std::string() : output.substr(at + 8, 40);
}

// "内容 a+b": a name whose magnet form needs UTF-8 escapes, "%20" and "%2B".
const std::string kFolder = "\xe5\x86\x85\xe5\xae\xb9 a+b";
// Order matters: the tests compare the trackers as a sequence, both from the torrent and from the
// parsed magnet link.
const std::vector<std::string> kTrackers = {"http://127.0.0.1:6969/announce",
                                            "udp://127.0.0.1:6969"};

// One torrent to make and what must be read from it. The expected fields repeat what the command
// asks for, so a changed flag needs its field changed too.
struct MadeCase {
    const char* note;
    std::vector<std::string> command;  // "{out}", "{in}", "{oracle}" stand for paths
    TorrentKind kind;
    bool transmissionReads;  // transmission-show 3.00 reads no v2 or hybrid torrents
    bool isPrivate;
    std::string source;
    std::vector<std::string> seeds;
};

const std::string kSeed = "http://seed.example/files";

// Built at start-up from kSeed and kTrackers, which must therefore stand above it. The same flag
// can differ between tools: "-s" gives mktorrent the source, but gives transmission-create the
// piece size, so that row expects an empty source.
const MadeCase kMade[] = {
    {"mktorrent private source seed",
     {"mktorrent", "-l", "15", "-p", "-s", "SRC-M", "-w", kSeed, "-a", kTrackers[0], "-a",
      kTrackers[1], "-o", "{out}", "{in}"},
     TorrentKind::V1,
     true,
     true,
     "SRC-M",
     {kSeed}},
    {"transmission-create private",
     {"transmission-create", "-p", "-s", "16", "-t", kTrackers[0], "-t", kTrackers[1], "-o",
      "{out}", "{in}"},
     TorrentKind::V1,
     true,
     true,
     "",
     {}},
    {"libtorrent v1",
     {"{oracle}", "make", "v1", "{in}", "{out}", "16384", "tracker=" + kTrackers[0],
      "tracker=" + kTrackers[1], "seed=" + kSeed},
     TorrentKind::V1,
     true,
     false,
     "",
     {kSeed}},
    {"libtorrent v2",
     {"{oracle}", "make", "v2", "{in}", "{out}", "16384", "tracker=" + kTrackers[0],
      "tracker=" + kTrackers[1], "private", "source=SRC-2"},
     TorrentKind::V2,
     false,
     true,
     "SRC-2",
     {}},
    {"libtorrent hybrid",
     {"{oracle}", "make", "hybrid", "{in}", "{out}", "16384", "tracker=" + kTrackers[0],
      "tracker=" + kTrackers[1], "private", "source=SRC-H", "seed=" + kSeed},
     TorrentKind::Hybrid,
     false,
     true,
     "SRC-H",
     {kSeed}},
};

// GoogleTest finds this by argument-dependent lookup and prints the note in failure messages in
// place of the raw bytes of the struct.
void PrintTo(const MadeCase& c, std::ostream* out) {
    *out << c.note;
}

class MadeTorrent : public ::testing::TestWithParam<MadeCase> {};

// GoogleTest allows only letters, digits and underscores in these names, and they must be unique:
// "libtorrent v1" becomes "libtorrent_v1".
std::string NameOf(const ::testing::TestParamInfo<MadeCase>& info) {
    std::string name;
    for (const char* p = info.param.note; *p; ++p) name += std::isalnum(*p) ? *p : '_';
    return name;
}

}  // namespace

TEST_P(MadeTorrent, HashesMagnetAndKeysAgreeWithTheTools) {
    const MadeCase& c = GetParam();
    CTempDir dir;
    std::string content(80000, '\0');
    // The pattern repeats after 253 bytes, which does not divide a piece of 16384, so neighbouring
    // pieces differ: the second starts 192 bytes into the pattern. Pieces swapped or read at a
    // wrong offset would not hash alike.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 % 253);
    dir.Write(kFolder + "/a.bin", content);
    dir.Write(kFolder + "/sub/b.txt", "three");
    const std::string out = (dir.Path() / "made.torrent").string();
    const std::string in = (dir.Path() / kFolder).string();
    const std::string oracle = WriteOracle(dir.Path()).string();
    std::vector<std::string> argv;
    for (const std::string& arg : c.command) {
        // This placeholder becomes two arguments, the interpreter and the script. Placeholders are
        // matched as whole arguments, so "tracker=..." passes through as it is.
        if (arg == "{oracle}") {
            argv.push_back(kOraclePython);
            argv.push_back(oracle);
        } else {
            argv.push_back(arg == "{out}" ? out : arg == "{in}" ? in : arg);
        }
    }
    ASSERT_EQ(RunTool(argv, nullptr), 0) << c.note;

    CTorrentFile doc;
    CFileStamp stamp;
    // The stamp is taken before the load, so a change to the file during the load would leave it
    // out of date and show up later.
    ASSERT_TRUE(StampFile(out, stamp));
    ASSERT_TRUE(doc.Load(out));
    CLoadedSource source;
    source.Remember(out, &stamp);
    const CTorrentFacts facts = ReadTorrentFacts(doc.m_root);
    const CTorrentIdentity identity = IdentifyLoadedTorrent(source, facts);
    ASSERT_EQ(identity.m_state, IdentityState::Hashed);
    const std::string magnet = MakeMagnetLink(identity, facts);

    // The oracle reads the same file on its own, so the checks below set two independent readings
    // side by side.
    const OracleLines shown = RunOracle(dir.Path(), {"show", out});
    EXPECT_EQ(facts.m_kind, c.kind);
    EXPECT_EQ(identity.m_bHasV1 ? Hex(identity.m_v1) : "", One(shown, "v1"));
    EXPECT_EQ(identity.m_bHasV2 ? Hex(identity.m_v2) : "", One(shown, "v2"));
    EXPECT_EQ(std::to_string(facts.m_nFileCount), One(shown, "files"));
    // libtorrent aligns the files of a v2-only torrent with padding of its own making; such
    // a file lists none.
    if (c.kind != TorrentKind::V2) {
        EXPECT_EQ(std::to_string(facts.m_nPadFileCount), One(shown, "pads"));
    }
    EXPECT_EQ(std::to_string(facts.m_nTotalSize), One(shown, "size"));
    EXPECT_EQ(std::to_string(facts.m_nPieceCount), One(shown, "pieces"));
    EXPECT_EQ(facts.m_bPrivate, c.isPrivate);
    EXPECT_EQ(One(shown, "private"), c.isPrivate ? "1" : "0");
    // A hybrid torrent counts its pieces over one stream, as v1 does; only the pure v2 kind counts
    // them file by file.
    EXPECT_EQ(facts.m_bPiecesPerFile, c.kind == TorrentKind::V2);
    EXPECT_EQ(facts.m_strSource, c.source);
    EXPECT_EQ(facts.m_arrWebSeeds, c.seeds);
    EXPECT_EQ(facts.m_arrTrackers, kTrackers);

    // libtorrent reads the link back to the same hashes, name and trackers.
    const OracleLines parsed = RunOracle(dir.Path(), {"magnet", magnet});
    // Both sides come from libtorrent, so this tests the link itself and not the hex form used
    // above.
    EXPECT_EQ(One(parsed, "v1"), One(shown, "v1"));
    EXPECT_EQ(One(parsed, "v2"), One(shown, "v2"));
    EXPECT_EQ(One(parsed, "name"), kFolder);
    std::vector<std::string> trackers;
    for (auto [it, end] = parsed.equal_range("tr"); it != end; ++it) trackers.push_back(it->second);
    EXPECT_EQ(trackers, kTrackers);

    // Here the link must match transmission's byte for byte, web seeds aside, including the order
    // of its parameters and the case of its escapes.
    if (c.transmissionReads) {
        EXPECT_EQ(Hex(identity.m_v1), TransmissionHash(out));
        EXPECT_EQ(magnet, TransmissionMagnet(out));
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, MadeTorrent, ::testing::ValuesIn(kMade), NameOf);
