#pragma once

// Process-wide start-up and clean-up of the network layer, once at program start and once at
// its end. Neither touches libcurl: it is loaded, and its global state set up, by the first
// HTTP(S) query (tracker/curl_library.h), so that a session that never asks an HTTP tracker
// never pays for it.
//
// NetworkStartup is cheap and always succeeds; a query that cannot load libcurl reports its
// own failure. NetworkCleanup leaves libcurl's global state in place until the process ends:
// curl_global_cleanup is safe only while no other thread is inside libcurl, and a query after
// a clean-up would need the state set up again (test suites run one after another in one
// process, each starting and cleaning up). The library is never unloaded, and the end of the
// process reclaims what it holds.
bool NetworkStartup();
void NetworkCleanup();
