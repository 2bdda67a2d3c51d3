/*
 * Both hashes share one helper and differ only in algorithm and expected length.
 */
#include "torrent/digest.h"

#include <openssl/evp.h>

namespace {

bool Digest(std::string_view bytes, const EVP_MD* type, std::uint8_t* out, unsigned expected) {
    unsigned length = 0;
    // `out` must already have room for the whole digest, since the length is compared only after
    // writing.
    return EVP_Digest(bytes.data(), bytes.size(), out, &length, type, nullptr) == 1 &&
           length == expected;
}

}  // namespace

bool ComputeSha1(std::string_view bytes, Sha1Digest& digest) {
    return Digest(bytes, EVP_sha1(), digest.data(), digest.size());
}

bool ComputeSha256(std::string_view bytes, Sha256Digest& digest) {
    return Digest(bytes, EVP_sha256(), digest.data(), digest.size());
}
