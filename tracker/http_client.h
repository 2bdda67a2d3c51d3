#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/cstring.h"

// One GET over libcurl, the only place the tracker code touches it.

struct CHttpGetRequest {
    CString url;  // "http://" or "https://" host:port and object, as it is to be spoken
    std::uint32_t connectTimeoutMs = 20000;
    // No progress for this long while sending or receiving ends the transfer.
    std::uint32_t stallTimeoutMs = 60000;
    // The whole exchange ends after this long, with the stall time-out's message.
    std::uint32_t exchangeTimeoutMs = 140000;
    CString caFile;          // test seam: trust anchors instead of the system store when not empty
    size_t maxBodySize = 0;  // a longer body is treated like memory running out
};

enum class HttpFailure {
    kNone,
    kOpen,              // the client could not be set up
    kClient,            // the client reported an error; m_strMessage holds its text
    kInsecureRedirect,  // an https request redirected to plain http, refused
    kFile,              // a local read or write error; m_nCode holds its cause
    kOther,             // anything else, memory running out included; m_nCode holds errno
};

struct CHttpGetResult {
    HttpFailure m_failure = HttpFailure::kNone;
    CString m_strMessage;
    int m_nCode = 0;
    long m_nStatus = 0;
    std::string m_body;
};

CHttpGetResult HttpGet(const CHttpGetRequest& request);

// The program's file name, sent as the User-Agent.
CString ProgramFileName();
