#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>

#include "torrent/file_reader.h"

// What tells one state of a file from another without reading it: device, inode, size and
// modification time to the nanosecond.
struct CFileStamp {
    dev_t m_nDevice = 0;
    ino_t m_nInode = 0;
    std::int64_t m_nSize = 0;
    std::int64_t m_nModSeconds = 0;
    long m_nModNanos = 0;

    friend bool operator==(const CFileStamp&, const CFileStamp&) = default;
};

// The stamp of the file at `path` (following links); false when it cannot be had.
bool StampFile(const std::filesystem::path& path, CFileStamp& stamp);

// The file a document was last loaded from, and its stamp as loaded. Nothing is read at load
// time; when the file's exact bytes are wanted later, they are read again and given only if
// the file is still the one that was loaded.
class CLoadedSource {
public:
    enum class ReadResult {
        Read,        // `out` holds the bytes of the file as loaded
        NotLoaded,   // nothing remembered
        Gone,        // the file (or a folder on its path) no longer exists
        Unreadable,  // it exists but cannot be opened or read
        Changed,     // it is no longer the file that was loaded (or changed while loading)
    };

    // After a successful load of `path`: `before` is the stamp taken just before the load
    // (null when none could be taken). A file that changed under the load counts as changed.
    void Remember(const std::filesystem::path& path, const CFileStamp* before);
    void Forget();
    bool IsSet() const { return m_bSet; }
    const std::filesystem::path& Path() const { return m_path; }

    ReadResult Read(size_t maxSize, CFileBytes& out) const;

private:
    std::filesystem::path m_path;
    CFileStamp m_stamp;
    bool m_bSet = false;
    bool m_bStable = false;
};
