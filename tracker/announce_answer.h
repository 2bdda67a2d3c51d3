#pragma once

#include <cstddef>

#include "platform/cstring.h"
#include "tracker/tracker_answer.h"

// Reads a bencoded HTTP announce answer into `answer`. False when the body is not a
// dictionary (error stays untouched) or holds "failure reason" (error becomes its text when
// that is a byte string).
bool ParseAnnounceAnswer(const char* data, size_t length, CTrackerAnswer& answer, CString& error);
