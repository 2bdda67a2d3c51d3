#pragma once

#include <string_view>

// Where the top-level "info" value lies in a .torrent file's bytes, found by a strict
// scanner that checks what the lenient parser lets pass (BEP 3):
// - integers "i<digits>e" with an optional "-", at least one digit, no leading zero, no "-0",
//   within 64 bits;
// - strings "<length>:<bytes>" whose length has no leading zero and stays within the input;
// - lists, and dictionaries whose keys are byte strings, nested no deeper than the parser's
//   limit;
// - no key twice in one dictionary (the lenient parser keeps the last of them, so the tree
//   and the hashed bytes could disagree). Keys out of sorted order are accepted: the info
//   hash is defined over the bytes as they stand, and clients hash them so.
// The whole top-level dictionary must be well-formed, with no NUL byte in its keys: past a
// malformed value, or with keys the lenient parser cuts, its tree could hold another "info".
// Nothing is allocated, except for a dictionary whose keys are out of order.
enum class InfoSpanStatus {
    Found,          // `bytes` is the info dictionary as it stands in the file
    Missing,        // a well-formed top level without an "info" key
    NotWellFormed,  // the top level up to the info value, or the value itself, is malformed,
                    // or the value is not a dictionary, or "info" occurs twice
};

struct InfoSpan {
    InfoSpanStatus status = InfoSpanStatus::NotWellFormed;
    std::string_view bytes;
};

InfoSpan FindInfoSpan(std::string_view file);
