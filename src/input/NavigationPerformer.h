#pragma once

#include "platform/Accessibility.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace irvo::base {
class RunLoop;
class SerialQueue;
}
namespace irvo::platform {
class InputSources;
struct Platform;
}

namespace irvo {

enum class NavigationDirection { back, forward };

// Makes the frontmost application go back or forward: it presses the app's
// own menu item bound to Command-[ or Command-] (or to Command with the key in
// that place on the current layout), found through Accessibility and cached
// per process, and otherwise clicks mouse button 3 or 4. Menu searches and
// presses run on the serial queue "app.irvo.navigation".
class NavigationPerformer {
public:
    // Cached processes beyond this reset the cache to the newest one.
    static constexpr size_t cacheLimit = 20;
    static constexpr double menuTimeout = 0.5; // seconds per Accessibility message

    explicit NavigationPerformer(platform::Platform& platform);
    ~NavigationPerformer();
    NavigationPerformer(const NavigationPerformer&) = delete;
    NavigationPerformer& operator=(const NavigationPerformer&) = delete;

    // The one instance of the installed platform; main loop only, none while
    // no platform is installed.
    static NavigationPerformer* shared();
    // Any thread; returns at once. The front app is taken on `mainLoop`, by
    // the installed instance.
    static void perform(base::RunLoop& mainLoop, NavigationDirection direction);

    // "[" or "]", and the character of the key in that place on the current
    // layout (key code 33 or 30), upper-cased.
    static std::set<std::string> acceptedCharacters(platform::InputSources& sources, NavigationDirection direction);

    // For tests: waits until the queue has done what was handed to it, and
    // the processes cached then.
    size_t settle();

private:
    using Items = std::map<std::string, platform::AXElement>; // "[" or "]" → menu item
    void dispatch(NavigationDirection direction);
    void
    navigate(NavigationDirection direction, int32_t pid, std::set<std::string> back, std::set<std::string> forward);
    Items findNavigationItems(int32_t pid, const std::set<std::string>& back, const std::set<std::string>& forward);
    // Whether a press answered that the item is gone or refused, so that the
    // menus are searched (or the mouse button used) instead.
    bool pressFailedToStale(platform::AXElement item);

    platform::Platform& m_platform;
    std::map<int32_t, Items> m_cache; // used only on the queue
    std::unique_ptr<base::SerialQueue> m_queue;
};

} // namespace irvo
