/*
 * Answers Accessibility queries about the simulated apps' windows, their close buttons and
 * application elements, using the window server and SimAppWindows as the source of truth. Elements
 * are opaque ids made on first use by elementFor and mapped back through reverse maps, so the same
 * app, window or close button always yields the same id. Every query goes through admit. While the
 * process lacks trust, admit refuses everything; for a hung app, it charges the element's timeout
 * to the wait counter and the manual clock, then fails. attachWindows supplies the window server;
 * until it runs, window lookups find nothing.
 */
#include "base/Clock.h"
#include "sim/SimAccessibility.h"
#include "sim/SimAppWindows.h"
#include "sim/SimPrivacy.h"
#include "sim/SimWindowServer.h"

namespace irvo::sim {

using platform::AXElement;
using platform::AXError;
using platform::AXValue;

void SimAccessibility::attachWindows(
    SimWindowServer& windows, SimAppWindows& appWindows, std::function<void(int32_t)> activate,
    base::ManualClock* clock)
{
    m_windowServer = &windows;
    m_appWindows = &appWindows;
    m_activate = std::move(activate);
    m_clock = clock;
    // Any change to the window list drops the per-app cache, so windowsOf rebuilds it on its next
    // call.
    m_windowsChanged = windows.didChangeWindows().connect([this] { m_windowsByApp.reset(); });
}

const std::vector<uint32_t>& SimAccessibility::windowsOf(int32_t pid)
{
    // Built lazily from the full window list (on screen or not), grouped by owner PID in list
    // order. The returned reference stays valid only until the next window change resets the
    // cache.
    if (!m_windowsByApp) {
        m_windowsByApp.emplace();
        for (const auto& w : m_windowServer->windowList(platform::WindowListOption::all))
            (*m_windowsByApp)[w.ownerPID].push_back(w.number);
    }
    // A shared empty list for apps with no windows, so a reference can still be returned.
    static const std::vector<uint32_t> none;
    auto it = m_windowsByApp->find(pid);
    return it == m_windowsByApp->end() ? none : it->second;
}

void SimAccessibility::charge(AXElement element)
{
    auto t = m_timeouts.find(element.id);
    // A per-element timeout overrides defaultTimeout. For example, with 0.5 set on the element,
    // each refused call adds 0.5 to m_waited and moves the manual clock on by 0.5 seconds.
    const double seconds = t == m_timeouts.end() ? defaultTimeout : t->second;
    m_waited += seconds;
    if (m_clock)
        m_clock->advance(base::seconds(seconds));
}

std::optional<AXError> SimAccessibility::admit(AXElement element, int32_t pid)
{
    // Trust is checked before the hung set, so an untrusted caller gets apiDisabled at once and no
    // time is charged.
    if (!m_privacy.isProcessTrusted())
        return AXError::apiDisabled;
    // A hung app makes the caller wait out the timeout before the call fails.
    if (m_hung.contains(pid)) {
        charge(element);
        return AXError::cannotComplete;
    }
    return std::nullopt;
}

namespace axwindows_detail {

