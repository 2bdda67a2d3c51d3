#include "tracker/curl_library.h"

#include "platform/shared_library.h"

// The soname of the libcurl found at build time, which the build passes in; the fallback is
// the one libcurl has had since 7.16.
#ifndef QF_CURL_SONAME
#define QF_CURL_SONAME "libcurl.so.4"
#endif

std::optional<CurlLibrary> LoadCurlLibrary(const char* soname) {
    void* library = OpenSharedLibrary(soname);
    if (library == nullptr) {
        return std::nullopt;
    }
    CurlLibrary curl;
    decltype(&::curl_global_init) globalInit = nullptr;
    const bool resolved =
        ResolveSharedLibraryEntry(library, "curl_easy_init", curl.easyInit) &&
        ResolveSharedLibraryEntry(library, "curl_easy_cleanup", curl.easyCleanup) &&
        ResolveSharedLibraryEntry(library, "curl_easy_setopt", curl.easySetopt) &&
        ResolveSharedLibraryEntry(library, "curl_easy_perform", curl.easyPerform) &&
        ResolveSharedLibraryEntry(library, "curl_easy_getinfo", curl.easyGetinfo) &&
        ResolveSharedLibraryEntry(library, "curl_easy_strerror", curl.easyStrerror) &&
        ResolveSharedLibraryEntry(library, "curl_slist_append", curl.slistAppend) &&
        ResolveSharedLibraryEntry(library, "curl_slist_free_all", curl.slistFreeAll) &&
        ResolveSharedLibraryEntry(library, "curl_global_init", globalInit);
    if (!resolved || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        return std::nullopt;
    }
    return curl;
}

const CurlLibrary* Curl() {
    // A function-local static: the first caller loads, concurrent first callers wait for it.
    static const std::optional<CurlLibrary> library = LoadCurlLibrary(QF_CURL_SONAME);
    return library ? &*library : nullptr;
}
