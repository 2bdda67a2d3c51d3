#include "torrent/loaded_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/bulk_buffer.h"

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

class CDescriptor {
public:
    explicit CDescriptor(int fd) : m_fd(fd) {}
    ~CDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CDescriptor(const CDescriptor&) = delete;
    CDescriptor& operator=(const CDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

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
    CDescriptor file(::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0)
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Gone : ReadResult::Unreadable;
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0)
        return ReadResult::Unreadable;
    if (!S_ISREG(info.st_mode) || !(StampOf(info) == m_stamp))
        return ReadResult::Changed;
    const auto size = static_cast<size_t>(info.st_size);
    if (size > maxSize)
        return ReadResult::Unreadable;
    if (const int flags = ::fcntl(file.Get(), F_GETFL); flags >= 0)
        ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK);
    auto data = MakeBulkBuffer<char>(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(file.Get(), data.get() + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return ReadResult::Unreadable;
        if (n == 0)
            return ReadResult::Changed;  // it shrank under the read
        done += static_cast<size_t>(n);
    }
    // A write during the read shows in the stamp afterwards.
    if (::fstat(file.Get(), &info) != 0 || !(StampOf(info) == m_stamp))
        return ReadResult::Changed;
    out.m_pData = std::move(data);
    out.m_nSize = size;
    return ReadResult::Read;
}
