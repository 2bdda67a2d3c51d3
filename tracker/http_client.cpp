#include "tracker/http_client.h"

#include <curl/curl.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <new>

namespace {

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct BodySink {
    std::string* body;
    size_t limit;
    bool failed = false;
    int error = 0;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<BodySink*>(user);
    size_t length = size * count;
    if (length > sink->limit - sink->body->size()) {
        sink->failed = true;
        sink->error = ENOMEM;
        return 0;
    }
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
    // Everything libcurl keeps a pointer to outlives the handle.
    char errorText[CURL_ERROR_SIZE] = {};
    BodySink sink{&result.m_body, request.maxBodySize};
    CString agent = ProgramFileName();
    long stallSeconds = static_cast<long>((std::uint64_t{request.stallTimeoutMs} + 999) / 1000);
    std::unique_ptr<curl_slist, SlistDeleter> headerList(curl_slist_append(nullptr, "Accept:*/*"));
    curl_slist* headers = headerList.get();
    if (headers != nullptr && curl_slist_append(headers, "Accept-Language:zh-cn") == nullptr) {
        headers = nullptr;
    }
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl || headers == nullptr) {
        result.m_failure = HttpFailure::kOpen;
        return result;
    }
    CURL* h = curl.get();

    bool ok = curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_URL, request.url.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_MAXREDIRS, 30L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                                static_cast<long>(request.connectTimeoutMs)) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, stallSeconds < 1 ? 1L : stallSeconds) ==
                   CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    if (!request.caFile.empty()) {
        ok = ok && curl_easy_setopt(h, CURLOPT_CAINFO, request.caFile.c_str()) == CURLE_OK;
    }
    ok = ok && curl_easy_setopt(h, CURLOPT_USERAGENT, agent.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &WriteBody) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
    if (!ok) {
        result.m_failure = HttpFailure::kOpen;
        return result;
    }

    errno = 0;
    CURLcode code = curl_easy_perform(h);
    if (sink.failed) {
        result.m_failure = HttpFailure::kOther;
        result.m_nCode = sink.error;
    } else if (code == CURLE_OUT_OF_MEMORY) {
        result.m_failure = HttpFailure::kOther;
        result.m_nCode = errno;
    } else if (IsFileError(code)) {
        result.m_failure = HttpFailure::kFile;
        result.m_nCode = static_cast<int>(code);
    } else if (code != CURLE_OK) {
        result.m_failure = HttpFailure::kClient;
        result.m_strMessage = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
    } else {
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &result.m_nStatus);
    }
    return result;
}
