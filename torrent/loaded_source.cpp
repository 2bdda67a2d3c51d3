/*
 * Compares file stamps so that bytes read again later are handed out only if they belong to the
 * state that was loaded. A stamp taken before the load is checked in Remember against a second
 * one, which is then kept. Read compares that kept stamp with the open file, once before and once
 * after reading.
 */
#include "torrent/loaded_source.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace {

CFileStamp StampOf(const struct stat& info) {
    CFileStamp stamp;
    stamp.m_nDevice = info.st_dev;
    stamp.m_nInode = info.st_ino;
    stamp.m_nSize = info.st_size;
    stamp.m_nModSeconds = info.st_mtim.tv_sec;
    stamp.m_nModNanos = info.st_mtim.tv_nsec;
    return stamp;
}

}  // namespace

bool StampFile(const std::filesystem::path& path, CFileStamp& stamp) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return false;
    stamp = StampOf(info);
    return true;
}

void CLoadedSource::Remember(const std::filesystem::path& path, const CFileStamp* before) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    m_path = error ? path : absolute;
    m_bSet = true;
    CFileStamp after;
    // A missing or differing stamp leaves this false, and Read then answers Changed without
    // opening the file.
    m_bStable = before != nullptr && StampFile(m_path, after) && after == *before;
    m_stamp = after;
}

void CLoadedSource::Forget() {
    *this = CLoadedSource();
}

CLoadedSource::ReadResult CLoadedSource::Read(size_t maxSize, CFileBytes& out) const {
    if (!m_bSet)
        return ReadResult::NotLoaded;
    if (!m_bStable)
        return ReadResult::Changed;
    const CFileDescriptor file(m_path);
    // errno must still be that of the failed open, so nothing that could reset it may come in
    // between.
    if (file.Get() < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Gone : ReadResult::Unreadable;
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0)
        return ReadResult::Unreadable;
    if (!S_ISREG(info.st_mode) || !(StampOf(info) == m_stamp))
        return ReadResult::Changed;
    CFileBytes bytes;
    const bool read = ReadOpenFile(file, info, maxSize, bytes);
    // A write during the read (or a file that shrank under it) shows in the stamp afterwards.
    if (::fstat(file.Get(), &info) != 0)
        return ReadResult::Unreadable;
    // Tested ahead of `read`, so a read that failed because the file shrank counts as Changed, not
    // Unreadable.
    if (!(StampOf(info) == m_stamp))
        return ReadResult::Changed;
    if (!read)
        return ReadResult::Unreadable;
    out = std::move(bytes);
    return ReadResult::Read;
}
