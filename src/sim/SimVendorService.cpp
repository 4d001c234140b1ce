#include "sim/SimVendorService.h"

#include "base/ThreadName.h"
#include "sim/SimBase64.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <numeric>
#include <thread>

namespace irvo::sim {

namespace vendor_service_detail {

    // Deleters let unique_ptr free the OpenSSL objects, including on every early failure return in
    // start.
    struct KeyFree {
        void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
    };
    struct CertFree {
        void operator()(X509* c) const { X509_free(c); }
    };
    using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
    struct DigestFree {
        void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    };
    using Cert = std::unique_ptr<X509, CertFree>;

    // Builds one extension from configuration text such as "critical,CA:TRUE"; X509_add_ext stores
    // a copy, so the built extension is freed whether adding succeeds or not.
    bool addExtension(X509* cert, X509* issuer, int nid, const char* value)
    {
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        // The issuer and subject are set so "hash" can read the subject's key and "keyid:always"
        // the issuer's key identifier.
        X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        if (!ext)
            return false;
        const bool ok = X509_add_ext(cert, ext, -1) == 1;
        X509_EXTENSION_free(ext);
        return ok;
    }

    // A certificate for `name`, valid from a day ago for a year, signed by
    // `issuerKey` (itself when no issuer is given).
    Cert makeCertificate(
        EVP_PKEY* key, const std::string& name, X509* issuer, EVP_PKEY* issuerKey, long serial,
        const std::vector<std::pair<int, std::string>>& extensions)
    {
        // The version field counts from zero, so 2 marks a version 3 certificate, which the
        // extensions need.
        Cert cert(X509_new());
        X509_set_version(cert.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -86400);
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 365L * 86400);
        X509_set_pubkey(cert.get(), key);
        X509_NAME* subject = X509_get_subject_name(cert.get());
        X509_NAME_add_entry_by_txt(
            subject, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
        // With no issuer the certificate is self-signed: its issuer name is its own subject.
        X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : subject);
        for (const auto& [nid, value] : extensions)
            if (!addExtension(cert.get(), issuer ? issuer : cert.get(), nid, value.c_str()))
                return nullptr;
        if (X509_sign(cert.get(), issuerKey, EVP_sha256()) <= 0)
            return nullptr;
        return cert;
    }

    // The memory BIO's data pointer points into its own buffer, so the text is copied out before
    // the BIO is freed.
    std::string pemOf(X509* cert)
    {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, cert);
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        std::string pem(data, static_cast<size_t>(n));
        BIO_free(bio);
        return pem;
    }

    // Escapes the characters that would break a double-quoted XML attribute: "a&b" becomes
    // "a&amp;b".
    std::string xmlEscaped(const std::string& text)
    {
        std::string out;
        for (char c : text) {
            switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
            }
        }
        return out;
    }

    // httplib's worker pool, with threads named as the stand-in's own.
    class NamedPool final : public httplib::TaskQueue {
    public:
        // All count workers start at once and wait on the queue until jobs arrive.
        explicit NamedPool(size_t count)
        {
            for (size_t i = 0; i < count; ++i)
                m_threads.push_back(base::namedThread("sim.vendor.io", [this] { work(); }));
        }
        // The job is queued under the lock and one worker is woken after the lock is released.
        void enqueue(std::function<void()> fn) override
        {
            {
                std::lock_guard lock(m_mutex);
                m_jobs.push_back(std::move(fn));
            }
            m_ready.notify_one();
        }
        // Sets the stop flag, wakes every worker and joins them all before returning.
        void shutdown() override
        {
            {
                std::lock_guard lock(m_mutex);
                m_stopping = true;
            }
            m_ready.notify_all();
            for (auto& thread : m_threads)
                if (thread.joinable())
                    thread.join();
        }

    private:
        void work()
        {
            for (;;) {
                std::function<void()> fn;
                {
                    std::unique_lock lock(m_mutex);
                    // A worker returns only when stopping and the queue is empty, so jobs queued
                    // before shutdown still run.
                    m_ready.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
                    if (m_jobs.empty())
                        return;
                    fn = std::move(m_jobs.front());
                    m_jobs.pop_front();
                }
                // The job runs outside the lock, so other workers can take jobs meanwhile.
                fn();
            }
        }

        std::mutex m_mutex;
        std::condition_variable m_ready;
        std::deque<std::function<void()>> m_jobs;
        std::vector<std::thread> m_threads;
        bool m_stopping = false;
    };

} // namespace vendor_service_detail

