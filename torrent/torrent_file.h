#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "bencode/node.h"
#include "platform/cstring.h"
#include "torrent/info_section.h"

// A loaded .torrent document: the parsed tree and copies of the keys the system knows, texts
// in code page 936.
class CTorrentFile {
public:
    // Larger files are refused like files that cannot be opened; real torrents stay far below.
    static constexpr size_t kMaxFileSize = 512u * 1024u * 1024u;

    CTorrentFile();
    virtual ~CTorrentFile();
    CTorrentFile(const CTorrentFile&) = delete;
    CTorrentFile& operator=(const CTorrentFile&) = delete;

    // Reads the file whole and loads it. A file that cannot be read (missing, no access, not
    // a regular file, too large, short read) gives false and leaves the document untouched.
    // Content that does not begin with a dictionary gives false and an empty document, and
    // so does memory running out once the file is open (nothing is half filled then).
    bool Load(const std::filesystem::path& path);
    // What Load does once the file's bytes are in memory.
    bool LoadFromBytes(std::string_view bytes);

    // Resets every field, then fills them from m_root. May throw std::bad_alloc, leaving the
    // fields partly filled; Load and LoadFromBytes empty the document then.
    void ExtractFields();

    // Where file `index` lies in the stream of pieces: piece and offset of its first and of
    // its last byte. False (all outputs 0) for an index out of range, a file without bytes or
    // a torrent without a positive piece length.
    bool GetFilePlacement(std::int32_t index, std::int32_t& startPiece, std::int32_t& startOffset,
                          std::int32_t& endPiece, std::int32_t& endOffset) const;

    CString m_strAnnounce;
    CStringArray m_arrAnnounceList;    // every URL of every tier, in file order
    std::int32_t m_tCreationDate = 0;  // seconds since 1970, low 32 bits
    CString m_strComment;
    CString m_strCommentUtf8;
    CString m_strEncoding;  // as stored
    CString m_strCreatedBy;
    std::int32_t m_nCodePage = 0;
    CInfoSection m_info;
    CStringArray m_arrNodeHosts;
    CWordArray m_arrNodePorts;
    bool m_bUtf8 = true;  // plain text keys are UTF-8 and get converted
    CNodeDict m_root;

private:
    bool ParseRoot(std::string_view bytes);
    // The document as after a load of content that is not a dictionary.
    void Empty() noexcept;
    void ResetFields() noexcept;
};

// Appends every byte string of the (nested) list, depth first in file order.
void ReadAnnounceList(const CNodeList* list, CStringArray& urls, bool utf8);

// Appends every byte string of the (nested) list to `hosts` and the low 16 bits of every
// integer to `ports`; the two fill independently.
void ReadNodeList(const CNodeList* list, CStringArray& hosts, CWordArray& ports, bool utf8);
