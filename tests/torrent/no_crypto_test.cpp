// The digests and the identity when libcrypto cannot be loaded (this test is built with a
// soname that names no library): nothing is hashed, the identity says that the hashing failed
// whatever hashes the kind has, and no magnet link is made.
#include <gtest/gtest.h>

#include <string>

#include "tests/torrent/bencode_writer.h"
#include "torrent/crypto_library.h"
#include "torrent/digest.h"
#include "torrent/torrent_facts.h"
#include "torrent/torrent_file.h"
#include "torrent/torrent_identity.h"

using namespace bencode_writer;

namespace {

TEST(NoCrypto, DigestsFail) {
    EXPECT_EQ(Crypto(), nullptr);
    Sha1Digest sha1{};
    EXPECT_FALSE(ComputeSha1("abc", sha1));
    Sha256Digest sha256{};
    EXPECT_FALSE(ComputeSha256("abc", sha256));
}

TEST(NoCrypto, IdentityOfEveryKindIsHashFailed) {
    const std::string tree = Dict({{"a", Dict({{"", Dict({{"length", Int(5)}})}})}});
    struct Row {
        const char* note;
        std::string info;
    } const rows[] = {
        {"v1", Dict({{"name", Str("a")}, {"pieces", Str("")}})},
        {"v2", Dict({{"file tree", tree}, {"meta version", Int(2)}, {"name", Str("a")}})},
        {"hybrid", Dict({{"file tree", tree},
                         {"meta version", Int(2)},
                         {"name", Str("a")},
                         {"pieces", Str("")}})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.note);
        const std::string file =
            Dict({{"announce", Str("http://127.0.0.1:1/a")}, {"info", row.info}});
        CTorrentFile torrent;
        ASSERT_TRUE(torrent.LoadFromBytes(file));
        const CTorrentFacts facts = ReadTorrentFacts(torrent.m_root);
        const CTorrentIdentity identity = IdentifyTorrent(file, facts);
        EXPECT_EQ(identity.m_state, IdentityState::HashFailed);
        EXPECT_FALSE(identity.m_bHasV1);
        EXPECT_FALSE(identity.m_bHasV2);
        EXPECT_EQ(MakeMagnetLink(identity, facts), "");
    }
}

}  // namespace
