/*
 * Converts integers to and from big-endian bytes with shifts, so neither the host's byte order nor
 * the buffer's alignment matters; the caller provides 2, 4 or 8 bytes.
 */
#pragma once

#include <cstdint>

// Wire integers in network order (most significant byte first), written and read byte by byte.

inline void WriteBe16(std::uint8_t* out, std::uint16_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 8);
    out[1] = static_cast<std::uint8_t>(value);
}

inline void WriteBe32(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        // The shifts run 24, 16, 8, 0, so 0x01020304 is written as 01 02 03 04.
        out[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

inline void WriteBe64(std::uint8_t* out, std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        out[i] = static_cast<std::uint8_t>(value >> (56 - 8 * i));
    }
}

inline std::uint16_t ReadBe16(const std::uint8_t* in) {
    return static_cast<std::uint16_t>((in[0] << 8) | in[1]);
}

inline std::uint32_t ReadBe32(const std::uint8_t* in) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        // Each step moves the earlier bytes up: 01 02 gives 0x01, then 0x0102.
        value = (value << 8) | in[i];
    }
    return value;
}

inline std::uint64_t ReadBe64(const std::uint8_t* in) {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) {
        value = (value << 8) | in[i];
    }
    return value;
}