using namespace vendor_service_detail;

struct SimVendorService::Impl {
    Key authorityKey, serverKey;
    Cert authority, certificate;
    std::unique_ptr<httplib::SSLServer> server;
    // Lets listen start the server thread once, although both drivers and the destructor call it.
    std::once_flag listening;
    std::thread thread;
    // Ed25519 through OpenSSL, which the server loads anyway: the same
    // signatures as libsodium's, without loading it for the stand-in.
    Key signingKey;

    // Returns the base64 of the 64-byte Ed25519 signature, or an empty string on any failure;
    // Ed25519 signs in one pass, so no digest is named.
    std::string sign(std::string_view bytes) const
    {
        std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
        unsigned char signature[64] {};
        size_t length = sizeof signature;
        if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, signingKey.get()) != 1
            || EVP_DigestSign(
                   context.get(), signature, &length, reinterpret_cast<const unsigned char*>(bytes.data()),
                   bytes.size())
                != 1)
            return {};
        return base64Encoded(signature, length);
    }

    mutable std::mutex mutex;
    std::vector<Request> requests;
    // Per path, a queue of replies, each used for one request in order.
    std::map<std::string, std::deque<Reply>> scripted;
    struct Published {
        Release release;
        std::string signature;
    };
    // Holds at most one entry per version, because publish replaces any earlier one.
    std::vector<Published> releases;
    std::map<std::string, std::string> images; // path → bytes
    std::function<std::optional<Reply>(const Request&)> fallback;

    // The length is the archive's byte count and the signature is already base64; each archive URL
    // uses the display version and matches the path answer serves the archive from.
    std::string feed(const std::string& host) const
    {
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<updates>\n";
        for (const auto& p : releases) {
            const auto& r = p.release;
            xml += "  <release version=\"" + xmlEscaped(r.version) + "\" displayVersion=\""
                + xmlEscaped(r.displayVersion) + "\" critical=\"" + (r.critical ? "true" : "false") + "\">\n";
            xml += "    <archive url=\"https://" + host + "/updates/Irvo-" + xmlEscaped(r.displayVersion)
                + ".dmg\" length=\"" + std::to_string(r.archive.size()) + "\" signature=\"" + p.signature
                + "\"/>\n  </release>\n";
        }
        return xml + "</updates>\n";
    }

    Reply answer(const Request& request, const std::string& host)
    {
        std::lock_guard lock(mutex);
        requests.push_back(request);
        // A scripted reply is taken once; when a path's queue runs out, its requests fall through
        // to the later answers.
        if (auto it = scripted.find(request.path); it != scripted.end() && !it->second.empty()) {
            Reply reply = std::move(it->second.front());
            it->second.pop_front();
            return reply;
        }
        // The fallback is asked next; returning nothing passes the request on.
        if (fallback)
            if (auto reply = fallback(request))
                return std::move(*reply);
        if (request.path == "/update-lock.php")
            return {200, R"({"unlock":false})"};
        if (request.path == "/crash.php" || request.path == "/feedback.php")
            return {200, "{}"};
        if (request.path == "/feed.xml")
            return {200, feed(host), "application/xml"};
        // Images are looked up before release archives, so an image published for a display
        // version shadows that release's archive.
        if (auto image = images.find(request.path); image != images.end())
            return {200, image->second, "application/octet-stream"};
        for (const auto& p : releases)
            if (request.path == "/updates/Irvo-" + p.release.displayVersion + ".dmg")
                return {200, p.release.archive, "application/octet-stream"};
        return {404, R"({"error":"not found"})"};
    }
};

