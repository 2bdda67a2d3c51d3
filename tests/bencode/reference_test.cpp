// A small, slow parser written straight from the bencode reading rules (zero-filled text
// buffers, strtol-like conversion, a std::map where the last key wins), compared node by node
// with CNodeDict on many generated inputs: kind, value, bytes and parsed length of every node.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bencode/node.h"
#include "tests/bencode/parse_input.h"

namespace {

// Has to equal the depth limit that CNodeDict applies by default, because the generated chains end
// on both sides of it.
constexpr int kMaxDepth = 256;  // containers below the root; one level more fails the root

// One struct serves all kinds: `kind` holds the class name that the matching INode reports and
// decides which one of value, bytes, list or dict counts. The others keep their defaults.
struct RefNode {
    std::string kind;
    std::int64_t value = 0;
    std::string bytes;
    std::int32_t parsedLen = 0;
    std::vector<RefNode> list;
    std::map<std::string, RefNode> dict;
};

// Reads by recursive descent over absolute offsets. Each method returns a node whose parsedLen
// tells the caller how far to move on. It keeps only a reference to the input, so the string must
// outlive the parser.
class RefParser {
public:
    explicit RefParser(const std::string& input) : m_in(input) {}

    // The result is usable only on true: when the nesting is too deep, `root` has already been
    // given a partial tree.
    bool ParseRoot(RefNode& root) {
        if (At(0) != 'd')
            return false;
        root = Dict(0, 0);
        return !m_tooDeep;
    }

private:
    // Positions past the end read as NUL, so the loops need no length checks of their own. A NUL
    // inside the input looks the same as the end, which is why it also closes containers.
    char At(std::int64_t pos) const {
        return pos >= 0 && pos < static_cast<std::int64_t>(m_in.size())
                   ? m_in[static_cast<size_t>(pos)]
                   : '\0';
    }

    // Works on unsigned numbers because their overflow is defined to wrap: 18446744073709551616
    // gives 0, and "-5" gives 2^64 - 5, which the cast to a signed type turns into -5. Reading
    // stops at the first byte that is no digit; without digits the result is 0.
    static std::uint64_t Convert(const char* text) {
        const char* p = text;
        while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
        bool negative = false;
        if (*p == '+' || *p == '-')
            negative = *p++ == '-';
        std::uint64_t v = 0;
        while (*p >= '0' && *p <= '9') v = v * 10 + static_cast<std::uint64_t>(*p++ - '0');
        return negative ? 0 - v : v;
    }

    RefNode Element(std::int64_t pos, int depth) {
        switch (At(pos)) {
            case 'd':
                return Dict(pos, depth);
            case 'l':
                return List(pos, depth);
            case 'i':
                return Int(pos);
            default:
                // Any other byte starts a string, so a stray 'x' is taken as length text rather
                // than refused.
                return Str(pos);
        }
    }

    RefNode Int(std::int64_t pos) {
        RefNode n;
        n.kind = "CNodeInt";
        // At most 63 of the 64 zeroed bytes are filled, which leaves Convert its closing NUL.
        char text[64] = {};
        int copied = 0;
        while (copied < 63) {
            char c = At(pos + 1 + copied);
            if (c == 'e' || c == '\0')
                break;
            text[copied++] = c;
        }
        n.value = static_cast<std::int64_t>(Convert(text));
        // Counts the 'i' and the one byte after the copied text, whatever that is: an 'e', a NUL,
        // the missing byte at the end, or the 64th digit of a number that is too long.
        n.parsedLen = copied + 2;
        return n;
    }

    RefNode Str(std::int64_t pos) {
        RefNode n;
        n.kind = "CNodeStr";
        char text[33] = {};
        int k = 0;
        while (k < 32) {
            char c = At(pos + k);
            if (c == ':' || c == '\0')
                break;
            text[k++] = c;
        }
        // Keeps the low 32 bits before the sign is considered, so 4294967297 becomes 1 and
        // 4294967295 becomes -1.
        auto len = static_cast<std::int32_t>(static_cast<std::uint32_t>(Convert(text)));
        // The byte after the length text is skipped unseen; after a text of 32 bytes it need not
        // be a colon.
        const std::int64_t begin = pos + k + 1;
        // `begin` lies past the end when the text ran into it, hence the floor at 0.
        const std::int64_t remaining =
            std::max<std::int64_t>(0, static_cast<std::int64_t>(m_in.size()) - begin);
        if (len < 0 || len > remaining)
            len = static_cast<std::int32_t>(remaining);
        for (std::int32_t i = 0; i < len; ++i) n.bytes.push_back(At(begin + i));
        n.parsedLen = k + 1 + len;
        return n;
    }

