#pragma once

#include "base/Error.h"

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace irvo::sim {

// A stand-in for the vendor's web service: HTTPS on 127.0.0.1 with a
// certificate for the vendor's host, made at start by an authority of its own.
// It answers the app's paths ("/support-session.php", "/update-lock.php",
// "/crash.php", "/feedback.php", "/updates/…") and the update feed
// ("/feed.xml"), records every request, and replies as a test or script
// scripted. Safe from any thread; requests are served on its own threads.
class SimVendorService {
public:
    struct Request {
        std::string method;
        std::string path;
        std::multimap<std::string, std::string> query; // decoded
        std::string rawQuery; // as sent, still encoded
        std::string body;
        std::map<std::string, std::string> headers;
    };
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        std::chrono::milliseconds delay {}; // how long the service takes to answer
    };
    // One release in the feed, with its archive.
    struct Release {
        std::string version; // the build number the feed compares
        std::string displayVersion;
        bool critical = false;
        std::string archive; // the archive's bytes
    };

    // Fails when the certificate cannot be made or no port can be bound.
    // The certificate also names `aliases`, other hosts served alike. The
    // port is bound at once (connections wait in its backlog); the server's
    // threads start now, or with `onDemand` at the first `listen()`.
    enum class Listening { now, onDemand };
    static base::Result<std::unique_ptr<SimVendorService>>
    start(const std::string& host, const std::vector<std::string>& aliases = {}, Listening listening = Listening::now);
    // Starts answering, once; safe from any thread.
    void listen();
    bool isListening() const;
    ~SimVendorService();
    SimVendorService(const SimVendorService&) = delete;
    SimVendorService& operator=(const SimVendorService&) = delete;

    const std::string& host() const { return m_host; }
    int port() const { return m_port; }
    // The authority that signed the service's certificate, as PEM.
    const std::string& authorityPem() const { return m_authorityPem; }
    // The Ed25519 key that signs the published archives: base64 of the 32 raw bytes.
    const std::string& publicKeyBase64() const { return m_publicKey; }
    // "https://<host>/feed.xml".
    std::string feedURL() const { return "https://" + m_host + "/feed.xml"; }

    // Replies for `path`, used one per request in order; when none is left the
    // path's default answers: "/update-lock.php" {"unlock":false}, "/crash.php"
    // and "/feedback.php" 200, the feed and published archives, else 404.
    void script(const std::string& path, Reply reply);
    // Adds a release to the feed, signing its archive; a later one of the
    // same version replaces it. `badSignature` signs other bytes.
    void publish(Release release, bool badSignature = false);
    std::vector<Release> releases() const;
    // Serves `image` at "/updates/Irvo-VERSION.dmg", outside the feed, ahead of
    // a release of that version; the base64 Ed25519 signature of it, by the key
    // of the published archives.
    std::string publishImage(const std::string& version, std::string image);
    // The base64 Ed25519 signature of `bytes` by that key.
    std::string signatureOf(std::string_view bytes) const;
    // Answers what no scripted reply answers, before the defaults; none
    // leaves the request to them. Called on the service's threads.
    void setFallback(std::function<std::optional<Reply>(const Request&)> fallback);

    std::vector<Request> requests() const;
    std::vector<Request> requests(const std::string& path) const;
    void clearRequests();

    struct Impl;

private:
    SimVendorService() = default;
    std::string m_host;
    int m_port = 0;
    std::string m_authorityPem;
    std::string m_publicKey;
    std::unique_ptr<Impl> m_impl;
};

} // namespace irvo::sim
