/*
 * Loads libsodium on first use and fills a static table of its functions. The result, either the
 * table or the first error, is computed once in a function-local static and returned by reference
 * ever after.
 */
#include "base/Sodium.h"

#include "base/SharedLibrary.h"

namespace irvo::base {

namespace {
    Result<const Sodium*> loadOnce()
    {
        auto library = SharedLibrary::open("libsodium.so.23");
        if (!library)
            return std::unexpected(library.error());
        auto init = library->symbol("sodium_init");
        if (!init)
            return std::unexpected(init.error());
        // A negative return means failure; 1 (already initialized) counts as success.
        if (reinterpret_cast<decltype(&::sodium_init)>(*init)() < 0)
            return fail("library", "libsodium could not start");
        static Sodium table {};
#define IRVO_SODIUM_LOAD(name)                                                                                         \
    if (auto found = library->symbol(#name))                                                                           \
        table.name = reinterpret_cast<decltype(table.name)>(*found);                                                   \
    else                                                                                                               \
        return std::unexpected(found.error());
        // Expands to one lookup per name in IRVO_SODIUM_FUNCTIONS; the first missing symbol aborts
        // the load.
        IRVO_SODIUM_FUNCTIONS(IRVO_SODIUM_LOAD)
#undef IRVO_SODIUM_LOAD
        return &table;
    }
}

const Result<const Sodium*>& Sodium::load()
{
    // Static initialization is thread-safe, so concurrent first callers share one load.
    static const Result<const Sodium*> loaded = loadOnce();
    return loaded;
}

const Sodium* Sodium::get()
{
    const auto& loaded = load();
    return loaded ? *loaded : nullptr;
}

} // namespace irvo::base
