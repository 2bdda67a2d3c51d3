#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "bencode/node.h"

// Bytes of a literal, NUL bytes included.
template <size_t N>
std::string Bytes(const char (&s)[N]) {
    return std::string(s, N - 1);
}

// Parses from a heap copy of exactly the input's size, so that a read past the end is a
// sanitizer report rather than a read of a std::string's terminator.
inline bool ParseExact(CNodeDict& root, std::string_view input) {
    auto copy = std::make_unique<char[]>(input.size() + (input.empty() ? 1 : 0));
    if (!input.empty())
        std::memcpy(copy.get(), input.data(), input.size());
    return root.Parse(copy.get(), input.size());
}