    RefNode List(std::int64_t pos, int depth) {
        RefNode n;
        n.kind = "CNodeList";
        std::int64_t at = 1;
        // The flag stops the loops on every level as the recursion unwinds, so the lengths
        // computed after this no longer matter.
        if (depth > kMaxDepth)
            m_tooDeep = true;
        while (!m_tooDeep && At(pos + at) != 'e' && At(pos + at) != '\0') {
            n.list.push_back(Element(pos + at, depth + 1));
            // Each node reports at least 1 byte, an empty string at the end of the input included,
            // so the loop always moves on and ends.
            at += n.list.back().parsedLen;
        }
        n.parsedLen = static_cast<std::int32_t>(at + 1);
        return n;
    }

    RefNode Dict(std::int64_t pos, int depth) {
        RefNode n;
        n.kind = "CNodeDict";
        std::int64_t at = 1;
        if (depth > kMaxDepth)
            m_tooDeep = true;
        while (!m_tooDeep && At(pos + at) != 'e' && At(pos + at) != '\0') {
            // A key is read as a string whatever its first byte: in "di1e1:xe" the key's length
            // text is "i1e1", worth 0.
            RefNode key = Str(pos + at);
            at += key.parsedLen;
            RefNode value = Element(pos + at, depth + 1);
            at += value.parsedLen;
            // c_str() cuts the key at its first NUL, so "a\0b" is stored as "a"; assigning through
            // the index lets a later duplicate replace the earlier value.
            n.dict[std::string(key.bytes.c_str())] = std::move(value);
        }
        n.parsedLen = static_cast<std::int32_t>(at + 1);
        return n;
    }

    const std::string& m_in;
    bool m_tooDeep = false;
};

// Compares one node of each tree; reports the first difference with the path to it.
bool SameTree(const RefNode& ref, const INode& node, const std::string& where) {
    // Kind comes first: once it agrees, the casts below pick the branch that fits the filled
    // member of `ref`.
    if (node.GetClassName() != ref.kind || node.m_nParsedLen != ref.parsedLen) {
        ADD_FAILURE() << where << ": " << node.GetClassName() << "/" << node.m_nParsedLen
                      << " instead of " << ref.kind << "/" << ref.parsedLen;
        return false;
    }
    if (const auto* n = NodeAs<CNodeInt>(&node)) {
        if (n->m_nValue != ref.value) {
            ADD_FAILURE() << where << ": value " << n->m_nValue << " instead of " << ref.value;
            return false;
        }
    } else if (const auto* s = NodeAs<CNodeStr>(&node)) {
        // Length and pointer are checked before memcmp and the NUL test, which rely on both.
        if (s->m_nLen != static_cast<std::int32_t>(ref.bytes.size()) || s->m_pData == nullptr ||
            std::memcmp(s->m_pData.get(), ref.bytes.data(), ref.bytes.size()) != 0 ||
            s->m_pData[s->m_nLen] != '\0') {
            ADD_FAILURE() << where << ": bytes differ";
            return false;
        }
    } else if (const auto* l = NodeAs<CNodeList>(&node)) {
        if (l->m_list.size() != ref.list.size()) {
            ADD_FAILURE() << where << ": " << l->m_list.size() << " elements instead of "
                          << ref.list.size();
            return false;
        }
        for (size_t i = 0; i < ref.list.size(); ++i) {
            if (!SameTree(ref.list[i], *l->m_list[i], where + "[" + std::to_string(i) + "]"))
                return false;
        }
    } else if (const auto* d = NodeAs<CNodeDict>(&node)) {
        // With equal counts, finding each reference key also proves that the node has no extra
        // ones.
        if (d->m_map.GetCount() != ref.dict.size()) {
            ADD_FAILURE() << where << ": " << d->m_map.GetCount() << " keys instead of "
                          << ref.dict.size();
            return false;
        }
        for (const auto& [key, value] : ref.dict) {
            const INode* found = d->Lookup(key);
            if (found == nullptr) {
                ADD_FAILURE() << where << ": key '" << key << "' missing";
                return false;
            }
            if (!SameTree(value, *found, where + "{" + key + "}"))
                return false;
        }
    }
    return true;
}

// Well-formed bencode of a random tree, as a base for the mutations.
class Generator {
public:
    // A fixed seed repeats the same inputs with the same standard library, so the round number in
    // a failure is enough to find its input.
    explicit Generator(std::uint32_t seed) : m_gen(seed) {}

