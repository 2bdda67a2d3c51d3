/*
 * Checks how a parsed dictionary is searched: by exact key bytes, by the kind of node wanted, and
 * among many or repeated keys. Each test parses bencode text into a fresh root through ParseExact,
 * then asks that root by key. A failed parse ends its test at once, so the lookups run on a loaded
 * tree.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "bencode/node.h"
#include "tests/bencode/parse_input.h"
#include "tests/bencode/tree_dump.h"

namespace {

std::string StrOf(const CNodeDict& dict, std::string_view key) {
    const auto* s = LookupAs<CNodeStr>(dict, key);
    return s ? std::string(s->View()) : std::string("<none>");
}

TEST(LookupTest, KeysCompareExactlyByteForByte) {
    CNodeDict root;
    ASSERT_TRUE(ParseExact(root,
                           "d4:Name1:a4:name1:b2:ab1:c1:a1:d4:\xD6\xD0\xCE\xC4"
                           "1:ee"));
    EXPECT_EQ(StrOf(root, "Name"), "a");
    EXPECT_EQ(StrOf(root, "name"), "b");
    EXPECT_EQ(root.Lookup("NAME"), nullptr);
    EXPECT_EQ(StrOf(root, "ab"), "c");
    EXPECT_EQ(StrOf(root, "a"), "d");
    EXPECT_EQ(StrOf(root, "\xD6\xD0\xCE\xC4"), "e");
    EXPECT_EQ(root.Lookup(""), nullptr);
    EXPECT_EQ(root.Lookup("nam"), nullptr);
}

TEST(LookupTest, KeyWithNulIsFoundOnlyByItsPartBeforeTheNul) {
    CNodeDict root;
    // Bytes keeps the NUL and what follows it; a bare literal would become a string_view that ends
    // at the NUL.
    ASSERT_TRUE(ParseExact(root, Bytes("d3:a\0bi1ee")));
    EXPECT_NE(root.Lookup("a"), nullptr);
    EXPECT_EQ(root.Lookup(std::string_view("a\0b", 3)), nullptr);
}

TEST(LookupTest, TypedLookupTreatsAnotherKindAsMissing) {
    CNodeDict root;
    ASSERT_TRUE(ParseExact(root, "d1:ii7e1:s1:xe"));
    ASSERT_NE(LookupAs<CNodeInt>(root, "i"), nullptr);
    EXPECT_EQ(LookupAs<CNodeInt>(root, "i")->m_nValue, 7);
    EXPECT_EQ(LookupAs<CNodeStr>(root, "i"), nullptr);
    EXPECT_EQ(LookupAs<CNodeList>(root, "s"), nullptr);
    EXPECT_EQ(LookupAs<CNodeDict>(root, "missing"), nullptr);
    EXPECT_EQ(NodeAs<CNodeInt>(nullptr), nullptr);
}

TEST(LookupTest, LargeDictionaryKeepsEveryKeyAndLastDuplicate) {
    // Enough keys to pass any small-map threshold; duplicates come both early and late.
    std::string input = "d3:k05i-1e";
    for (int i = 0; i < 40; ++i) {
        char entry[32];
        std::snprintf(entry, sizeof entry, "3:k%02di%de", i, i);
        input += entry;
    }
    // k05 thus comes three times (-1, 5, 500) and k39 twice (39, 539); k0 is a key of its own,
    // which makes 40 + 1 = 41 entries.
    input += "3:k05i500e3:k39i539e2:k0i0ee";
    CNodeDict root;
    ASSERT_TRUE(ParseExact(root, input));
    EXPECT_EQ(root.m_map.GetCount(), 41u);
    for (int i = 0; i < 40; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "k%02d", i);
        const auto* n = LookupAs<CNodeInt>(root, key);
        ASSERT_NE(n, nullptr) << key;
        EXPECT_EQ(n->m_nValue, i == 5 ? 500 : i == 39 ? 539 : i) << key;
    }
    EXPECT_NE(root.Lookup("k0"), nullptr);
    EXPECT_EQ(root.Lookup("k40"), nullptr);
    EXPECT_EQ(root.Lookup("k"), nullptr);
    EXPECT_GT(CheckTree(root), 0);
}

}  // namespace
