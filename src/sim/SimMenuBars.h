#pragma once

#include "base/Signal.h"
#include "platform/Accessibility.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace irvo::sim {

class SimAccessibility;
class SimPrivacy;
class SimWorkspace;

// Accessibility as the app reaches it: the trees of `SimAccessibility` behind
// one lock, so that any thread may call it as on a Mac, together with the
// apps' menu bars ("AXMenuBar" of an application element; bar items, menus and
// items under "AXChildren"; an item's command character and modifiers; a
// press acts). Rebuilding an app's menus destroys its old elements: they then
// answer `invalidUIElement`, as do those of a process that ended.
class SimMenuBars final : public platform::Accessibility {
public:
    // "AXMenuItemCmdModifiers" bits; 0 is Command alone.
    static constexpr int shiftModifier = 1;
    static constexpr int optionModifier = 2;
    static constexpr int controlModifier = 4;
    static constexpr int noCommandModifier = 8;

    struct Item {
        std::string title;
        std::optional<std::string> commandCharacter;
        int commandModifiers = 0;
    };
    struct Menu {
        std::string title;
        std::vector<Item> items;
    };
    struct Press {
        int32_t pid = 0;
        std::string title;
        bool operator==(const Press&) const = default;
    };

    SimMenuBars(SimAccessibility& trees, SimPrivacy& privacy);

    platform::AXElement systemWide() override;
    void setMessagingTimeout(platform::AXElement element, double seconds) override;
    std::expected<platform::AXValue, platform::AXError>
    copyAttribute(platform::AXElement element, const std::string& name) override;
    platform::AXElement application(int32_t pid) override;
    std::expected<std::vector<platform::AXElement>, platform::AXError>
    copyElements(platform::AXElement element, const std::string& name) override;
    std::expected<void, platform::AXError>
    setAttributeValue(platform::AXElement element, const std::string& name, platform::AXValue value) override;
    std::expected<void, platform::AXError>
    performAction(platform::AXElement element, const std::string& action) override;
    std::expected<platform::AXElement, platform::AXError>
    elementAtPosition(platform::AXElement element, float x, float y) override;
    std::expected<int32_t, platform::AXError> pid(platform::AXElement element) override;
    std::expected<std::unique_ptr<platform::AXObserver>, platform::AXError>
    createObserver(int32_t pid, platform::AXObserverCallback callback) override;

    // Drivers (main thread).
    // Replaces the app's menu bar (the menus in order; none removes it).
    void setMenuBar(int32_t pid, std::vector<Menu> menus);
    void removeMenuBar(int32_t pid);
    // The menus a known application shows (browsers and the Finder have
    // Back and Forward with Command-[ and Command-]); none for others.
    static std::vector<Menu> standardMenus(const std::string& bundleIdentifier);
    // Gives running and newly launched applications their standard menus,
    // and drops the menus of processes that end.
    void followWorkspace(SimWorkspace& workspace);
    // Items pressed, in order; any thread.
    std::vector<Press> presses() const;
    // Menu searches made (reads of an application's "AXMenuBar").
    int menuBarReads() const;

private:
    enum class Kind { bar, barItem, menu, item };
    struct Node {
        int32_t pid = 0;
        Kind kind = Kind::bar;
        std::string title;
        std::optional<std::string> commandCharacter;
        int commandModifiers = 0;
        std::vector<uint64_t> children;
    };
    static bool isMenuElement(platform::AXElement element);
    uint64_t add(Node node);
    void removeLocked(int32_t pid);
    std::optional<platform::AXError> admitLocked(platform::AXElement element) const;

    SimAccessibility& m_trees;
    SimPrivacy& m_privacy;
    // Recursive: a press or a window action may call back in on the same thread.
    mutable std::recursive_mutex m_mutex;
    std::map<uint64_t, Node> m_nodes;
    std::map<int32_t, uint64_t> m_bars;
    uint64_t m_next;
    std::vector<Press> m_presses;
    int m_menuBarReads = 0;
    std::vector<base::Subscription> m_subscriptions;
};

} // namespace irvo::sim
