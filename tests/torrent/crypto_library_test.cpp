// libcrypto loaded at the first digest rather than linked: the build's soname loads with every
// entry point and the digests through it match published vectors; an attempt that finds no
// library, or one without libcrypto's entry points, gives no table.
#include "torrent/crypto_library.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/case_name.h"
#include "text/format.h"
#include "torrent/digest.h"

namespace {

template <size_t N>
std::string Hex(const std::array<std::uint8_t, N>& bytes) {
    return BytesToHex(bytes.data(), static_cast<std::int32_t>(N), "");
}

TEST(CryptoLibrary, TheBuildsLibraryLoadsOnce) {
    const CryptoLibrary* crypto = Crypto();
    ASSERT_NE(crypto, nullptr);
    EXPECT_EQ(Crypto(), crypto);
}

struct VectorCase {
    const char* note;
    std::string message;
    const char* sha1;
    const char* sha256;
};

const VectorCase kVectors[] = {
    {"empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
     "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
     "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    // 448 bits: the padding spills into a second block.
    {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    // Info values hold raw bytes: the whole view is hashed, not a C string up to the NUL.
    {"bytes past a NUL", std::string("a\0b", 3), "4a3dec2d1f8245280855c42db0ee4239f917fdb8",
     "59b271ae1bbcb1d31d41929817f4b16fb439eb4f31520b5ad1d5ce98920a7138"},
};

class CryptoDigest : public testing::TestWithParam<VectorCase> {};

TEST_P(CryptoDigest, MatchesTheVector) {
    const VectorCase& row = GetParam();
    Sha1Digest sha1{};
    ASSERT_TRUE(ComputeSha1(row.message, sha1));
    EXPECT_EQ(Hex(sha1), row.sha1);
    Sha256Digest sha256{};
    ASSERT_TRUE(ComputeSha256(row.message, sha256));
    EXPECT_EQ(Hex(sha256), row.sha256);
}

INSTANTIATE_TEST_SUITE_P(Cases, CryptoDigest, testing::ValuesIn(kVectors), CaseName);

struct UnloadableCase {
    const char* note;
    const char* soname;
};

const UnloadableCase kUnloadable[] = {
    {"no such library", "libquenfold-absent.so.0"},
    {"a library without libcrypto's entry points", "libm.so.6"},
};

class CryptoLibraryUnloadable : public testing::TestWithParam<UnloadableCase> {};

TEST_P(CryptoLibraryUnloadable, GivesNoTable) {
    EXPECT_FALSE(LoadCryptoLibrary(GetParam().soname).has_value());
}

INSTANTIATE_TEST_SUITE_P(Cases, CryptoLibraryUnloadable, testing::ValuesIn(kUnloadable), CaseName);

}  // namespace