base::Result<std::unique_ptr<SimVendorService>>
SimVendorService::start(const std::string& host, const std::vector<std::string>& aliases, Listening listening)
{
    std::unique_ptr<SimVendorService> service(new SimVendorService());
    service->m_host = host;
    service->m_impl = std::make_unique<Impl>();
    Impl& impl = *service->m_impl;

    // Both keys are P-256; a failure here ends start before any certificate is made.
    impl.authorityKey.reset(EVP_EC_gen("P-256"));
    impl.serverKey.reset(EVP_EC_gen("P-256"));
    if (!impl.authorityKey || !impl.serverKey)
        return base::fail("vendorService", "the service's keys could not be made");
    // Serial 1, self-signed, marked as an authority that may sign certificates.
    impl.authority = makeCertificate(
        impl.authorityKey.get(), "Irvo Test Authority", nullptr, impl.authorityKey.get(), 1,
        {{NID_basic_constraints, "critical,CA:TRUE"},
         {NID_key_usage, "critical,keyCertSign,cRLSign"},
         {NID_subject_key_identifier, "hash"}});
    if (!impl.authority)
        return base::fail("vendorService", "the test authority could not be made");
    // Serial 2, signed by the authority's key, for server use only; the names list gives host "h"
    // with aliases "a" and "b" as "DNS:h,DNS:a,DNS:b".
    impl.certificate = makeCertificate(
        impl.serverKey.get(), host, impl.authority.get(), impl.authorityKey.get(), 2,
        {{NID_basic_constraints, "critical,CA:FALSE"},
         {NID_key_usage, "critical,digitalSignature"},
         {NID_ext_key_usage, "serverAuth"},
         {NID_subject_alt_name,
          std::accumulate(
              aliases.begin(), aliases.end(), "DNS:" + host,
              [](std::string all, const std::string& alias) { return all + ",DNS:" + alias; })},
         {NID_authority_key_identifier, "keyid:always"}});
    if (!impl.certificate)
        return base::fail("vendorService", "the service's certificate could not be made");
    // The authority's PEM is kept for clients that must trust the server's certificate.
    service->m_authorityPem = pemOf(impl.authority.get());

    // An Ed25519 raw public key is exactly 32 bytes; any other length fails start.
    impl.signingKey.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    unsigned char publicKey[32] {};
    size_t publicKeyLength = sizeof publicKey;
    if (!impl.signingKey || EVP_PKEY_get_raw_public_key(impl.signingKey.get(), publicKey, &publicKeyLength) != 1
        || publicKeyLength != sizeof publicKey)
        return base::fail("vendorService", "the service's signing key could not be made");
    service->m_publicKey = base64Encoded(publicKey, sizeof publicKey);

    impl.server = std::make_unique<httplib::SSLServer>(impl.certificate.get(), impl.serverKey.get());
    if (!impl.server->is_valid())
        return base::fail("vendorService", "the HTTPS server could not start");
    // The handler holds the service by raw pointer; the destructor stops and joins the server
    // before the service goes.
    auto handler = [svc = service.get()](const httplib::Request& req, httplib::Response& res) {
        Request request {req.method, req.path, {}, {}, req.body, {}};
        for (const auto& [k, v] : req.params)
            request.query.emplace(k, v);
        // The raw query is the target's text after '?', kept beside the parsed parameters.
        if (auto q = req.target.find('?'); q != std::string::npos)
            request.rawQuery = req.target.substr(q + 1);
        // Repeated header names keep the last value.
        for (const auto& [k, v] : req.headers)
            request.headers[k] = v;
        Reply reply = svc->m_impl->answer(request, svc->m_host);
        // The delay sleeps on the worker thread after answer has released the mutex, so other
        // requests are still served.
        if (reply.delay.count() > 0)
            std::this_thread::sleep_for(reply.delay);
        res.status = reply.status;
        res.set_content(reply.body, reply.contentType.c_str());
    };
    // Worker threads come from NamedPool so they carry the service's thread name.
    impl.server->new_task_queue = [] { return new NamedPool(CPPHTTPLIB_THREAD_POOL_COUNT); };
    // Every path, for GET and POST alike, goes to the one handler.
    impl.server->Get(".*", handler);
    impl.server->Post(".*", handler);
    // A port of zero or less means binding failed.
    service->m_port = impl.server->bind_to_any_port("127.0.0.1");
    if (service->m_port <= 0)
        return base::fail("vendorService", "no port on 127.0.0.1 for the vendor service");
    // Otherwise the server stays bound but idle until listen is called.
    if (listening == Listening::now)
        service->listen();
    return service;
}

