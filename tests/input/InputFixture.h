#pragma once

#include "app/AppContext.h"
#include "input/FinderCutPaste.h"
#include "input/KeyboardIndicator.h"
#include "input/KeyboardTap.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace irvo::test {

using platform::Event;
namespace EventFlags = platform::EventFlags;
using platform::EventType;

// The keyboard tap with its three handlers as the app wires them (a
// stand-in switcher that claims Command-Tab, the Finder tweaks, the keyboard
// indicator) on a trusted simulated Mac with the Finder in front.
class InputFixture : public MacFixture {
protected:
    InputFixture()
    {
        mac->privacy().setTrusted(true);
        tap = std::make_shared<KeyboardTap>(mac->platform());
        KeyboardTap::current = tap;
    }

    void wire()
    {
        tap->handlers = {
            [this](EventType type, Event& e) {
                seen.push_back({0, type});
                return type == EventType::keyDown && e.keyCode() == 48 && (e.flags & EventFlags::command);
            },
            [this](EventType type, Event& e) {
                seen.push_back({1, type});
                return finder.handle(type, e);
            },
            [this](EventType type, Event& e) {
                seen.push_back({2, type});
                return indicator.handle(type, e);
            },
        };
        tap->refresh();
    }

    // One press of a key as the keyboard sends it: down, then up.
    void press(uint16_t keyCode, uint64_t flags = 0, bool repeat = false)
    {
        for (bool down : {true, false}) {
            Event e = Event::keyboard(keyCode, down);
            e.flags = flags;
            if (repeat)
                e.setIntegerField(platform::EventField::keyboardEventAutorepeat, 1);
            mac->events().inject(e);
        }
    }
    void flags(uint64_t flags)
    {
        Event e;
        e.type = EventType::flagsChanged;
        e.flags = flags;
        mac->events().inject(e);
    }
    // Key downs the frontmost app received, as (key code, flags).
    std::vector<std::pair<uint16_t, uint64_t>> deliveredDowns() const
    {
        std::vector<std::pair<uint16_t, uint64_t>> out;
        for (auto& e : mac->events().delivered())
            if (e.type == EventType::keyDown)
                out.push_back({e.keyCode(), e.flags});
        return out;
    }

    AppContext::Installation context {mac->platform()};
    FinderCutPaste finder {mac->platform()};
    KeyboardIndicator indicator {mac->platform()};
    std::shared_ptr<KeyboardTap> tap;
    std::vector<std::pair<int, EventType>> seen; // (handler, type)
};

} // namespace irvo::test
