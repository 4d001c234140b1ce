/*
 * Simulates an app's software updater. It fetches an XML feed over HTTPS, picks a newer release,
 * asks a user driver what to do, and for an install downloads and signature-checks the archive
 * before recording it as installed. SimSoftwareUpdate holds the loop, defaults, network and lazily
 * built HTTP client, and the Updater from startUpdater reaches into those members and schedules
 * its own periodic check. A check, the choice and the download all run inside one session flag,
 * which setSession flips while telling observers asynchronously. Callbacks hold weak references,
 * so replies that arrive after the updater is gone are ignored.
 */
#include "sim/SimSoftwareUpdate.h"

#include "sim/SimBase64.h"

#include "base/Defaults.h"
#include "base/Version.h"
#include "net/HttpClient.h"
#include "sim/SimNetwork.h"
#include "sim/SimProcesses.h"

#include "base/Sodium.h"
#include <pugixml.hpp>

#include <algorithm>
#include <mutex>

namespace irvo::sim {

namespace software_update_detail {

    constexpr base::Duration scheduledInterval = base::seconds(86400);

    std::string infoString(const SimApplication& application, const std::string& key)
    {
        auto value = application.infoDictionaryValue(key);
        if (const std::string* text = value ? value->as<std::string>() : nullptr)
            return *text;
        return {};
    }

    // Releases with every field; anything else in the feed is passed over.
    std::optional<std::vector<platform::UpdateItem>> parseFeed(std::string_view xml)
    {
        // Malformed XML or a missing updates root gives nullopt. A feed with no usable release
        // gives an empty list instead.
        pugi::xml_document doc;
        if (!doc.load_buffer(xml.data(), xml.size()))
            return std::nullopt;
        pugi::xml_node root = doc.child("updates");
        if (!root)
            return std::nullopt;
        std::vector<platform::UpdateItem> items;
        for (pugi::xml_node release : root.children("release")) {
            pugi::xml_node archive = release.child("archive");
            platform::UpdateItem item {
                release.attribute("version").as_string(), release.attribute("displayVersion").as_string(),
                release.attribute("critical").as_bool(),  archive.attribute("url").as_string(),
                archive.attribute("length").as_ullong(),  archive.attribute("signature").as_string()};
            // Missing attributes read as empty, false or 0 through pugixml, so a release lacking
            // any required field, or with a non-https archive URL, is skipped.
            if (item.version.empty() || item.displayVersion.empty() || !item.archiveURL.starts_with("https://")
                || item.length == 0 || item.signature.empty())
                continue;
            items.push_back(std::move(item));
        }
        return items;
    }

