#pragma once

#include <string>
#include <string_view>

#include "torrent/digest.h"
#include "torrent/torrent_facts.h"

class CLoadedSource;

// Why a torrent's info hashes are, or are not, at hand.
enum class IdentityState {
    Hashed,          // the hashes the kind has were computed
    NotLoaded,       // no torrent was loaded
    FileGone,        // the loaded file no longer exists
    FileUnreadable,  // it cannot be opened or read
    FileChanged,     // it is no longer the file that was loaded
    NoInfo,          // the file has no "info" key
    InfoNotWellFormed,
    HashFailed,  // the hashing library failed
};

// The info hashes over the exact bytes of the info value as they stand in the file: SHA-1
// for v1 and hybrid torrents, SHA-256 where "meta version" is 2 (BEP 52).
struct CTorrentIdentity {
    IdentityState m_state = IdentityState::NotLoaded;
    bool m_bHasV1 = false;
    Sha1Digest m_v1{};
    bool m_bHasV2 = false;
    Sha256Digest m_v2{};
};

// The identity of a torrent given the bytes of its file and the facts read from its tree.
CTorrentIdentity IdentifyTorrent(std::string_view fileBytes, const CTorrentFacts& facts);
// The same, reading the file the document was loaded from again.
CTorrentIdentity IdentifyLoadedTorrent(const CLoadedSource& source, const CTorrentFacts& facts);

// BEP 9 magnet link: "xt=urn:btih:" (v1) and/or "xt=urn:btmh:1220" (v2 multihash), "dn" the
// name, one "tr" per tracker, each value percent-encoded from its bytes. Empty without a hash.
std::string MakeMagnetLink(const CTorrentIdentity& identity, const CTorrentFacts& facts);

// RFC 3986: letters, digits and "-._~" stay, every other byte becomes "%" and two upper-case
// hexadecimal digits.
std::string PercentEncode(std::string_view bytes);
