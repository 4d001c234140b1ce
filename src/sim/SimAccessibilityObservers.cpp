// Application trees with their windows, and the observers of their changes.
#include "base/RunLoop.h"
#include "base/Signal.h"
#include "sim/SimAccessibility.h"
#include "sim/SimPrivacy.h"
#include "sim/SimWorkspace.h"

#include <algorithm>
#include <set>
#include <vector>

namespace irvo::sim {

using platform::AXElement;
using platform::AXError;

namespace axobservers_detail {

    // One observer's state: the process it watches and the (element id, notification) pairs added
    // to it. A pair added twice is kept once.
    struct Registration {
        int32_t pid = 0;
        platform::AXObserverCallback callback;
        std::set<std::pair<uint64_t, std::string>> watched;
    };

    // Owned only through AppTrees, so the registry dies with its SimAccessibility, and observers
    // that outlive it find their weak pointer empty.
    struct Registry {
        std::map<uint64_t, std::shared_ptr<Registration>> observers;
        uint64_t next = 1;
    };

    class Observer final : public platform::AXObserver {
    public:
        Observer(
            std::weak_ptr<Registry> registry, uint64_t id, std::function<bool(AXElement, int32_t)> owns,
            std::function<bool()> trusted)
            : m_registry(std::move(registry))
            , m_id(id)
            , m_owns(std::move(owns))
            , m_trusted(std::move(trusted))
        {
        }
        // Destroying the observer unregisters it, and observerCount reflects that.
        ~Observer() override
        {
            if (auto registry = m_registry.lock())
                registry->observers.erase(m_id);
        }
        // The registry check runs first, so once the SimAccessibility is gone, the lambdas that
        // capture it are never called.
        std::expected<void, AXError> addNotification(AXElement element, const std::string& notification) override
        {
            auto registry = m_registry.lock();
            if (!registry)
                return std::unexpected(AXError::invalidUIElement);
            if (!m_trusted())
                return std::unexpected(AXError::apiDisabled);
            auto& registration = *registry->observers.at(m_id);
            // Only elements whose pid matches the observer's own process may be watched.
            if (!m_owns(element, registration.pid))
                return std::unexpected(AXError::illegalArgument);
            registration.watched.insert({element.id, notification});
            return {};
        }

    private:
        std::weak_ptr<Registry> m_registry;
        uint64_t m_id;
        std::function<bool(AXElement, int32_t)> m_owns;
        std::function<bool()> m_trusted;
    };

