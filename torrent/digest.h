#pragma once

#include <array>
#include <cstdint>
#include <string_view>

using Sha1Digest = std::array<std::uint8_t, 20>;
using Sha256Digest = std::array<std::uint8_t, 32>;

// One-shot digests through libcrypto, which the first call loads; false when it cannot be
// loaded or fails.
bool ComputeSha1(std::string_view bytes, Sha1Digest& digest);
bool ComputeSha256(std::string_view bytes, Sha256Digest& digest);
