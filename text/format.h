#pragma once

#include <cstdint>

#include "platform/cstring.h"

// Display text of a byte count: "512 " below 1 KiB, else two decimals and KB, MB or GB
// (powers of 1024; a quotient exactly halfway between hundredths rounds up).
CString FormatFileSize(std::int64_t bytes);

// Lower-case hexadecimal digits of `count` bytes, `separator` between bytes.
CString BytesToHex(const void* data, std::int32_t count, const CString& separator);
