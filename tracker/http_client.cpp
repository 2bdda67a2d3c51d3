/*
 * Performs one blocking HTTP(S) GET through the function table from Curl() and sorts the outcome
 * into a failure kind or a status and body. HttpGet sets up a fresh handle for each call; while
 * the transfer runs, callbacks collect the body, watch the overall deadline and refuse a step down
 * from TLS. Since a callback can only tell libcurl to stop, it leaves its reason in a BodySink or
 * Watch on HttpGet's stack, and HttpGet reads those before libcurl's own result code.
 */
#include "tracker/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <new>

#include "platform/string_format.h"
#include "tracker/curl_library.h"
#include "tracker/url_split.h"

namespace {

struct BodySink {
    std::string* body;
    size_t limit;
    bool failed = false;
    int error = 0;
};

// libcurl's own text for a transfer that stalls, which a transfer that overruns the whole
// exchange's bound ends with too.
constexpr char kStallFormat[] =
    "Operation too slow. Less than %ld bytes/sec transferred the last %ld seconds";
constexpr long kStallBytesPerSecond = 1;

// What libcurl's callbacks watch between the request's hops and progress reports.
struct Watch {
    const CurlLibrary* lib = nullptr;
    CURL* curl = nullptr;
    std::chrono::steady_clock::time_point deadline;
    bool expired = false;
    bool secureSeen = false;  // an earlier hop of the request went over TLS
    bool downgraded = false;
};

// Bounds the whole exchange, redirects included, which the stall limit cannot do for a slow but
// steady transfer. A nonzero return makes libcurl abort; the steady clock keeps changes of the
// system time from moving the deadline.
int CheckDeadline(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* watch = static_cast<Watch*>(user);
    if (std::chrono::steady_clock::now() >= watch->deadline) {
        watch->expired = true;
        return 1;
    }
    return 0;
}

// Called for every hop once its connection stands, before anything is sent on it: once a
// hop went over TLS, a later one over plain HTTP would send the query in the clear.
int CheckHop(void* user, char*, char*, int, int) {
    auto* watch = static_cast<Watch*>(user);
    const char* url = nullptr;
    watch->lib->easyGetinfo(watch->curl, CURLINFO_EFFECTIVE_URL, &url);
    // A URL that could not be read counts as not https, so after a TLS hop it is refused. http to
    // https passes and sets secureSeen; a following http hop then aborts.
    if (StartsWithNoCase(url != nullptr ? url : "", "https://")) {
        watch->secureSeen = true;
    } else if (watch->secureSeen) {
        watch->downgraded = true;
        return CURL_PREREQFUNC_ABORT;
    }
    return CURL_PREREQFUNC_OK;
}

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    size_t length = size * count;
    // The body never exceeds the limit, so this subtraction cannot wrap. With a limit of 10 and 8
    // bytes held, a chunk of 3 is refused whole and the 8 stay.
    if (length > sink->limit - sink->body->size()) {
        sink->failed = true;
        sink->error = ENOMEM;
        return 0;
    }
    // An exception must not unwind through libcurl's C frames, so it becomes a flag and a short
    // count.
    try {
        sink->body->append(data, length);
    } catch (const std::bad_alloc&) {
        sink->failed = true;
        sink->error = ENOMEM;
        return 0;
    }
    return length;
}

bool IsFileError(CURLcode code) {
    return code == CURLE_READ_ERROR || code == CURLE_FILE_COULDNT_READ_FILE ||
           code == CURLE_WRITE_ERROR;
}

}  // namespace

CString ProgramFileName() {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error && !exe.filename().empty()) {
        return exe.filename().string();
    }
    return program_invocation_short_name;
}

