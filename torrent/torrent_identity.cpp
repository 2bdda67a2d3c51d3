/*
 * Computes a torrent's info hashes from the raw bytes of its file and writes them into a magnet
 * link. IdentifyLoadedTorrent reads the source file again and hands the bytes to IdentifyTorrent,
 * which finds the info value and hashes that span as it stands, without re-encoding the parsed
 * tree. The facts decide which hashes apply. MakeMagnetLink then needs only the resulting identity
 * and the same facts.
 */
#include "torrent/torrent_identity.h"

#include "torrent/info_span.h"
#include "torrent/loaded_source.h"
#include "torrent/torrent_file.h"

namespace {

// High nibble first and two digits for each byte, so 0x0A gives "0a" with its leading zero kept.
template <size_t N>
std::string LowerHex(const std::array<std::uint8_t, N>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * N);
    for (const std::uint8_t byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

// Compares with ASCII ranges rather than calling isalnum, whose answer depends on the locale.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

CTorrentIdentity IdentifyTorrent(std::string_view fileBytes, const CTorrentFacts& facts) {
    CTorrentIdentity identity;
    const InfoSpan span = FindInfoSpan(fileBytes);
    switch (span.status) {
        case InfoSpanStatus::Missing:
            identity.m_state = IdentityState::NoInfo;
            return identity;
        case InfoSpanStatus::NotWellFormed:
            identity.m_state = IdentityState::InfoNotWellFormed;
            return identity;
        case InfoSpanStatus::Found:
            break;
    }
    // Stands unless a hash below fails. One failure is enough for HashFailed, yet the other digest
    // may still be present with its flag set.
    identity.m_state = IdentityState::Hashed;
    // A v2-only torrent's SHA-1 over its info names no swarm: it has no v1 hash.
    if (facts.m_kind != TorrentKind::V2) {
        identity.m_bHasV1 = ComputeSha1(span.bytes, identity.m_v1);
        if (!identity.m_bHasV1)
            identity.m_state = IdentityState::HashFailed;
    }
    // Independent of the test above: a kind other than V2 with meta version 2 gets both digests
    // over the same bytes.
    if (facts.m_bMetaVersion2) {
        identity.m_bHasV2 = ComputeSha256(span.bytes, identity.m_v2);
        if (!identity.m_bHasV2)
            identity.m_state = IdentityState::HashFailed;
    }
    return identity;
}

CTorrentIdentity IdentifyLoadedTorrent(const CLoadedSource& source, const CTorrentFacts& facts) {
    CTorrentIdentity identity;
    CFileBytes file;
    switch (source.Read(CTorrentFile::kMaxFileSize, file)) {
        case CLoadedSource::ReadResult::Read:
            return IdentifyTorrent(std::string_view(file.m_pData.get(), file.m_nSize), facts);
        case CLoadedSource::ReadResult::NotLoaded:
            identity.m_state = IdentityState::NotLoaded;
            break;
        case CLoadedSource::ReadResult::Gone:
            identity.m_state = IdentityState::FileGone;
            break;
        case CLoadedSource::ReadResult::Unreadable:
            identity.m_state = IdentityState::FileUnreadable;
            break;
        case CLoadedSource::ReadResult::Changed:
            identity.m_state = IdentityState::FileChanged;
            break;
    }
    return identity;
}

std::string PercentEncode(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(bytes.size());
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xE4 would be negative and its shift a negative
        // index into kDigits; as unsigned it gives "%E4".
        const auto byte = static_cast<unsigned char>(c);
        if (IsUnreserved(byte)) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kDigits[byte >> 4];
            encoded += kDigits[byte & 0xF];
        }
    }
    return encoded;
}

std::string MakeMagnetLink(const CTorrentIdentity& identity, const CTorrentFacts& facts) {
    if (!identity.m_bHasV1 && !identity.m_bHasV2)
        return std::string();
    std::string link = "magnet:?";
    if (identity.m_bHasV1)
        link += "xt=urn:btih:" + LowerHex(identity.m_v1);
    if (identity.m_bHasV2) {
        if (identity.m_bHasV1)
            link += '&';
        // Multihash: 0x12 names SHA-256, 0x20 its length.
        link += "xt=urn:btmh:1220" + LowerHex(identity.m_v2);
    }
    // From here on a leading "&" is right, because the early return guarantees at least one "xt"
    // before it.
    if (!facts.m_strName.empty())
        link += "&dn=" + PercentEncode(facts.m_strName);
    for (const std::string& tracker : facts.m_arrTrackers) link += "&tr=" + PercentEncode(tracker);
    return link;
}
