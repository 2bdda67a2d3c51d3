/*
 * Turns the parsed tree of a torrent into a flat summary: trackers, web seeds, name, format kind,
 * sizes and counts. The root's URLs are gathered first, so a torrent without an "info" dictionary
 * still yields them. The format is then settled from the keys present. File totals are summed
 * separately for the flat v1 list and the v2 tree, and one of the two sums is reported. Values of
 * an unexpected type are treated as absent, so reading goes on past them.
 */
#include "torrent/torrent_facts.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "bencode/node.h"

namespace {

constexpr std::int64_t kHashSize = 20;

struct FileTotals {
    std::int64_t size = 0;
    std::int64_t count = 0;
    std::int64_t pieces = 0;  // v2: each file starts a piece of its own
};

// Adds a length or count that is not negative; a total past the largest value stays there,
// since a hostile file may name lengths whose sum no 64-bit number holds.
void AddUpTo(std::int64_t& total, std::int64_t amount) {
    amount = std::max<std::int64_t>(amount, 0);
    // Comparing with the room left avoids the overflow that adding first would risk. It relies on
    // `total` never being negative, which holds because totals start at 0 and amounts are clamped
    // above.
    total = amount > std::numeric_limits<std::int64_t>::max() - total
                ? std::numeric_limits<std::int64_t>::max()
                : total + amount;
}

std::int64_t PiecesOf(std::int64_t length, std::int64_t pieceLength) {
    if (length <= 0 || pieceLength <= 0)
        return 0;
    // Rounds up without adding to `length`, which could overflow near the top of the range: 50
    // bytes in pieces of 16 give 3 + 1 = 4.
    return length / pieceLength + (length % pieceLength != 0);
}

// BEP 52 file tree: a file is a dictionary under the empty key holding "length"; every
// other key is a folder or file name. The parser bounds the nesting, so this recursion too.
void WalkFileTree(const CNodeDict& tree, std::int64_t pieceLength, FileTotals& totals) {
    for (const auto& [key, value] : tree.m_map) {
        const auto* child = NodeAs<CNodeDict>(value.get());
        if (!child)
            continue;
        // For "a.txt" holding "" holding "length" 5, the first call descends into "a.txt" and the
        // second meets the empty key and counts the file. An empty file adds to the count but
        // takes no piece.
        if (key.View().empty()) {
            if (const auto* length = LookupAs<CNodeInt>(*child, "length")) {
                AddUpTo(totals.size, length->m_nValue);
                totals.count += 1;
                AddUpTo(totals.pieces, PiecesOf(length->m_nValue, pieceLength));
            }
        } else {
            WalkFileTree(*child, pieceLength, totals);
        }
    }
}

bool IsPadFile(const CNodeDict& file) {
    const auto* attr = LookupAs<CNodeStr>(file, "attr");
    // The attribute is a string of flag letters, so "p" counts wherever it stands, as in "xp".
    return attr && attr->View().find('p') != std::string_view::npos;
}

void AddUrls(const INode* node, std::vector<std::string>& urls) {
    if (const auto* str = NodeAs<CNodeStr>(node)) {
        const std::string url(str->View());
        // The list is shared between calls, so a URL in both "announce" and "announce-list" keeps
        // its first place.
        if (!url.empty() && std::find(urls.begin(), urls.end(), url) == urls.end())
            urls.push_back(url);
    } else if (const auto* list = NodeAs<CNodeList>(node)) {
        for (const auto& element : list->m_list) AddUrls(element.get(), urls);
    }
}

std::string BytesOf(const CNodeDict& dict, std::string_view key) {
    const auto* str = LookupAs<CNodeStr>(dict, key);
    return str ? std::string(str->View()) : std::string();
}

}  // namespace

CTorrentFacts ReadTorrentFacts(const CNodeDict& root) {
    CTorrentFacts facts;
    AddUrls(LookupAs<CNodeStr>(root, "announce"), facts.m_arrTrackers);
    AddUrls(LookupAs<CNodeList>(root, "announce-list"), facts.m_arrTrackers);
    AddUrls(root.Lookup("url-list"), facts.m_arrWebSeeds);

    const auto* info = LookupAs<CNodeDict>(root, "info");
    if (!info)
        return facts;
    facts.m_bHasInfo = true;

    // The name as UTF-8: a torrent in another encoding may carry it in "name.utf-8".
    facts.m_strName = BytesOf(*info, "name");
    const auto* encoding = LookupAs<CNodeStr>(root, "encoding");
    std::string declared = encoding ? std::string(encoding->View()) : std::string("utf-8");
    std::transform(declared.begin(), declared.end(), declared.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    // The plain name stays when the encoding is absent or is UTF-8 in any letter case, or when
    // there is no "name.utf-8" to replace it.
    if (declared != "utf-8" && LookupAs<CNodeStr>(*info, "name.utf-8"))
        facts.m_strName = BytesOf(*info, "name.utf-8");
    facts.m_strSource = BytesOf(*info, "source");

    const auto* isPrivate = LookupAs<CNodeInt>(*info, "private");
    facts.m_bPrivate = isPrivate && isPrivate->m_nValue == 1;
    const auto* version = LookupAs<CNodeInt>(*info, "meta version");
    facts.m_bMetaVersion2 = version && version->m_nValue == 2;
    const auto* pieceLength = LookupAs<CNodeInt>(*info, "piece length");
    const std::int64_t pieceBytes = pieceLength ? pieceLength->m_nValue : 0;

    const auto* pieces = LookupAs<CNodeStr>(*info, "pieces");
    const auto* files = LookupAs<CNodeList>(*info, "files");
    const auto* length = LookupAs<CNodeInt>(*info, "length");
    const bool hasV1 = pieces || files || length;
    // Without "meta version" 2 a "file tree" is ignored and the kind stays V1.
    const auto* tree = facts.m_bMetaVersion2 ? LookupAs<CNodeDict>(*info, "file tree") : nullptr;
    if (tree)
        facts.m_kind = hasV1 ? TorrentKind::Hybrid : TorrentKind::V2;

    FileTotals v1;
    // "files" wins over "length" when both are present.
    if (files) {
        for (const auto& element : files->m_list) {
            const auto* file = NodeAs<CNodeDict>(element.get());
            if (!file)
                continue;
            if (IsPadFile(*file)) {
                facts.m_nPadFileCount += 1;
                continue;
            }
            const auto* fileLength = LookupAs<CNodeInt>(*file, "length");
            AddUpTo(v1.size, fileLength ? fileLength->m_nValue : 0);
            v1.count += 1;
        }
    } else if (length) {
        v1.size = std::max<std::int64_t>(length->m_nValue, 0);
        v1.count = 1;
    }
    FileTotals v2;
    if (tree)
        WalkFileTree(*tree, pieceBytes, v2);

    // A hybrid describes the same content twice, so its sums are never added together; the v2 tree
    // is the one reported, while the padding count still comes from the v1 list.
    const FileTotals& shown = tree ? v2 : v1;
    facts.m_nTotalSize = shown.size;
    facts.m_nFileCount = shown.count;
    facts.m_bPiecesPerFile = facts.m_kind == TorrentKind::V2;
    // A hybrid still takes its piece count from "pieces": 60 bytes of hashes make 3 pieces, and a
    // trailing partial hash is not counted.
    facts.m_nPieceCount = facts.m_bPiecesPerFile ? v2.pieces
                          : pieces               ? pieces->m_nLen / kHashSize
                                                 : 0;
    return facts;
}
