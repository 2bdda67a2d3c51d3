// Arbitrary bytes as an HTTP announce answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tracker/announce_answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    CTrackerAnswer answer;
    CString error;
    bool ok = ParseAnnounceAnswer(reinterpret_cast<const char*>(data), size, answer, error);
    if (!ok && !answer.m_peers.empty()) {
        std::abort();  // a failed answer never carries peers
    }
    if (answer.m_peers.size() > size / 6) {
        std::abort();
    }
    return 0;
}
