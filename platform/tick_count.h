#pragma once

#include <cstdint>

// Milliseconds since an arbitrary fixed start (the system's boot), wrapping at 32 bits.
std::uint32_t GetTickCount();
