#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

// The whole content of a regular file, read in one piece.
struct CFileBytes {
    std::unique_ptr<char[]> m_pData;
    size_t m_nSize = 0;
};

// Closes the descriptor when the read ends, however it ends.
class CFileDescriptor {
public:
    // Opens `path` read-only; O_NONBLOCK keeps the open of a FIFO without writer from
    // waiting. Get() is -1 (errno set) when it cannot be opened.
    explicit CFileDescriptor(const std::filesystem::path& path);
    ~CFileDescriptor();
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

// Reads the open file whole; `info` is its fstat. False when it is not a regular file
// (directories, FIFOs and devices are refused without blocking), is larger than `maxSize`,
// or delivers fewer bytes than its length.
bool ReadOpenFile(const CFileDescriptor& file, const struct stat& info, size_t maxSize,
                  CFileBytes& out);

// Reads the file at `path` whole; false as ReadOpenFile, or when it cannot be opened.
bool ReadWholeFile(const std::filesystem::path& path, size_t maxSize, CFileBytes& out);
