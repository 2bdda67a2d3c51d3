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

size_t ParseSize(const std::string& text) {
    size_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

size_t ReadLimitFile(const std::string& path) {
    std::ifstream file(path);
    std::string text;
    return file >> text ? ParseSize(text) : 0;  // "max" (no limit) reads as 0 too
}

// The memory limit of this process's control group (v2 memory.max, or v1
// memory.limit_in_bytes), or 0 when there is none.
size_t CgroupMemoryMax() try {
    std::ifstream cgroup("/proc/self/cgroup");
    std::string line;
    size_t v2 = 0;
    size_t v1 = 0;
    while (std::getline(cgroup, line)) {
        if (line.rfind("0::", 0) == 0) {
            v2 = ReadLimitFile("/sys/fs/cgroup" + line.substr(3) + "/memory.max");
            continue;
        }
        const size_t at = line.find(":memory:");
        if (at != std::string::npos) {
            v1 = ReadLimitFile("/sys/fs/cgroup/memory" + line.substr(at + 8) +
                               "/memory.limit_in_bytes");
        }
    }
    // Version 1 says "no limit" with a number near 2^63.
    if (v1 >= (size_t{1} << 62))
        v1 = 0;
    return v2 != 0 ? v2 : v1;
} catch (...) {
    return 0;  // memory ran out already: the address-space limit and the parse still hold
}

// What the machine holds: physical memory, and the control group's limit (0: none). Neither
// changes while the program runs, so they are read once.
struct MachineMemory {
    size_t nPhysical = PhysicalMemory();
    size_t nCgroup = CgroupMemoryMax();
};

const MachineMemory& Machine() {
    static const MachineMemory machine;
    return machine;
}

size_t AddressSpaceLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 0;
    return static_cast<size_t>(limit.rlim_cur);
}

}  // namespace

size_t DefaultParseMemory() noexcept {
    const size_t physical = Machine().nPhysical;
    // Half the memory leaves room for the document built from the tree and for the rest of
    // the machine; the floor keeps small machines from refusing what they can still hold.
    size_t limit = std::min(physical, std::max(physical / 2, kFloor));
    // Beyond these the process is killed or refused memory; half of them leaves room for the
    // input and the program.
    for (size_t cap : {Machine().nCgroup, AddressSpaceLimit()}) {
        if (cap != 0)
            limit = std::min(limit, cap / 2);
    }
    return limit;
}
