#include "text/format.h"

#include <cinttypes>

#include "platform/string_format.h"

namespace {

// value / 2^shift with two decimals, halfway rounding up. The quotient of a power of two is
// exact, so this is done in integers rather than trusting printf's rounding mode.
CString FormatScaled(std::int64_t value, int shift, const char* unit) {
    using Wide = unsigned __int128;
    Wide hundredths = (static_cast<Wide>(value) * 100 + (Wide{1} << (shift - 1))) >> shift;
    auto whole = static_cast<std::uint64_t>(hundredths / 100);
    auto fraction = static_cast<unsigned>(hundredths % 100);
    return FormatString("%" PRIu64 ".%02u %s", whole, fraction, unit);
}

}  // namespace

CString FormatFileSize(std::int64_t bytes) {
    // No valid length is negative; below the 32-bit range the whole value is shown rather
    // than its meaningless low 32 bits.
    if (bytes < INT32_MIN)
        return FormatString("%" PRId64 " ", bytes);
    if (bytes < 1024)
        return FormatString("%d ", static_cast<std::int32_t>(bytes));
    if (bytes < 1048576)
        return FormatScaled(bytes, 10, "KB");
    if (bytes < 1073741824)
        return FormatScaled(bytes, 20, "MB");
    return FormatScaled(bytes, 30, "GB");
}

CString BytesToHex(const void* data, std::int32_t count, const CString& separator) {
    static constexpr char kDigits[] = "0123456789abcdef";
    CString text;
    if (count <= 0)
        return text;
    const auto* bytes = static_cast<const unsigned char*>(data);
    text.reserve(static_cast<size_t>(count) * (2 + separator.size()));
    for (std::int32_t i = 0; i < count; ++i) {
        if (!text.empty())
            text += separator;
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0F]);
    }
    return text;
}
