/*
 * Turns a bencoded announce body into counters and peers. The parsed tree lives only for the call,
 * and a failure reason ends the work before the answer is touched.
 */
#include "tracker/announce_answer.h"

#include "bencode/node.h"
#include "text/convert.h"

namespace {

// A key that is absent or not an integer leaves the member at its earlier value.
void CopyInt(const CNodeDict& root, std::string_view key, std::int64_t& member) {
    if (const auto* value = LookupAs<CNodeInt>(root, key)) {
        member = value->m_nValue;
    }
}

}  // namespace

bool ParseAnnounceAnswer(const char* data, size_t length, CTrackerAnswer& answer, CString& error) {
    CNodeDict root;
    if (!root.Parse(data, length)) {
        return false;
    }
    // The key's presence alone decides: a reason that is not a byte string still gives false, with
    // `error` unchanged.
    if (const INode* failure = root.Lookup("failure reason")) {
        if (const auto* text = NodeAs<CNodeStr>(failure)) {
            error = Utf8ToAnsi(TextUpToNul(text->View()));
        }
        return false;
    }
    CopyInt(root, "downloaded", answer.m_downloaded);
    CopyInt(root, "incomplete", answer.m_incomplete);
    CopyInt(root, "interval", answer.m_interval);
    CopyInt(root, "min interval", answer.m_minInterval);
    // Only the compact form is read; a list of dictionaries yields no peers.
    if (const auto* peers = LookupAs<CNodeStr>(root, "peers")) {
        std::string_view bytes = peers->View();
        AppendCompactPeers(answer,
                           {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    }
    return true;
}
