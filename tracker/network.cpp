/*
 * Sets up and releases libcurl's global state for the whole process.
 */
#include "tracker/network.h"

#include <curl/curl.h>

bool NetworkStartup() {
    return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

void NetworkCleanup() {
    curl_global_cleanup();
}
