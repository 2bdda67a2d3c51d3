/*
 * Builds the peer id from a single clock reading, which supplies both the date digits and the
 * seed, so calls within the same second give the same id.
 */
#include "tracker/peer_id.h"

#include "platform/msvc_rand.h"
#include "platform/string_format.h"

CString MakePeerId() {
    return MakePeerId(std::time(nullptr));
}

CString MakePeerId(std::time_t now) {
    std::tm local{};
    localtime_r(&now, &local);
    CString id = FormatString("%04d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                              local.tm_mday, local.tm_hour, local.tm_min);
    // srand() takes the time truncated to an unsigned int.
    MsvcRand rand(static_cast<std::uint32_t>(now));
    // 12 date digits, 7 letters and 1 digit make 20.
    id += "dartwyn";
    id += FormatString("%d", rand.Next() % 9);
    return id;
}
