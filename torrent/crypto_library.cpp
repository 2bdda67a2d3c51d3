#include "torrent/crypto_library.h"

#include "platform/shared_library.h"

// The soname of the libcrypto found at build time, which the build passes in; the fallback is
// the one of OpenSSL 3.
#ifndef QF_CRYPTO_SONAME
#define QF_CRYPTO_SONAME "libcrypto.so.3"
#endif

std::optional<CryptoLibrary> LoadCryptoLibrary(const char* soname) {
    void* library = OpenSharedLibrary(soname);
    if (library == nullptr) {
        return std::nullopt;
    }
    CryptoLibrary crypto;
    const bool resolved = ResolveSharedLibraryEntry(library, "EVP_Digest", crypto.digest) &&
                          ResolveSharedLibraryEntry(library, "EVP_sha1", crypto.sha1) &&
                          ResolveSharedLibraryEntry(library, "EVP_sha256", crypto.sha256);
    if (!resolved) {
        return std::nullopt;
    }
    return crypto;
}

const CryptoLibrary* Crypto() {
    // A function-local static: the first caller loads, concurrent first callers wait for it.
    static const std::optional<CryptoLibrary> library = LoadCryptoLibrary(QF_CRYPTO_SONAME);
    return library ? &*library : nullptr;
}
