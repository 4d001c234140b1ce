/*
 * Performs back or forward in the frontmost app. It prefers pressing the app's menu item bound to
 * Command-[ or Command-], or to the characters the current layout puts on those keys, and
 * otherwise posts a synthetic mouse button. `perform` hops to the main loop to reach the shared
 * instance. `dispatch` reads the frontmost pid and the accepted characters there, then hands the
 * accessibility work to a serial queue. Only tasks on that queue touch `m_cache`, a per-pid map
 * from key to menu item; `settle` reads it through a synchronous call.
 */
#include "input/NavigationPerformer.h"

#include "app/AppContext.h"
#include "app/KeyboardLayout.h"
#include "app/SyntheticEvent.h"
#include "base/RunLoop.h"
#include "base/SerialQueue.h"
#include "base/Text.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"

namespace irvo {

using platform::AXElement;
using platform::AXError;
using platform::AXValue;

namespace navigation_detail {

    constexpr uint16_t backKeyCode = 33; // "[" on the U.S. layout
    constexpr uint16_t forwardKeyCode = 30; // "]"
    constexpr int64_t backButton = 3;
    constexpr int64_t forwardButton = 4;

    std::string keyOf(NavigationDirection direction) { return direction == NavigationDirection::back ? "[" : "]"; }

    // One attribute of the expected kind, else none.
    template <class T> std::optional<T> attribute(platform::Accessibility& ax, AXElement element, const char* name)
    {
        auto value = ax.copyAttribute(element, name);
        if (!value)
            return std::nullopt;
        // A value of another kind, such as a string where a number is expected, counts as missing.
        if (auto* v = std::get_if<T>(&*value))
            return *v;
        return std::nullopt;
    }

    std::vector<AXElement> children(platform::Accessibility& ax, AXElement element)
    {
        auto list = ax.copyElements(element, "AXChildren");
        return list ? std::move(*list) : std::vector<AXElement> {};
    }

    // Accessibility hands the modifiers over as a number; only a whole 0
    // (Command alone) counts.
    bool commandOnly(const std::optional<double>& modifiers) { return modifiers && *modifiers == 0.0; }

} // namespace navigation_detail

// A serial queue runs navigations one at a time and in order, so `m_cache` is never used by two
// tasks at once.
NavigationPerformer::NavigationPerformer(platform::Platform& platform)
    : m_platform(platform)
    , m_queue(std::make_unique<base::SerialQueue>("app.irvo.navigation", base::QualityOfService::userInteractive))
{
}

// The queue finishes what it holds before the cache goes.
NavigationPerformer::~NavigationPerformer() { m_queue.reset(); }

// May return null; `perform` checks before using it.
NavigationPerformer* NavigationPerformer::shared()
{
    return AppContext::instance<NavigationPerformer>(
        [](platform::Platform& p) { return std::make_shared<NavigationPerformer>(p); });
}

void NavigationPerformer::perform(base::RunLoop& mainLoop, NavigationDirection direction)
{
    // Only the direction is captured; the performer is looked up when the closure runs on the main
    // loop.
    mainLoop.post([direction] {
        if (auto* performer = shared())
            performer->dispatch(direction);
    });
}

std::set<std::string>
NavigationPerformer::acceptedCharacters(platform::InputSources& sources, NavigationDirection direction)
{
    using namespace navigation_detail;
    // Example: on a layout whose key 33 gives "ü", back accepts {"[", "Ü"}; on U.S. the set stays
    // {"["}.
    std::set<std::string> accepted {keyOf(direction)};
    if (auto c
        = KeyboardLayout::character(sources, direction == NavigationDirection::back ? backKeyCode : forwardKeyCode))
        accepted.insert(base::uppercased(*c));
    return accepted;
}

size_t NavigationPerformer::settle()
{
    size_t cached = 0;
    // `sync` runs after every task queued before it, so the size reflects all navigations
    // dispatched so far.
    m_queue->sync([this, &cached] { cached = m_cache.size(); });
    return cached;
}

void NavigationPerformer::dispatch(NavigationDirection direction)
{
    auto front = m_platform.workspace.frontmostApplication();
    if (!front)
        return;
    // The pid and both character sets are computed here on the main loop and captured by value, so
    // the queue never reads input sources.
    m_queue->async([this, direction, pid = front->processIdentifier,
                    back = acceptedCharacters(m_platform.inputSources, NavigationDirection::back),
                    forward = acceptedCharacters(m_platform.inputSources, NavigationDirection::forward)]() mutable {
        navigate(direction, pid, std::move(back), std::move(forward));
    });
}

bool NavigationPerformer::pressFailedToStale(AXElement item)
{
    auto pressed = m_platform.accessibility.performAction(item, "AXPress");
    // Only these two errors mark the element as stale. A successful press, or any other failure,
    // counts as done, and `navigate` tries nothing further.
    return !pressed && (pressed.error() == AXError::invalidUIElement || pressed.error() == AXError::illegalArgument);
}

void NavigationPerformer::navigate(
    NavigationDirection direction, int32_t pid, std::set<std::string> back, std::set<std::string> forward)
{
    const std::string key = navigation_detail::keyOf(direction);
    // The cached item is used unless it is missing or its press fails as stale.
    if (auto app = m_cache.find(pid); app != m_cache.end())
        if (auto item = app->second.find(key); item != app->second.end() && !pressFailedToStale(item->second))
            return;
    Items items = findNavigationItems(pid, back, forward);
    // A fresh lookup replaces this app's entry, even when it finds nothing.
    m_cache[pid] = items;
    // Past `cacheLimit` apps, the cache shrinks to this app alone.
    if (m_cache.size() > cacheLimit)
        m_cache = {{pid, items}};
    if (auto item = items.find(key); item != items.end() && !pressFailedToStale(item->second))
        return;
    // Reached only when neither the cached nor the fresh item could be pressed.
    SyntheticEvent::postMouseButton(
        m_platform.events,
        direction == NavigationDirection::forward ? navigation_detail::forwardButton : navigation_detail::backButton);
}

NavigationPerformer::Items NavigationPerformer::findNavigationItems(
    int32_t pid, const std::set<std::string>& back, const std::set<std::string>& forward)
{
    using namespace navigation_detail;
    auto& ax = m_platform.accessibility;
    const AXElement app = ax.application(pid);
    // The timeout bounds each query to an app that does not answer.
    ax.setMessagingTimeout(app, menuTimeout);
    Items found;
    auto menuBar = attribute<AXElement>(ax, app, "AXMenuBar");
    if (!menuBar)
        return found;
    for (AXElement barItem : children(ax, *menuBar)) {
        for (AXElement menu : children(ax, barItem)) {
            for (AXElement item : children(ax, menu)) {
                auto character = attribute<std::string>(ax, item, "AXMenuItemCmdChar");
                if (!character || !commandOnly(attribute<double>(ax, item, "AXMenuItemCmdModifiers")))
                    continue;
                const std::string c = base::uppercased(*character);
                // A character in both sets counts as back.
                const std::string k = back.contains(c) ? "[" : forward.contains(c) ? "]" : "";
                // `try_emplace` keeps the first item found for each key.
                if (!k.empty())
                    found.try_emplace(k, item);
            }
        }
        // Checked after each top-level menu, so the search stops once both keys are found.
        if (found.size() == 2)
            break;
    }
    return found;
}

} // namespace irvo
