#pragma once

#include "platform/Network.h"

#include <functional>
#include <mutex>
#include <vector>

namespace irvo::sim {

// The simulated Mac's network: empty until the vendor's stand-in registers
// its route and authority. The stand-ins start answering when the app first
// reads the network (to make a client), not at launch.
class SimNetwork final : public platform::Network {
public:
    std::map<std::string, Route> routes() const override
    {
        wakeServices();
        std::lock_guard lock(m_mutex);
        return m_routes;
    }
    std::string extraAuthorityPem() const override
    {
        wakeServices();
        std::lock_guard lock(m_mutex);
        return m_authority;
    }
    // `start` runs once, on the first read of the routes or the authority.
    void onFirstUse(std::function<void()> start)
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(start));
    }
    void setRoute(const std::string& host, Route route)
    {
        std::lock_guard lock(m_mutex);
        m_routes[host] = std::move(route);
    }
    void setExtraAuthority(std::string pem)
    {
        std::lock_guard lock(m_mutex);
        m_authority = std::move(pem);
    }
    // Adds a stand-in's authority without waking the stand-ins.
    void addExtraAuthority(const std::string& pem)
    {
        std::lock_guard lock(m_mutex);
        m_authority += pem;
    }

private:
    void wakeServices() const
    {
        std::vector<std::function<void()>> pending;
        {
            std::lock_guard lock(m_mutex);
            pending.swap(m_pending);
        }
        for (auto& start : pending)
            start();
    }

    mutable std::mutex m_mutex;
    mutable std::vector<std::function<void()>> m_pending;
    std::map<std::string, Route> m_routes;
    std::string m_authority;
};

} // namespace irvo::sim
