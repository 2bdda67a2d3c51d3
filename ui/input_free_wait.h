#pragma once

#include <functional>

// Runs `work` on a worker thread while the calling thread, the window thread, waits in a
// local event loop: windows keep painting and answering the desktop (so none is taken for
// hung), but every click, key, wheel turn, shortcut and close request that arrives meanwhile
// is dropped, as if the window were busy. Returns when `work` has ended; an exception it
// throws is rethrown here. Without an application object `work` simply runs here.
void RunWithoutUserInput(const std::function<void()>& work);
