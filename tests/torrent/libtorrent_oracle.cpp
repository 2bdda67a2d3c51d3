/*
 * Lets tests ask libtorrent for a second opinion by way of an embedded Python script. RunOracle
 * writes the script into the caller's folder, hands it to RunTool with the arguments, and splits
 * the standard output into a multimap. The script is rewritten on each run, so the folder has to
 * exist and be writable.
 */
#include "tests/torrent/libtorrent_oracle.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/torrent/tool_runner.h"

namespace {

// "source" goes into the info dictionary after generate(), so it takes part in the info-hash
// computed from the written file. Trackers get a tier each, counting from 0.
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

}  // namespace

std::filesystem::path WriteOracle(const std::filesystem::path& dir) {
    const std::filesystem::path script = dir / "oracle.py";
    // The temporary stream closes at the end of this statement, so the script is on disk before
    // Python opens it.
    std::ofstream(script) << kOracle;
    return script;
}

OracleLines RunOracle(const std::filesystem::path& dir, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {kOraclePython, WriteOracle(dir).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string output;
    // A failed run is recorded but doesn't stop the function, which still returns the lines it
    // got. `args` must not be empty, because front() is read here.
    EXPECT_EQ(RunTool(argv, &output), 0) << args.front();
    OracleLines lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            lines.emplace(line.substr(0, eq), line.substr(eq + 1));
    }
    return lines;
}
