/*
 * Formats text in two passes, one to measure and one to write.
 */
#include "platform/string_format.h"

#include <cstdarg>
#include <cstdio>

CString FormatString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    // A pass uses up its argument list, so measuring needs a copy.
    va_copy(measure, args);
    int needed = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    CString text;
    // A formatting error is negative and gives an empty text.
    if (needed > 0) {
        text.resize(static_cast<size_t>(needed));
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    va_end(args);
    return text;
}
