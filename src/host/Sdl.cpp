/*
 * Loads the SDL shared library on the first request and binds each listed function into one static
 * table, reporting any binding that fails through a single result. The outcome, table or error, is
 * computed once by a function-local static and returned by reference after that.
 */
#include "host/Sdl.h"

#include "base/SharedLibrary.h"

namespace irvo::host {

namespace {
    base::Result<const Sdl*> loadOnce()
    {
        auto library = base::SharedLibrary::open("libSDL2-2.0.so.0");
        if (!library)
            return std::unexpected(library.error());
        static Sdl sdl {};
        base::Result<void> missing;
#define IRVO_SDL_GET(name) library->bind(sdl.name, "SDL_" #name, missing);
        IRVO_SDL_FUNCTIONS(IRVO_SDL_GET)
#undef IRVO_SDL_GET
        if (!missing)
            return std::unexpected(missing.error());
        return &sdl;
    }
}

const base::Result<const Sdl*>& Sdl::load()
{
    static const base::Result<const Sdl*> loaded = loadOnce();
    return loaded;
}

} // namespace irvo::host
