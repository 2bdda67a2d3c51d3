#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>

// The whole content of a regular file, read in one piece.
struct CFileBytes {
    std::unique_ptr<char[]> m_pData;
    size_t m_nSize = 0;
};

// Reads the file at `path` whole. False when it cannot be opened, is not a regular file
// (directories, FIFOs and devices are refused without blocking), is larger than `maxSize`,
// or delivers fewer bytes than its length.
bool ReadWholeFile(const std::filesystem::path& path, size_t maxSize, CFileBytes& out);
