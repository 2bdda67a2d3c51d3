// Long lists are read in parts side by side, from guessed beginnings that are proved before a
// part is kept. Whatever the guesses hit, the result must be the one an in-order reading
// gives: the same tree, or the same failure at the same place.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bencode/node.h"
#include "tests/bencode/parse_input.h"
#include "tests/bencode/tree_dump.h"

namespace {

struct Outcome {
    bool ok;
    CParseStatus status;
    std::string tree;
};

Outcome ParseWith(const std::string& input, size_t splitFrom, size_t maxMemory = 0,
                  int maxDepth = CParseLimits::kDefaultMaxDepth) {
    auto copy = std::make_unique<char[]>(input.size() + 1);
    std::memcpy(copy.get(), input.data(), input.size());
    CParseLimits limits;
    limits.nSplitFrom = splitFrom;
    limits.nMaxDepth = maxDepth;
    if (maxMemory > 0)
        limits.nMaxMemory = maxMemory;
    CNodeDict root;
    const bool ok = root.Parse(copy.get(), input.size(), limits);
    copy.reset();  // the tree must not need the input
    return {ok, root.ParseStatus(), ok ? DumpTree(root) : std::string()};
}

// Parses in order and in parts; expects the same outcome and returns the parts kept.
int ExpectSameInParts(const std::string& input, const std::string& note, size_t maxMemory = 0,
                      int maxDepth = CParseLimits::kDefaultMaxDepth) {
    const Outcome inOrder = ParseWith(input, 0, maxMemory, maxDepth);
    const Outcome inParts = ParseWith(input, 64, maxMemory, maxDepth);
    EXPECT_EQ(inParts.ok, inOrder.ok) << note;
    EXPECT_EQ(inParts.status.failure, inOrder.status.failure) << note;
    EXPECT_EQ(inParts.status.nPosition, inOrder.status.nPosition) << note;
    EXPECT_TRUE(inParts.tree == inOrder.tree) << note;
    EXPECT_EQ(inOrder.status.nPartsKept, 0) << note;
    return inParts.status.nPartsKept;
}

// A files-like list: `count` dictionaries of one shape.
std::string FileList(int count, const std::string& nameStem = "file-") {
    std::string list = "l";
    for (int i = 0; i < count; ++i) {
        const std::string name = nameStem + std::to_string(i);
        list += "d6:lengthi" + std::to_string(i * 37) + "e4:pathl3:dir" +
                std::to_string(name.size()) + ":" + name + "ee";
    }
    return list + "e";
}

// Many empty dictionaries (a tree many times its input) holding look-alikes of a file entry's
// first bytes: parts are guessed inside it, and reading it may outgrow the first part's room.
std::string BigElement() {
    std::string element = "d1:xl";
    for (int i = 0; i < 20; ++i) {
        for (int j = 0; j < 2000; ++j) element += "de";
        element += "24:d6:lengthi1e4:pathl3:dir";
    }
    return element + "ee";
}

std::string Root(const std::string& files, const std::string& after = "") {
    return "d4:infod5:files" + files + "4:name4:demo" + after + "ee";
}

TEST(ListParts, LongListIsReadInPartsIntoTheSameTree) {
    EXPECT_GT(ExpectSameInParts(Root(FileList(5000)), "files"), 1);
    // Followed by bytes that hold no element beginning, as the piece hashes do.
    EXPECT_GT(ExpectSameInParts(Root(FileList(5000), "6:pieces" + std::to_string(200000) + ":" +
                                                         std::string(200000, '\x5a')),
                                "files then pieces"),
              1);
}

TEST(ListParts, WrongGuessesAndOddEndsGiveTheInOrderResult) {
    // Names that hold the bytes an element begins with: guesses inside strings.
    const std::string fake = "d6:lengthi1e4:pathl3:dir";
    std::string tricky = "l";
    for (int i = 0; i < 3000; ++i) {
        const std::string name = (i % 3 ? "n" : fake + "x") + std::to_string(i);
        tricky += "d6:lengthi" + std::to_string(i) + "e4:pathl3:dir" + std::to_string(name.size()) +
                  ":" + name + "ee";
    }
    tricky += "e";
    const std::string files = FileList(4000);
    const std::string cases[][2] = {
        {"guesses inside names", Root(tricky)},
        // The list ends early; what follows looks like its elements.
        {"a short list, then look-alikes", Root(FileList(40), "5:other" + FileList(4000))},
        {"a list cut off by the input's end", Root(files).substr(0, files.size() * 2 / 3)},
        {"cut inside a late element", Root(files).substr(0, Root(files).size() - 9)},
        {"an element too deep in a late part",
         Root(files.substr(0, files.size() - 2000) + std::string(300, 'l') +
              files.substr(files.size() - 2000))},
        {"a stray end byte in a late part",
         Root(files.substr(0, files.size() / 2) + "e" + files.substr(files.size() / 2))},
        {"an element reaching far past later guesses",
         Root(FileList(3).substr(0, FileList(3).size() - 1) + BigElement() + files.substr(1))},
        {"NUL bytes in a late part",
         Root(files.substr(0, files.size() * 3 / 4) + std::string(5, '\0') +
              files.substr(files.size() * 3 / 4))},
    };
    for (const auto& [note, input] : cases) ExpectSameInParts(input, note);
}

TEST(ListParts, LimitsHoldAsInOrder) {
    const std::string input = Root(FileList(5000));
    // Too little memory left for parts: read in order, with the same result.
    ExpectSameInParts(input, "small limit", size_t{4} << 20);
    // Running out of memory fails at the same element either way.
    ExpectSameInParts(input, "limit hit", size_t{160} << 10);
    ExpectSameInParts(input, "too deep", 0, 2);
}

// Mutated long lists: cuts, inserted and changed bytes anywhere.
TEST(ListParts, MutatedListsMatchTheInOrderResult) {
    std::mt19937 gen(20261224);
    const std::string base = Root(FileList(3000));
    const std::string alphabet("dlie0123456789: \0x", 18);
    for (int round = 0; round < 200; ++round) {
        std::string input = base;
        const int changes = 1 + static_cast<int>(gen() % 4);
        for (int c = 0; c < changes; ++c) {
            const size_t at = gen() % input.size();
            const char letter = alphabet[gen() % alphabet.size()];
            switch (gen() % 4) {
                case 0:
                    input.resize(at);
                    break;
                case 1:
                    input.insert(at, 1, letter);
                    break;
                case 2:
                    input.erase(at, 1);
                    break;
                default:
                    input[at] = letter;
            }
            if (input.empty())
                input = "d";
        }
        ExpectSameInParts(input, "round " + std::to_string(round));
    }
}

// A consuming parse gives back the input's pages behind long strings it copies. A part read
// from a wrong guess inside a long string may see long strings that are not there: it must not
// give their pages back, or the in-order reading would copy zeros.
TEST(ListParts, ConsumingParseKeepsInputThatPartsMayReadAgain) {
    std::string big;
    while (big.size() < (size_t{40} << 20)) {
        big += std::string(size_t{1} << 20, 'a');
        big += "d6:lengthi1e4:pathl3:dir17000000:";
    }
    const std::string input =
        Root("l" + FileList(2).substr(1, FileList(2).size() - 2) + "d1:x" +
             std::to_string(big.size()) + ":" + big + "e" + FileList(2000).substr(1));
    CParseLimits limits;
    limits.nSplitFrom = 64;
    std::vector<char> consumed(input.begin(), input.end());
    CNodeDict inParts;
    ASSERT_TRUE(inParts.ParseConsuming(consumed.data(), consumed.size(), limits));
    CNodeDict inOrder;
    ASSERT_TRUE(ParseExact(inOrder, input));
    EXPECT_TRUE(DumpTree(inParts) == DumpTree(inOrder));
}

}  // namespace
