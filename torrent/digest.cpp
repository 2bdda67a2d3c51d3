/*
 * Hashes bytes in one call: both public functions fetch the shared libcrypto table, then hand its
 * algorithm and the caller's array to Digest.
 */
#include "torrent/digest.h"

#include "torrent/crypto_library.h"

namespace {

bool Digest(const CryptoLibrary& crypto, std::string_view bytes, const EVP_MD* type,
            std::uint8_t* out, unsigned expected) {
    unsigned length = 0;
    // Success needs both EVP_Digest's 1 and a full-length result, 20 bytes for SHA-1.
    return crypto.digest(bytes.data(), bytes.size(), out, &length, type, nullptr) == 1 &&
           length == expected;
}

}  // namespace

bool ComputeSha1(std::string_view bytes, Sha1Digest& digest) {
    const CryptoLibrary* crypto = Crypto();
    return crypto != nullptr &&
           Digest(*crypto, bytes, crypto->sha1(), digest.data(), digest.size());
}

bool ComputeSha256(std::string_view bytes, Sha256Digest& digest) {
    const CryptoLibrary* crypto = Crypto();
    // With no library, && stops before the dereference and digest keeps its old bytes.
    return crypto != nullptr &&
           Digest(*crypto, bytes, crypto->sha256(), digest.data(), digest.size());
}