    std::string Input() {
        std::string s;
        switch (Below(6)) {
            case 0:  // random bytes over the bencode alphabet
                for (size_t n = Below(200); n > 0; --n) s.push_back(Letter());
                break;
            case 1:  // a deep chain near the limit
                // Gives 254 to 258 containers in the chain. With lists, 256 still fit and 257 are
                // one too deep.
                s = "d1:a" + std::string(kMaxDepth - 2 + Below(5), Below(2) ? 'l' : 'd');
                break;
            default:
                s = "d";
                for (size_t n = Below(6); n > 0; --n) s += Key() + Value(0);
                s += "e";
        }
        for (size_t n = Below(4); n > 0 && !s.empty(); --n) Mutate(s);
        // Three times in four the first byte is forced to 'd', as most damaged inputs would
        // otherwise be turned away at the root.
        if (!s.empty() && Below(4) != 0)
            s[0] = 'd';
        return s;
    }

private:
    // n must not be 0: n - 1 would wrap and allow any size_t. Callers check for empty strings and
    // vectors first.
    size_t Below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_gen); }
    char Letter() {
        // The length is given because of the NUL inside. 24 also takes in the literal's closing
        // NUL, so NUL and space come up twice as often as the rest.
        static const std::string kAlphabet("dlie0123456789:-+ \t x\0\xff", 24);
        return kAlphabet[Below(kAlphabet.size())];
    }
    std::string Digits(size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('0' + Below(10)));
        return s;
    }
    std::string Bytes(size_t n) {
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s.push_back(Below(3) ? Letter() : static_cast<char>(Below(256)));
        return s;
    }
    std::string Key() {
        // Mostly 0 to 3 bytes, so that equal keys also arise by chance.
        std::string k = Below(4) ? Bytes(Below(4)) : Bytes(10 + Below(20));
        return std::to_string(k.size()) + ":" + k;
    }
    std::string Value(int depth) {
        // Below depth 3 only integers and strings are drawn, which ends the recursion.
        switch (depth > 3 ? Below(2) : Below(5)) {
            case 0: {
                // Up to 20 digits can pass the 64-bit range; 55 to 74 digits lie on both sides of
                // the cut at 63.
                std::string body = Below(5) ? (Below(2) ? "-" : "") + Digits(1 + Below(20))
                                            : Digits(55 + Below(20));
                return "i" + body + "e";
            }
            case 1: {
                std::string b = Bytes(Below(3) ? Below(8) : Below(300));
                return std::to_string(b.size()) + ":" + b;
            }
            case 2: {
                std::string s = "l";
                for (size_t n = Below(5); n > 0; --n) s += Value(depth + 1);
                return s + "e";
            }
            default: {
                // Sometimes many keys (the sorted map) and repeated ones (the last wins).
                std::string s = "d";
                // Only a direct value of the root can get 10 to 39 keys, which keeps the inputs
                // small.
                size_t count = depth > 0 || Below(3) ? Below(5) : 10 + Below(30);
                std::vector<std::string> keys;
                for (size_t n = count; n > 0; --n) {
                    keys.push_back(keys.empty() || Below(3) ? Key() : keys[Below(keys.size())]);
                    s += keys.back() + Value(depth + 1);
                }
                return s + "e";
            }
        }
    }
    void Mutate(std::string& s) {
        size_t at = Below(s.size());
        switch (Below(5)) {
            case 0:
                // May leave the string empty, so Input tests for that before each further
                // mutation.
                s.resize(at);  // cut short
                break;
            case 1:
                s.insert(at, 1, Letter());
                break;
            case 2:
                s.erase(at, 1);
                break;
            case 3:
                s[at] = Letter();
                break;
            default:
                // Plants a length that is far too large or negative; with up to 12 digits it can
                // also wrap at 32 bits.
                s.insert(at, Below(2) ? "2147483647:" : "-" + Digits(1 + Below(12)) + ":");
        }
    }

    std::mt19937 m_gen;
};

TEST(ReferenceParserTest, TreesMatchNodeForNode) {
    Generator gen(7340033);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round) {
        const std::string input = gen.Input();
        RefNode ref;
        const bool refOk = RefParser(input).ParseRoot(ref);
        CNodeDict root;
        const bool ok = ParseExact(root, input);
        // Both parsers must agree on refusal too, not only on the trees they accept.
        ASSERT_EQ(ok, refOk) << "round " << round;
        if (!ok) {
            ASSERT_TRUE(root.m_map.IsEmpty()) << "round " << round;
            continue;
        }
        ++accepted;
        ASSERT_TRUE(SameTree(ref, root, "root")) << "round " << round;
    }
    // Guards against a change to the generator that would leave mostly refused inputs and so
    // compare few trees.
    EXPECT_GT(accepted, 10000);
}

}  // namespace
