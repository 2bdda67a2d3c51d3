#pragma once

#include <cstdint>
#include <memory>

#include "platform/cstring.h"
#include "torrent/file_entry.h"

class CNodeDict;
class CNodeList;

// What the system takes from a torrent's "info" dictionary.
class CInfoSection {
public:
    CInfoSection();
    ~CInfoSection();
    CInfoSection(const CInfoSection&) = delete;
    CInfoSection& operator=(const CInfoSection&) = delete;

    // Empties every field and deletes the pieces buffer and all entries.
    void Clear() noexcept;

    CString m_strName;
    CString m_strNameUtf8;
    std::int64_t m_nTotalLength = 0;  // single-file form only; no sum over "files"
    std::int32_t m_nPieceLength = 0;
    // All bytes of "pieces" (NUL bytes included), 20 per piece; null when absent.
    std::unique_ptr<std::uint8_t[]> m_pPieces;
    std::int32_t m_nPiecesLen = 0;
    CString m_strPublisher;
    CString m_strPublisherUtf8;
    CString m_strPublisherUrl;
    CString m_strPublisherUrlUtf8;
    CFileEntryList m_listEntries;
};

// Fills `section` (expected empty) from the "info" dictionary; a null node does nothing.
// Plain texts are converted from UTF-8 when `utf8` is set, ".utf-8" keys always.
void ReadInfoSection(const CNodeDict* info, CInfoSection& section, bool utf8);

// Appends one entry per dictionary of the "files" list; other elements are skipped and take
// no index.
void ReadFileList(const CNodeList* files, CFileEntryList& entries, bool utf8);
