#include <cstdint>

#include "torrent/torrent_file.h"

namespace {

// Hostile lengths may overflow a signed sum; wrap instead.
std::int64_t WrappingAdd(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

}  // namespace

bool CTorrentFile::GetFilePlacement(std::int32_t index, std::int32_t& startPiece,
                                    std::int32_t& startOffset, std::int32_t& endPiece,
                                    std::int32_t& endOffset) const {
    startPiece = startOffset = endPiece = endOffset = 0;
    const CFileEntryList& entries = m_info.m_listEntries;
    if (index < 0 || static_cast<size_t>(index) >= entries.size())
        return false;

    std::int64_t before = 0;
    const CFileEntry* file = nullptr;
    for (const auto& entry : entries) {
        if (entry->m_nIndex == index) {
            file = entry.get();
            break;
        }
        if (entry->m_nIndex < index)
            before = WrappingAdd(before, entry->m_nLength);
    }
    // A file without bytes has no place; nor has one with a hostile negative length.
    if (file == nullptr || file->m_nLength <= 0)
        return false;
    const std::int64_t end = WrappingAdd(before, file->m_nLength);

    // A piece length of 2^31 or more reads back negative; such a torrent has no placement.
    const std::int64_t pieceLength = m_info.m_nPieceLength;
    if (pieceLength <= 0)
        return false;

    startPiece = static_cast<std::int32_t>(before / pieceLength);
    startOffset = static_cast<std::int32_t>(before % pieceLength);
    std::int64_t last = end / pieceLength;
    std::int64_t rest = end % pieceLength;
    if (rest == 0 && last > 0) {
        --last;
        rest = pieceLength;
    }
    endPiece = static_cast<std::int32_t>(last);
    endOffset = static_cast<std::int32_t>(rest - 1);
    return true;
}
