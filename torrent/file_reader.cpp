/*
 * Loads a regular file into memory under a size limit. ReadWholeFile opens and examines the path,
 * then ReadOpenFile checks type and size before allocating and reads until the buffer is full.
 * `out` changes only on success.
 */
#include "torrent/file_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/bulk_buffer.h"

CFileDescriptor::CFileDescriptor(const std::filesystem::path& path)
    : m_fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)) {}

CFileDescriptor::~CFileDescriptor() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ReadOpenFile(const CFileDescriptor& file, const struct stat& info, size_t maxSize,
                  CFileBytes& out) {
    if (file.Get() < 0 || !S_ISREG(info.st_mode))
        return false;
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > maxSize)
        return false;
    // Non-blocking mode was needed only for the open; reads should wait for their data.
    int flags = ::fcntl(file.Get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK);

    auto size = static_cast<size_t>(info.st_size);
    auto data = MakeBulkBuffer<char>(size);
    size_t done = 0;
    while (done < size) {
        // One read may deliver only part of the request, so each continues where the last stopped.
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

bool ReadWholeFile(const std::filesystem::path& path, size_t maxSize, CFileBytes& out) {
    const CFileDescriptor file(path);
    struct stat info {};
    // Asking the descriptor rather than the path keeps the checks on the very file that is read,
    // even if the path is replaced meanwhile.
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0)
        return false;
    return ReadOpenFile(file, info, maxSize, out);
}
