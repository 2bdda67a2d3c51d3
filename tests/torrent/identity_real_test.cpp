// Info hashes, magnet links and the further keys of torrents made by mktorrent,
// transmission-create and libtorrent's creator (v1, v2, hybrid), checked against
// transmission-show and libtorrent's own reading of the same files.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/torrent/temp_dir.h"
#include "tests/torrent/tool_runner.h"
#include "text/format.h"
#include "torrent/loaded_source.h"
#include "torrent/torrent_facts.h"
#include "torrent/torrent_file.h"
#include "torrent/torrent_identity.h"

namespace {

// The system's Python, where Debian's libtorrent binding lives.
constexpr char kPython[] = "/usr/bin/python3";

// make <v1|v2|hybrid> <content> <out> <piece length> [tracker=URL|seed=URL|source=S|private]...
// show <torrent>   and   magnet <uri>: "key=value" lines.
constexpr char kOracle[] = R"(
import os, sys
import libtorrent as lt

def hexes(h):
    print('v1=' + (str(h.v1) if h.has_v1() else ''))
    print('v2=' + (str(h.v2) if h.has_v2() else ''))

cmd = sys.argv[1]
if cmd == 'make':
    kind, content, out, piece = sys.argv[2:6]
    opts = [a.partition('=') for a in sys.argv[6:]]
    fs = lt.file_storage()
    lt.add_files(fs, content)
    flags = {'v1': lt.create_torrent.v1_only, 'v2': lt.create_torrent.v2_only, 'hybrid': 0}[kind]
    ct = lt.create_torrent(fs, int(piece), flags=flags)
    tier = 0
    for k, _, v in opts:
        if k == 'tracker':
            ct.add_tracker(v, tier)
            tier += 1
        elif k == 'seed':
            ct.add_url_seed(v)
        elif k == 'private':
            ct.set_priv(True)
    lt.set_piece_hashes(ct, os.path.dirname(os.path.abspath(content)))
    e = ct.generate()
    for k, _, v in opts:
        if k == 'source':
            e[b'info'][b'source'] = v.encode()
    open(out, 'wb').write(lt.bencode(e))
elif cmd == 'show':
    ti = lt.torrent_info(sys.argv[2])
    hexes(ti.info_hashes())
    fs = ti.files()
    pads = [bool(fs.file_flags(i) & lt.file_storage.flag_pad_file) for i in range(fs.num_files())]
    print('files=%d' % pads.count(False))
    print('pads=%d' % pads.count(True))
    print('size=%d' % sum(fs.file_size(i) for i in range(fs.num_files()) if not pads[i]))
    print('pieces=%d' % ti.num_pieces())
    print('private=%d' % ti.priv())
elif cmd == 'magnet':
    p = lt.parse_magnet_uri(sys.argv[2])
    hexes(p.info_hashes)
    print('name=' + p.name)
    for t in p.trackers:
        print('tr=' + t)
)";

using Lines = std::multimap<std::string, std::string>;

Lines RunOracle(const CTempDir& dir, const std::vector<std::string>& args) {
    const std::string script = dir.Write("oracle.py", kOracle).string();
    std::vector<std::string> argv = {kPython, script};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string output;
    EXPECT_EQ(RunTool(argv, &output), 0) << args[0];
    Lines lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            lines.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return lines;
}

std::string One(const Lines& lines, const std::string& key) {
    const auto found = lines.find(key);
    return found == lines.end() ? "<none>" : found->second;
}

template <size_t N>
std::string Hex(const std::array<std::uint8_t, N>& bytes) {
    return BytesToHex(bytes.data(), static_cast<std::int32_t>(N), "");
}

// The magnet link transmission-show prints, without the web seeds it adds ("ws").
std::string TransmissionMagnet(const std::string& torrent) {
    std::string output;
    if (RunTool({"transmission-show", "-m", torrent}, &output) != 0)
        return std::string();
    std::string link = output.substr(0, output.find('\n'));
    for (size_t ws; (ws = link.find("&ws=")) != std::string::npos;) {
        const size_t end = link.find('&', ws + 1);
        link.erase(ws, end == std::string::npos ? std::string::npos : end - ws);
    }
    return link;
}

std::string TransmissionHash(const std::string& torrent) {
    std::string output;
    if (RunTool({"transmission-show", torrent}, &output) != 0)
        return std::string();
    const size_t at = output.find("  Hash: ");
    return at == std::string::npos ? std::string() : output.substr(at + 8, 40);
}

// "内容 a+b": a name whose magnet form needs UTF-8 escapes, "%20" and "%2B".
const std::string kFolder = "\xe5\x86\x85\xe5\xae\xb9 a+b";
const std::vector<std::string> kTrackers = {"http://127.0.0.1:6969/announce",
                                            "udp://127.0.0.1:6969"};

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

void PrintTo(const MadeCase& c, std::ostream* out) {
    *out << c.note;
}

class MadeTorrent : public ::testing::TestWithParam<MadeCase> {};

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
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 % 253);
    dir.Write(kFolder + "/a.bin", content);
    dir.Write(kFolder + "/sub/b.txt", "three");
    const std::string out = (dir.Path() / "made.torrent").string();
    const std::string in = (dir.Path() / kFolder).string();
    const std::string oracle = dir.Write("oracle.py", kOracle).string();
    std::vector<std::string> argv;
    for (const std::string& arg : c.command) {
        if (arg == "{oracle}") {
            argv.push_back(kPython);
            argv.push_back(oracle);
        } else {
            argv.push_back(arg == "{out}" ? out : arg == "{in}" ? in : arg);
        }
    }
    ASSERT_EQ(RunTool(argv, nullptr), 0) << c.note;

    CTorrentFile doc;
    CFileStamp stamp;
    ASSERT_TRUE(StampFile(out, stamp));
    ASSERT_TRUE(doc.Load(out));
    CLoadedSource source;
    source.Remember(out, &stamp);
    const CTorrentFacts facts = ReadTorrentFacts(doc.m_root);
    const CTorrentIdentity identity = IdentifyLoadedTorrent(source, facts);
    ASSERT_EQ(identity.m_state, IdentityState::Hashed);
    const std::string magnet = MakeMagnetLink(identity, facts);

    const Lines shown = RunOracle(dir, {"show", out});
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
    EXPECT_EQ(facts.m_bPiecesPerFile, c.kind == TorrentKind::V2);
    EXPECT_EQ(facts.m_strSource, c.source);
    EXPECT_EQ(facts.m_arrWebSeeds, c.seeds);
    EXPECT_EQ(facts.m_arrTrackers, kTrackers);

    // libtorrent reads the link back to the same hashes, name and trackers.
    const Lines parsed = RunOracle(dir, {"magnet", magnet});
    EXPECT_EQ(One(parsed, "v1"), One(shown, "v1"));
    EXPECT_EQ(One(parsed, "v2"), One(shown, "v2"));
    EXPECT_EQ(One(parsed, "name"), kFolder);
    std::vector<std::string> trackers;
    for (auto [it, end] = parsed.equal_range("tr"); it != end; ++it) trackers.push_back(it->second);
    EXPECT_EQ(trackers, kTrackers);

    if (c.transmissionReads) {
        EXPECT_EQ(Hex(identity.m_v1), TransmissionHash(out));
        EXPECT_EQ(magnet, TransmissionMagnet(out));
    }
}

INSTANTIATE_TEST_SUITE_P(Tools, MadeTorrent, ::testing::ValuesIn(kMade), NameOf);
