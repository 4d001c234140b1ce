#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace irvo::platform {
struct Platform;
class Network;
}

#include "net/HttpClient.h"

namespace irvo {

// The app's HTTPS client for the vendor's web service (support sessions, the
// update lock, crash reports, feedback), set up from the platform's network.
// While it exists, `SupportPin` asks the service through it. One per app,
// owned by the app delegate; main thread.
class VendorService {
public:
    explicit VendorService(platform::Platform& platform);
    ~VendorService();
    VendorService(const VendorService&) = delete;
    VendorService& operator=(const VendorService&) = delete;

    // "https://", the vendor's host, then `pathAndQuery` ("/update-lock.php?id=…").
    static std::string url(std::string_view pathAndQuery);

    net::HttpClient& client() { return *m_client; }

    // What a client for the vendor's host needs from the platform's network:
    // its route and the authority it trusts.
    static net::HttpClient::Options clientOptions(const platform::Network& network);

private:
    platform::Platform& m_platform;
    std::unique_ptr<net::HttpClient> m_client;
};

} // namespace irvo
