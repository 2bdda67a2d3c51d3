#pragma once

#include <cstdint>
#include <string_view>

#include "platform/cstring.h"

// A URL split the way the announce code needs it.
struct CUrlParts {
    CString scheme;          // as written
    CString host;            // an IPv6 literal keeps its brackets; user information is dropped
    std::uint16_t port = 0;  // the URL's own, else the scheme's default
    CString object;          // path with query, at least "/"
};

// Splits "scheme://[user@]host[:port][/path][?query]". Fails without a scheme, without a
// host, with a port that is not 1..65535, or when neither the URL nor the scheme gives one.
// "udp" defaults to port 80, the port trackers commonly serve.
bool SplitUrl(std::string_view url, CUrlParts& parts);

// ASCII case-insensitive prefix test (bytes outside A..Z compare exactly).
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
