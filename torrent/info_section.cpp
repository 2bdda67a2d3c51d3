#include "torrent/info_section.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "bencode/node.h"
#include "platform/bulk_buffer.h"
#include "platform/parallel.h"
#include "torrent/text_rule.h"

namespace {

// Sets `field` from the byte string under `key`; anything else leaves it unchanged.
void ReadText(const CNodeDict& dict, std::string_view key, CString& field, bool convert) {
    if (const auto* node = LookupAs<CNodeStr>(dict, key))
        field = TextFromNode(*node, convert);
}

// A "path" value as an entry text: one byte string, or a list of components (folders first,
// name last) joined by "/". A list must begin with a byte string; later non-strings are
// skipped. `scratch` is room for texts that the rule changes.
CEntryText ReadPath(const INode* node, CFileEntryList& entries, CString& scratch, bool convert) {
    scratch.clear();
    if (const auto* str = NodeAs<CNodeStr>(node)) {
        AppendText(scratch, str->View(), convert);
        return entries.AddText(scratch);
    }
    const auto* list = NodeAs<CNodeList>(node);
    if (list == nullptr || list->m_list.empty())
        return CEntryText();
    if (NodeAs<CNodeStr>(list->m_list.front().get()) == nullptr)
        return CEntryText();

    // Nearly every path is plain ASCII, which the text rule leaves as it is: join the raw
    // components straight into the pool and check the whole once. A component adds no more
    // bytes than twice the input it was parsed from, so that bounds the room asked for
    // without a walk to measure it; the copy still stops at the room.
    const size_t room = 2 * static_cast<size_t>(std::max(list->m_nParsedLen, 0)) + 1;
    if (char* out = entries.Texts().BeginText(room)) {
        size_t size = 0;
        bool first = true;
        bool fits = true;
        for (const auto& element : list->m_list) {
            const auto* part = NodeAs<CNodeStr>(element.get());
            if (part == nullptr)
                continue;
            const std::string_view bytes = part->View();
            if (bytes.size() + 1 > room - size) {
                fits = false;
                break;
            }
            if (!first)
                out[size++] = '/';
            first = false;
            std::memcpy(out + size, bytes.data(), bytes.size());
            size += bytes.size();
        }
        if (fits && IsPlainText(std::string_view(out, size)))
            return entries.Texts().EndText(size);
    }
    // Otherwise the rule applies per component.
    bool first = true;
    for (const auto& element : list->m_list) {
        const auto* part = NodeAs<CNodeStr>(element.get());
        if (part == nullptr)
            continue;
        if (!first)
            scratch.push_back('/');
        first = false;
        AppendText(scratch, part->View(), convert);
    }
    return entries.AddText(scratch);
}

// Below this many files a thread costs more than it saves.
constexpr size_t kMinFilesPerThread = 16384;
constexpr unsigned kMaxFileThreads = 8;
constexpr size_t kCopyPiecesBesideFrom = size_t{1} << 20;

// Appends one entry per dictionary among elements [begin, end) of `files`, numbered from
// `begin` on; returns how many it appended.
size_t ReadFileRange(const CNodeList& files, size_t begin, size_t end, CFileEntryList& entries,
                     bool utf8) {
    entries.reserve(entries.size() + (end - begin));
    const size_t before = entries.size();
    auto index = static_cast<std::int32_t>(begin);
    CString path;  // room for the paths that the text rule changes
    for (size_t i = begin; i < end; ++i) {
        const auto* file = NodeAs<CNodeDict>(files.m_list[i].get());
        if (file == nullptr)
            continue;
        CFileEntry& entry = entries.Add();
        entry.m_nIndex = index++;
        // One walk over the file's few keys instead of a lookup per key; keys are unique.
        for (const auto& [key, value] : file->m_map) {
            const std::string_view name = key;
            if (name == "length") {
                if (const auto* length = NodeAs<CNodeInt>(value.get()))
                    entry.m_nLength = length->m_nValue;
            } else if (name == "path") {
                entry.m_strPath = ReadPath(value.get(), entries, path, utf8);
            } else if (name == "path.utf-8") {
                entry.m_strPathUtf8 = ReadPath(value.get(), entries, path, true);
            }
        }
    }
    return entries.size() - before;
}

}  // namespace

