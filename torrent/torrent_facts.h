#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CNodeDict;

// v1 (BEP 3), v2 (BEP 52: "meta version" 2 and a "file tree") or hybrid (v2 that also
// carries v1 pieces and files).
enum class TorrentKind { V1, V2, Hybrid };

// What a torrent says about itself beyond the main window's fields, read from the parsed
// tree. Texts are the raw bytes of the file (UTF-8 in a well-made torrent), not converted.
struct CTorrentFacts {
    bool m_bHasInfo = false;  // "info" holds a dictionary
    TorrentKind m_kind = TorrentKind::V1;
    bool m_bMetaVersion2 = false;
    bool m_bPrivate = false;  // "private" is the integer 1
    std::string m_strName;    // the name for a magnet link
    std::string m_strSource;
    std::vector<std::string> m_arrWebSeeds;  // "url-list", a string or a list of them
    std::vector<std::string> m_arrTrackers;  // "announce", then "announce-list"; no repeats
    // Content files; BEP 47 padding files are counted apart and not in the size.
    std::int64_t m_nTotalSize = 0;
    std::int64_t m_nFileCount = 0;
    std::int64_t m_nPadFileCount = 0;
    std::int64_t m_nPieceCount = 0;
    // v2 only: the piece hashes live per file in "piece layers", outside the info dictionary.
    bool m_bPiecesPerFile = false;
};

CTorrentFacts ReadTorrentFacts(const CNodeDict& root);
