/*
 * Builds synthetic torrents in bencode that are the same bytes for the same shape. GenerateTorrent
 * seeds one generator and writes the whole dictionary front to back into a single string, with the
 * file list and the piece hashes drawn from that one random stream. An added, removed or reordered
 * draw therefore changes the random content after it. The writer checks neither nesting nor key
 * order, so the calls themselves must pair each Open with a Close and write dictionary keys in
 * sorted order, as bencode requires.
 */
#include "bench/torrent_gen.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace {

// SplitMix64: small, fast and fully determined by its seed.
class CSeededRandom {
public:
    explicit CSeededRandom(std::uint64_t seed) : m_nState(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (m_nState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to bound - 1; bound must not be zero.
    std::uint64_t Below(std::uint64_t bound) { return Next() % bound; }

private:
    std::uint64_t m_nState;
};

// Appends to the caller's string through a reference, so that string must outlive the writer.
class CBencodeWriter {
public:
    explicit CBencodeWriter(std::string& out) : m_out(out) {}
    // The prefix counts bytes, not letters: "dir5" becomes "4:dir5", and one CJK letter has the
    // prefix 3.
    void Str(std::string_view s) {
        Number(static_cast<std::int64_t>(s.size()));
        m_out.push_back(':');
        m_out.append(s);
    }
    void Int(std::int64_t v) {
        m_out.push_back('i');
        Number(v);
        m_out.push_back('e');
    }
    void Open(char kind) { m_out.push_back(kind); }
    void Close() { m_out.push_back('e'); }

private:
    void Number(std::int64_t v) {
        // Room for the 20 digits of the largest 64-bit value; the sign goes straight to the
        // output.
        char buf[24];
        int n = 0;
        bool negative = v < 0;
        // Negated as unsigned because negating the smallest int64 as a signed value would
        // overflow.
        auto u = negative ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
        // Runs at least once so that 0 yields a digit. Digits come out lowest first, 305 as 5, 0,
        // 3, and are then copied backwards.
        do {
            buf[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
        if (negative)
            m_out.push_back('-');
        while (n > 0) m_out.push_back(buf[--n]);
    }
    std::string& m_out;
};

// Three-letter syllables for names; some names take CJK letters (3 UTF-8 bytes each).
void AppendName(std::string& out, CSeededRandom& rnd, bool utf8) {
    static constexpr std::string_view kSyllables[] = {"an",  "bel", "cor", "dan", "eli", "fon",
                                                      "gra", "hal", "ist", "jor", "kel", "lum",
                                                      "mor", "nal", "ost", "pir"};
    static constexpr std::string_view kCjk[] = {"\xE4\xB8\xAD", "\xE6\x96\x87", "\xE7\x94\xB5",
                                                "\xE5\xBD\xB1", "\xE9\x9F\xB3", "\xE4\xB9\x90"};
    int parts = 1 + static_cast<int>(rnd.Below(3));
    for (int i = 0; i < parts; ++i) {
        if (utf8) {
            out.append(kCjk[rnd.Below(std::size(kCjk))]);
        } else {
            out.append(kSyllables[rnd.Below(std::size(kSyllables))]);
        }
    }
}

void AppendPieces(CBencodeWriter& w, std::string& scratch, CSeededRandom& rnd,
                  std::int64_t pieces) {
    // 20 bytes per piece, the size of a SHA-1 hash. They are random, not hashes of any content.
    scratch.resize(static_cast<size_t>(pieces) * 20);
    for (size_t i = 0; i < scratch.size(); i += 8) {
        std::uint64_t v = rnd.Next();
        // The length need not be a multiple of 8: one piece takes two full draws and four bytes of
        // a third.
        for (size_t b = 0; b < 8 && i + b < scratch.size(); ++b) {
            scratch[i + b] = static_cast<char>(v >> (8 * b));
        }
    }
    w.Str(scratch);
}

void AppendFiles(CBencodeWriter& w, CSeededRandom& rnd, const TorrentShape& shape,
                 std::int64_t totalSize) {
    // Each length lies in [average / 2, average), so the last file always has bytes left.
    std::int64_t average = totalSize / shape.files;
    // At least 1, so Below never gets a zero bound. With 100 bytes in 4 files, half is 12, the
    // first three lengths lie in 12 to 23, and the last file takes the remaining 31 or more.
    std::int64_t half = std::max<std::int64_t>(1, average / 2);
    std::int64_t used = 0;
    std::string name;
    w.Str("files");
    w.Open('l');
    for (std::int64_t i = 0; i < shape.files; ++i) {
        std::int64_t length =
            i + 1 == shape.files
                ? totalSize - used
                : half + static_cast<std::int64_t>(rnd.Below(static_cast<std::uint64_t>(half)));
        // Reached when there are too few bytes to go round: 3 bytes in 5 files use 4 before the
        // last, which would get -1.
        if (length <= 0)
            throw std::logic_error("generated file lengths overran the total");
        used += length;
        w.Open('d');
        w.Str("length");
        w.Int(length);
        w.Str("path");
        w.Open('l');
        // Folders group neighbouring files, so paths repeat their leading components.
        for (int level = shape.folderDepth; level > 0; --level) {
            // Dividing by 16 once per level puts the outermost folder first: at depth 3, file 5000
            // lands in dir1/dir19/dir312.
            std::int64_t group = i;
            for (int k = 0; k < level; ++k) group /= 16;
            name = "dir";
            name += std::to_string(group % 1000);
            w.Str(name);
        }
        name.clear();
        // The percentage draw is made even when utf8Percent is 0.
        AppendName(name, rnd, static_cast<int>(rnd.Below(100)) < shape.utf8Percent);
        name += '-';
        name += std::to_string(i);  // keeps every path unique
        name += ".bin";
        w.Str(name);
        w.Close();
        w.Close();
    }
    w.Close();
}

}  // namespace

// The names are lookup keys: the report and some subjects ask for "mixed" and "files" by this
// text.
std::vector<TorrentShape> StandardShapes() {
    return {
        {"mixed", 47, 250000, 1600000, 256 * 1024, 3, 10},
        {"files", 600, 600000, 200000, 1024 * 1024, 3, 10},
        {"pieces", 2500, 12, 2500000, 16 * 1024, 1, 0},
        {"small", 7, 24, 1200, 512 * 1024, 1, 10},
        {"files-1m", 1000, 1000000, 200000, 1024 * 1024, 3, 10, true},
        {"files-2.4m", 2400, 2400000, 300000, 1024 * 1024, 3, 10, true},
    };
}

std::string GenerateTorrent(const TorrentShape& shape) {
    CSeededRandom rnd(shape.seed);
    std::string out;
    // Only an estimate; a longer result just makes the string grow.
    out.reserve(static_cast<size_t>(shape.pieces * 20 + shape.files * 80 + 4096));
    std::string scratch;
    CBencodeWriter w(out);
    // Total size ends inside the last piece, as a strict reader demands.
    std::int64_t totalSize = shape.pieces * shape.pieceLength - shape.pieceLength / 3;

    w.Open('d');
    w.Str("announce");
    w.Str("http://tracker.example.org:6969/announce");
    w.Str("announce-list");
    w.Open('l');
    for (int tier = 0; tier < 3; ++tier) {
        w.Open('l');
        w.Str("http://tracker" + std::to_string(tier) + ".example.org/announce");
        w.Str("udp://tracker" + std::to_string(tier) + ".example.net:6969/announce");
        w.Close();
    }
    w.Close();
    w.Str("comment");
    w.Str("generated for the benchmark");
    w.Str("created by");
    w.Str("quenfold bench");
    w.Str("creation date");
    w.Int(1700000000);
    w.Str("encoding");
    w.Str("UTF-8");
    w.Str("info");
    w.Open('d');
    // Also keeps AppendFiles from dividing by zero files.
    if (shape.files > 0) {
        AppendFiles(w, rnd, shape, totalSize);
    } else {
        w.Str("length");
        w.Int(totalSize);
    }
    w.Str("name");
    w.Str(std::string(shape.name) + "-content");
    w.Str("piece length");
    w.Int(shape.pieceLength);
    w.Str("pieces");
    AppendPieces(w, scratch, rnd, shape.pieces);
    w.Close();
    w.Close();
    return out;
}
