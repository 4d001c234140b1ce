#pragma once

#include <map>
#include <string>

namespace irvo::platform {

// How this machine reaches hosts on the network: hosts whose connections go to
// another address, and an extra certificate authority trusted besides the
// system's. On a Mac both are empty; the simulated one sends the vendor's host
// to its stand-in on 127.0.0.1. Safe from any thread.
class Network {
public:
    struct Route {
        std::string address;
        int port = 443;
    };
    virtual ~Network() = default;
    virtual std::map<std::string, Route> routes() const = 0;
    // PEM; empty when there is none.
    virtual std::string extraAuthorityPem() const = 0;
};

} // namespace irvo::platform
