/*
 * Runs the remote support session against the service endpoint. join posts this install's details
 * with the code, and a 64-character token resets the session state and launches a coroutine loop
 * on the main loop. Each pass of the loop sends a sync with the queued acks, adds the settings
 * snapshot only when its sorted text differs from the last accepted one, passes the returned
 * commands to handle, and sleeps a second. finish ends the session after a non-active reply, after
 * fifteen consecutive transport failures, or when the user calls end. endForQuit only blocks
 * briefly. Callbacks and the loop hold m_alive weakly and stop once it expires, and the loop also
 * stops once its token is no longer current.
 */
#include "support/SupportSession.h"

#include "app/InstallID.h"
#include "app/Localization.h"
#include "app/SupportLog.h"
#include "base/Defaults.h"
#include "base/RunLoop.h"
#include "base/Text.h"
#include "net/HttpClient.h"
#include "platform/Platform.h"
#include "support/SupportPin.h"
#include "support/SupportReply.h"
#include "support/VendorService.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <ctime>

namespace irvo {

namespace support_session_detail {
    // Log category used by every SupportLog line this file writes.
    constexpr const char* category = "destek";
    // One text for two cases, giving up after transport failures and the server's "timeout"
    // reason, so both read the same once passed through L.
    constexpr const char* connectionLost = "Bağlantı koptuğu için destek oturumu kapandı.";
    // Consecutive failed transfers tolerated before the session is closed. Only an active reply
    // resets the count; non-transport replies end the session at once.
    constexpr int maxFailures = 15;

    using support_reply::integer;
    using support_reply::text;

    // Local wall-clock hour and minute of a date, such as "14:05", put in front of each activity
    // line.
    std::string timeOfDay(base::Date date)
    {
        const std::time_t t = std::chrono::system_clock::to_time_t(date);
        std::tm local {};
        localtime_r(&t, &local);
        // Sixteen bytes hold "HH:MM" and its terminator.
        char buffer[16];
        std::strftime(buffer, sizeof buffer, "%H:%M", &local);
        return buffer;
    }