    // Creates the shared object on first use, so the methods below work before followWorkspace has
    // been called.
    template <class T> T& made(std::shared_ptr<T>& p)
    {
        if (!p)
            p = std::make_shared<T>();
        return *p;
    }

} // namespace axobservers_detail

struct SimAccessibility::AppTrees {
    base::RunLoop* loop = nullptr;
    SimWorkspace* workspace = nullptr;
    std::map<int32_t, std::vector<AXElement>> windows;
    std::shared_ptr<axobservers_detail::Registry> registry = std::make_shared<axobservers_detail::Registry>();
    std::vector<base::Subscription> subscriptions;
};

// Returns a copy, which is empty when no window was added for pid.
std::vector<AXElement> SimAccessibility::drivenWindows(int32_t pid) const
{
    if (!m_apps)
        return {};
    auto it = m_apps->windows.find(pid);
    return it == m_apps->windows.end() ? std::vector<AXElement> {} : it->second;
}

bool SimAccessibility::processGone(int32_t pid) const
{
    // False until followWorkspace has supplied a workspace.
    return m_apps && m_apps->workspace && !m_apps->workspace->process(pid);
}

std::expected<std::unique_ptr<platform::AXObserver>, AXError>
SimAccessibility::createObserver(int32_t pid, platform::AXObserverCallback callback)
{
    auto& trees = axobservers_detail::made(m_apps);
    // A process the followed workspace does not know is refused. Without a workspace, any positive
    // pid is accepted.
    if (pid < 1 || (trees.workspace && !trees.workspace->process(pid)))
        return std::unexpected(AXError::illegalArgument);
    // The counter only grows, so a destroyed observer's id is never handed out again.
    const auto id = trees.registry->next++;
    auto registration = std::make_shared<axobservers_detail::Registration>();
    registration->pid = pid;
    registration->callback = std::move(callback);
    trees.registry->observers[id] = std::move(registration);
    std::unique_ptr<platform::AXObserver> observer = std::make_unique<axobservers_detail::Observer>(
        trees.registry, id,
        [this](AXElement element, int32_t owner) {
            auto p = this->pid(element);
            return p && *p == owner;
        },
        [this] { return m_privacy.isProcessTrusted(); });
    return observer;
}

void SimAccessibility::postNotification(int32_t pid, AXElement element, const std::string& notification)
{
    auto& trees = axobservers_detail::made(m_apps);
    std::optional<AXElement> app;
    if (auto it = m_appElements.find(pid); it != m_appElements.end())
        app = AXElement {it->second};
    for (auto& [id, registration] : trees.registry->observers) {
        if (registration->pid != pid)
            continue;
        // Delivered when the notification was added either on the element itself or on the
        // process's application element.
        const bool watched = registration->watched.contains({element.id, notification})
            || (app && registration->watched.contains({app->id, notification}));
        if (!watched)
            continue;
        // Holds the registration weakly, so an observer destroyed after the post but before the
        // loop runs receives nothing.
        auto deliver = [weak = std::weak_ptr<axobservers_detail::Registration>(registration), element, notification] {
            if (auto r = weak.lock(); r && r->callback)
                r->callback(element, notification);
        };
        // Without followWorkspace there is no loop, so the callback runs before postNotification
        // returns.
        if (trees.loop)
            trees.loop->post(std::move(deliver));
        else
            deliver();
    }
}

int SimAccessibility::observerCount(int32_t pid) const
{
    if (!m_apps)
        return 0;
    return int(std::ranges::count_if(
        m_apps->registry->observers, [pid](const auto& entry) { return entry.second->pid == pid; }));
}

void SimAccessibility::followWorkspace(SimWorkspace& workspace, base::RunLoop& loop)
{
    auto& trees = axobservers_detail::made(m_apps);
    trees.loop = &loop;
    trees.workspace = &workspace;
    trees.subscriptions.push_back(workspace.didHideApplication().connect([this](const auto& app) {
        postNotification(app.processIdentifier, application(app.processIdentifier), "AXApplicationHidden");
    }));
    trees.subscriptions.push_back(workspace.didUnhideApplication().connect([this](const auto& app) {
        postNotification(app.processIdentifier, application(app.processIdentifier), "AXApplicationShown");
    }));
    // Only windows made by addWindow are dropped; the process's other elements stay in m_nodes.
    trees.subscriptions.push_back(workspace.processExited().connect([this](int32_t pid) {
        auto& t = *m_apps;
        if (auto it = t.windows.find(pid); it != t.windows.end()) {
            for (auto window : it->second)
                m_nodes.erase(window.id);
            t.windows.erase(it);
        }
    }));
}

AXElement SimAccessibility::addWindow(int32_t pid, bool minimized)
{
    auto& trees = axobservers_detail::made(m_apps);
    auto window = addElement(
        pid,
        {{"AXRole", std::string("AXWindow")},
         {"AXSubrole", std::string("AXStandardWindow")},
         {"AXMinimized", minimized}});
    // Listed before the notification is posted, so drivenWindows already includes the window when
    // a synchronous callback runs.
    trees.windows[pid].push_back(window);
    postNotification(pid, window, "AXWindowCreated");
    return window;
}

void SimAccessibility::setMinimized(AXElement window, bool minimized)
{
    auto node = m_nodes.find(window.id);
    if (node == m_nodes.end())
        return;
    node->second.attributes["AXMinimized"] = minimized;
    postNotification(node->second.pid, window, minimized ? "AXWindowMiniaturized" : "AXWindowDeminiaturized");
}

void SimAccessibility::removeWindow(AXElement window)
{
    auto& trees = axobservers_detail::made(m_apps);
    auto node = m_nodes.find(window.id);
    if (node == m_nodes.end())
        return;
    const int32_t pid = node->second.pid;
    std::erase(trees.windows[pid], window);
    // Posted before the node is erased, so a synchronous callback can still read the window's
    // attributes.
    postNotification(pid, window, "AXUIElementDestroyed");
    m_nodes.erase(window.id);
}

} // namespace irvo::sim
