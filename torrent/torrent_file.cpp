#include "torrent/torrent_file.h"

#include <new>

#include "torrent/file_reader.h"
#include "torrent/text_rule.h"

namespace {

bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

}  // namespace

CTorrentFile::CTorrentFile() = default;
CTorrentFile::~CTorrentFile() = default;

bool CTorrentFile::Load(const std::filesystem::path& path) {
    try {
        bool ok = false;
        {
            CFileBytes file;
            // Nothing is allocated before the file is open: memory running out on the way
            // below is a failure of a file that opened.
            if (!ReadWholeFile(path, kMaxFileSize, file))
                return false;
            // The bytes are freed right after, so the parse may give back what it copied.
            char empty = '\0';
            m_root.RemoveAll();
            ok = m_root.ParseConsuming(file.m_pData ? file.m_pData.get() : &empty, file.m_nSize);
        }  // the file's bytes are freed before the fields are copied
        ExtractFields();
        return ok;
    } catch (const std::bad_alloc&) {
        Empty();
        return false;
    }
}

bool CTorrentFile::LoadFromBytes(std::string_view bytes) {
    try {
        bool ok = ParseRoot(bytes);
        ExtractFields();
        return ok;
    } catch (const std::bad_alloc&) {
        Empty();
        return false;
    }
}

void CTorrentFile::Empty() noexcept {
    m_root.RemoveAll();
    ResetFields();
}

void CTorrentFile::ResetFields() noexcept {
    // Swapping with an empty text gives the memory back (clear keeps it).
    for (CString* text :
         {&m_strAnnounce, &m_strComment, &m_strCommentUtf8, &m_strEncoding, &m_strCreatedBy})
        CString().swap(*text);
    m_tCreationDate = 0;
    m_nCodePage = 0;
    CStringArray().swap(m_arrAnnounceList);
    CStringArray().swap(m_arrNodeHosts);
    CWordArray().swap(m_arrNodePorts);
    m_info.Clear();
    m_bUtf8 = true;
}

bool CTorrentFile::ParseRoot(std::string_view bytes) {
    m_root.RemoveAll();
    // A null pointer would read as "no input"; an empty view is still a (failing) input.
    return m_root.Parse(bytes.data() != nullptr ? bytes.data() : "", bytes.size());
}

void CTorrentFile::ExtractFields() {
    ResetFields();

    // The encoding decides how every other text is taken, so it comes first.
    if (const auto* encoding = LookupAs<CNodeStr>(m_root, "encoding")) {
        m_strEncoding = TextFromNode(*encoding, false);
        m_bUtf8 = EqualsIgnoringAsciiCase(m_strEncoding, "utf-8");
    }
    if (const auto* node = LookupAs<CNodeStr>(m_root, "announce")) {
        m_strAnnounce = TextFromNode(*node, m_bUtf8);
    }
    if (const auto* node = LookupAs<CNodeStr>(m_root, "comment")) {
        m_strComment = TextFromNode(*node, m_bUtf8);
    }
    if (const auto* node = LookupAs<CNodeStr>(m_root, "comment.utf-8")) {
        m_strCommentUtf8 = TextFromNode(*node, true);
    }
    if (const auto* node = LookupAs<CNodeInt>(m_root, "creation date")) {
        m_tCreationDate = static_cast<std::int32_t>(node->m_nValue);
    }
    if (const auto* node = LookupAs<CNodeInt>(m_root, "codepage")) {
        m_nCodePage = static_cast<std::int32_t>(node->m_nValue);
    }
    if (const auto* node = LookupAs<CNodeStr>(m_root, "created by")) {
        m_strCreatedBy = TextFromNode(*node, m_bUtf8);
    }
    ReadAnnounceList(LookupAs<CNodeList>(m_root, "announce-list"), m_arrAnnounceList, m_bUtf8);
    ReadInfoSection(LookupAs<CNodeDict>(m_root, "info"), m_info, m_bUtf8);
    ReadNodeList(LookupAs<CNodeList>(m_root, "nodes"), m_arrNodeHosts, m_arrNodePorts, m_bUtf8);
}

// The parser bounds the nesting, so the recursion depth is bounded too.
void ReadAnnounceList(const CNodeList* list, CStringArray& urls, bool utf8) {
    if (list == nullptr)
        return;
    for (const auto& element : list->m_list) {
        if (const auto* inner = NodeAs<CNodeList>(element.get())) {
            ReadAnnounceList(inner, urls, utf8);
        } else if (const auto* str = NodeAs<CNodeStr>(element.get())) {
            urls.push_back(TextFromNode(*str, utf8));
        }
    }
}

void ReadNodeList(const CNodeList* list, CStringArray& hosts, CWordArray& ports, bool utf8) {
    if (list == nullptr)
        return;
    for (const auto& element : list->m_list) {
        if (const auto* inner = NodeAs<CNodeList>(element.get())) {
            ReadNodeList(inner, hosts, ports, utf8);
        } else if (const auto* str = NodeAs<CNodeStr>(element.get())) {
            hosts.push_back(TextFromNode(*str, utf8));
        } else if (const auto* port = NodeAs<CNodeInt>(element.get())) {
            ports.push_back(static_cast<std::uint16_t>(port->m_nValue));
        }
    }
}
