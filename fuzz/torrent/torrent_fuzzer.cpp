// Loads arbitrary bytes as a torrent document, the way Load does once a file is read, then
// reads every field the window reads and places a few files.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "torrent/torrent_file.h"

namespace {

// Reads into a volatile sink so that the reads are not optimised away.
void Touch(volatile std::uint64_t& sink, std::string_view text) {
    sink = sink + text.size() + static_cast<unsigned char>(text.empty() ? 0 : text.back());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    CTorrentFile doc;
    volatile std::uint64_t sink = 0;
    doc.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size));

    Touch(sink, doc.m_strAnnounce);
    Touch(sink, doc.m_strComment);
    Touch(sink, doc.m_strCommentUtf8);
    Touch(sink, doc.m_strEncoding);
    Touch(sink, doc.m_strCreatedBy);
    for (const CString& url : doc.m_arrAnnounceList) Touch(sink, url);
    for (const CString& host : doc.m_arrNodeHosts) Touch(sink, host);
    for (std::uint16_t port : doc.m_arrNodePorts) sink = sink + port;
    const CInfoSection& info = doc.m_info;
    Touch(sink, info.m_strName);
    Touch(sink, info.m_strPublisher);
    Touch(sink, info.m_strPublisherUrl);
    // Every whole 20-byte piece value, as the piece list shows them.
    for (std::int32_t i = 0; i + 20 <= info.m_nPiecesLen; i += 20) {
        sink = sink + info.m_pPieces[static_cast<size_t>(i)] +
               info.m_pPieces[static_cast<size_t>(i) + 19];
    }

    const auto count = static_cast<std::int32_t>(info.m_listEntries.size());
    for (std::int32_t index : {-1, 0, 1, count / 2, count - 1, count}) {
        std::int32_t sp = 0, so = 0, ep = 0, eo = 0;
        if (doc.GetFilePlacement(index, sp, so, ep, eo))
            sink = sink + static_cast<std::uint32_t>(sp) + static_cast<std::uint32_t>(ep) +
                   static_cast<std::uint32_t>(so) + static_cast<std::uint32_t>(eo);
    }
    for (const auto& entry : info.m_listEntries) {
        Touch(sink, entry->m_strPath);
        Touch(sink, entry->m_strPathUtf8);
    }

    // A second load into the same document replaces everything.
    doc.LoadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size / 2));
    return 0;
}
