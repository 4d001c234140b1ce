// Hiding applications and launching them in the background.
#include "base/RunLoop.h"
#include "sim/SimWorkspace.h"

namespace irvo::sim {

bool SimWorkspace::hide(int32_t pid)
{
    auto it = m_processes.find(pid);
    if (it == m_processes.end() || !it->second.isApplication)
        return false;
    if (m_hidden.insert(pid).second)
        announce(m_didHide, record(it->second));
    return true;
}

bool SimWorkspace::unhide(int32_t pid)
{
    auto it = m_processes.find(pid);
    if (it == m_processes.end() || !it->second.isApplication)
        return false;
    if (m_hidden.erase(pid) > 0)
        announce(m_didUnhide, record(it->second));
    return true;
}

void SimWorkspace::openApplicationInBackground(const std::filesystem::path& url)
{
    m_openedApplications.push_back(url);
    auto spec = knownApplicationAt(url);
    if (!spec)
        return;
    // The process appears once the launch has taken its time; a second
    // request meanwhile starts no second process.
    m_loop.postAfter(
        base::seconds(m_backgroundLaunchDelay),
        [this, alive = std::weak_ptr<bool>(m_alive), url, spec = std::move(*spec)]() mutable {
            if (auto flag = alive.lock(); !flag || !*flag)
                return;
            for (auto pid : m_order)
                if (m_processes.at(pid).isApplication && m_processes.at(pid).bundlePath == url)
                    return;
            launch(std::move(spec));
        });
}

} // namespace irvo::sim
