#pragma once

#include <curl/curl.h>

#include <optional>

// libcurl's entry points as the tracker code calls them. The program does not link libcurl:
// it loads the shared library when a tracker is first asked over HTTP(S), since mapping it
// and the thirty-odd libraries it needs before main would slow every start, and most
// sessions never ask an HTTP tracker. Types and constants still come from <curl/curl.h>; each
// entry has the type of libcurl's own declaration.
struct CurlLibrary {
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&::curl_easy_setopt) easySetopt = nullptr;  // CURLcode (*)(CURL*, CURLoption, ...)
    decltype(&::curl_easy_perform) easyPerform = nullptr;
    decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;  // CURLcode (*)(CURL*, CURLINFO, ...)
    decltype(&::curl_easy_strerror) easyStrerror = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
};

// The library, loaded and its global state set up (curl_global_init with the defaults) on the
// first call in the process; later calls, from any thread, get the same table. Null when the
// library cannot be loaded, lacks one of the entry points or fails its global set-up: then
// every call answers null. The library is never unloaded and its global state never torn
// down (see NetworkCleanup).
const CurlLibrary* Curl();

// One attempt to load libcurl by `soname` and set up its global state; Curl() makes it once
// with the soname of the libcurl the program was built against. Nothing of a failed attempt
// is unloaded either: a library whose set-up failed may have left threads or exit handlers.
std::optional<CurlLibrary> LoadCurlLibrary(const char* soname);
