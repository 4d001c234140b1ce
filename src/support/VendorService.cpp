#include "support/VendorService.h"

#include "app/Site.h"
#include "base/RunLoop.h"
#include "net/HttpClient.h"
#include "platform/Network.h"
#include "platform/Platform.h"
#include "support/SupportPin.h"

namespace irvo {

net::HttpClient::Options VendorService::clientOptions(const platform::Network& network)
{
    net::HttpClient::Options options;
    for (const auto& [host, route] : network.routes())
        options.routes[host] = {route.address, route.port};
    options.extraAuthorityPem = network.extraAuthorityPem();
    return options;
}

VendorService::VendorService(platform::Platform& platform)
    : m_platform(platform)
    // The network is read on the first request: reading it wakes the
    // simulated services, which a launch without a request leaves asleep.
    , m_client(std::make_unique<net::HttpClient>([&network = platform.network] { return clientOptions(network); }))
{
    SupportPin::setFetch([this](const std::string& url, std::function<void(std::optional<std::string>)> done) {
        // The answer is a few bytes: a flood ends the transfer, as a failure.
        net::HttpRequest request {
            .url = url, .timeout = base::seconds(10), .ignoreCache = true, .maxBodyBytes = 64 * 1024};
        m_client->send(m_platform.mainLoop, std::move(request), [done = std::move(done)](net::HttpResult result) {
            done(result ? std::optional<std::string>(std::move(result->body)) : std::nullopt);
        });
    });
}

VendorService::~VendorService()
{
    SupportPin::setFetch(nullptr);
    // Transfers still in flight end here, before anything they report to goes.
    m_client.reset();
}

std::string VendorService::url(std::string_view pathAndQuery)
{
    return "https://" + std::string(Site::host()) + std::string(pathAndQuery);
}

} // namespace irvo
