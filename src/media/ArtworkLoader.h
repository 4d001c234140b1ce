#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace irvo::net {
class HttpClient;
}
namespace irvo::platform {
struct Platform;
}

namespace irvo {

// The players' way to the public artwork services: plain HTTPS GETs whose
// answers come back on the main loop. Shared by the players; it must end
// before the main loop does. Main thread only.
class ArtworkLoader {
public:
    // The services' hosts: the music store's search, the streaming service's
    // web and embed endpoint, and the video site's thumbnails.
    struct Hosts {
        std::string store;
        std::string web;
        std::string thumbnails;
        // The build's hosts.
        static Hosts standard();
    };
    // A longer answer, image or JSON, is dropped as soon as it passes this.
    static constexpr size_t maxBodyBytes = 5 * 1024 * 1024;
    static constexpr double timeoutSeconds = 30;

    explicit ArtworkLoader(platform::Platform& platform, Hosts hosts = Hosts::standard());
    ~ArtworkLoader();
    ArtworkLoader(const ArtworkLoader&) = delete;
    ArtworkLoader& operator=(const ArtworkLoader&) = delete;

    const Hosts& hosts() const { return m_hosts; }
    // The body of `url` whatever the status, or none on any failure.
    void get(const std::string& url, std::function<void(std::optional<std::string>)> done);

private:
    platform::Platform& m_platform;
    Hosts m_hosts;
    // Made on first use: the network's routes are read then.
    std::unique_ptr<net::HttpClient> m_client;
};

} // namespace irvo
