/*
 * Hooks that hold no state, so repeated calls change nothing.
 */
#include "tracker/network.h"

bool NetworkStartup() {
    return true;
}

void NetworkCleanup() {}
