#pragma once

// Include only from .cpp files: it brings in libsodium's header.
#include <sodium.h>

#include "base/Error.h"

namespace irvo::base {

// The libsodium functions Irvo uses (SHA-256, Ed25519, base64), from the
// library loaded on first use rather than at launch. Loaded once, with
// sodium_init done; safe from any thread.
#define IRVO_SODIUM_FUNCTIONS(X)                                                                                       \
    X(sodium_bin2base64)                                                                                               \
    X(sodium_base642bin)                                                                                               \
    X(sodium_bin2hex)                                                                                                  \
    X(sodium_memzero)                                                                                                  \
    X(crypto_hash_sha256)                                                                                              \
    X(crypto_hash_sha256_init)                                                                                         \
    X(crypto_hash_sha256_update)                                                                                       \
    X(crypto_hash_sha256_final)                                                                                        \
    X(crypto_sign_keypair)                                                                                             \
    X(crypto_sign_detached)                                                                                            \
    X(crypto_sign_verify_detached)                                                                                     \
    X(crypto_sign_ed25519_sk_to_pk)                                                                                    \
    X(crypto_core_ed25519_is_valid_point)

struct Sodium {
#define IRVO_SODIUM_SLOT(name) decltype(&::name) name;
    IRVO_SODIUM_FUNCTIONS(IRVO_SODIUM_SLOT)
#undef IRVO_SODIUM_SLOT

    // The table, loading the library the first time; the same error every
    // time when it cannot be loaded.
    static const Result<const Sodium*>& load();
    // The table, or null when the library cannot be loaded (for callers whose
    // only failure is an empty or negative answer).
    static const Sodium* get();
};

} // namespace irvo::base