CHttpGetResult HttpGet(const CHttpGetRequest& request) {
    CHttpGetResult result;
    // Loaded with the first request; without it the client cannot be set up.
    const CurlLibrary* lib = Curl();
    if (lib == nullptr) {
        result.m_failure = HttpFailure::kOpen;
        return result;
    }
    // Everything libcurl keeps a pointer to outlives the handle.
    char errorText[CURL_ERROR_SIZE] = {};
    BodySink sink{&result.m_body, request.maxBodySize};
    Watch watch;
    CString agent = ProgramFileName();
    // Rounds up to libcurl's whole seconds, so 1500 ms gives 2. The minimum of 1 matters because a
    // time of 0 would switch the stall check off; the 64-bit sum keeps +999 from overflowing.
    long stallSeconds =
        std::max(1L, static_cast<long>((std::uint64_t{request.stallTimeoutMs} + 999) / 1000));
    std::unique_ptr<curl_slist, decltype(lib->slistFreeAll)> headerList(
        lib->slistAppend(nullptr, "Accept:*/*"), lib->slistFreeAll);
    curl_slist* headers = headerList.get();
    // A failed append returns null but leaves the first node with headerList, which still frees
    // it.
    if (headers != nullptr && lib->slistAppend(headers, "Accept-Language:zh-cn") == nullptr) {
        headers = nullptr;
    }
    // Declared after the header list, so the handle is cleaned up before the list it points to is
    // freed.
    std::unique_ptr<CURL, decltype(lib->easyCleanup)> curl(lib->easyInit(), lib->easyCleanup);
    if (!curl || headers == nullptr) {
        result.m_failure = HttpFailure::kOpen;
        return result;
    }
    CURL* h = curl.get();
    watch.lib = lib;
    watch.curl = h;
    watch.deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(request.exchangeTimeoutMs);

    // The first option refused skips the rest, so a loaded library that lacks one of them ends in
    // kOpen instead of running half configured.
    bool ok = lib->easySetopt(h, CURLOPT_ERRORBUFFER, errorText) == CURLE_OK;
    ok = ok && lib->easySetopt(h, CURLOPT_URL, request.url.c_str()) == CURLE_OK;
    ok = ok && lib->easySetopt(h, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && lib->easySetopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && lib->easySetopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && lib->easySetopt(h, CURLOPT_MAXREDIRS, 30L) == CURLE_OK;
    // Keeps libcurl from using signals, which would affect the whole process when queries run on
    // several threads.
    ok = ok && lib->easySetopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && lib->easySetopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                               static_cast<long>(request.connectTimeoutMs)) == CURLE_OK;
    ok = ok && lib->easySetopt(h, CURLOPT_LOW_SPEED_LIMIT, kStallBytesPerSecond) == CURLE_OK;
    ok = ok && lib->easySetopt(h, CURLOPT_LOW_SPEED_TIME, stallSeconds) == CURLE_OK;
    ok = ok && lib->easySetopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && lib->easySetopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    if (!request.caFile.empty()) {
        ok = ok && lib->easySetopt(h, CURLOPT_CAINFO, request.caFile.c_str()) == CURLE_OK;
    }
    ok = ok && lib->easySetopt(h, CURLOPT_USERAGENT, agent.c_str()) == CURLE_OK;
    ok = ok && lib->easySetopt(h, CURLOPT_HTTPHEADER, headers) == CURLE_OK;
    ok = ok && lib->easySetopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    ok = ok && lib->easySetopt(h, CURLOPT_WRITEFUNCTION, &WriteBody) == CURLE_OK;
    ok = ok && lib->easySetopt(h, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
    // Progress reports are off by default; without this CheckDeadline would never run.
    ok = ok && lib->easySetopt(h, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
    ok = ok && lib->easySetopt(h, CURLOPT_XFERINFOFUNCTION, &CheckDeadline) == CURLE_OK;
    ok = ok && lib->easySetopt(h, CURLOPT_XFERINFODATA, &watch) == CURLE_OK;
    ok = ok && lib->easySetopt(h, CURLOPT_PREREQFUNCTION, &CheckHop) == CURLE_OK;
    ok = ok && lib->easySetopt(h, CURLOPT_PREREQDATA, &watch) == CURLE_OK;
    if (!ok) {
        result.m_failure = HttpFailure::kOpen;
        return result;
    }

    CURLcode code = lib->easyPerform(h);
    // The order matters: a chunk refused by WriteBody also ends as CURLE_WRITE_ERROR, which
    // IsFileError would report as kFile. The two Watch flags tell apart aborts that libcurl
    // reports with the same code.
    if (sink.failed) {
        result.m_failure = HttpFailure::kOther;
        result.m_nCode = sink.error;
    } else if (watch.downgraded) {
        result.m_failure = HttpFailure::kInsecureRedirect;
    } else if (watch.expired) {
        result.m_failure = HttpFailure::kClient;
        result.m_strMessage = FormatString(kStallFormat, kStallBytesPerSecond, stallSeconds);
    } else if (IsFileError(code)) {
        result.m_failure = HttpFailure::kFile;
        result.m_nCode = static_cast<int>(code);
    } else if (code != CURLE_OK) {
        // libcurl's out-of-memory stands for answers it refuses too, such as a header line over
        // 100 KiB: like its other failures, a client error with its message.
        result.m_failure = HttpFailure::kClient;
        result.m_strMessage = errorText[0] != '\0' ? errorText : lib->easyStrerror(code);
    } else {
        // An HTTP error status such as 404 is no failure here: m_failure stays kNone and the
        // caller judges m_nStatus.
        lib->easyGetinfo(h, CURLINFO_RESPONSE_CODE, &result.m_nStatus);
    }
    return result;
}
