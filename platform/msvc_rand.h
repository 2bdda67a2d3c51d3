#pragma once

#include <cstdint>

// The linear congruential generator of the Microsoft C run-time (srand/rand):
// state = state * 214013 + 2531011, value = bits 16..30 of the new state.
class MsvcRand {
public:
    explicit MsvcRand(std::uint32_t seed) : m_state(seed) {}
    int Next();

private:
    std::uint32_t m_state;
};
