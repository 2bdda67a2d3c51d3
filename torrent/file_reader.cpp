#include "torrent/file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/bulk_buffer.h"

namespace {

// Closes the descriptor when the read ends, however it ends.
class CFileDescriptor {
public:
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    ~CFileDescriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

bool ReadWholeFile(const std::filesystem::path& path, size_t maxSize, CFileBytes& out) {
    // O_NONBLOCK keeps the open of a FIFO without writer from waiting; such files are
    // refused below anyway.
    CFileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0)
        return false;
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > maxSize)
        return false;
    int flags = ::fcntl(file.Get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK);

    auto size = static_cast<size_t>(info.st_size);
    auto data = MakeBulkBuffer<char>(size);
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::read(file.Get(), data.get() + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;  // error, or the file shrank under us
        done += static_cast<size_t>(n);
    }
    out.m_pData = std::move(data);
    out.m_nSize = size;
    return true;
}
