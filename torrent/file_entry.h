#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/cstring.h"

// One file of a torrent.
class CFileEntry {
public:
    std::int32_t m_nIndex = 0;  // position among the torrent's entries
    CString m_strPath;          // folders and name joined by "/"; the name in single-file form
    CString m_strPathUtf8;      // from "path.utf-8"; empty in single-file form
    std::int64_t m_nLength = 0;
};

// Entries in file order. Each entry lives on its own, so pointers to it stay valid until the
// list is cleared, whatever is appended.
using CFileEntryList = std::vector<std::unique_ptr<CFileEntry>>;
