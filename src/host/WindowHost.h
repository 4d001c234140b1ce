#pragma once

#include "base/Error.h"
#include "base/RunLoop.h"
#include "base/Signal.h"
#include "host/ScreenLayout.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

union SDL_Event;
struct SDL_Surface;
struct SDL_Window;

namespace irvo::sim {
class Mac;
}

namespace irvo::ui {
class Compositor;
}

namespace irvo::host {

class HardwareInput;

// Window mode: one SDL2 window that shows a simulated screen (the built-in
// one first, at a scale where its text reads) or all of them side by side,
// and turns the real mouse and keyboard into hardware input of the simulated
// Mac. Control-Option-S (Ctrl+Alt+S) goes to the next screen, then to all
// side by side; that key stays with the window, the Mac never sees it. Drawn in software (no GPU:
// SDL_FRAMEBUFFER_ACCELERATION=0), and only when a screen changed (the compositor says so, the layout changed or the
// window system lost the picture), at most 60 times a second; then only the
// parts of the screens that changed are copied and sent to the window system.
// Closing the window asks the app to quit, as the system does at shutdown.
// While the main loop has nothing to do it waits for SDL's events, with a
// timeout only for its next timer, and handles them there: everything stays
// on the main thread, and at rest the process sleeps.
class WindowHost {
public:
    struct Options {
        std::optional<double> scale; // window pixels per point, else fitted to the display
    };
    // The key that switches the view, as the window's title names it.
    static constexpr const char* nextViewKey = "Ctrl+Alt+S";

    // Fails with SDL's reason where there is no video device.
    static base::Result<std::unique_ptr<WindowHost>>
    open(sim::Mac& mac, ui::Compositor& compositor, HardwareInput& input, Options options = {});
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // Handles what SDL has queued (the main loop's wait calls it; tests call
    // it after pushing events).
    void pump();
    // Draws every screen into the window now.
    void draw();
    const ScreenLayout& layout() const { return m_layout; }
    const ScreenLayout::View& view() const { return m_view; }
    // The next screen alone, after the last one all side by side, then the
    // first again; the window takes the new view's size.
    void showNextView();
    std::string title() const;
    SDL_Window* window() const { return m_window; }
    // How many times the window was drawn (the screens asked for what changed).
    uint64_t frames() const { return m_frames; }
    // How many of those sent pixels to the window system, and how many the last one sent.
    uint64_t presentedFrames() const { return m_presented; }
    int64_t presentedPixels() const { return m_presentedPixels; }

private:
    class EventWait;

    WindowHost(
        sim::Mac& mac, ui::Compositor& compositor, HardwareInput& input, SDL_Window* window, ScreenLayout::View view);
    void relayout();
    // Marks the window for drawing at the next allowed frame.
    void setNeedsDraw();
    void handle(const SDL_Event& event);
    void flushPendingKey();

    sim::Mac& m_mac;
    ui::Compositor& m_compositor;
    HardwareInput& m_input;
    SDL_Window* m_window = nullptr;
    ScreenLayout::View m_view;
    ScreenLayout m_layout;
    bool m_dirty = true;
    bool m_needsWhole = true;
    SDL_Surface* m_surface = nullptr;
    // The picture of each screen the window shows, by the compositor's serial.
    std::map<uint32_t, uint64_t> m_shown;
    uint64_t m_frames = 0;
    uint64_t m_presented = 0;
    int64_t m_presentedPixels = 0;
    base::Duration m_lastDraw {};
    base::Timer m_frameTimer;
    std::unique_ptr<EventWait> m_eventWait;
    base::Subscription m_needsDisplay;
    base::Subscription m_screensChanged;

    // A text key waits for the text SDL reports with it, so the key event
    // carries what was really typed (dead keys, input methods, any layout).
    std::optional<uint16_t> m_pendingKey;
    bool m_pendingRepeat = false;
    bool m_swallowText = false;
    bool m_viewKeyDown = false;
    std::map<uint16_t, std::string> m_downCharacters; // what each held key typed, for its key-up
};

} // namespace irvo::host
