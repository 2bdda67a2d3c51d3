/*
 * Pins down the tree and the parsed lengths that CNodeDict gives for well-formed, odd and cut-off
 * bencode. Two tables drive the parameterized tests: one holds whole inputs, the other single
 * elements that the test wraps in a root under the key "v". The remaining tests cover what a table
 * row can't show: who owns string bytes, inputs of many megabytes, and a root that is parsed
 * again, emptied or given input it rejects.
 */
#include <gtest/gtest.h>

#include "tests/case_name.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bencode/node.h"
#include "tests/bencode/parse_input.h"
#include "tests/bencode/tree_dump.h"

namespace {

// The digits run 1 to 9, then 0, then 1 again: Digits(12) is "123456789012".
std::string Digits(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out.push_back(static_cast<char>('0' + (i + 1) % 10));
    return out;
}

// The value of the first 63 digits of "1234567890..." wrapped modulo 2^64.
constexpr const char* kFirst63Digits = "i884874956389893323";

struct RootCase {
    const char* note;
    std::string input;
    bool ok;
    int parsedLen;  // root's parsed length when ok
    const char* tree;
};

// A parsed length counts the byte that ends each element even where the input has run out, so it
// can exceed the input: "d1:a" has 4 bytes, but the missing value and the missing end count 1
// each, which gives 6. In the row with 32 zeros, the length text stops at 32 bytes and the next
// byte, '4', is skipped in place of a colon. The value is then empty, ":" reads as an empty key,
// and "spame" as a length text worth 0.
const RootCase kRootCases[] = {
    {"one entry", "d4:spam4:eggse", true, 14, "{spam:'eggs'}"},
    {"list and integer", "d1:ali1ei-2ee1:bi3ee", true, 20, "{a:[i1,i-2],b:i3}"},
    {"empty dictionary", "de", true, 2, "{}"},
    {"nested dictionary", "d1:dd1:xi1eee", true, 13, "{d:{x:i1}}"},
    {"keys need not be sorted", "d1:bi2e1:ai1ee", true, 14, "{a:i1,b:i2}"},
    {"empty key", "d0:i5ee", true, 7, "{:i5}"},
    {"last duplicate wins", "d1:ai1e1:ai2ee", true, 14, "{a:i2}"},
    {"key cut at its NUL", Bytes("d3:a\0bi1ee"), true, 10, "{a:i1}"},
    {"string keeps NUL bytes",
     Bytes("d6:pieces4:\0\x01\0\x02"
           "e"),
     true, 16, "{pieces:'\\x00\\x01\\x00\\x02'}"},
    {"data bytes not interpreted", "d1:a3:e:ee", true, 10, "{a:'e:e'}"},
    {"trailing bytes ignored", "d5:piecei0eeGARBAGE", true, 12, "{piece:i0}"},
    // A stray byte is a length text that runs to ':' or NUL and reads as 0.
    {"stray letter as value", "d1:axe", true, 8, "{a:''}"},
    {"stray e as value", "d1:ae", true, 7, "{a:''}"},
    {"integer in key position is a length text", "di1e1:xe", true, 10, "{:''}"},
    {"length text cut at 32 bytes", "d1:v" + std::string(32, '0') + "4:spame", true, 45,
     "{:'',v:''}"},
    // A NUL where an element is expected closes the container and is counted.
    {"NUL ends the root",
     Bytes("d1:ai1e\0"
           "1:bi2ee"),
     true, 8, "{a:i1}"},
    {"NUL ends a list", Bytes("d1:ali1e\0e1:bi2ee"), true, 10, "{a:[i1]}"},
    // Input that ends early closes everything still open.
    {"cut after d", "d", true, 2, "{}"},
    {"cut in an integer", "d3:fooi1", true, 10, "{foo:i1}"},
    {"value missing", "d1:a", true, 6, "{a:''}"},
    {"value missing after longer key", "d3:foo", true, 8, "{foo:''}"},
    {"cut in a list", "d1:ali1ei2", true, 13, "{a:[i1,i2]}"},
    {"key longer than the input", "d10:abc", true, 9, "{abc:''}"},
    {"string longer than the input", "d1:a5:ab", true, 9, "{a:'ab'}"},
    {"length 2147483647", "d1:a2147483647:xyz", true, 19, "{a:'xyz'}"},
    {"length -5 takes the rest", "d1:a-5:abcdee", true, 14, "{a:'abcdee'}"},
    {"length wraps at 32 bits", "d1:a4294967297:xyze", true, 22, "{:'',a:'x'}"},
    // The list goes on inside the digits the cut integer left behind.
    {"70-digit integer in a list", "d1:vli" + Digits(70) + "eee", true, 82,
     "{v:[i884874956389893323,'']}"},
    {"empty input", "", false, 0, "{}"},
    {"list at the root", "li1ee", false, 0, "{}"},
    {"integer at the root", "i1e", false, 0, "{}"},
    {"string at the root", "4:spam", false, 0, "{}"},
    {"space before d", " de", false, 0, "{}"},
    {"NUL before d", Bytes("\0de"), false, 0, "{}"},
};

class RootParseTest : public testing::TestWithParam<RootCase> {};

TEST_P(RootParseTest, GivesTheDefinedTree) {
    const RootCase& c = GetParam();
    CNodeDict root;
    ASSERT_EQ(ParseExact(root, c.input), c.ok) << c.note;
    // Checked for rejected inputs too: their rows expect "{}", so a failed parse may leave nothing
    // behind.
    EXPECT_EQ(DumpTree(root), c.tree) << c.note;
    if (c.ok) {
        EXPECT_EQ(root.m_nParsedLen, c.parsedLen) << c.note;
        EXPECT_GT(CheckTree(root), 0) << c.note;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RootParseTest, testing::ValuesIn(kRootCases), CaseName);

struct ValueCase {
    const char* note;
    std::string element;  // parsed as the value of key "v"
    const char* tree;
    int parsedLen;  // the value node's own parsed length
};

// The test puts "d1:v" before and "e" after each element, and some elements reach into that "e" or
// leave bytes to the root. "-5:abc" takes all that is left, the root's "e" included, so its value
// is 'abce' and its length 3 + 4 = 7. With 70 digits, the integer covers 'i', 63 digits and one
// more byte, 65 in all; the digits left over are read as the root's next key and don't touch "v".
const ValueCase kValueCases[] = {
    {"integer", "i42e", "i42", 4},
    {"negative", "i-3e", "i-3", 4},
    {"leading zeros", "i007e", "i7", 5},
    {"no digits", "ie", "i0", 2},
    {"plus sign", "i+5e", "i5", 4},
    {"sign alone", "i-e", "i0", 3},
    {"leading white space", "i \t\n9e", "i9", 6},
    {"letters copied, not converted", "i12abce", "i12", 7},
    {"stops at inner space", "i1 2e", "i1", 5},
    {"NUL ends the integer", Bytes("i1\0e"), "i1", 3},
    {"int64 max", "i9223372036854775807e", "i9223372036854775807", 21},
    {"int64 min", "i-9223372036854775808e", "i-9223372036854775808", 22},
    {"wraps to -1", "i18446744073709551615e", "i-1", 22},
    {"wraps to 0", "i18446744073709551616e", "i0", 22},
    {"62 digits", "i" + Digits(62) + "e", "i88487495638989332", 64},
    {"63 digits", "i" + Digits(63) + "e", kFirst63Digits, 65},
    {"70 digits cut to 63", "i" + Digits(70) + "e", kFirst63Digits, 65},
    {"string", "4:spam", "'spam'", 6},
    {"empty string", "0:", "''", 2},
    {"string of NUL bytes", Bytes("5:a\0b\0c"), "'a\\x00b\\x00c'", 7},
    {"space before length", " 3:abc", "'abc'", 6},
    {"plus before length", "+3:abc", "'abc'", 6},
    {"zero-padded length", "03:abc", "'abc'", 6},
    {"negative length takes the rest", "-5:abc", "'abce'", 7},
    {"empty list", "le", "[]", 2},
    {"mixed list", "li1e4:spame", "[i1,'spam']", 11},
    {"nested lists", "llelee", "[[],[]]", 6},
    {"list of dictionaries", "ld1:ai1eedee", "[{a:i1},{}]", 12},
    {"dictionary", "d1:xi1ee", "{x:i1}", 8},
};

class ValueParseTest : public testing::TestWithParam<ValueCase> {};

TEST_P(ValueParseTest, GivesNodeAndParsedLength) {
    const ValueCase& c = GetParam();
    CNodeDict root;
    ASSERT_TRUE(ParseExact(root, "d1:v" + c.element + "e")) << c.note;
    const INode* value = root.Lookup("v");
    ASSERT_NE(value, nullptr) << c.note;
    EXPECT_EQ(DumpTree(*value), c.tree) << c.note;
    // The node's own length, not the root's: it tells how far the parser moved on, which the
    // dumped tree alone would not show.
    EXPECT_EQ(value->m_nParsedLen, c.parsedLen) << c.note;
    EXPECT_GT(CheckTree(root), 0) << c.note;
}

INSTANTIATE_TEST_SUITE_P(Cases, ValueParseTest, testing::ValuesIn(kValueCases), CaseName);

TEST(NodeKindTest, ClassNamesAreTheKindTags) {
    CNodeDict root;
    // Each key is the letter of its value's kind, so "1:lle" is the key l with an empty list and
    // "1:dde" the key d with an empty dictionary.
    ASSERT_TRUE(ParseExact(root, "d1:ii1e1:s0:1:lle1:ddee"));
    EXPECT_EQ(root.GetClassName(), "CNodeDict");
    EXPECT_EQ(root.Lookup("i")->GetClassName(), "CNodeInt");
    EXPECT_EQ(root.Lookup("s")->GetClassName(), "CNodeStr");
    EXPECT_EQ(root.Lookup("l")->GetClassName(), "CNodeList");
    EXPECT_EQ(root.Lookup("d")->GetClassName(), "CNodeDict");
}

TEST(NodeStrTest, EmptyStringOwnsOneNulByte) {
    CNodeDict root;
    ASSERT_TRUE(ParseExact(root, "d1:v0:e"));
    const auto* s = LookupAs<CNodeStr>(root, "v");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_nLen, 0);
    // Callers may read m_pData[m_nLen] without a test for empty strings, so even a string of
    // length 0 needs storage for its NUL.
    ASSERT_NE(s->m_pData, nullptr);
    EXPECT_EQ(s->m_pData[0], '\0');
}

TEST(NodeStrTest, EqualStringsKeepTheirOwnParsedLengths) {
    // Equal bytes read through different length texts, and stray bytes of different widths.
    CNodeDict root;
    // The list splits into 1:x, 01:x, 1:x, then "x:" (a length text worth 0, 2 bytes), ":" (1
    // byte), "0:" and 2:xy. Strings with equal bytes must not share one parsed length: the three
    // 'x' take 3, 4 and 3 bytes. The single "e" closes the list; the end of the input closes the
    // root.
    ASSERT_TRUE(ParseExact(root, "d1:al1:x01:x1:xx::0:2:xye"));
    const auto* list = LookupAs<CNodeList>(root, "a");
    ASSERT_NE(list, nullptr);
    const std::vector<std::pair<std::string, int>> expected = {
        {"x", 3}, {"x", 4}, {"x", 3}, {"", 2}, {"", 1}, {"", 2}, {"xy", 4}};
    // Must stop the test on a mismatch, as the loop below indexes the list by the expected count.
    ASSERT_EQ(list->m_list.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto* s = NodeAs<CNodeStr>(list->m_list[i].get());
        ASSERT_NE(s, nullptr) << i;
        EXPECT_EQ(s->View(), expected[i].first) << i;
        EXPECT_EQ(s->m_nParsedLen, expected[i].second) << i;
        EXPECT_EQ(s->m_pData[s->m_nLen], '\0') << i;
    }
}

TEST(NodeStrTest, LargeBinaryStringIsCopiedWhole) {
    // Up to the size at which the copy is shared among threads, and beyond it at an odd size.
    for (const size_t size : {size_t{1} << 20, (size_t{40} << 20) + 3}) {
        std::string pieces(size, '\0');
        // The pattern repeats every 251 bytes, an odd prime, so a block copied to a place that is
        // off by a power of two does not match by chance.
        for (size_t i = 0; i < pieces.size(); ++i) pieces[i] = static_cast<char>(i * 7 % 251);
        CNodeDict root;
        ASSERT_TRUE(
            ParseExact(root, "d6:pieces" + std::to_string(pieces.size()) + ":" + pieces + "e"));
        const auto* s = LookupAs<CNodeStr>(root, "pieces");
        ASSERT_NE(s, nullptr);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings, up to 40 MB
        // each, on a mismatch.
        EXPECT_TRUE(s->View() == pieces) << size;
        EXPECT_EQ(s->m_pData[s->m_nLen], '\0');

        // An input freed right after may give back the pages of what was copied, never what
        // the tree still needs.
        std::string input = "d6:pieces" + std::to_string(pieces.size()) + ":" + pieces + "e";
        // A separate buffer of its own, since ParseConsuming may spoil what it reads; `pieces`
        // stays intact for the comparison.
        auto consumed = std::make_unique<char[]>(input.size());
        std::memcpy(consumed.get(), input.data(), input.size());
        CNodeDict again;
        ASSERT_TRUE(again.ParseConsuming(consumed.get(), input.size()));
        // Freed before the tree is read, so that a node still pointing into the input would show
        // as wrong bytes or as a sanitizer report.
        consumed.reset();
        const auto* t = LookupAs<CNodeStr>(again, "pieces");
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->View() == pieces) << size;
        // The whole input is counted, though parts of it may have been given back during the
        // parse.
        EXPECT_EQ(again.m_nParsedLen, static_cast<std::int32_t>(input.size()));
    }
}

