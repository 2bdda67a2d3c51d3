// Runs the strict scan for the info value, the facts read from the lenient tree and the
// identity over arbitrary bytes. A span the scan calls well-formed must lie inside the input,
// be read by the lenient parser as one dictionary of exactly that length, and have the length
// of the "info" dictionary the lenient tree of the whole input keeps.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "bencode/node.h"
#include "torrent/info_span.h"
#include "torrent/torrent_facts.h"
#include "torrent/torrent_identity.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const InfoSpan span = FindInfoSpan(bytes);
    if (span.status == InfoSpanStatus::Found) {
        if (span.bytes.data() < bytes.data() ||
            span.bytes.data() + span.bytes.size() > bytes.data() + bytes.size())
            std::abort();
        CNodeDict info;
        if (!info.Parse(span.bytes) || static_cast<size_t>(info.m_nParsedLen) != span.bytes.size())
            std::abort();
    }

    CNodeDict root;
    const bool parsed = root.Parse(bytes);
    if (span.status == InfoSpanStatus::Found) {
        const auto* info = LookupAs<CNodeDict>(root, "info");
        if (!parsed || info == nullptr ||
            static_cast<size_t>(info->m_nParsedLen) != span.bytes.size())
            std::abort();
    }
    const CTorrentFacts facts = ReadTorrentFacts(root);
    const CTorrentIdentity identity = IdentifyTorrent(bytes, facts);
    volatile size_t sink = MakeMagnetLink(identity, facts).size();
    (void)sink;
    return 0;
}
