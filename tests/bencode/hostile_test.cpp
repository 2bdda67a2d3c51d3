// Inputs crafted to break a parser: each must give a defined result without touching memory
// outside the input (run under ASan and UBSan).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "bencode/node.h"
#include "tests/bencode/parse_input.h"
#include "tests/bencode/tree_dump.h"

namespace {

// Nesting accepted below the root; one level more fails the whole parse.
constexpr int kDeepestAccepted = 256;

std::string NestedLists(int depth) {
    return "d1:a" + std::string(static_cast<size_t>(depth), 'l') +
           std::string(static_cast<size_t>(depth), 'e') + "e";
}

std::string NestedDicts(int depth) {
    std::string out = "d";
    for (int i = 0; i < depth; ++i) out += "1:ad";
    return out + std::string(static_cast<size_t>(depth) + 1, 'e');
}

TEST(DepthLimitTest, AcceptsNestingUpToTheLimit) {
    CNodeDict root;
    EXPECT_TRUE(ParseExact(root, NestedLists(kDeepestAccepted)));
    EXPECT_EQ(CheckTree(root), kDeepestAccepted + 1);
    EXPECT_TRUE(ParseExact(root, NestedDicts(kDeepestAccepted)));
    EXPECT_EQ(CheckTree(root), kDeepestAccepted + 1);
}

TEST(DepthLimitTest, FailsWhollyOneLevelBeyond) {
    CNodeDict root;
    EXPECT_FALSE(ParseExact(root, NestedLists(kDeepestAccepted + 1)));
    EXPECT_EQ(DumpTree(root), "{}");
    EXPECT_FALSE(ParseExact(root, NestedDicts(kDeepestAccepted + 1)));
    EXPECT_EQ(DumpTree(root), "{}");
}

TEST(DepthLimitTest, DeepValueAfterGoodEntriesIsNotHalfAccepted) {
    CNodeDict root;
    EXPECT_FALSE(ParseExact(root, "d1:ai1e1:b" + std::string(300, 'l') + "e1:ci2ee"));
    EXPECT_EQ(DumpTree(root), "{}");
}

TEST(HostileInputTest, MegabyteOfListOpenersAfterD) {
    CNodeDict root;
    EXPECT_FALSE(ParseExact(root, "d" + std::string(1 << 20, 'l')));
    EXPECT_EQ(DumpTree(root), "{}");
    EXPECT_FALSE(ParseExact(root, "d1:a" + std::string(1 << 20, 'l')));
    EXPECT_EQ(DumpTree(root), "{}");
}

TEST(HostileInputTest, MegabyteOfDictionaryOpeners) {
    // Each key swallows 33 bytes as a length text, then a "d" value nests one level more.
    CNodeDict root;
    EXPECT_FALSE(ParseExact(root, std::string(1 << 20, 'd')));
    EXPECT_EQ(DumpTree(root), "{}");
}

TEST(HostileInputTest, MegabyteOfShortElements) {
    std::string input = "d1:al";
    while (input.size() < (1 << 20)) input += "i1e0:le";
    CNodeDict root;
    ASSERT_TRUE(ParseExact(root, input));  // cut short: the list runs to the end
    EXPECT_GT(CheckTree(root), 3 * 100000);
}

TEST(HostileInputTest, HugeAndNegativeLengthsStayInsideTheInput) {
    const std::string cases[] = {
        "d1:a2147483647:",
        "d1:a2147483647:abc",
        "d2147483647:abc",
        "d1:a-5:",
        "d1:a-5:ab",
        "d-5:ab",
        "d1:a-2147483648:xyz",
        "d1:a4294967295:xyz",
        "d1:a99999999999999999999:x",
        "d1:a-1:",
        "l2147483647:",
        "d1:ali2147483647:e",
    };
    for (const std::string& input : cases) {
        CNodeDict root;
        bool ok = ParseExact(root, input);
        EXPECT_EQ(ok, input[0] == 'd') << input;
        if (ok) {
            EXPECT_GT(CheckTree(root), 0) << input;
            EXPECT_LE(root.m_nParsedLen, static_cast<int>(input.size()) + 3) << input;
        }
    }
}

TEST(HostileInputTest, RandomBytesGiveDefinedTrees) {
    // Random inputs, half over the bencode alphabet so that deeper structure is reached.
    std::mt19937 gen(20240601);
    const std::string alphabet = std::string("dlie0123456789:-+ x", 19) + '\0';
    for (int round = 0; round < 3000; ++round) {
        std::uniform_int_distribution<size_t> lengthOf(0, round % 10 == 0 ? 20000 : 300);
        size_t length = lengthOf(gen);
        std::string input(length, '\0');
        bool biased = round % 2 == 0;
        for (char& c : input) {
            c = biased ? alphabet[gen() % alphabet.size()] : static_cast<char>(gen() & 0xFF);
        }
        if (!input.empty() && round % 4 != 3)
            input[0] = 'd';
        CNodeDict root;
        bool ok = ParseExact(root, input);
        if (!ok) {
            ASSERT_EQ(DumpTree(root), "{}") << round;
            continue;
        }
        ASSERT_GT(CheckTree(root), 0) << round;
        // Containers still open at the end each count one byte beyond it.
        ASSERT_LE(root.m_nParsedLen, static_cast<int>(length) + kDeepestAccepted + 3) << round;
    }
}

}  // namespace
