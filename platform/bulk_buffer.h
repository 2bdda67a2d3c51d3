#pragma once

#include <cstddef>
#include <memory>

// Asks for huge pages over the part of [data, data + size) that they can cover. A buffer of
// many megabytes written once into fresh memory spends most of its time in page faults;
// huge pages cut their number by 512.
void AdviseHugePages(void* data, size_t size);

// Gives the whole pages inside [data, data + size) back to the system: a buffer about to be
// freed need not hold bytes already copied elsewhere. They read as zero afterwards.
void GiveBackPages(const void* data, size_t size);

// Uninitialised storage for `size` bytes that are about to be written whole.
template <class Byte>
std::unique_ptr<Byte[]> MakeBulkBuffer(size_t size) {
    static_assert(sizeof(Byte) == 1);
    auto buffer = std::make_unique_for_overwrite<Byte[]>(size);
    AdviseHugePages(buffer.get(), size);
    return buffer;
}
