/*
 * Wraps the simulated accessibility trees behind one recursive lock and adds menu bar elements to
 * them. Calls on elements below the menu id range go straight to the trees, while menu elements
 * are answered from a map of nodes keyed by id. `setMenuBar` rebuilds a process's bar as a tree:
 * the bar, then bar items, one menu under each, then its items. An application's "AXMenuBar" read
 * returns the bar's id from a per-pid map. Each menu-element query first checks the trust flag and
 * that the node still exists, and `followWorkspace` keeps bars in step with launches and exits.
 */
#include "sim/SimMenuBars.h"

#include "sim/SimAccessibility.h"
#include "sim/SimPrivacy.h"
#include "sim/SimWorkspace.h"

namespace irvo::sim {

using platform::AXElement;
using platform::AXError;
using platform::AXValue;

namespace menubars_detail {
    // Menu elements are numbered apart from the other trees' elements.
    constexpr uint64_t firstMenuElement = uint64_t(0x4D454E55) << 32; // 'MENU'
}

// `m_next` starts at the first menu id, so every id that `add` hands out passes `isMenuElement`.
SimMenuBars::SimMenuBars(SimAccessibility& trees, SimPrivacy& privacy)
    : m_trees(trees)
    , m_privacy(privacy)
    , m_next(menubars_detail::firstMenuElement)
{
}

// Any id at or above the start counts as a menu element even when no node has it; `admitLocked`
// then decides whether it still exists.
bool SimMenuBars::isMenuElement(AXElement element) { return element.id >= menubars_detail::firstMenuElement; }

// Called with `m_mutex` held; returns the error to give, or nullopt when the call may go on. Trust
// is checked first, so an untrusted process gets apiDisabled even for an id whose node is gone.
std::optional<AXError> SimMenuBars::admitLocked(AXElement element) const
{
    if (!m_privacy.isProcessTrusted())
        return AXError::apiDisabled;
    if (!m_nodes.contains(element.id))
        return AXError::invalidUIElement;
    return std::nullopt;
}

AXElement SimMenuBars::systemWide()
{
    std::lock_guard lock(m_mutex);
    return m_trees.systemWide();
}

void SimMenuBars::setMessagingTimeout(AXElement element, double seconds)
{
    std::lock_guard lock(m_mutex);
    // Menu elements ignore the timeout, because their ids are never passed to the trees.
    if (!isMenuElement(element))
        m_trees.setMessagingTimeout(element, seconds);
}

std::expected<AXValue, AXError> SimMenuBars::copyAttribute(AXElement element, const std::string& name)
{
    std::lock_guard lock(m_mutex);
    if (!isMenuElement(element)) {
        // Only "AXMenuBar" is intercepted on tree elements; every other attribute goes to the
        // trees unchanged.
        if (name != "AXMenuBar")
            return m_trees.copyAttribute(element, name);
        // Only an application has a menu bar; asking costs what any read of
        // that process costs.
        auto role = m_trees.copyAttribute(element, "AXRole");
        // The role is read through the trees, so any error they give comes back as is before any
        // menu lookup.
        if (!role)
            return std::unexpected(role.error());
        auto owner = m_trees.pid(element);
        // An element that is not an application, or whose pid cannot be found, has no menu bar
        // attribute.
        if (!owner || *role != AXValue(std::string("AXApplication")))
            return std::unexpected(AXError::attributeUnsupported);
        // Counted once the element proves to be an application, whether or not it has a bar, so
        // searches that find nothing are counted too.
        ++m_menuBarReads;
        auto bar = m_bars.find(*owner);
        if (bar == m_bars.end())
            return std::unexpected(AXError::noValue);
        return AXValue(AXElement {bar->second});
    }
    if (auto refused = admitLocked(element))
        return std::unexpected(*refused);
    const Node& node = m_nodes.at(element.id);
    if (name == "AXRole") {
        static constexpr const char* roles[] = {"AXMenuBar", "AXMenuBarItem", "AXMenu", "AXMenuItem"};
        // Indexed by the enum's order (bar, barItem, menu, item); reordering `Kind` would give
        // wrong roles.
        return AXValue(std::string(roles[static_cast<int>(node.kind)]));
    }
    // A bar's title is empty; a bar item and its menu both carry the menu's title.
    if (name == "AXTitle")
        return AXValue(node.title);
    // Only items have a command character; an item without one answers noValue, while other kinds
    // fall through to attributeUnsupported.
    if (node.kind == Kind::item && name == "AXMenuItemCmdChar") {
        if (!node.commandCharacter)
            return std::unexpected(AXError::noValue);
        return AXValue(*node.commandCharacter);
    }
    if (node.kind == Kind::item && name == "AXMenuItemCmdModifiers")
        return AXValue(static_cast<double>(node.commandModifiers));
    return std::unexpected(AXError::attributeUnsupported);
}

AXElement SimMenuBars::application(int32_t pid)
{
    std::lock_guard lock(m_mutex);
    return m_trees.application(pid);
}

std::expected<std::vector<AXElement>, AXError> SimMenuBars::copyElements(AXElement element, const std::string& name)
{
    std::lock_guard lock(m_mutex);
    if (!isMenuElement(element))
        return m_trees.copyElements(element, name);
    if (auto refused = admitLocked(element))
        return std::unexpected(*refused);
    // "AXChildren" is the only list attribute a menu element has.
    if (name != "AXChildren")
        return std::unexpected(AXError::attributeUnsupported);
    std::vector<AXElement> out;
    for (uint64_t child : m_nodes.at(element.id).children)
        out.push_back({child});
    return out;
}

std::expected<void, AXError> SimMenuBars::setAttributeValue(AXElement element, const std::string& name, AXValue value)
{
    std::lock_guard lock(m_mutex);
    if (!isMenuElement(element))
        return m_trees.setAttributeValue(element, name, std::move(value));
    if (auto refused = admitLocked(element))
        return std::unexpected(*refused);
    // No menu attribute can be set, but trust and existence are checked first, so a stale id still
    // reports invalidUIElement.
    return std::unexpected(AXError::attributeUnsupported);
}

std::expected<void, AXError> SimMenuBars::performAction(AXElement element, const std::string& action)
{
    std::lock_guard lock(m_mutex);
    if (!isMenuElement(element))
        return m_trees.performAction(element, action);
    if (auto refused = admitLocked(element))
        return std::unexpected(*refused);
    const Node& node = m_nodes.at(element.id);
    // Only items accept a press, and only "AXPress"; the press only records the item and triggers
    // nothing else.
    if (node.kind != Kind::item || action != "AXPress")
        return std::unexpected(AXError::illegalArgument);
    // The title is copied rather than the id kept, so the record outlives a rebuild of the menus.
    m_presses.push_back({node.pid, node.title});
    return {};
}

std::expected<AXElement, AXError> SimMenuBars::elementAtPosition(AXElement element, float x, float y)
{
    std::lock_guard lock(m_mutex);
    // Hit-testing is left wholly to the trees, so it never returns a menu element.
    return m_trees.elementAtPosition(element, x, y);
}

std::expected<int32_t, AXError> SimMenuBars::pid(AXElement element)
{
    std::lock_guard lock(m_mutex);
    if (!isMenuElement(element))
        return m_trees.pid(element);
    // Answered from the node map alone; an id whose node was removed gives invalidUIElement.
    auto it = m_nodes.find(element.id);
    if (it == m_nodes.end())
        return std::unexpected(AXError::invalidUIElement);
    return it->second.pid;
}

std::expected<std::unique_ptr<platform::AXObserver>, AXError>
SimMenuBars::createObserver(int32_t pid, platform::AXObserverCallback callback)
{
    std::lock_guard lock(m_mutex);
    return m_trees.createObserver(pid, std::move(callback));
}

uint64_t SimMenuBars::add(Node node)
{
    // `m_next` only grows, so an id from a removed bar never names a new node; that is why old
    // elements answer invalidUIElement instead of pointing at something else.
    const uint64_t id = m_next++;
    m_nodes.emplace(id, std::move(node));
    return id;
}

// Called with `m_mutex` held. It drops every node of the pid, not only those reachable from its
// bar, and the bar entry itself.
void SimMenuBars::removeLocked(int32_t pid)
{
    std::erase_if(m_nodes, [pid](const auto& entry) { return entry.second.pid == pid; });
    m_bars.erase(pid);
}

void SimMenuBars::setMenuBar(int32_t pid, std::vector<Menu> menus)
{
    std::lock_guard lock(m_mutex);
    // The old nodes go first, so a rebuild invalidates every earlier element of that app even when
    // the new menus look the same.
    removeLocked(pid);
    // With no menus the app is left without a bar, and its "AXMenuBar" read then answers noValue.
    if (menus.empty())
        return;
    Node bar {
        .pid = pid, .kind = Kind::bar, .title = {}, .commandCharacter = {}, .commandModifiers = 0, .children = {}};
    for (auto& menu : menus) {
        Node list {
            .pid = pid,
            .kind = Kind::menu,
            .title = menu.title,
            .commandCharacter = {},
            .commandModifiers = 0,
            .children = {}};
        // Items are added before their menu, the menu before its bar item, and the bar last, so
        // every child id exists before its parent is stored. For one menu with two items, the
        // items get n and n+1, the menu n+2, the bar item n+3 and the bar n+4.
        for (auto& item : menu.items)
            list.children.push_back(add(
                {.pid = pid,
                 .kind = Kind::item,
                 .title = std::move(item.title),
                 .commandCharacter = std::move(item.commandCharacter),
                 .commandModifiers = item.commandModifiers,
                 .children = {}}));
        const uint64_t listID = add(std::move(list));
        // A bar item has exactly one child: its menu.
        bar.children.push_back(add(
            {.pid = pid,
             .kind = Kind::barItem,
             .title = menu.title,
             .commandCharacter = {},
             .commandModifiers = 0,
             .children = {listID}}));
    }
    m_bars[pid] = add(std::move(bar));
}

void SimMenuBars::removeMenuBar(int32_t pid)
{
    std::lock_guard lock(m_mutex);
    removeLocked(pid);
}

std::vector<SimMenuBars::Menu> SimMenuBars::standardMenus(const std::string& bundleIdentifier)
{
    // Shared by both the Finder's and the browsers' "Go"/"History" menus.
    const std::vector<Item> backAndForward = {
        {"Back", "[", 0},
        {"Forward", "]", 0},
    };
    // Only exact identifiers match; any other app gets no menus, so `followWorkspace` gives it no
    // bar.
    if (bundleIdentifier == "com.apple.finder")
        return {
            {"File", {{"New Finder Window", "N", 0}, {"Close Window", "W", 0}}},
            {"Go", {backAndForward[0], backAndForward[1], {"Go to Folder…", "G", shiftModifier}}}};
    // The three browser identifiers listed share one set of menus.
    if (bundleIdentifier == "com.apple.Safari" || bundleIdentifier == "com.google.Chrome"
        || bundleIdentifier == "org.mozilla.firefox")
        return {
            {"File", {{"New Window", "N", 0}, {"New Tab", "T", 0}}},
            {"History", {{"Show All History", "Y", 0}, backAndForward[0], backAndForward[1]}}};
    return {};
}

void SimMenuBars::followWorkspace(SimWorkspace& workspace)
{
    // Applications already running are given menus at once; those without a bundle identifier, or
    // with no standard menus, are skipped.
    for (const auto& app : workspace.runningApplications())
        if (app.bundleIdentifier)
            if (auto menus = standardMenus(*app.bundleIdentifier); !menus.empty())
                setMenuBar(app.processIdentifier, std::move(menus));
    // The subscriptions are stored so that the connections last as long as this object.
    m_subscriptions.push_back(workspace.didLaunchApplication().connect([this](const platform::RunningApplication& app) {
        if (app.bundleIdentifier)
            if (auto menus = standardMenus(*app.bundleIdentifier); !menus.empty())
                setMenuBar(app.processIdentifier, std::move(menus));
    }));
    // An exit goes through `removeMenuBar`, which takes the lock, so it may arrive while other
    // calls are running.
    m_subscriptions.push_back(workspace.processExited().connect([this](int32_t pid) { removeMenuBar(pid); }));
}

std::vector<SimMenuBars::Press> SimMenuBars::presses() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy, so a caller can read the presses while more arrive.
    return m_presses;
}

int SimMenuBars::menuBarReads() const
{
    std::lock_guard lock(m_mutex);
    return m_menuBarReads;
}

} // namespace irvo::sim
