/*
 * Extends MacFixture for AppKit tests with the simulated platform and helpers that inject hardware
 * input in global top-left points. The helpers cover clicks, pointer moves, stepped drags and key
 * down/up pairs. Each helper sets the pointer before injecting where it matters, and ends with
 * runUntilIdle so the effects have landed when the test checks. It also converts window-local
 * points to global ones through the window server's frame, and supplies a folder for rendered
 * PNGs.
 */
#pragma once

#include "appkit/AppKit.h"
#include "appkit/Window.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace irvo::test {

// A simulated Mac for the AppKit side of the kit: windows, panels, status
// items and the compositor over the default desktop.
class AppKitFixture : public MacFixture {
protected:
    platform::Platform& platform() { return mac->platform(); }
    // Hardware input at a global top-left point.
    void click(platform::Point p, platform::MouseButton button = platform::MouseButton::left)
    {
        using platform::EventType;
        // Only a right button selects the right-mouse events; any other button is sent as
        // left-mouse events.
        auto down = button == platform::MouseButton::right ? EventType::rightMouseDown : EventType::leftMouseDown;
        auto up = button == platform::MouseButton::right ? EventType::rightMouseUp : EventType::leftMouseUp;
        // The pointer is moved before the events are injected, so code that reads the pointer
        // location sees p.
        mac->events().setPointerLocation(p);
        mac->events().inject(platform::Event::mouse(down, p, button));
        mac->events().inject(platform::Event::mouse(up, p, button));
        mac->runUntilIdle();
    }
    void moveTo(platform::Point p)
    {
        mac->events().setPointerLocation(p);
        mac->events().inject(platform::Event::mouse(platform::EventType::mouseMoved, p, platform::MouseButton::left));
        mac->runUntilIdle();
    }
    void drag(platform::Point from, platform::Point to, int steps = 4)
    {
        using platform::EventType;
        mac->events().setPointerLocation(from);
        mac->events().inject(platform::Event::mouse(EventType::leftMouseDown, from, platform::MouseButton::left));
        for (int i = 1; i <= steps; ++i) {
            // Positions are interpolated linearly and the last step lands exactly on `to`. For
            // example, with four steps from x 0 to 100 the drags go to 25, 50, 75 and 100.
            platform::Point p {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps};
            mac->events().setPointerLocation(p);
            mac->events().inject(platform::Event::mouse(EventType::leftMouseDragged, p, platform::MouseButton::left));
        }
        mac->events().inject(platform::Event::mouse(EventType::leftMouseUp, to, platform::MouseButton::left));
        mac->runUntilIdle();
    }
    void key(uint16_t keyCode, std::string characters = {}, uint64_t flags = 0)
    {
        // Both character fields get the same text, and the key up is a copy of the key down, so it
        // carries the same characters and flags.
        auto down = platform::Event::keyboard(keyCode, true);
        down.characters = characters;
        down.charactersIgnoringModifiers = characters;
        down.flags = flags;
        auto up = down;
        up.type = platform::EventType::keyUp;
        mac->events().inject(down);
        mac->events().inject(up);
        mac->runUntilIdle();
    }
    // A window's frame in global top-left points, as the window server keeps it.
    platform::Rect topLeft(const ui::Window& w) { return mac->windowServer().params(w.windowNumber()).frame; }
    // Adds the local point to the window server's frame origin, so `local` must already include
    // any offset of the content inside the window.
    platform::Point globalPoint(const ui::Window& w, ui::Point local)
    {
        auto f = topLeft(w);
        return {f.x + local.x, f.y + local.y};
    }
    static std::filesystem::path outputDir()
    {
        auto dir = std::filesystem::path(::testing::TempDir()) / "irvo-ui";
        // IRVO_UI_PNG_DIR, when set, replaces the temporary folder, and whichever folder is chosen
        // is created if missing.
        if (const char* env = std::getenv("IRVO_UI_PNG_DIR"))
            dir = env;
        std::filesystem::create_directories(dir);
        return dir;
    }
};

} // namespace irvo::test
