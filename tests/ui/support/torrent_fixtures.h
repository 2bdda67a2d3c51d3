#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A fresh directory under the system's temporary directory, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Writes `size` deterministic bytes (depending on `seed`), creating the folders on the way.
void WriteContent(const std::filesystem::path& file, size_t size, unsigned seed);

// Runs a command line through the shell; its standard output. Fails the test on a non-zero exit.
std::string RunTool(const std::string& command);
std::string Quote(const std::filesystem::path& path);

// Names (UTF-8) of the multi-file fixture: a Chinese folder name, a nested folder, types the
// icon theme knows, an executable and a name without a dot.
struct MultiFileFixture {
    std::filesystem::path torrent;
    std::filesystem::path content;  // the folder the torrent was made from
};
MultiFileFixture MakeMultiFileTorrent(const std::filesystem::path& dir);

// A single file of `size` bytes with pieces of `pieceKiB`, by transmission-create.
std::filesystem::path MakeSingleFileTorrent(const std::filesystem::path& dir, size_t size,
                                            int pieceKiB);

// The 20-byte SHA-1 of each piece of the concatenation of `files`.
std::vector<std::string> PieceHashes(const std::vector<std::filesystem::path>& files,
                                     size_t pieceLength);

// Local time becomes UTC+8 (Asia/Shanghai) for the rest of the test program.
void UseShanghaiTime();

// What transmission-show prints after "<label>: " (first occurrence), trimmed.
std::string ShowField(const std::filesystem::path& torrent, const std::string& label);
