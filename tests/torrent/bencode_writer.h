#pragma once

// Builds bencoded test documents: Dict({{"key", Str("value")}}) and so on. Keys are written in
// the order given, so a test can also build documents that are out of order.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace bencode_writer {

inline std::string Str(std::string_view bytes) {
    return std::to_string(bytes.size()) + ":" + std::string(bytes);
}

inline std::string Int(std::int64_t value) {
    // Appended piecewise: g++ 12 at -O3 reports a false -Wrestrict for "i" + std::string.
    std::string out = "i";
    out += std::to_string(value);
    return out + "e";
}

template <class Items = std::initializer_list<std::string>>
inline std::string List(const Items& items) {
    std::string out = "l";
    for (const auto& item : items) out += item;
    return out + "e";
}

inline std::string Dict(std::initializer_list<std::pair<std::string_view, std::string>> items) {
    std::string out = "d";
    for (const auto& [key, value] : items) out += Str(key) + value;
    return out + "e";
}

}  // namespace bencode_writer
