#include "bencode/parse_limits.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>

namespace {

constexpr size_t kGiB = size_t{1} << 30;
constexpr size_t kFloor = 4 * kGiB;

size_t PhysicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0)
        return kFloor;
    return static_cast<size_t>(pages) * static_cast<size_t>(pageSize);
}

// memory.max of this process's cgroup (v2), or 0 when there is none or it says "max".
size_t CgroupMemoryMax() {
    std::ifstream cgroup("/proc/self/cgroup");
    std::string line;
    while (std::getline(cgroup, line)) {
        if (line.rfind("0::", 0) != 0)
            continue;
        std::ifstream max("/sys/fs/cgroup" + line.substr(3) + "/memory.max");
        std::string text;
        if (!(max >> text))
            return 0;
        size_t value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return error == std::errc() && end == text.data() + text.size() ? value : 0;
    }
    return 0;
}

size_t AddressSpaceLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return static_cast<size_t>(limit.rlim_cur);
}

}  // namespace

size_t DefaultParseMemory() {
    const size_t physical = PhysicalMemory();
    // Half the memory leaves room for the document built from the tree and for the rest of
    // the machine; the floor keeps small machines from refusing what they can still hold.
    size_t limit = std::min(physical, std::max(physical / 2, kFloor));
    // Beyond these the process is killed or refused memory anyway; half of them leaves room
    // for the input and the program.
    for (size_t cap : {CgroupMemoryMax(), AddressSpaceLimit()}) {
        if (cap != 0)
            limit = std::min(limit, cap / 2);
    }
    return limit;
}