// A large input's tree is written into pages that a helper takes ahead of the parser: every
// node over many huge pages must still read back as written.
TEST(NodeStrTest, LargeTreeReadsBackWhole) {
    constexpr int kCount = 600000;
    std::string input = "d5:itemsl";
    for (int i = 0; i < kCount; ++i) {
        const std::string text = "name-" + std::to_string(i);
        // For i = 12 this adds "d1:ii12e1:s7:name-12e". Number and text both follow from the
        // index, so a node that was overwritten or swapped with another is noticed.
        input +=
            "d1:ii" + std::to_string(i) + "e1:s" + std::to_string(text.size()) + ":" + text + "e";
    }
    input += "ee";
    CNodeDict root;
    ASSERT_TRUE(ParseExact(root, input));
    const auto* items = LookupAs<CNodeList>(root, "items");
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->m_list.size(), static_cast<size_t>(kCount));
    for (int i = 0; i < kCount; ++i) {
        const auto* item = NodeAs<CNodeDict>(items->m_list[static_cast<size_t>(i)].get());
        ASSERT_NE(item, nullptr) << i;
        const auto* number = LookupAs<CNodeInt>(*item, "i");
        const auto* text = LookupAs<CNodeStr>(*item, "s");
        // ASSERT here and below ends the test at the first bad item instead of reporting up to
        // 600000 of them.
        ASSERT_TRUE(number != nullptr && text != nullptr) << i;
        ASSERT_EQ(number->m_nValue, i);
        ASSERT_EQ(text->View(), "name-" + std::to_string(i));
    }
}