    // Both base64 inputs must decode and match libsodium's exact signature and public-key sizes.
    // An unavailable library, a bad decode or a size mismatch yields false without verifying.
    bool verifies(const std::string& archive, const std::string& signature64, const std::string& key64)
    {
        const auto* na = base::Sodium::get();
        auto signature = base64Decoded(signature64);
        auto key = base64Decoded(key64);
        if (!na)
            return false;
        if (!signature || !key || signature->size() != crypto_sign_BYTES || key->size() != crypto_sign_PUBLICKEYBYTES)
            return false;
        return na->crypto_sign_verify_detached(
                   reinterpret_cast<const unsigned char*>(signature->data()),
                   reinterpret_cast<const unsigned char*>(archive.data()), archive.size(),
                   reinterpret_cast<const unsigned char*>(key->data()))
            == 0;
    }

} // namespace software_update_detail

using namespace software_update_detail;

class SimSoftwareUpdate::Updater final : public platform::SoftwareUpdater,
                                         public std::enable_shared_from_this<SimSoftwareUpdate::Updater> {
public:
    Updater(
        SimSoftwareUpdate& owner, std::weak_ptr<platform::SoftwareUpdaterDelegate> delegate,
        std::weak_ptr<platform::UpdateUserDriver> driver)
        : m_owner(owner)
        , m_delegate(std::move(delegate))
        , m_driver(std::move(driver))
    {
    }

    bool canCheckForUpdates() const override { return !m_session.load(); }
    bool sessionInProgress() const override { return m_session.load(); }
    void checkForUpdates() override { check(true); }
    void checkForUpdatesInBackground() override { check(false); }
    bool automaticallyChecksForUpdates() const override
    {
        return m_owner.m_defaults.boolValue(automaticChecksKey, true);
    }
    // Rescheduling at once means turning checks off cancels the pending timer and turning them on
    // starts one.
    void setAutomaticallyChecksForUpdates(bool on) override
    {
        m_owner.m_defaults.set(automaticChecksKey, on);
        schedule();
    }
    std::optional<base::Date> lastUpdateCheckDate() const override { return m_owner.m_defaults.date(lastCheckTimeKey); }
    std::shared_ptr<void> observeCanCheckForUpdates(std::function<void()> onChange) override
    {
        auto fn = std::make_shared<std::function<void()>>(std::move(onChange));
        std::lock_guard lock(m_observersMutex);
        m_observers.push_back(fn);
        return fn;
    }

    // Its own daily check, counted from the last one.
    void schedule()
    {
        // Invalidating first keeps at most one pending timer per updater.
        m_scheduled.invalidate();
        if (!automaticallyChecksForUpdates())
            return;
        const auto now = m_owner.m_loop.clock().now();
        // With no recorded check, last is now, so the first check is a full interval away. A check
        // 20 hours ago leaves 4 hours, and an overdue check gives zero rather than a negative
        // delay.
        const auto last = lastUpdateCheckDate().value_or(now);
        const auto due = std::max(
            base::Duration::zero(), std::chrono::duration_cast<base::Duration>(last + scheduledInterval - now));
        // When the timer fires during a session, the check is skipped. Either way it reschedules
        // from the stored check time, which check updates when it starts.
        m_scheduled = base::Timer::schedule(m_owner.m_loop, due, false, [weak = weak_from_this()] {
            if (auto self = weak.lock()) {
                if (!self->sessionInProgress())
                    self->check(false);
                self->schedule();
            }
        });
    }

private:
    void setSession(bool on)
    {
        // Only a real change notifies; exchange returns the old value, so repeating the same state
        // stays silent.
        if (m_session.exchange(on) == on)
            return;
        // Observers hear of it on the framework's own thread, as on the Mac.
        std::vector<std::shared_ptr<std::function<void()>>> live;
        {
            std::lock_guard lock(m_observersMutex);
            // Observers are held weakly. The shared function returned by observeCanCheckForUpdates
            // keeps one alive, and expired entries are pruned here.
            std::erase_if(m_observers, [](auto& w) { return w.expired(); });
            for (auto& w : m_observers)
                if (auto fn = w.lock())
                    live.push_back(fn);
        }
        // The live callbacks are copied into the task, so they run on the serial queue without the
        // mutex held.
        m_notifications.async([live] {
            for (auto& fn : live)
                (*fn)();
        });
    }

    net::HttpClient& http()
    {
        // Built on first use from the simulated network's host routes and extra authority.
        // shutdown drops it, and the next request builds a new one.
        if (!m_owner.m_http) {
            net::HttpClient::Options options;
            for (const auto& [host, route] : m_owner.m_network.routes())
                options.routes[host] = {route.address, route.port};
            options.extraAuthorityPem = m_owner.m_network.extraAuthorityPem();
            m_owner.m_http = std::make_unique<net::HttpClient>(std::move(options));
        }
        return *m_owner.m_http;
    }

    void check(bool userInitiated)
    {
        if (sessionInProgress())
            return;
        auto delegate = m_delegate.lock();
        const std::string feedURL = infoString(m_owner.m_application, feedURLKey);
        // Without a live delegate or an https feed address nothing starts: no counter, no session
        // and no stored check time.
        if (!delegate || !feedURL.starts_with("https://"))
            return;
        ++m_owner.m_checksStarted;
        setSession(true);
        // The check time is stored when the check starts rather than when it succeeds, so a failed
        // check still pushes back the next scheduled one.
        m_owner.m_defaults.set(lastCheckTimeKey, m_owner.m_loop.clock().now());
        std::string url = feedURL;
        // Delegate parameters are appended percent-encoded. For example, a feed URL of feed?a=1
        // plus parameter b=2 gives feed?a=1&b=2.
        char separator = url.find('?') == std::string::npos ? '?' : '&';
        for (const auto& p : delegate->feedParameters(false)) {
            url += separator + net::percentEncoded(p.key) + "=" + net::percentEncoded(p.value);
            separator = '&';
        }
        m_owner.m_feedRequests.push_back(url);
        net::HttpRequest request {.url = url, .timeout = base::seconds(30), .ignoreCache = true};
        // The call handle is kept, and the reply reaches feedArrived only while the updater is
        // still alive.
        m_call = http().send(m_owner.m_loop, std::move(request), [weak = weak_from_this(), userInitiated](auto result) {
            if (auto self = weak.lock())
                self->feedArrived(userInitiated, std::move(result));
        });
    }

    void fail(bool tell, const std::string& message)
    {
        if (auto driver = m_driver.lock(); driver && tell)
            driver->showError(message);
        setSession(false);
    }

    void feedArrived(bool userInitiated, net::HttpResult result)
    {
        auto delegate = m_delegate.lock();
        if (!delegate)
            return setSession(false);
        std::optional<std::vector<platform::UpdateItem>> items;
        if (result && result->status == 200)
            items = parseFeed(result->body);
        // A transport failure, a non-200 status or an unparsable feed all fail. Only a
        // user-initiated check shows the message.
        if (!items)
            return fail(userInitiated, "Güncelleme bilgisi alınamadı.");
        delegate->didFinishLoadingFeed();

        const std::string running = infoString(m_owner.m_application, "CFBundleVersion");
        const std::string skipped = m_owner.m_defaults.string(skippedVersionKey).value_or("");
        std::vector<platform::UpdateItem> newer;
        // Candidates must be newer than the running build, with an empty build counting as "0". A
        // skipped version is dropped only for background checks of non-critical releases.
        for (const auto& item : *items)
            if (base::compareVersions(item.version, running.empty() ? "0" : running) > 0
                && (userInitiated || item.critical || item.version != skipped))
                newer.push_back(item);
        // The delegate may choose. Otherwise the highest version wins, and on ties the first one
        // found is kept.
        std::optional<platform::UpdateItem> best = delegate->bestValidUpdate(newer);
        if (!best) {
            for (const auto& item : newer)
                if (!best || base::compareVersions(item.version, best->version) > 0)
                    best = item;
        }
        if (!best || best->isEmpty()) {
            if (auto driver = m_driver.lock(); driver && userInitiated)
                driver->showUpToDate();
            return setSession(false);
        }
        delegate->didFindValidUpdate(*best);
        auto driver = m_driver.lock();
        if (!driver)
            return setSession(false);
        driver->showUpdateFound(*best, [weak = weak_from_this(), item = *best](platform::UpdateChoice choice) {
            if (auto self = weak.lock())
                self->chosen(choice, item);
        });
    }

    void chosen(platform::UpdateChoice choice, const platform::UpdateItem& item)
    {
        if (auto delegate = m_delegate.lock())
            delegate->userDidMakeChoice(choice, item);
        switch (choice) {
        case platform::UpdateChoice::skip:
            // Storing the version makes later background checks pass it over unless the release is
            // critical.
            m_owner.m_defaults.set(skippedVersionKey, item.version);
            return setSession(false);
        case platform::UpdateChoice::dismiss:
            return setSession(false);
        case platform::UpdateChoice::install:
            break;
        }
        net::HttpRequest request {.url = item.archiveURL, .timeout = base::seconds(300), .maxBodyBytes = item.length};
        m_call = http().send(m_owner.m_loop, std::move(request), [weak = weak_from_this(), item](auto result) {
            if (auto self = weak.lock())
                self->downloaded(item, std::move(result));
        });
    }

    void downloaded(const platform::UpdateItem& item, net::HttpResult result)
    {
        // The body length must equal the feed's declared length exactly, and the signature is then
        // checked against the public key from the app's info dictionary. Either failure is always
        // shown.
        if (!result || result->status != 200 || result->body.size() != item.length)
            return fail(true, "Güncelleme indirilemedi.");
        if (!verifies(result->body, item.signature, infoString(m_owner.m_application, publicKeyKey)))
            return fail(true, "Güncellemenin imzası doğrulanamadı.");
        // Installing only records the version and display version; the session then ends.
        m_owner.m_installed.push_back({item.version, item.displayVersion});
        setSession(false);
    }

    SimSoftwareUpdate& m_owner;
    std::weak_ptr<platform::SoftwareUpdaterDelegate> m_delegate;
    std::weak_ptr<platform::UpdateUserDriver> m_driver;
    std::atomic<bool> m_session {false};
    std::mutex m_observersMutex;
    std::vector<std::weak_ptr<std::function<void()>>> m_observers;
    base::Timer m_scheduled;
    std::shared_ptr<net::HttpClient::Call> m_call;
    base::SerialQueue m_notifications {"app.irvo.update"};
};

std::optional<std::vector<platform::UpdateItem>> SimSoftwareUpdate::parseFeed(std::string_view xml)
{
    return software_update_detail::parseFeed(xml);
}

SimSoftwareUpdate::SimSoftwareUpdate(
    base::RunLoop& loop, base::Defaults& defaults, SimApplication& application, SimNetwork& network)
    : m_loop(loop)
    , m_defaults(defaults)
    , m_application(application)
    , m_network(network)
{
}

SimSoftwareUpdate::~SimSoftwareUpdate() = default;

void SimSoftwareUpdate::shutdown() { m_http.reset(); }

std::shared_ptr<platform::SoftwareUpdater> SimSoftwareUpdate::startUpdater(
    std::weak_ptr<platform::SoftwareUpdaterDelegate> delegate, std::weak_ptr<platform::UpdateUserDriver> userDriver)
{
    // The updater is kept in m_updater, the launched-before flag is set, and the first periodic
    // check is scheduled.
    auto updater = std::make_shared<Updater>(*this, std::move(delegate), std::move(userDriver));
    m_updater = updater;
    m_defaults.set(hasLaunchedBeforeKey, true);
    updater->schedule();
    return updater;
}

} // namespace irvo::sim
