#include "tracker/curl_library.h"

#include <dlfcn.h>

// The soname of the libcurl found at build time, which the build passes in; the fallback is
// the one libcurl has had since 7.16.
#ifndef QF_CURL_SONAME
#define QF_CURL_SONAME "libcurl.so.4"
#endif

namespace {

template <class Entry>
bool Resolve(void* library, const char* name, Entry& entry) {
    entry = reinterpret_cast<Entry>(::dlsym(library, name));
    return entry != nullptr;
}

}  // namespace

std::optional<CurlLibrary> LoadCurlLibrary(const char* soname) {
    // Local binding: the program itself resolves nothing against libcurl. A libcurl that is
    // already in the process (a test that links it) is the one returned.
    void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return std::nullopt;
    }
    CurlLibrary curl;
    decltype(&::curl_global_init) globalInit = nullptr;
    const bool resolved = Resolve(library, "curl_easy_init", curl.easyInit) &&
                          Resolve(library, "curl_easy_cleanup", curl.easyCleanup) &&
                          Resolve(library, "curl_easy_setopt", curl.easySetopt) &&
                          Resolve(library, "curl_easy_perform", curl.easyPerform) &&
                          Resolve(library, "curl_easy_getinfo", curl.easyGetinfo) &&
                          Resolve(library, "curl_easy_strerror", curl.easyStrerror) &&
                          Resolve(library, "curl_slist_append", curl.slistAppend) &&
                          Resolve(library, "curl_slist_free_all", curl.slistFreeAll) &&
                          Resolve(library, "curl_global_init", globalInit);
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
