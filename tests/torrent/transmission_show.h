#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What `transmission-show -u` prints for a torrent, as printed (texts in UTF-8).
struct CShownTorrent {
    std::string m_strName;
    std::string m_strCreatedBy;
    std::string m_strCreatedOn;  // asctime form without the newline, or "Unknown"
    std::string m_strComment;
    std::int64_t m_nPieceCount = -1;
    std::string m_strPieceSize;               // e.g. "32.00 KiB"
    std::vector<std::string> m_arrTrackers;   // every tier's URLs, tiers in order
    std::vector<std::string> m_arrFilePaths;  // "name/folder/file", in file order
    std::vector<std::string> m_arrFileSizes;  // e.g. "300.0 kB"
};

// Runs transmission-show on `torrent`; false when it fails or prints nothing recognisable.
bool ShowTorrent(const std::string& torrent, CShownTorrent& out);

// The size texts transmission-show prints: file sizes in powers of 1000 ("kB"), the piece
// size in powers of 1024 ("KiB").
std::string ShownFileSize(std::int64_t bytes);
std::string ShownPieceSize(std::int64_t bytes);
