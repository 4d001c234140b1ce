#pragma once

// Include only from .cpp files: it brings in SDL's header.
#include <SDL.h>

#include "base/Error.h"

namespace irvo::host {

// The SDL functions the window host calls, listed once for the table and its loading.
#define IRVO_SDL_FUNCTIONS(X)                                                                                          \
    X(SetHint)                                                                                                         \
    X(GetError)                                                                                                        \
    X(InitSubSystem)                                                                                                   \
    X(QuitSubSystem)                                                                                                   \
    X(GetCurrentVideoDriver)                                                                                           \
    X(GetDisplayUsableBounds)                                                                                          \
    X(CreateWindow)                                                                                                    \
    X(DestroyWindow)                                                                                                   \
    X(GetWindowSize)                                                                                                   \
    X(SetWindowSize)                                                                                                   \
    X(SetWindowTitle)                                                                                                  \
    X(GetWindowSurface)                                                                                                \
    X(UpdateWindowSurface)                                                                                             \
    X(UpdateWindowSurfaceRects)                                                                                        \
    X(CreateRGBSurfaceWithFormatFrom)                                                                                  \
    X(FreeSurface)                                                                                                     \
    X(SetSurfaceBlendMode)                                                                                             \
    X(FillRect)                                                                                                        \
    X(MapRGB)                                                                                                          \
    X(UpperBlit)                                                                                                       \
    X(RegisterEvents)                                                                                                  \
    X(PushEvent)                                                                                                       \
    X(PollEvent)                                                                                                       \
    X(WaitEventTimeout)                                                                                                \
    X(StartTextInput)                                                                                                  \
    X(StopTextInput)                                                                                                   \
    X(CaptureMouse)

// SDL, loaded when the first window opens: with its video, audio and input
// backends it brings some thirty-five libraries that a headless run never
// needs. Loaded once and kept; safe from any thread.
struct Sdl {
#define IRVO_SDL_SLOT(name) decltype(&SDL_##name) name;
    IRVO_SDL_FUNCTIONS(IRVO_SDL_SLOT)
#undef IRVO_SDL_SLOT

    // The table, loading the library the first time; the same error every
    // time when it cannot be loaded.
    static const base::Result<const Sdl*>& load();
};

} // namespace irvo::host
