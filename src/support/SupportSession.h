#pragma once

#include "base/Clock.h"
#include "base/Error.h"
#include "base/Json.h"
#include "base/Observation.h"
#include "base/Task.h"
#include "support/VersionSwitcher.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace irvo::platform {
struct Platform;
}
namespace irvo::net {
class HttpClient;
}

namespace irvo {

// What the session reads from and does to the running app: its settings
// snapshot and what the desk's commands need. The app delegate implements it
// (the schema, the backups and the diagnostics live above this library);
// while none is set no snapshot is sent, "set" fails and diagnostics are
// declined. The commands' defaults refuse.
class SupportApp {
public:
    virtual ~SupportApp() = default;
    // The support screens as the schema's json() gives them.
    virtual base::Json settingsPages() = 0;
    // [{"id", "date" (Unix seconds), "reason"}], newest first.
    virtual base::Json backups() = 0;

    // One setting by its key: the readable result, or the error's
    // user-visible description.
    virtual std::expected<std::string, std::string> applySetting(const std::string&, const base::Json&)
    {
        return std::unexpected(std::string());
    }
    // The diagnostics consent alert (modal, app activated); true for "Gönder".
    virtual bool confirmDiagnostics() { return false; }
    virtual base::Json diagnosticsPackage() { return base::Json::object(); }
    // Puts a backup's settings, or the defaults, in place once the app has
    // quit: the safety backup is written, then the hand-off and its script
    // are started. An error leaves the settings as they are.
    virtual base::Result<void> stageRestore(const std::string&) { return base::fail("support.app", "unavailable"); }
    virtual base::Result<void> stageReset() { return base::fail("support.app", "unavailable"); }
};

// The remote support session with the vendor's web service: join with the
// desk's code, a sync a second (acks out, commands in, the settings snapshot
// when it changed), and the ways it ends. One per app, made lazily by the
// delegate; main loop only, except `endForQuit`, which blocks the calling
// thread without needing the loop.
class SupportSession {
public:
    enum class JoinError { code, rate, network };
    static std::string description(JoinError error);

    // What the requests say about this copy of the app.
    struct Environment {
        std::string version {}; // short version
        std::string build = "0";
        std::string os {};
        std::string model {};
        std::function<void()> backgroundUpdateCheck {}; // after the pin is removed
    };

    SupportSession(platform::Platform& platform, net::HttpClient& client, Environment environment);
    ~SupportSession();
    SupportSession(const SupportSession&) = delete;
    SupportSession& operator=(const SupportSession&) = delete;

    base::Property<bool> isActive {false};
    base::Property<std::optional<base::Date>> expires;
    base::Property<std::optional<std::string>> busy;
    base::Property<std::optional<std::string>> notice;
    base::Property<std::optional<std::string>> pinnedVersion;
    base::Property<std::vector<std::string>> activity;
    base::Property<std::optional<base::Date>> verboseUntil;

    std::function<void(bool)> onActiveChange;
    SupportApp* app = nullptr; // not owned; the owner clears it before it goes

    static constexpr const char* path = "/support-session.php";
    static constexpr const char* switchedVersionKey = "supportSwitchedVersion";

    // `done` gets none on success (or when a session already runs).
    void join(const std::string& code, std::function<void(std::optional<JoinError>)> done);
    void end();
    // At most 2 s; the session stays active, as the app is terminating.
    void endForQuit();
    void unpin();

    struct Reply {
        long status = 0;
        base::Json object; // an empty object when the body is not one
    };
    // One POST of `request` to the session endpoint; an error for a failed
    // transfer only.
    base::Task<base::Result<Reply>> post(base::Json request, base::Duration timeout);

    void ack(int64_t id, const std::string& status, const std::string& result);
    void record(const std::string& text);
    void finish(const std::string& notice);
    static std::string endNotice(const std::optional<std::string>& reason);
    // The snapshot and its sorted-keys text; none without an app.
    std::optional<std::pair<base::Json, std::string>> stateJSON();
    void handle(const base::Json& command);
    // One message from the support staff, in a modal alert (app activated).
    static void showMessage(platform::Platform& platform, const std::string& text);
    // The most characters of a message the alert shows.
    static constexpr size_t messageLimit = 500;
    // The most bytes a reply of the service may have: a longer one fails its
    // transfer, so a hostile desk cannot fill memory.
    static constexpr size_t replyLimit = size_t(2) << 20;
    // The most bytes of one activity line; a longer text is cut and keeps
    // its length ("… (N bytes)").
    static constexpr size_t activityLineLimit = 4096;

    // The version switcher's steps; tests put stand-ins in their place.
    struct Switcher {
        std::function<std::expected<VersionSwitcher::Target, VersionSwitcher::SwitchError>(
            const base::Json&, const VersionSwitcher::Context&)>
            target = VersionSwitcher::target;
        std::function<bool(const VersionSwitcher::Target&, const VersionSwitcher::Context&)> confirm
            = VersionSwitcher::confirm;
        std::function<base::Task<base::Result<std::string>>(VersionSwitcher::Target, VersionSwitcher::Context)> prepare
            = VersionSwitcher::prepare;
        std::function<base::Result<void>(const VersionSwitcher::Context&, const std::string&)> startSwap
            = VersionSwitcher::startSwap;
    };
    Switcher switcher;

    // The client the requests go through from now on (a test swaps in one
    // that cannot reach the service).
    void useClient(net::HttpClient& client) { m_client = &client; }

    // For tests: the token and what waits to be sent.
    const std::optional<std::string>& token() const { return m_token; }
    const base::Json& acks() const { return m_acks; }
    // Syncs whose outcome (a reply or a transport failure) the loop has handled.
    size_t syncsHandled() const { return m_syncsHandled; }

    // The most seconds a "remaining" may hold (a year): a larger value is
    // clamped, so a hostile reply cannot overflow the clock.
    static constexpr int64_t maxRemaining = 365LL * 24 * 3600;

private:
    void setActive(bool active);
    void startLoop();
    base::Task<void> runLoop(std::weak_ptr<bool> alive, std::string token);
    base::Json request(const std::string& action) const;
    void setExpires(int64_t seconds);
    void stopLoop();

    // The command flows (SupportCommands.cpp).
    void applySetting(int64_t id, const base::Json& payload);
    void setVerbose(int64_t id, const base::Json& payload);
    void message(int64_t id, const base::Json& payload);
    base::Task<void> switchVersion(int64_t id, base::Json payload, std::weak_ptr<bool> alive);
    base::Task<void> sendDiagnostics(int64_t id, std::weak_ptr<bool> alive);
    base::Task<void> restoreSettings(int64_t id, std::optional<std::string> backup, std::weak_ptr<bool> alive);
    // True while the session that received a command still runs here.
    bool isRunning() const { return isActive.peek() && m_token.has_value(); }
    // Ends this side for a relaunch: the queued acks in a final sync, then the
    // end with "update"; the token and the loop go first.
    base::Task<void> handOver(std::weak_ptr<bool> alive);
    VersionSwitcher::Context switchContext();

    platform::Platform& m_platform;
    net::HttpClient* m_client;
    Environment m_environment;
    std::optional<std::string> m_token;
    std::optional<std::string> m_sentState;
    std::optional<base::TaskHandle> m_loop;
    base::Json m_acks;
    std::set<int64_t> m_handled;
    size_t m_syncsHandled = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace irvo
