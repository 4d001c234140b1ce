#pragma once

#include "platform/Network.h"

#include <mutex>

namespace irvo::sim {

// The simulated Mac's network: empty until the vendor's stand-in registers
// its route and authority.
class SimNetwork final : public platform::Network {
public:
    std::map<std::string, Route> routes() const override
    {
        std::lock_guard lock(m_mutex);
        return m_routes;
    }
    std::string extraAuthorityPem() const override
    {
        std::lock_guard lock(m_mutex);
        return m_authority;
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

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Route> m_routes;
    std::string m_authority;
};

} // namespace irvo::sim