    // The element that stands for `key`, made (with its reverse entry) on first use.
    template <class Key>
    AXElement elementFor(Key key, std::map<Key, uint64_t>& elements, std::map<uint64_t, Key>& keys, uint64_t& next)
    {
        // operator[] inserts 0 for a new key, so 0 means no element yet, and `next` must never
        // hand out 0.
        auto& id = elements[key];
        if (!id) {
            id = next++;
            keys[id] = key;
        }
        return {id};
    }

} // namespace axwindows_detail

AXElement SimAccessibility::application(int32_t pid)
{
    return axwindows_detail::elementFor(pid, m_appElements, m_appPIDs, m_next);
}

AXElement SimAccessibility::windowElement(uint32_t number)
{
    return axwindows_detail::elementFor(number, m_windowElements, m_elementWindows, m_next);
}

AXElement SimAccessibility::closeButtonElement(uint32_t number)
{
    return axwindows_detail::elementFor(number, m_closeElements, m_closeWindows, m_next);
}

// Maps a window element back to its number only while the window server still gives the window an
// owner. A closed window's element stays in the maps but resolves to nothing.
std::optional<uint32_t> SimAccessibility::windowNumber(AXElement element) const
{
    auto it = m_elementWindows.find(element.id);
    if (it == m_elementWindows.end() || !m_windowServer || !m_windowServer->ownerPID(it->second))
        return std::nullopt;
    return it->second;
}

std::optional<std::expected<AXValue, AXError>>
SimAccessibility::windowAttribute(AXElement element, const std::string& name)
{
    // nullopt means the element isn't handled here: either there is no window server, or the
    // element is neither an application, a part, a window nor a close button.
    if (!m_windowServer)
        return std::nullopt;
    // Application elements answer only AXFrontmost, AXRole and AXFocusedWindow. The focused window
    // is the app's main window, or noValue when none is on screen.
    if (auto app = m_appPIDs.find(element.id); app != m_appPIDs.end()) {
        if (auto refused = admit(element, app->second))
            return std::unexpected(*refused);
        if (name == "AXFrontmost")
            return AXValue(m_frontmostPID && m_frontmostPID() == app->second);
        if (name == "AXRole")
            return AXValue(std::string("AXApplication"));
        if (name == "AXFocusedWindow") {
            auto main = m_appWindows->mainWindow(app->second);
            return main ? std::expected<AXValue, AXError>(AXValue(windowElement(*main)))
                        : std::unexpected(AXError::noValue);
        }
        return std::unexpected(AXError::attributeUnsupported);
    }
    // Parts are tried before the window maps, so a part's answer wins.
    if (auto part = partAttribute(element, name))
        return *part;
    const bool isWindow = m_elementWindows.contains(element.id);
    const bool isClose = m_closeWindows.contains(element.id);
    if (!isWindow && !isClose)
        return std::nullopt;
    // Ids are unique across the three maps, since all draw from m_next, so the element is exactly
    // one of window or close button here.
    const uint32_t number = isWindow ? m_elementWindows.at(element.id) : m_closeWindows.at(element.id);
    const int32_t owner = m_windowServer->ownerPID(number);
    // Owner PID 0 means the window is gone, so its element is invalid.
    if (!owner)
        return std::unexpected(AXError::invalidUIElement);
    if (auto refused = admit(element, owner))
        return std::unexpected(*refused);
    // A close button has only a role and a subrole.
    if (isClose) {
        if (name == "AXRole")
            return AXValue(std::string("AXButton"));
        if (name == "AXSubrole")
            return AXValue(std::string("AXCloseButton"));
        return std::unexpected(AXError::noValue);
    }
    if (name == "AXRole")
        return AXValue(std::string("AXWindow"));
    if (name == "AXSubrole")
        return AXValue(m_appWindows->subrole(number));
    if (name == "AXTitle")
        return AXValue(m_windowServer->params(number).title);
    if (name == "AXMinimized")
        return AXValue(m_appWindows->isMinimized(number));
    if (name == "AXMain")
        return AXValue(m_appWindows->mainWindow(owner) == number);
    // Geometry attributes come after the fixed names, so they can't shadow AXRole, AXTitle and the
    // rest.
    if (auto geometry = geometryAttribute(number, name))
        return *geometry;
    // A window without a close button reports noValue; otherwise the button's element is made on
    // first ask.
    if (name == "AXCloseButton") {
        if (!m_appWindows->hasCloseButton(number))
            return std::unexpected(AXError::noValue);
        return AXValue(closeButtonElement(number));
    }
    return std::unexpected(AXError::noValue);
}

std::expected<std::vector<AXElement>, AXError>
SimAccessibility::copyElements(AXElement element, const std::string& name)
{
    // Every call counts as a read, refused ones included.
    ++m_reads;
    auto app = m_appPIDs.find(element.id);
    // Children set by setChildren take over AXChildren for any element. The owner's trust and hang
    // are still checked, and apiDisabled replaces the owner lookup's own error while untrusted.
    if (auto children = m_children.find(element.id); children != m_children.end() && name == "AXChildren") {
        auto owner = pid(element);
        if (!owner)
            return std::unexpected(m_privacy.isProcessTrusted() ? owner.error() : AXError::apiDisabled);
        if (auto refused = admit(element, *owner))
            return std::unexpected(*refused);
        return children->second;
    }
    // Non-application elements hold no arrays here. Nodes the simulation knows get noValue;
    // anything else gets invalidUIElement.
    if (app == m_appPIDs.end()) {
        if (!m_privacy.isProcessTrusted())
            return std::unexpected(AXError::apiDisabled);
        return std::unexpected(m_nodes.contains(element.id) ? AXError::noValue : AXError::invalidUIElement);
    }
    // When processGone holds for the app's PID, the element reads invalidUIElement, or apiDisabled
    // while untrusted.
    if (processGone(app->second))
        return std::unexpected(m_privacy.isProcessTrusted() ? AXError::invalidUIElement : AXError::apiDisabled);
    if (auto refused = admit(element, app->second))
        return std::unexpected(*refused);
    // These two hold single values, so asking for them as arrays is an illegal argument.
    if (name == "AXRole" || name == "AXFrontmost")
        return std::unexpected(AXError::illegalArgument);
    if (name != "AXWindows")
        return std::unexpected(AXError::attributeUnsupported);
    // Front to back, as the app keeps them; windows on other Spaces are not
    // the app's to report.
    std::vector<AXElement> out;
    // Off-Space windows are skipped. A minimized window counts as on the current Space, so it
    // stays listed.
    if (m_windowServer)
        for (uint32_t number : windowsOf(app->second))
            if (m_appWindows->isOnCurrentSpace(number))
                out.push_back(windowElement(number));
    // Windows from drivenWindows come after the server's windows.
    for (auto window : drivenWindows(app->second))
        out.push_back(window);
    return out;
}

void SimAccessibility::setChildren(AXElement parent, std::vector<AXElement> children)
{
    // An empty list removes the override, so AXChildren falls back to the usual answer.
    if (children.empty())
        m_children.erase(parent.id);
    else
        m_children[parent.id] = std::move(children);
}

std::expected<void, AXError>
SimAccessibility::setAttributeValue(AXElement element, const std::string& name, AXValue value)
{
    // An application takes only a boolean AXFrontmost. True activates it through the callback
    // given to attachWindows; false succeeds without effect.
    if (auto app = m_appPIDs.find(element.id); app != m_appPIDs.end()) {
        if (auto refused = admit(element, app->second))
            return std::unexpected(*refused);
        if (name != "AXFrontmost" || !std::holds_alternative<bool>(value))
            return std::unexpected(AXError::attributeUnsupported);
        if (std::get<bool>(value) && m_activate)
            m_activate(app->second);
        return {};
    }
    // A closed or unknown window is invalidUIElement before any trust check.
    auto number = windowNumber(element);
    if (!number)
        return std::unexpected(AXError::invalidUIElement);
    if (auto refused = admit(element, m_windowServer->ownerPID(*number)))
        return std::unexpected(*refused);
    // Geometry names are tried first; past them, every attribute takes a bool.
    if (auto moved = setGeometry(*number, name, value))
        return *moved;
    const bool* on = std::get_if<bool>(&value);
    if (!on)
        return std::unexpected(AXError::illegalArgument);
    if (name == "AXMinimized") {
        m_appWindows->setMinimized(*number, *on);
        return {};
    }
    // Setting AXMain to true raises the window; false is accepted and does nothing.
    if (name == "AXMain") {
        if (*on)
            m_appWindows->raise(*number);
        return {};
    }
    return std::unexpected(AXError::attributeUnsupported);
}

std::expected<void, AXError> SimAccessibility::performAction(AXElement element, const std::string& action)
{
    // Close buttons take only AXPress, which closes their window as a click would.
    if (auto close = m_closeWindows.find(element.id); close != m_closeWindows.end() && m_windowServer) {
        const uint32_t number = close->second;
        const int32_t owner = m_windowServer->ownerPID(number);
        if (!owner)
            return std::unexpected(AXError::invalidUIElement);
        if (auto refused = admit(element, owner))
            return std::unexpected(*refused);
        if (action != "AXPress")
            return std::unexpected(AXError::illegalArgument);
        m_appWindows->close(number);
        return {};
    }
    auto number = windowNumber(element);
    if (!number)
        return std::unexpected(AXError::invalidUIElement);
    if (auto refused = admit(element, m_windowServer->ownerPID(*number)))
        return std::unexpected(*refused);
    // Windows take only AXRaise.
    if (action != "AXRaise")
        return std::unexpected(AXError::illegalArgument);
    m_appWindows->raise(*number);
    return {};
}

std::expected<AXElement, AXError> SimAccessibility::elementAtPosition(AXElement element, float x, float y)
{
    if (!m_privacy.isProcessTrusted())
        return std::unexpected(AXError::apiDisabled);
    // Hit testing works only from the system-wide element.
    if (element != systemWide() || !m_windowServer)
        return std::unexpected(AXError::illegalArgument);
    const platform::Point point {x, y};
    // An overlay hit wins before any window and before admit, so it is never charged or refused
    // for a hung app.
    if (auto above = m_overlay ? m_overlay(point) : std::nullopt)
        return *above;
    auto number = m_windowServer->windowAt(point);
    if (!number)
        return std::unexpected(AXError::noValue);
    // admit gets the system-wide element here, so that element's timeout is the one charged.
    if (auto refused = admit(element, m_windowServer->ownerPID(*number)))
        return std::unexpected(*refused);
    const auto frame = m_windowServer->params(*number).frame;
    // A point inside the close button's frame returns the button. For example, a window at x 100,
    // y 200 has its button over 107–119 and 208–220.
    if (m_appWindows->hasCloseButton(*number) && SimAppWindows::closeButtonFrame(frame).contains(point))
        return closeButtonElement(*number);
    return hitElement(*number, point);
}

std::expected<int32_t, AXError> SimAccessibility::pid(AXElement element)
{
    if (auto app = m_appPIDs.find(element.id); app != m_appPIDs.end())
        return app->second;
    // Window and close-button elements resolve through the live owner; a closed window yields
    // invalidUIElement.
    for (const auto* map : {&m_elementWindows, &m_closeWindows})
        if (auto it = map->find(element.id); it != map->end() && m_windowServer) {
            if (int32_t owner = m_windowServer->ownerPID(it->second))
                return owner;
            return std::unexpected(AXError::invalidUIElement);
        }
    if (auto node = m_nodes.find(element.id); node != m_nodes.end())
        return node->second.pid;
    // A part owner of 0 is treated as an invalid element.
    if (auto owner = partOwner(element))
        return *owner ? std::expected<int32_t, AXError>(*owner) : std::unexpected(AXError::invalidUIElement);
    return std::unexpected(AXError::invalidUIElement);
}

} // namespace irvo::sim