CInfoSection::CInfoSection() = default;
CInfoSection::~CInfoSection() {
    Clear();
}

void CInfoSection::Clear() noexcept {
    // Swapping with an empty text gives the memory back (clear keeps it).
    for (CString* text : {&m_strName, &m_strNameUtf8, &m_strPublisher, &m_strPublisherUtf8,
                          &m_strPublisherUrl, &m_strPublisherUrlUtf8})
        CString().swap(*text);
    m_nTotalLength = 0;
    m_nPieceLength = 0;
    m_nPiecesLen = 0;
    m_pPieces.reset();
    m_listEntries.clear();
}

void ReadInfoSection(const CNodeDict* info, CInfoSection& section, bool utf8) {
    if (info == nullptr)
        return;
    ReadText(*info, "name", section.m_strName, utf8);
    ReadText(*info, "name.utf-8", section.m_strNameUtf8, true);
    if (const auto* length = LookupAs<CNodeInt>(*info, "piece length")) {
        section.m_nPieceLength = static_cast<std::int32_t>(length->m_nValue);
    }
    // Many piece hashes are copied while the file list is read (the copy ends with this
    // function, whatever way it ends).
    std::optional<CTaskBeside> piecesCopy;
    if (const auto* pieces = LookupAs<CNodeStr>(*info, "pieces")) {
        const std::string_view bytes = pieces->View();
        section.m_pPieces = MakeBulkBuffer<std::uint8_t>(bytes.size());
        section.m_nPiecesLen = static_cast<std::int32_t>(bytes.size());
        std::uint8_t* const to = section.m_pPieces.get();
        if (bytes.size() >= kCopyPiecesBesideFrom) {
            piecesCopy.emplace([to, bytes] { CopyBulk(to, bytes.data(), bytes.size()); });
        } else if (!bytes.empty()) {
            std::memcpy(to, bytes.data(), bytes.size());
        }
    }
    ReadText(*info, "publisher", section.m_strPublisher, utf8);
    ReadText(*info, "publisher.utf-8", section.m_strPublisherUtf8, true);
    ReadText(*info, "publisher-url.utf-8", section.m_strPublisherUrlUtf8, true);
    ReadText(*info, "publisher-url", section.m_strPublisherUrl, utf8);

    if (const auto* files = LookupAs<CNodeList>(*info, "files")) {
        ReadFileList(files, section.m_listEntries, utf8);
        return;
    }
    if (const auto* length = LookupAs<CNodeInt>(*info, "length")) {
        section.m_nTotalLength = length->m_nValue;
        CFileEntry& entry = section.m_listEntries.Add();
        entry.m_strPath = section.m_listEntries.AddText(section.m_strName);
        entry.m_nLength = section.m_nTotalLength;
    }
}

void ReadFileList(const CNodeList* files, CFileEntryList& entries, bool utf8) {
    if (files == nullptr)
        return;
    const size_t count = files->m_list.size();
    const unsigned parts = PartsFor(count, kMinFilesPerThread, kMaxFileThreads);
    if (parts <= 1) {
        ReadFileRange(*files, 0, count, entries, utf8);
        return;
    }
    // Large lists are read in parts side by side, each into its own list, which are then
    // joined in order; the tree is only read meanwhile. Each part's counters sit on cache
    // lines of their own, or the threads would take turns at them.
    struct alignas(64) Part {
        CFileEntryList list;
        size_t taken = 0;
    };
    std::vector<Part> lists(parts);
    RunInParallel(parts, [&](unsigned part) {
        const auto [begin, end] = SliceOf(count, part, parts);
        lists[part].taken = ReadFileRange(*files, begin, end, lists[part].list, utf8);
    });
    // A part numbers its entries as if every element before it were a dictionary.
    std::int32_t skipped = 0;
    for (unsigned part = 0; part < parts; ++part) {
        if (skipped != 0) {
            for (const CFileEntryPtr& entry : lists[part].list) entry->m_nIndex -= skipped;
        }
        const auto [begin, end] = SliceOf(count, part, parts);
        skipped += static_cast<std::int32_t>(end - begin - lists[part].taken);
        entries.Append(std::move(lists[part].list));
    }
}
