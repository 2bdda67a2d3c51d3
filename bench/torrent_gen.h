#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The shape of one generated torrent; the same shape and seed always give the same bytes.
struct TorrentShape {
    std::string_view name;
    std::uint64_t seed = 1;
    std::int64_t files = 0;  // 0: single-file form
    std::int64_t pieces = 0;
    std::int64_t pieceLength = 0;
    int folderDepth = 0;  // folder levels above each file
    int utf8Percent = 0;  // share of file names with non-ASCII (UTF-8) letters
    bool scale = false;   // only for the measurements at scale (loading and sorting)
};

// The inputs the benchmark measures: a mixed one of about 47 MB, a files-heavy one, a
// pieces-heavy one and a small ordinary one; then, at scale, 1 and 2.4 million files.
std::vector<TorrentShape> StandardShapes();

// The bencoded torrent, written directly (keys in sorted order, lengths consistent with the
// piece count so that strict readers accept it).
std::string GenerateTorrent(const TorrentShape& shape);