TEST(ReparseTest, TreeOutlivesTheInput) {
    CNodeDict root;
    {
        // This string dies with the block, and ParseExact has already freed its heap copy, so the
        // checks below can only read bytes that the tree owns.
        std::string input = "d4:name100:" + std::string(100, 'x') + "4:listli7eee";
        ASSERT_TRUE(ParseExact(root, input));
    }
    EXPECT_EQ(LookupAs<CNodeStr>(root, "name")->View(), std::string(100, 'x'));
    EXPECT_EQ(DumpTree(*root.Lookup("list")), "[i7]");
}

TEST(ReparseTest, ParsingAgainReplacesTheContent) {
    CNodeDict root;
    ASSERT_TRUE(ParseExact(root, "d1:ai1e1:bi2ee"));
    ASSERT_TRUE(ParseExact(root, "d1:ci3ee"));
    EXPECT_EQ(DumpTree(root), "{c:i3}");
    // The length belongs to the second input alone, 8 bytes; the first had 14.
    EXPECT_EQ(root.m_nParsedLen, 8);
}

TEST(ReparseTest, FailedParseLeavesTheRootEmpty) {
    // A wrong kind at the root, no input at all, and a byte that starts no container. The root
    // holds an entry before each, so it is the failed parse that must clear it.
    const std::vector<std::string> failing = {"le", "", "x"};
    for (const std::string& input : failing) {
        CNodeDict root;
        ASSERT_TRUE(ParseExact(root, "d1:ai1ee"));
        EXPECT_FALSE(ParseExact(root, input)) << input;
        EXPECT_EQ(DumpTree(root), "{}") << input;
    }
}

TEST(ReparseTest, EmptyBufferWithoutStorageLeavesTheRootEmpty) {
    // An empty file read into a vector has no storage: data() may be null.
    CNodeDict root;
    ASSERT_TRUE(ParseExact(root, "d1:ai1ee"));
    std::vector<char> empty;
    EXPECT_FALSE(root.Parse(empty.data(), empty.size()));
    EXPECT_EQ(DumpTree(root), "{}");
    // Fills the root again, so that the next failing call also has something to remove.
    ASSERT_TRUE(ParseExact(root, "d1:ai1ee"));
    EXPECT_FALSE(root.Parse(std::string_view()));
    EXPECT_EQ(DumpTree(root), "{}");
}

TEST(ReparseTest, RemoveAllLeavesARootThatParsesAgain) {
    CNodeDict root;
    ASSERT_TRUE(ParseExact(root, "d1:ali1eee"));
    // Emptying must leave the root usable: the parse below has to work on the same object and show
    // none of the old keys.
    root.RemoveAll();
    EXPECT_EQ(root.Lookup("a"), nullptr);
    ASSERT_TRUE(ParseExact(root, "d1:bi2ee"));
    EXPECT_EQ(DumpTree(root), "{b:i2}");
}

}  // namespace
