#pragma once

#include "platform/cstring.h"

// printf-style formatting into a CString (the byte text is taken as it is).
CString FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
