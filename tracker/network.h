#pragma once

// Process-wide start-up and clean-up of the network layer (libcurl's global state), once at
// program start and once at its end, before and after any tracker query.
bool NetworkStartup();
void NetworkCleanup();