void SimVendorService::listen()
{
    // Starts serving on a named thread, then polls each millisecond for up to ten seconds until
    // the server reports running.
    std::call_once(m_impl->listening, [impl = m_impl.get()] {
        impl->thread = base::namedThread("sim.vendor", [server = impl->server.get()] { server->listen_after_bind(); });
        // Until it listens, a stop would not reach it and the thread would wait on.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!impl->server->is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
}

bool SimVendorService::isListening() const { return m_impl->server->is_running(); }

SimVendorService::~SimVendorService()
{
    if (!m_impl)
        return;
    // Only a running server closes its socket when stopped.
    listen();
    // Stopping ends listen_after_bind, so the thread can be joined.
    m_impl->server->stop();
    if (m_impl->thread.joinable())
        m_impl->thread.join();
}

void SimVendorService::setFallback(std::function<std::optional<Reply>(const Request&)> fallback)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->fallback = std::move(fallback);
}

void SimVendorService::script(const std::string& path, Reply reply)
{
    std::lock_guard lock(m_impl->mutex);
    // Replies for the same path are queued in the order given.
    m_impl->scripted[path].push_back(std::move(reply));
}

void SimVendorService::publish(Release release, bool badSignature)
{
    // A bad signature covers the archive plus extra bytes, so it cannot match the archive served.
    const std::string signed_ = badSignature ? release.archive + "tampered" : release.archive;
    std::string signature = m_impl->sign(signed_);
    std::lock_guard lock(m_impl->mutex);
    // The new release goes to the end, so the feed lists releases in publish order.
    std::erase_if(m_impl->releases, [&](const Impl::Published& p) { return p.release.version == release.version; });
    m_impl->releases.push_back({std::move(release), std::move(signature)});
}

std::string SimVendorService::signatureOf(std::string_view bytes) const { return m_impl->sign(bytes); }

// Stores an archive under a version's path without listing it in the feed, and returns its
// signature for the caller to use.
std::string SimVendorService::publishImage(const std::string& version, std::string image)
{
    std::string signature = signatureOf(image);
    std::lock_guard lock(m_impl->mutex);
    m_impl->images["/updates/Irvo-" + version + ".dmg"] = std::move(image);
    return signature;
}

std::vector<SimVendorService::Release> SimVendorService::releases() const
{
    std::lock_guard lock(m_impl->mutex);
    std::vector<Release> out;
    // Copies the releases without their signatures.
    for (const auto& p : m_impl->releases)
        out.push_back(p.release);
    return out;
}

std::vector<SimVendorService::Request> SimVendorService::requests() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->requests;
}

std::vector<SimVendorService::Request> SimVendorService::requests(const std::string& path) const
{
    std::lock_guard lock(m_impl->mutex);
    std::vector<Request> out;
    // Matches the path alone; the query is held apart in each Request.
    std::ranges::copy_if(m_impl->requests, std::back_inserter(out), [&](const Request& r) { return r.path == path; });
    return out;
}

void SimVendorService::clearRequests()
{
    // Only the log is cleared; scripted replies and the fallback stay.
    std::lock_guard lock(m_impl->mutex);
    m_impl->requests.clear();
}

} // namespace irvo::sim
