/*
 * Fills the libarchive function table from the shared library the first time it is asked for, and
 * keeps that outcome for every later call.
 */
#include "sim/LibArchive.h"

#include "base/SharedLibrary.h"

namespace irvo::sim {

namespace {
    base::Result<const LibArchive*> loadOnce()
    {
        auto library = base::SharedLibrary::open("libarchive.so.13");
        if (!library)
            return std::unexpected(library.error());
        static LibArchive table {};
#define IRVO_LIBARCHIVE_LOAD(name)                                                                                     \
    if (auto found = library->symbol(#name))                                                                           \
        table.name = reinterpret_cast<decltype(table.name)>(*found);                                                   \
    else                                                                                                               \
        return std::unexpected(found.error());
        // Each listed symbol is looked up in turn, and the first one missing ends the load with
        // that lookup's error.
        IRVO_LIBARCHIVE_FUNCTIONS(IRVO_LIBARCHIVE_LOAD)
#undef IRVO_LIBARCHIVE_LOAD
        return &table;
    }
}

const base::Result<const LibArchive*>& LibArchive::load()
{
    // A function-local static is initialized once even with concurrent callers, so a failed load
    // is not retried.
    static const base::Result<const LibArchive*> loaded = loadOnce();
    return loaded;
}

} // namespace irvo::sim
