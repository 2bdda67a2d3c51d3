/*
 * Copies a document's state into a plain value, so that a test can take one snapshot before an
 * operation and another after it and compare the two with ==.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "torrent/torrent_file.h"

// Everything a document shows, addresses included: the window keeps pointers to entries and
// pieces, so a failed load must not move them either.
struct CDocumentSnapshot {
    std::vector<std::string> texts;
    std::vector<std::int64_t> numbers;
    // These pointers are only compared, not followed, and a snapshot does not keep their targets
    // alive.
    std::vector<const void*> addresses;
    CStringArray announceList, nodeHosts;
    CWordArray nodePorts;
    size_t rootKeys;
    // Vectors compare by length and then by position, so an added, lost or reordered entry makes
    // two snapshots differ.
    bool operator==(const CDocumentSnapshot&) const = default;
};

inline CDocumentSnapshot TakeSnapshot(const CTorrentFile& doc) {
    const CInfoSection& info = doc.m_info;
    // The initialisers follow the members' declaration order, so a new member needs its value at
    // the same place here.
    CDocumentSnapshot s{
        {doc.m_strAnnounce, doc.m_strComment, doc.m_strCommentUtf8, doc.m_strEncoding,
         doc.m_strCreatedBy, info.m_strName, info.m_strNameUtf8, info.m_strPublisher,
         info.m_strPublisherUtf8, info.m_strPublisherUrl, info.m_strPublisherUrlUtf8},
        {doc.m_tCreationDate, doc.m_nCodePage, doc.m_bUtf8, info.m_nTotalLength,
         info.m_nPieceLength, info.m_nPiecesLen},
        {info.m_pPieces.get()},
        doc.m_arrAnnounceList,
        doc.m_arrNodeHosts,
        doc.m_arrNodePorts,
        doc.m_root.m_map.GetCount()};
    for (const auto& entry : info.m_listEntries) {
        s.texts.push_back(entry->m_strPath);
        s.texts.push_back(entry->m_strPathUtf8);
        s.numbers.push_back(entry->m_nIndex);
        s.numbers.push_back(entry->m_nLength);
        s.addresses.push_back(entry.get());
    }
    return s;
}
