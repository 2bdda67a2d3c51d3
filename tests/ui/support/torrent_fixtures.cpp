/*
 * Builds the files and torrents that the dialog tests open, and works out expected values
 * independently of the program. Content is written from a seed, command-line tools turn it into
 * torrents through RunTool, and PieceHashes and ShowField give the figures to compare with. Paths
 * go through Quote on their way to the shell.
 */
#include "tests/ui/support/torrent_fixtures.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <QCryptographicHash>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>

namespace fs = std::filesystem;

TempDir::TempDir() {
    // mkdtemp replaces the X characters in place, so the string must be writable and holds the
    // real path afterwards.
    std::string pattern = (fs::temp_directory_path() / "quenfold-ui-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        std::abort();
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code error;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    fs::remove_all(m_path, error);
}

void WriteContent(const fs::path& file, size_t size, unsigned seed) {
    fs::create_directories(file.parent_path());
    // The same seed gives the same bytes on every run, so hashes of the content are repeatable.
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(generator() & 0xFF);
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
}

// Single quotes keep spaces and shell characters literal; the path itself must contain no single
// quote.
std::string Quote(const fs::path& path) {
    return "'" + path.string() + "'";
}

std::string RunTool(const std::string& command) {
    std::string output;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return output;
    }
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    // pclose returns a wait status, not an exit code, hence the macros. A tool that is not
    // installed makes the shell exit with 127 and fails here too.
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
    return output;
}

MultiFileFixture MakeMultiFileTorrent(const fs::path& dir) {
    MultiFileFixture f;
    f.content = dir / "\xe6\xb5\x8b\xe8\xaf\x95\xe8\xb5\x84\xe6\x96\x99";  // "test material"
    WriteContent(f.content / "\xe8\xaf\xb4\xe6\x98\x8e.txt", 1023, 1);     // "notes.txt"
    WriteContent(f.content / "\xe8\xa7\x86\xe9\xa2\x91" / "\xe7\x94\xb5\xe5\xbd\xb1.mkv", 300000,
                 2);                                                    // "video/film.mkv"
    WriteContent(f.content / "\xe6\x96\x87\xe6\xa1\xa3.pdf", 5000, 3);  // "document.pdf"
    WriteContent(f.content / "\xe5\x8e\x8b\xe7\xbc\xa9\xe5\x8c\x85.zip", 700, 4);  // "archive.zip"
    WriteContent(f.content / "Setup.EXE", 2048, 5);
    WriteContent(f.content / "README", 10, 6);
    f.torrent = dir / "multi.torrent";
    // The option -l 18 means pieces of 262144 bytes, so the 308781 bytes of content make two
    // pieces.
    RunTool(
        "mktorrent -l 18 -a http://tracker.example/announce -a udp://tracker.example:6969/announce"
        " -c 'multi comment' -o " +
        Quote(f.torrent) + " " + Quote(f.content));
    return f;
}

fs::path MakeSingleFileTorrent(const fs::path& dir, size_t size, int pieceKiB) {
    const fs::path file = dir / "data.bin";
    WriteContent(file, size, 7);
    const fs::path torrent = dir / "single.torrent";
    RunTool("transmission-create -s " + std::to_string(pieceKiB) +
            " -c 'single comment' -t http://t1.example/announce -o " + Quote(torrent) + " " +
            Quote(file));
    return torrent;
}

// Pieces run across file borders, so files must be given in torrent order. The last piece may be
// short: 308781 bytes at 262144 leave 46637. The piece length must not be zero.
std::vector<std::string> PieceHashes(const std::vector<fs::path>& files, size_t pieceLength) {
    std::string all;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::vector<std::string> hashes;
    for (size_t at = 0; at < all.size(); at += pieceLength) {
        const QByteArray piece(all.data() + at,
                               static_cast<qsizetype>(std::min(pieceLength, all.size() - at)));
        hashes.push_back(
            QCryptographicHash::hash(piece, QCryptographicHash::Sha1).toHex().toStdString());
    }
    return hashes;
}

void UseShanghaiTime() {
    setenv("TZ", "Asia/Shanghai", 1);
    // Makes the C library pick up the changed TZ variable.
    tzset();
}

std::string ShowField(const fs::path& torrent, const std::string& label) {
    const std::string out = RunTool("transmission-show " + Quote(torrent));
    const std::string key = label + ": ";
    const size_t at = out.find(key);
    if (at == std::string::npos)
        return std::string();
    const size_t end = out.find('\n', at);
    std::string value = out.substr(at + key.size(), end - at - key.size());
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.pop_back();
    return value;
}
