#pragma once

#include "base/RunLoop.h"
#include "base/SerialQueue.h"
#include "platform/SoftwareUpdate.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace irvo::base {
class Defaults;
}

namespace irvo::net {
class HttpClient;
}

namespace irvo::sim {

class SimApplication;
class SimNetwork;

// The simulated self-update framework. It reads the feed URL and the archive
// key from the app bundle, fetches the feed (an XML list of releases) with the
// delegate's parameters in the query, offers the newest release above the
// running build through the user driver, and on "install" downloads the
// archive, checks its length and Ed25519 signature against the bundle's key
// and records it as installed. It checks on its own once a day while automatic
// checks are on. Its settings live in the app's domain under "SU" keys.
class SimSoftwareUpdate final : public platform::SoftwareUpdate {
public:
    SimSoftwareUpdate(base::RunLoop& loop, base::Defaults& defaults, SimApplication& application, SimNetwork& network);
    ~SimSoftwareUpdate() override;

    std::shared_ptr<platform::SoftwareUpdater> startUpdater(
        std::weak_ptr<platform::SoftwareUpdaterDelegate> delegate,
        std::weak_ptr<platform::UpdateUserDriver> userDriver) override;

    // Ends the transfers in flight (before the run loop goes).
    void shutdown();

    // The releases of a feed document; none when it is not a feed.
    static std::optional<std::vector<platform::UpdateItem>> parseFeed(std::string_view xml);

    // Drivers: what the framework did.
    struct Installed {
        std::string version;
        std::string displayVersion;
    };
    const std::vector<Installed>& installed() const { return m_installed; }
    // Every feed address requested, query included.
    const std::vector<std::string>& feedRequests() const { return m_feedRequests; }
    int checksStarted() const { return m_checksStarted; }

    class Updater;

private:
    friend class Updater;
    base::RunLoop& m_loop;
    base::Defaults& m_defaults;
    SimApplication& m_application;
    SimNetwork& m_network;
    std::unique_ptr<net::HttpClient> m_http;
    std::vector<Installed> m_installed;
    std::vector<std::string> m_feedRequests;
    int m_checksStarted = 0;
    std::weak_ptr<Updater> m_updater;
};

} // namespace irvo::sim
