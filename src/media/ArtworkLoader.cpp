/*
 * Sends plain GET requests through one HTTP client built on first use, and hands each body, or
 * none, to the caller's callback on the main loop. The hosts it is given are only stored and
 * handed out.
 */
#include "media/ArtworkLoader.h"

#include "net/HttpClient.h"
#include "platform/Network.h"
#include "platform/Platform.h"

namespace irvo {

ArtworkLoader::Hosts ArtworkLoader::Hosts::standard()
{
    return {IRVO_ARTWORK_STORE_HOST, IRVO_ARTWORK_WEB_HOST, IRVO_ARTWORK_THUMBNAIL_HOST};
}

ArtworkLoader::ArtworkLoader(platform::Platform& platform, Hosts hosts)
    : m_platform(platform)
    , m_hosts(std::move(hosts))
{
}

ArtworkLoader::~ArtworkLoader() = default;

void ArtworkLoader::get(const std::string& url, std::function<void(std::optional<std::string>)> done)
{
    // Because the client is built on the first request, it takes the network's route overrides and
    // extra certificate authority as they stand at that moment, and later changes are not seen.
    if (!m_client) {
        net::HttpClient::Options options;
        for (const auto& [host, route] : m_platform.network.routes())
            options.routes[host] = {route.address, route.port};
        options.extraAuthorityPem = m_platform.network.extraAuthorityPem();
        m_client = std::make_unique<net::HttpClient>(std::move(options));
    }
    net::HttpRequest request {.url = url, .timeout = base::seconds(timeoutSeconds), .maxBodyBytes = maxBodyBytes};
    m_client->send(m_platform.mainLoop, std::move(request), [done = std::move(done)](net::HttpResult result) {
        done(result ? std::optional<std::string>(std::move(result->body)) : std::nullopt);
    });
}

} // namespace irvo
