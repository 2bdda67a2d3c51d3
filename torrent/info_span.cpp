#include "torrent/info_span.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "bencode/parse_limits.h"

namespace {

constexpr size_t kFail = static_cast<size_t>(-1);

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Walks well-formed bencode; every step returns the position after what it read, or kFail.
class CStrictScanner {
public:
    explicit CStrictScanner(std::string_view in) : m_in(in) {}

    size_t String(size_t pos, std::string_view* out) const {
        if (pos >= m_in.size() || !IsDigit(m_in[pos]))
            return kFail;
        // "0:" is the empty string; any other length starts with 1-9.
        if (m_in[pos] == '0' && pos + 1 < m_in.size() && m_in[pos + 1] != ':')
            return kFail;
        size_t length = 0;
        size_t at = pos;
        for (; at < m_in.size() && IsDigit(m_in[at]); ++at) {
            length = length * 10 + static_cast<size_t>(m_in[at] - '0');
            if (length > m_in.size())
                return kFail;  // longer than the whole input; also keeps the sum from overflowing
        }
        if (at >= m_in.size() || m_in[at] != ':')
            return kFail;
        ++at;
        if (length > m_in.size() - at)
            return kFail;
        if (out)
            *out = m_in.substr(at, length);
        return at + length;
    }

    size_t Integer(size_t pos) const {
        size_t at = pos + 1;  // after "i"
        const bool negative = at < m_in.size() && m_in[at] == '-';
        if (negative)
            ++at;
        const size_t first = at;
        while (at < m_in.size() && IsDigit(m_in[at])) ++at;
        if (at == first || at >= m_in.size() || m_in[at] != 'e')
            return kFail;
        if (m_in[first] == '0' && (at - first > 1 || negative))
            return kFail;  // leading zero, or "-0"
        // Beyond 64 bits the lenient parser wraps or cuts the text, and clients refuse it.
        const std::string_view digits = m_in.substr(first, at - first);
        const std::string_view limit = negative ? "9223372036854775808" : "9223372036854775807";
        if (digits.size() > limit.size() || (digits.size() == limit.size() && digits > limit))
            return kFail;
        return at + 1;
    }

    // `checkKeys` false skips an already checked value without looking at its keys again.
    size_t Value(size_t pos, int depth, bool checkKeys) const {
        if (pos >= m_in.size())
            return kFail;
        switch (m_in[pos]) {
            case 'i':
                return Integer(pos);
            case 'l':
                return List(pos, depth, checkKeys);
            case 'd':
                return Dict(pos, depth, checkKeys);
            default:
                return String(pos, nullptr);
        }
    }

    size_t List(size_t pos, int depth, bool checkKeys) const {
        if (depth > CParseLimits::kDefaultMaxDepth)
            return kFail;
        size_t at = pos + 1;
        while (at < m_in.size() && m_in[at] != 'e') {
            at = Value(at, depth + 1, checkKeys);
            if (at == kFail)
                return kFail;
        }
        return at < m_in.size() ? at + 1 : kFail;
    }

    size_t Dict(size_t pos, int depth, bool checkKeys) const {
        if (depth > CParseLimits::kDefaultMaxDepth)
            return kFail;
        CKeyCheck keys(*this, pos, depth);
        size_t at = pos + 1;
        while (at < m_in.size() && m_in[at] != 'e') {
            std::string_view key;
            const size_t value = String(at, &key);
            if (value == kFail || (checkKeys && !keys.Add(key, at)))
                return kFail;
            at = Value(value, depth + 1, checkKeys);
            if (at == kFail)
                return kFail;
        }
        if (at >= m_in.size() || (checkKeys && !keys.Unique()))
            return kFail;
        return at + 1;
    }

    // Keys of one dictionary: in sorted order a key need only differ from the one before;
    // once the order breaks, the keys are gathered and compared all together at the end.
    class CKeyCheck {
    public:
        CKeyCheck(const CStrictScanner& scanner, size_t dictPos, int depth)
            : m_scanner(scanner), m_nDictPos(dictPos), m_nDepth(depth) {}

        // `keyPos`: where the key starts.
        bool Add(std::string_view key, size_t keyPos) {
            if (m_bAny && key == m_last)
                return false;
            if (m_bAny && key < m_last && !m_bUnsorted) {
                m_bUnsorted = true;
                Gather(keyPos);
            }
            if (m_bUnsorted)
                m_unsorted.push_back(key);
            m_last = key;
            m_bAny = true;
            return true;
        }

        bool Unique() {
            if (!m_bUnsorted)
                return true;
            std::sort(m_unsorted.begin(), m_unsorted.end());
            return std::adjacent_find(m_unsorted.begin(), m_unsorted.end()) == m_unsorted.end();
        }

    private:
        // The keys before `end`, read again; their values were checked already.
        void Gather(size_t end) {
            size_t at = m_nDictPos + 1;
            while (at < end) {
                std::string_view key;
                at = m_scanner.String(at, &key);
                m_unsorted.push_back(key);
                at = m_scanner.Value(at, m_nDepth + 1, false);
            }
        }

        const CStrictScanner& m_scanner;
        size_t m_nDictPos;
        int m_nDepth;
        std::string_view m_last;
        bool m_bAny = false;
        bool m_bUnsorted = false;
        std::vector<std::string_view> m_unsorted;
    };

private:
    std::string_view m_in;
};

}  // namespace

InfoSpan FindInfoSpan(std::string_view file) {
    InfoSpan result;
    if (file.empty() || file[0] != 'd')
        return result;
    const CStrictScanner scanner(file);
    CStrictScanner::CKeyCheck keys(scanner, 0, 0);
    bool found = false;
    size_t at = 1;
    while (at < file.size() && file[at] != 'e') {
        std::string_view key;
        const size_t value = scanner.String(at, &key);
        if (value == kFail)
            return result;
        // The lenient tree cuts keys at a NUL byte, so "info\0x" would be its "info".
        if (key.find('\0') != std::string_view::npos || !keys.Add(key, at))
            return result;
        const size_t end = scanner.Value(value, 1, true);
        if (end == kFail)
            return result;
        if (key == "info") {
            if (file[value] != 'd')
                return result;
            found = true;
            result.bytes = file.substr(value, end - value);
        }
        at = end;
    }
    // The whole top level must be well-formed: past a malformed value the lenient parser may
    // still find another "info" key, and the tree would then hold a dictionary other than the
    // one hashed.
    if (at >= file.size() || !keys.Unique()) {
        result.bytes = {};
        return result;
    }
    if (found) {
        result.status = InfoSpanStatus::Found;
        return result;
    }
    result.status = InfoSpanStatus::Missing;
    return result;
}
