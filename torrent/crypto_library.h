#pragma once

#include <openssl/evp.h>

#include <optional>

// libcrypto's entry points as the digests call them. The program does not link libcrypto: it
// loads the shared library when a torrent's info hash is first asked for (the properties, a
// tracker query), since mapping it before main would slow every start and loading a torrent
// never hashes. Types still come from <openssl/evp.h>; each entry has the type of libcrypto's
// own declaration.
struct CryptoLibrary {
    decltype(&::EVP_Digest) digest = nullptr;
    decltype(&::EVP_sha1) sha1 = nullptr;
    decltype(&::EVP_sha256) sha256 = nullptr;
};

// The library, loaded on the first call in the process; later calls, from any thread, get the
// same table. Null when the library cannot be loaded or lacks one of the entry points: then
// every call answers null. The library is never unloaded.
const CryptoLibrary* Crypto();

// One attempt to load libcrypto by `soname`; Crypto() makes it once with the soname of the
// libcrypto the program was built against.
std::optional<CryptoLibrary> LoadCryptoLibrary(const char* soname);