    // A POST of `object` to the session endpoint.
    net::HttpRequest endpointRequest(const base::Json& object, base::Duration timeout)
    {
        // maxBodyBytes caps the reply at replyLimit, so a larger body fails the transfer instead
        // of being read.
        return net::HttpRequest {
            .method = "POST",
            .url = VendorService::url(SupportSession::path),
            .headers = {{"Content-Type", "application/json"}},
            .body = base::jsonText(object),
            .timeout = timeout,
            .maxBodyBytes = SupportSession::replyLimit};
    }
}

// Maps a join failure to its localized text. network, and any value the switch does not list, fall
// through to the unreachable-server text.
std::string SupportSession::description(JoinError error)
{
    switch (error) {
    case JoinError::code:
        return L("Kod geçersiz ya da süresi dolmuş. Irvo Destek'ten yeni bir kod iste.");
    case JoinError::rate:
        return L("Çok fazla deneme yapıldı. Birkaç dakika sonra yeniden dene.");
    case JoinError::network:
        break;
    }
    return L("Sunucuya ulaşılamadı. İnternet bağlantını kontrol et.");
}

// Loads the pin and the verbose-log end from defaults, shows a one-time notice after a version
// switch, registers the pin-release callback, and drops a pin that names another version.
SupportSession::SupportSession(platform::Platform& platform, net::HttpClient& client, Environment environment)
    : m_platform(platform)
    , m_client(&client)
    , m_environment(std::move(environment))
    , m_acks(base::Json::array())
{
    auto& defaults = m_platform.defaults;
    pinnedVersion = defaults.string(SupportPin::pinnedVersionKey);
    verboseUntil = SupportLog::verboseUntil();

    // Pin at launch: the notice after a switch, then the lock question.
    if (auto switched = defaults.string(switchedVersionKey)) {
        // The key is removed before the comparison, so the notice appears at most once, even when
        // the running version is not the one switched to.
        defaults.remove(switchedVersionKey);
        if (*switched == m_environment.version)
            notice = base::format(L("Irvo Destek, Irvo'yu %@ sürümüne geçirdi."), {base::arg(*switched)});
    }
    // The release callback may fire later, so it checks the weak flag and does nothing once
    // m_alive is gone.
    std::weak_ptr<bool> alive = m_alive;
    SupportPin::setOnRelease([this, alive] {
        if (alive.expired())
            return;
        pinnedVersion = std::nullopt;
        if (m_environment.backgroundUpdateCheck)
            m_environment.backgroundUpdateCheck();
    });
    SupportPin::pollLock(defaults);
    // A pin for a version other than the running one is dropped, which also starts the background
    // update check.
    if (pinnedVersion.peek() && *pinnedVersion.peek() != m_environment.version)
        unpin();
}

SupportSession::~SupportSession()
{
    *m_alive = false;
    // The release callback is detached before the loop is cancelled, so no pin release reaches a
    // half-destroyed session.
    SupportPin::setOnRelease(nullptr);
    stopLoop();
}

// Cancels the loop task if one runs and drops its handle; with no loop it does nothing.
void SupportSession::stopLoop()
{
    if (m_loop)
        m_loop->cancel();
    m_loop.reset();
}

// Base body for an action. The token is added only while a session holds one.
base::Json SupportSession::request(const std::string& action) const
{
    base::Json object = base::Json::object();
    object["action"] = action;
    if (m_token)
        object["token"] = *m_token;
    return object;
}

// A transport error propagates. Any HTTP status becomes a Reply, and a body that is not a JSON
// object, or is too large, becomes an empty object, so callers see its fields as missing.
base::Task<base::Result<SupportSession::Reply>> SupportSession::post(base::Json object, base::Duration timeout)
{
    auto result = co_await m_client->fetch(support_session_detail::endpointRequest(object, timeout));
    if (!result)
        co_return std::unexpected(result.error());
    co_return Reply {
        .status = result->status,
        .object = base::parseJsonObject(result->body, {.maxBytes = replyLimit}).value_or(base::Json::object())};
}

void SupportSession::join(const std::string& code, std::function<void(std::optional<JoinError>)> done)
{
    // A running session counts as success and no request is sent.
    if (isActive.peek()) {
        done(std::nullopt);
        return;
    }
    base::Json object = base::Json::object();
    object["action"] = "join";
    // The install ID comes from defaults and is created there on first use.
    object["id"] = InstallID::getOrCreate(m_platform.defaults);
    object["code"] = code;
    object["version"] = m_environment.version;
    object["build"] = m_environment.build;
    object["os"] = m_environment.os;
    object["model"] = m_environment.model;
    object["arch"] = "arm64";
    std::weak_ptr<bool> alive = m_alive;
    m_client->send(
        m_platform.mainLoop, support_session_detail::endpointRequest(object, base::seconds(15)),
        [this, alive, done = std::move(done)](net::HttpResult result) {
            using namespace support_session_detail;
            // A session destroyed while waiting calls neither done nor touches state.
            if (alive.expired())
                return;
            if (!result)
                return done(JoinError::network);
            // A 429 is reported as rate limiting before the body is looked at.
            if (result->status == 429)
                return done(JoinError::rate);
            const auto reply
                = base::parseJsonObject(result->body, {.maxBytes = replyLimit}).value_or(base::Json::object());
            auto token = text(reply, "token");
            // Any status other than 200, a missing token, or a token whose length is not 64 fails
            // the join. A 5xx counts as network, anything else as a bad code: a 503 gives network,
            // and a 200 with a 32-character token gives code.
            if (result->status != 200 || !token || token->size() != 64)
                return done(result->status >= 500 ? JoinError::network : JoinError::code);
            m_token = *token;
            // Without a usable integer "remaining", the session gets 1800 s (30 minutes);
            // setExpires clamps any value.
            setExpires(integer(reply, "remaining").value_or(1800));
            notice = std::nullopt;
            // A fresh session forgets handled command ids, pending acks, activity and the last
            // sent state, so its first sync carries a full snapshot.
            m_handled.clear();
            m_acks = base::Json::array();
            activity.set(std::vector<std::string> {});
            m_sentState.reset();
            SupportLog::log(category, "Destek oturumu açıldı");
            setActive(true);
            startLoop();
            done(std::nullopt);
        });
}

// Clamps to 0..maxRemaining before adding to the clock: -5 expires now, and 10^12 becomes
// 31,536,000 s.
void SupportSession::setExpires(int64_t seconds)
{
    seconds = std::clamp<int64_t>(seconds, 0, maxRemaining);
    expires = m_platform.clock.now() + std::chrono::seconds(seconds);
}

void SupportSession::setActive(bool active)
{
    // No change, no callback, so onActiveChange fires only on real transitions.
    if (isActive.peek() == active)
        return;
    isActive = active;
    if (onActiveChange)
        onActiveChange(active);
}

// Stops any earlier loop first, so at most one runs. Requires m_token: the loop gets a copy of it
// and compares it on each pass.
void SupportSession::startLoop()
{
    stopLoop();
    m_loop = base::launch(m_platform.mainLoop, runLoop(m_alive, *m_token));
}

base::Task<void> SupportSession::runLoop(std::weak_ptr<bool> alive, std::string token)
{
    using namespace support_session_detail;
    int failures = 0;
    for (;;) {
        // Stops when cancelled, when the session is destroyed, or when the token changed through
        // an end or a new join.
        if (co_await base::isCancelled() || alive.expired() || m_token != token)
            co_return;
        // The acks are taken out before the await, so acks queued during the request wait for the
        // next sync.
        base::Json taken = std::exchange(m_acks, base::Json::array());
        base::Json object = request("sync");
        object["acks"] = taken;
        std::optional<std::string> carried;
        // The snapshot goes out only when its text differs from the last accepted one. carried
        // remembers that text until the reply shows the session is active.
        if (auto state = stateJSON(); state && m_sentState != state->second) {
            object["state"] = std::move(state->first);
            carried = std::move(state->second);
        }
        auto result = co_await post(std::move(object), base::seconds(8));
        if (co_await base::isCancelled() || alive.expired())
            co_return;
        // Counts every outcome handled after the await, failures included.
        ++m_syncsHandled;
        if (!result) {
            // Back in front of what was queued meanwhile, in their order.
            base::Json acks = std::move(taken);
            for (auto& later : m_acks)
                acks.push_back(std::move(later));
            m_acks = std::move(acks);
            // The fifteenth consecutive transport failure closes the session with the
            // connection-lost notice.
            if (++failures >= maxFailures) {
                finish(L(connectionLost));
                co_return;
            }
            co_await base::sleepFor(base::seconds(1));
            continue;
        }
        // A session ended or replaced during the request drops this reply instead of running its
        // commands under another token.
        if (m_token != token)
            co_return;
        // Only a 200 with status "active" keeps the session. The snapshot counts as sent only
        // here, so after a failed or rejected sync it goes out again.
        if (result->status == 200 && text(result->object, "status") == "active") {
            if (carried)
                m_sentState = std::move(carried);
            if (auto remaining = integer(result->object, "remaining"))
                setExpires(*remaining);
            if (auto commands = result->object.find("commands");
                commands != result->object.end() && commands->is_array()) {
                for (const auto& command : *commands) {
                    handle(command);
                    // A command may end the session or destroy it, so this is checked after each
                    // one.
                    if (alive.expired() || m_token != token)
                        co_return;
                }
            }
            // Failures reset only after an active reply, so failures count only consecutively.
            failures = 0;
            co_await base::sleepFor(base::seconds(1));
            continue;
        }
        // Any other reply, such as a non-200 status or a status other than "active", ends the
        // session with the notice for its "reason".
        finish(endNotice(text(result->object, "reason")));
        co_return;
    }
}

std::optional<std::pair<base::Json, std::string>> SupportSession::stateJSON()
{
    if (!app)
        return std::nullopt;
    // nlohmann's plain json keeps its keys sorted.
    nlohmann::json state = nlohmann::json::object();
    // Titles and names from outside may hold bytes that are not UTF-8: they
    // are replaced on the way, never allowed to stop the snapshot.
    const auto sorted = [](const base::Json& value) {
        // Parsed without exceptions: text that does not parse gives a discarded value, which
        // becomes an empty array.
        auto plain = nlohmann::json::parse(base::jsonText(value), nullptr, false);
        return plain.is_discarded() ? nlohmann::json::array() : plain;
    };
    state["pages"] = sorted(app->settingsPages());
    // The verbose end is sent as Unix seconds, or null when off. The pin is read from defaults,
    // not from the property.
    if (auto until = SupportLog::verboseUntil())
        state["verbose"] = std::chrono::duration_cast<std::chrono::seconds>(until->time_since_epoch()).count();
    else
        state["verbose"] = nullptr;
    if (auto pinned = m_platform.defaults.string(SupportPin::pinnedVersionKey))
        state["pinned"] = *pinned;
    else
        state["pinned"] = nullptr;
    state["backups"] = sorted(app->backups());
    state["version"] = m_environment.version;
    // Compact dump; bytes that are not valid UTF-8 are replaced instead of throwing. This text is
    // what m_sentState is compared against.
    std::string text = state.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The same text parsed back gives the object that is sent, so the JSON sent and the text
    // compared describe one snapshot.
    auto object = base::parseJson(text).value_or(base::Json::object());
    return std::pair {std::move(object), std::move(text)};
}

// Queued acks go out with the next sync, or are put back in front after a failed one.
void SupportSession::ack(int64_t id, const std::string& status, const std::string& result)
{
    base::Json object = base::Json::object();
    object["id"] = id;
    object["status"] = status;
    object["result"] = result;
    m_acks.push_back(std::move(object));
}

void SupportSession::record(const std::string& text)
{
    // The line is capped and made valid UTF-8 for display, while the log gets the text unchanged.
    const std::string line = support_session_detail::timeOfDay(m_platform.clock.now()) + " · "
        + base::validUTF8(base::cappedText(text, activityLineLimit));
    // Inserted at the front, so activity reads newest first.
    activity.modify([&](auto& lines) { lines.insert(lines.begin(), line); });
    SupportLog::log(support_session_detail::category, text);
}

void SupportSession::finish(const std::string& text)
{
    // Logs only while a token is held, so a second finish writes no second close line.
    if (m_token)
        SupportLog::log(support_session_detail::category, "Destek oturumu kapandı: " + text);
    m_token.reset();
    stopLoop();
    expires = std::nullopt;
    busy = std::nullopt;
    notice = text;
    setActive(false);
}

// A missing or unknown reason gives the generic closing text.
std::string SupportSession::endNotice(const std::optional<std::string>& reason)
{
    if (reason == "admin")
        return L("Irvo Destek oturumu kapattı.");
    if (reason == "expired")
        return L("Destek oturumunun süresi doldu.");
    if (reason == "timeout")
        return L(support_session_detail::connectionLost);
    if (reason == "replaced")
        return L("Irvo Destek yeni bir oturum başlattı.");
    return L("Destek oturumu kapandı.");
}

void SupportSession::end()
{
    if (!m_token)
        return;
    // The body is built before finish, because finish clears the token it needs. The reply is
    // ignored.
    base::Json object = request("end");
    object["reason"] = "user";
    finish(L("Destek oturumunu sonlandırdın."));
    m_client->send(
        m_platform.mainLoop, support_session_detail::endpointRequest(object, base::seconds(8)), [](net::HttpResult) {});
}

// Unlike end, no finish runs: isActive and the notice stay. The token and the loop go before the
// blocking send, so no sync can follow it. The send waits at most 2 s and its result is discarded.
void SupportSession::endForQuit()
{
    if (!m_token)
        return;
    base::Json object = request("end");
    object["reason"] = "quit";
    m_token.reset();
    stopLoop();
    (void)m_client->sendAndWait(support_session_detail::endpointRequest(object, base::seconds(2)), base::seconds(2));
}

// Clears both the stored pin and the property, then runs the update check if one was given.
void SupportSession::unpin()
{
    m_platform.defaults.remove(SupportPin::pinnedVersionKey);
    pinnedVersion = std::nullopt;
    if (m_environment.backgroundUpdateCheck)
        m_environment.backgroundUpdateCheck();
}

} // namespace irvo
