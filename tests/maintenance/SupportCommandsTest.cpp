/*
 * Drives a support session's remote commands end to end against a simulated vendor service and
 * checks the acknowledgements each command leaves, the activity it records and what it changes on
 * disk and in defaults. The fixture joins a session whose sync replies hand out queued commands,
 * feeds commands straight into the session's handler, queues alert answers for the confirmations,
 * and pumps the loop until a condition holds. Acknowledgements are read back from both sent sync
 * bodies and the session's unsent queue. Settings, backups and diagnostics consent go through a
 * small app object, and version switches go through replaceable switcher steps.
 */
#include "VendorFixture.h"

#include "app/SupportLog.h"
#include "appkit/Application.h"
#include "base/Defaults.h"
#include "base/Json.h"
#include "base/Plist.h"
#include "maintenance/Diagnostics.h"
#include "maintenance/SettingsBackup.h"
#include "support/SupportPin.h"
#include "support/SupportSession.h"
#include "support/VendorService.h"
#include "ui/Views.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <mutex>

namespace irvo::support_commands_test {

namespace {
    using namespace std::chrono_literals;
    // The token the simulated service returns on join; end requests are expected to carry it back
    // unchanged.
    const std::string token64(64, 't');
    // The result text every command that hands over to a relaunch acknowledges with.
    const std::string reopening = "Irvo yeniden açılıyor";

    // The app as the commands reach it: one setting, the real backups and
    // diagnostics consent.
    struct DeskApp : SupportApp {
        // Holds the platform so that backups and diagnostics consent work on the fixture's real
        // platform objects.
        explicit DeskApp(platform::Platform& platform)
            : platform(platform)
        {
        }
        // No settings pages are offered.
        base::Json settingsPages() override { return base::Json::array(); }
        base::Json backups() override
        {
            // Exactly one backup, under `backupId`, which the restore cases name and for which
            // tests write a matching plist file.
            return base::Json::array({{{"id", backupId}, {"date", 1767262210}, {"reason", "Günlük yedek"}}});
        }
        std::expected<std::string, std::string> applySetting(const std::string& key, const base::Json& value) override
        {
            // Only `clipboardLimit` with an integer value is accepted; any other key or value type
            // gets the not-found text. The value is only echoed back in the result and is never
            // written to defaults.
            if (key != "clipboardLimit" || !value.is_number_integer())
                return std::unexpected(std::string("Bu ayar bulunamadı."));
            return "Pano geçmişi: " + std::to_string(value.get<int>());
        }
        // Shows the real consent alert, so each diagnostics command needs an alert answer queued
        // before it runs.
        bool confirmDiagnostics() override { return Diagnostics::confirm(platform); }
        base::Json diagnosticsPackage() override
        {
            // A test can swap in its own package; otherwise a fixed package whose version matches
            // the upload body the tests expect.
            return package ? package() : base::Json {{"app", {{"version", "1.6"}}}};
        }
        base::Result<void> stageRestore(const std::string& id) override
        {
            // Staging goes through the real backup code, so a missing backup file or a blocked
            // safety backup makes it fail.
            return SettingsBackup(platform).stageRestore(id);
        }
        base::Result<void> stageReset() override { return SettingsBackup(platform).stageReset(); }

        platform::Platform& platform;
        std::string backupId = "20260101-101010";
        // Empty unless a test sets it; checked before each call.
        std::function<base::Json()> package;
    };

    class SupportCommandsTest : public test::VendorFixture {
    protected:
        // Wires the app into the session and makes the simulated service answer the session's
        // endpoint. Requests to other paths fall through to the fixture's default handling.
        SupportCommandsTest()
        {
            session.app = &app;
            service->setFallback(
                [this](const sim::SimVendorService::Request& request) -> std::optional<sim::SimVendorService::Reply> {
                    // Returning nullopt leaves requests for other paths to the service's other
                    // handlers.
                    if (request.path != SupportSession::path)
                        return std::nullopt;
                    auto body = nlohmann::json::parse(request.body, nullptr, false);
                    const std::string action = body.value("action", "");
                    // Join answers before taking the lock and always succeeds with the fixed
                    // token.
                    if (action == "join")
                        return sim::SimVendorService::Reply {200, R"({"token":")" + token64 + R"("})"};
                    // `queued` and `uploadStatus` are shared with the test bodies, which change
                    // them under the same lock.
                    std::lock_guard guard(lock);
                    if (action == "upload")
                        return sim::SimVendorService::Reply {uploadStatus, "{}"};
                    // A sync hands out every queued command once and then empties the queue, so
                    // the same command is never delivered twice by the service.
                    if (action == "sync") {
                        auto reply = nlohmann::json({{"status", "active"}, {"commands", queued}});
                        queued = nlohmann::json::array();
                        return sim::SimVendorService::Reply {200, reply.dump()};
                    }
                    // Any other action, such as end, succeeds with an empty object.
                    return sim::SimVendorService::Reply {200, "{}"};
                });
            // The starting value the failure test checks is still in place after reset and restore
            // fail.
            defaults().set("clipboardLimit", 50);
        }

        // Joins and waits for both the join callback and one completed sync after it, so commands
        // handed in afterwards meet an active session that has already synced.
        void join()
        {
            bool joined = false;
            session.join("ABC123", [&](std::optional<SupportSession::JoinError> error) {
                EXPECT_FALSE(error);
                joined = true;
            });
            // Taken before pumping, so only a sync handled after the join counts.
            const size_t before = session.syncsHandled();
            ASSERT_TRUE(pump([&] { return joined; }));
            ASSERT_TRUE(pump([&] { return session.syncsHandled() > before; }));
        }

        // Parses every recorded request to the session path and keeps those whose action matches,
        // in the order they were sent.
        std::vector<nlohmann::json> bodies(const std::string& action)
        {
            std::vector<nlohmann::json> found;
            for (const auto& request : service->requests(SupportSession::path)) {
                auto body = nlohmann::json::parse(request.body);
                if (body["action"] == action)
                    found.push_back(body);
            }
            return found;
        }

        // The end requests of a relaunch (a user's end may still arrive from an earlier case).
        std::vector<nlohmann::json> updateEnds()
        {
            // Only ends with reason "update" count, so a session ended by a test in an earlier
            // loop iteration does not disturb the count.
            auto ends = bodies("end");
            std::erase_if(ends, [](const nlohmann::json& end) { return end["reason"] != "update"; });
            return ends;
        }

        // Every ack for `id`, sent or still queued, in order.
        std::vector<std::pair<std::string, std::string>> acksFor(int64_t id)
        {
            // Sent acks come first, then those still queued in the session. A command that acked
            // twice, such as running then done, yields two pairs in that order.
            std::vector<std::pair<std::string, std::string>> found;
            auto collect = [&](const auto& acks) {
                for (const auto& ack : acks)
                    if (ack["id"] == id)
                        found.emplace_back(
                            ack["status"].template get<std::string>(), ack["result"].template get<std::string>());
            };
            for (const auto& sync : bodies("sync"))
                collect(sync["acks"]);
            // The session's queue is a base::Json, so it goes through its text form to become an
            // nlohmann value for the same lookup.
            collect(nlohmann::json::parse(session.acks().dump()));
            return found;
        }

        // Runs one command as a sync reply hands it over, and its tasks until `done`.
        void run(
            const std::string& command, const std::function<bool()>& done = [] { return true; })
        {
            // Bypasses the sync reply: the command text goes straight into the session's handler.
            // With the default `done` the pump is satisfied at once.
            session.handle(base::Json::parse(command));
            EXPECT_TRUE(pump(done));
        }

        // Queues the answer for the next alert: button 0 accepts and 1 declines, as the cases
        // below use them, and `after` delays the answer on the simulated clock.
        void answer(int button, base::Duration after = {})
        {
            mac->application().enqueueAlertAnswer({.button = button, .after = after});
        }

        // A backup's file is its id plus ".plist" inside the backup folder, so a test can create
        // or block one by id.
        std::filesystem::path backupFile(const std::string& id)
        {
            return SettingsBackup(mac->platform()).folder() / (id + ".plist");
        }

        // Guards `queued` and `uploadStatus` between the service callback and the test body.
        std::mutex lock;
        nlohmann::json queued = nlohmann::json::array();
        int uploadStatus = 200;
        // Members are built in declaration order, so the platform exists before these and `vendor`
        // is built before `session` takes its client.
        DeskApp app {mac->platform()};
        VendorService vendor {mac->platform()};
        SupportSession session {mac->platform(), vendor.client(), {.version = "1.6", .build = "42"}};
    };
}

// Runs one command per case and compares every ack recorded for its id, including invalid shapes,
// unknown kinds and a repeated id.
TEST_F(SupportCommandsTest, EachKindAcksWithItsFixedText)
{
    join();
    // A pin for the unpin case to remove; checked after the loop.
    defaults().set(SupportPin::pinnedVersionKey, "1.5");
    struct Case {
        const char* command;
        std::vector<std::pair<std::string, std::string>> acks;
    };
    const std::string unknown = "Bu Irvo sürümü bu isteği tanımıyor";
    for (const Case& c : {
             Case {R"({"id":7})", {{"failed", unknown}}},
             Case {R"({"id":8,"kind":"teleport","payload":{}})", {{"failed", unknown}}},
             Case {R"({"id":9,"kind":5})", {{"failed", unknown}}},
             Case {R"({"id":10,"kind":"unpin"})", {{"done", ""}}},
             Case {
                 R"({"id":11,"kind":"set","payload":{"key":"clipboardLimit","value":80}})",
                 {{"done", "Pano geçmişi: 80"}}},
             Case {
                 R"({"id":12,"kind":"set","payload":{"key":"clipboardLimit","value":"x"}})",
                 {{"failed", "Bu ayar bulunamadı."}}},
             Case {R"({"id":13,"kind":"set","payload":{"key":"clipboardLimit"}})", {{"failed", "Geçersiz istek"}}},
             Case {R"({"id":14,"kind":"set","payload":{"value":3}})", {{"failed", "Geçersiz istek"}}},
             Case {R"({"id":15,"kind":"set","payload":[1]})", {{"failed", "Geçersiz istek"}}},
             Case {R"({"id":16,"kind":"message","payload":{"text":""}})", {{"failed", "Boş mesaj"}}},
             Case {R"({"id":17,"kind":"message","payload":{"text":4}})", {{"failed", "Boş mesaj"}}},
             Case {R"({"id":18,"kind":"message"})", {{"failed", "Boş mesaj"}}},
             Case {
                 R"({"id":19,"kind":"restore","payload":{"id":"20250101-000000"}})", {{"failed", "Yedek bulunamadı"}}},
             // An id already seen is ignored, whatever its kind.
             Case {R"({"id":10,"kind":"teleport"})", {{"done", ""}}},
         }) {
        SCOPED_TRACE(c.command);
        // Every case carries an id; the id-less command comes after the loop.
        const auto id = nlohmann::json::parse(c.command)["id"].get<int64_t>();
        run(c.command);
        // Lets tasks the command started finish before the acks are read.
        loop().runUntilIdle();
        EXPECT_EQ(acksFor(id), c.acks);
    }
    // A command without an id must leave the ack queue the same size.
    const size_t queuedAcks = session.acks().size();
    run(R"({"kind":"unpin"})");
    EXPECT_EQ(session.acks().size(), queuedAcks) << "nothing to acknowledge without an id";
    // No answers were queued in this test, so the count must still be zero: no command here
    // answered an alert.
    EXPECT_EQ(mac->application().pendingAlertAnswers(), 0u);
    // Set by the pin above and removed by the unpin case, id 10.
    EXPECT_FALSE(defaults().has(SupportPin::pinnedVersionKey));
    // The newest entry is the setting's, whose text after its 5-byte prefix is exactly the app's
    // result.
    EXPECT_EQ(session.activity.peek().front().substr(5), " · Pano geçmişi: 80")
        << "a setting's result is recorded as it came";
    // Two entries in all, one of them the setting's; none of the failed cases added any.
    EXPECT_EQ(session.activity.peek().size(), 2u) << "failures record nothing";

    // Without an app the same valid set command is rejected with the invalid-request text instead
    // of reaching applySetting.
    session.app = nullptr;
    run(R"({"id":20,"kind":"set","payload":{"key":"clipboardLimit","value":80}})");
    EXPECT_EQ(acksFor(20), (std::vector<std::pair<std::string, std::string>> {{"failed", "Geçersiz istek"}}));
}

TEST_F(SupportCommandsTest, VerboseIsOnOnlyForTrue)
{
    join();
    // On, a non-boolean value, on again and an empty payload: only a literal true turns verbose
    // on, and each case is still acked as done.
    for (auto [payload, on] :
         {std::pair {R"({"on":true})", true}, {R"({"on":"yes"})", false}, {R"({"on":true})", true}, {"{}", false}}) {
        SCOPED_TRACE(payload);
        // Static so the id survives across iterations: the four runs use ids 31 to 34.
        static int64_t id = 30;
        run(R"({"id":)" + std::to_string(++id) + R"(,"kind":"verbose","payload":)" + payload + "}");
        EXPECT_EQ(acksFor(id), (std::vector<std::pair<std::string, std::string>> {{"done", ""}}));
        EXPECT_EQ(SupportLog::isVerbose(), on);
        // The session's published deadline must follow the log's own, whether it is on or off.
        EXPECT_EQ(session.verboseUntil.peek(), SupportLog::verboseUntil());
        EXPECT_EQ(
            session.activity.peek().front().substr(9),
            on ? "Ayrıntılı günlük açıldı (24 saat)" : "Ayrıntılı günlük kapatıldı");
    }
}

TEST_F(SupportCommandsTest, AMessageIsRecordedWholeAndShownCutBetweenCharacters)
{
    // A window application, so the message window can be searched by its text.
    ui::Application windows(mac->platform());
    join();
    // "é" as e and a combining accent straddles the 500th character.
    const std::string text = std::string(499, 'a') + "e\u0301" + std::string(100, 'b');
    std::string shown;
    // Polls once a second and records the longest of three candidates found in a visible message
    // window; the answer arrives after 2s, so the window is searched while it is open.
    auto probe = base::Timer::schedule(loop(), 1s, false, [&] {
        for (auto* window : windows.windows())
            if (window->isVisible() && window->host() && window->host()->find(ui::Query::text("Irvo Destek'ten mesaj")))
                for (const auto& candidate : {text, text.substr(0, 499 + 3), text.substr(0, 500)})
                    if (window->host()->find(ui::Query::text(candidate)))
                        shown = candidate;
    });
    // Accepts the message alert after 2s, long enough for the probe to look at it.
    answer(0, 2s);
    const int activations = mac->application().activationRequests();
    run(R"({"id":40,"kind":"message","payload":{"text":")" + text + R"("}})",
        [&] { return mac->application().pendingAlertAnswers() == 0 && !acksFor(40).empty(); });
    EXPECT_EQ(acksFor(40), (std::vector<std::pair<std::string, std::string>> {{"done", "Gösterildi"}}));
    // The activity keeps the whole text, not the shortened one.
    EXPECT_EQ(session.activity.peek().front().substr(9), "Mesaj: " + text);
    // 499 bytes of 'a', 1 of 'e' and 2 of the accent make 502 bytes; 500 bytes would stop between
    // the letter and its accent.
    EXPECT_EQ(shown, text.substr(0, 499 + 3)) << "500 characters, the accent kept with its letter";
    // Showing the message asks for the app to be activated exactly once.
    EXPECT_EQ(mac->application().activationRequests(), activations + 1);
}

TEST_F(SupportCommandsTest, AHugeMessageIsRecordedAndLoggedCutWithItsLength)
{
    join();
    answer(0);
    // 8 MiB of text, far beyond any line limit.
    const std::string text = std::string(8 << 20, 'm');
    run(R"({"id":41,"kind":"message","payload":{"text":")" + text + R"("}})",
        [&] { return mac->application().pendingAlertAnswers() == 0 && !acksFor(41).empty(); });
    EXPECT_EQ(acksFor(41), (std::vector<std::pair<std::string, std::string>> {{"done", "Gösterildi"}}));
    const std::string& line = session.activity.peek().front();
    // Up to 64 bytes beyond the limit are allowed for the ellipsis and the length suffix.
    EXPECT_LE(line.size(), SupportSession::activityLineLimit + 64);
    // The stated length is that of "Mesaj: " plus the text: 7 + 8388608 = 8388615 bytes, so the
    // full size is kept even though the line is cut.
    EXPECT_TRUE(line.ends_with("\u2026 (" + std::to_string(text.size() + 7) + " bytes)"))
        << line.substr(line.size() - 40);
    const std::string written = log();
    // The log receives a shortened line too, well below three times the message limit.
    EXPECT_LT(written.size(), 3 * SupportLog::messageLimit);
    EXPECT_NE(written.find("bytes)\n"), std::string::npos);
}

TEST_F(SupportCommandsTest, ResetAndRestoreAskThenStageBeforeTheyReport)
{
    // Each case runs on a fresh backup folder holding the one known backup and expects either a
    // decline with no staging or a staged hand-off followed by a relaunch.
    struct Case {
        const char* name;
        std::string command;
        int button;
        std::vector<std::pair<std::string, std::string>> acks;
        // Set only where staging happens: "{}" for a reset, else the settings the restored backup
        // holds.
        std::optional<std::string> restored; // the settings the hand-off carries
    };
    for (const Case& c : {
             Case {"reset declined", R"({"id":50,"kind":"reset"})", 1, {{"declined", ""}}, std::nullopt},
             Case {"reset", R"({"id":51,"kind":"reset"})", 0, {{"done", reopening}}, "{}"},
             Case {
                 "restore without an id resets",
                 R"({"id":52,"kind":"restore","payload":{}})",
                 0,
                 {{"done", reopening}},
                 "{}"},
             Case {
                 "restore",
                 R"({"id":53,"kind":"restore","payload":{"id":"20260101-101010"}})",
                 0,
                 {{"done", reopening}},
                 R"({"clipboardLimit":10})"},
         }) {
        SCOPED_TRACE(c.name);
        // Each iteration reads only its own requests.
        service->clearRequests();
        // The folder is cleared so the backup count below counts only this iteration's files.
        std::filesystem::remove_all(SettingsBackup(mac->platform()).folder());
        test::writeFile(backupFile(app.backupId), base::toXmlPlist(base::Dictionary {{"clipboardLimit", 10}}));
        const size_t scripts = mac->shell().started().size();
        // Counters before the run, since terminations and started scripts add up across
        // iterations.
        const int terminations = mac->application().terminateRequests();
        join();
        answer(c.button);
        const auto id = nlohmann::json::parse(c.command)["id"].get<int64_t>();
        // Waits for the ack and, where staging happens, for exactly one update end; a declined
        // case must send none.
        run(c.command, [&] { return !acksFor(id).empty() && updateEnds().size() == (c.restored ? 1u : 0u); });
        EXPECT_TRUE(
            pump([&] { return mac->application().terminateRequests() == terminations + (c.restored ? 1 : 0); }));
        EXPECT_EQ(acksFor(id), c.acks);
        EXPECT_EQ(mac->shell().started().size(), scripts + (c.restored ? 1 : 0));
        if (!c.restored) {
            // Declining keeps the session and writes no safety backup, so only the written backup
            // remains; the session is ended by hand for the next iteration.
            EXPECT_TRUE(session.token());
            EXPECT_TRUE(SettingsBackup(mac->platform()).list().size() == 1u);
            session.end();
            continue;
        }
        // The ack leaves in a final sync without a snapshot, then the end.
        auto syncs = bodies("sync");
        ASSERT_FALSE(syncs.empty());
        // The final sync carries only this command's ack with the reopening text.
        EXPECT_EQ(
            syncs.back()["acks"],
            nlohmann::json::parse(
                R"([{"id":)" + std::to_string(id) + R"(,"status":"done","result":"Irvo yeniden açılıyor"}])"));
        EXPECT_FALSE(syncs.back().contains("state"));
        EXPECT_EQ(
            updateEnds(), std::vector<nlohmann::json>({{{"action", "end"}, {"token", token64}, {"reason", "update"}}}));
        EXPECT_FALSE(session.token());
        // Still active because the app is terminating rather than the session being ended locally.
        EXPECT_TRUE(session.isActive.peek()) << "the app is terminating";
        // The safety backup came first, then the hand-off with the settings to put in place.
        EXPECT_EQ(SettingsBackup(mac->platform()).list().size(), 2u);
        const auto& started = mac->shell().started().back();
        // The started script's fourth argument is the hand-off plist file.
        auto handOff = base::readPlistFile(started.arguments.at(3));
        ASSERT_TRUE(handOff);
        const auto* settings = handOff->as<base::Dictionary>();
        ASSERT_TRUE(settings);
        // A restore hands over the backup's `clipboardLimit`; a reset's hand-off carries no such
        // key.
        EXPECT_EQ(settings->count("clipboardLimit") ? 1 : 0, *c.restored == "{}" ? 0 : 1);
        // Ends the staged session so the next iteration can join again.
        session.finish("");
    }
}

// Both failure paths, a safety backup that cannot be written and a script that cannot start, must
// leave the session, settings and app as they were.
TEST_F(SupportCommandsTest, AFailedSafetyBackupOrScriptChangesNothing)
{
    join();
    // The safety backup's name is taken by a folder.
    const auto blocked = backupFile(SettingsBackup(mac->platform()).idFor(mac->clock().now()));
    // A child inside makes the blocking folder non-empty.
    std::filesystem::create_directories(blocked / "inside");
    test::writeFile(backupFile(app.backupId), base::toXmlPlist(base::Dictionary {{"clipboardLimit", 10}}));
    answer(0);
    run(R"({"id":60,"kind":"reset"})", [&] { return !acksFor(60).empty(); });
    answer(0);
    run(R"({"id":61,"kind":"restore","payload":{"id":"20260101-101010"}})", [&] { return !acksFor(61).empty(); });
    // Unblocks the backup so the third command gets past it and reaches the script start.
    std::filesystem::remove_all(blocked);
    // The script cannot start.
    mac->shell().setStartFails(true);
    answer(0);
    run(R"({"id":62,"kind":"reset"})", [&] { return !acksFor(62).empty(); });

    for (int64_t id : {60, 61, 62})
        EXPECT_EQ(
            acksFor(id), (std::vector<std::pair<std::string, std::string>> {{"failed", "Ayarlar değiştirilemedi."}}));
    EXPECT_TRUE(mac->shell().started().empty());
    EXPECT_EQ(mac->application().terminateRequests(), 0);
    EXPECT_TRUE(session.isActive.peek());
    EXPECT_TRUE(session.token()) << "the session goes on";
    EXPECT_TRUE(bodies("end").empty());
    // Still the fixture's value of 50: nothing was restored.
    EXPECT_EQ(defaults().integer("clipboardLimit"), 50);
    // Advancing the clock lets a sync go out carrying the queued failure acks.
    loop().advance(1s);
    EXPECT_TRUE(pump([&] { return bodies("sync").size() >= 2 && !bodies("sync").back()["acks"].empty(); }));
}

// Covers a declined consent, a successful upload, a rejected upload, a log line cut inside a
// character and a session without an app.
TEST_F(SupportCommandsTest, DiagnosticsUploadAfterConsent)
{
    join();
    answer(1);
    run(R"({"id":70,"kind":"diagnostics"})", [&] { return !acksFor(70).empty(); });
    // Declining acks with no result and uploads nothing.
    EXPECT_EQ(acksFor(70), (std::vector<std::pair<std::string, std::string>> {{"declined", ""}}));

    answer(0);
    run(R"({"id":71,"kind":"diagnostics"})", [&] { return acksFor(71).size() == 2; });
    // An accepted upload first acks running, then done.
    EXPECT_EQ(
        acksFor(71), (std::vector<std::pair<std::string, std::string>> {{"running", ""}, {"done", "Paket alındı"}}));
    auto uploads = bodies("upload");
    ASSERT_EQ(uploads.size(), 1u);
    // The upload names the command and its kind and carries the default package as its data.
    EXPECT_EQ(
        uploads[0],
        nlohmann::json(
            {{"action", "upload"},
             {"token", token64},
             {"command", 71},
             {"kind", "diagnostics"},
             {"data", {{"app", {{"version", "1.6"}}}}}}));
    EXPECT_EQ(session.activity.peek().front().substr(9), "Tanılama paketi gönderildi");

    {
        std::lock_guard guard(lock);
        // The next upload gets a server error and must be acked as failed.
        uploadStatus = 500;
    }
    answer(0);
    run(R"({"id":72,"kind":"diagnostics"})", [&] { return acksFor(72).size() == 2; });
    EXPECT_EQ(acksFor(72).back(), (std::pair<std::string, std::string> {"failed", "Paket gönderilemedi"}));

    // A log line cut inside a character (an older build's, or a full disk's)
    // goes out replaced, not as a failure, and the app keeps running.
    {
        std::lock_guard guard(lock);
        uploadStatus = 200;
    }
    // Waits for pending log writes, so the line appended below lands after them in the file.
    SupportLog::waitForPendingLines();
    {
        std::ofstream cut(SupportLog::folder() / "Irvo.log", std::ios::binary | std::ios::app);
        // Ends on the lead byte of a two-byte UTF-8 sequence, followed by a newline, so the log
        // holds an incomplete character.
        cut << "2026-01-01T00:00:00Z [ses] Kulakl\xC4\n";
    }
    // The package now carries the log's tail, which includes the cut line.
    app.package = [] { return base::Json {{"log", SupportLog::tail(200)}}; };
    answer(0);
    run(R"({"id":74,"kind":"diagnostics"})", [&] { return acksFor(74).size() == 2; });
    EXPECT_EQ(acksFor(74).back(), (std::pair<std::string, std::string> {"done", "Paket alındı"}));
    uploads = bodies("upload");
    // The rejected upload is still recorded, so this one is the third.
    ASSERT_EQ(uploads.size(), 3u);
    // The incomplete byte arrives as U+FFFD, and the upload is acked as done.
    EXPECT_NE(uploads[2]["data"]["log"].get<std::string>().find("Kulakl\uFFFD"), std::string::npos);

    session.app = nullptr;
    // Without an app, consent cannot be asked and the command is declined with no alert shown.
    run(R"({"id":73,"kind":"diagnostics"})", [&] { return !acksFor(73).empty(); });
    EXPECT_EQ(acksFor(73), (std::vector<std::pair<std::string, std::string>> {{"declined", ""}}));
}

// For reset, diagnostics and restore, an answer arriving after the session ended must neither ack
// nor act.
TEST_F(SupportCommandsTest, ASessionEndedWhileTheAlertIsOpenIgnoresTheAnswer)
{
    for (const std::string command :
         {R"({"id":80,"kind":"reset"})", R"({"id":81,"kind":"diagnostics"})",
          R"({"id":82,"kind":"restore","payload":{"id":"20260101-101010"}})"}) {
        SCOPED_TRACE(command);
        // Restore needs the backup file to exist before it asks.
        test::writeFile(backupFile(app.backupId), base::toXmlPlist(base::Dictionary {{"clipboardLimit", 10}}));
        join();
        // The user takes five seconds to accept; the session ends after one.
        answer(0, 5s);
        auto ending = base::Timer::schedule(loop(), 1s, false, [&] { session.end(); });
        const auto id = nlohmann::json::parse(command)["id"].get<int64_t>();
        // Done once the delayed answer has been used.
        run(command, [&] { return mac->application().pendingAlertAnswers() == 0; });
        loop().runUntilIdle();
        EXPECT_FALSE(session.isActive.peek());
        // No ack is sent or queued for a session that ended first.
        EXPECT_TRUE(acksFor(id).empty());
    }
    EXPECT_TRUE(bodies("upload").empty());
    EXPECT_TRUE(mac->shell().started().empty());
    EXPECT_EQ(mac->application().terminateRequests(), 0);
}

namespace {
    // The switcher's steps, standing in for the download and its checks.
    struct SwitchSteps {
        explicit SwitchSteps(std::string staged)
            : prepared(std::move(staged))
        {
        }
        // When set, the target step refuses with this error.
        std::optional<VersionSwitcher::SwitchError> invalid {};
        bool agree = true;
        // Run inside the confirmation and the prepare step, so a test can end the session at
        // either point.
        std::function<void()> whileAsking {};
        std::function<void()> whilePreparing {};
        // What the prepare step returns: the staged copy's path by default, or a failure set by a
        // case.
        base::Result<std::string> prepared;
        base::Result<void> swap {};
        // Counts swap starts, so tests can assert that no swap began.
        int swaps = 0;

        // Replaces the session switcher's four steps. The lambdas capture this, so this object has
        // to outlive any switch the session runs with them. `pin` goes into the target the session
        // acts on.
        void install(SupportSession& session, bool pin)
        {
            session.switcher.target = [this, pin](const base::Json&, const VersionSwitcher::Context& context)
                -> std::expected<VersionSwitcher::Target, VersionSwitcher::SwitchError> {
                // Every case expects the session's version, 1.6.
                EXPECT_EQ(context.currentVersion, "1.6");
                if (invalid)
                    return std::unexpected(*invalid);
                // Always offers version 1.7, with the pin flag the test chose.
                return VersionSwitcher::Target {.version = "1.7", .url = "", .length = 1, .signature = {}, .pin = pin};
            };
            session.switcher.confirm = [this](const VersionSwitcher::Target&, const VersionSwitcher::Context&) {
                if (whileAsking)
                    whileAsking();
                return agree;
            };
            // A coroutine step: it runs the hook once it starts and returns the prepared path or
            // failure.
            session.switcher.prepare
                = [this](VersionSwitcher::Target, VersionSwitcher::Context) -> base::Task<base::Result<std::string>> {
                if (whilePreparing)
                    whilePreparing();
                co_return prepared;
            };
            session.switcher.startSwap = [this](const VersionSwitcher::Context&, const std::string&) {
                ++swaps;
                return swap;
            };
        }
    };
}

// Runs a successful switch with and without pinning and checks the busy texts, the ordered acks,
// the final sync, the update end and the pin left behind.
TEST_F(SupportCommandsTest, AVersionSwitchStagesThenReportsAndPins)
{
    const auto work = home.path() / "work";
    const std::string staged = (work / "Irvo.app").string();
    for (bool pin : {true, false}) {
        SCOPED_TRACE(pin);
        service->clearRequests();
        // The staged copy must exist, as a prepared download would.
        std::filesystem::create_directories(staged);
        // The pin before the switch; afterwards it is 1.7 when pinning and removed otherwise.
        defaults().set(SupportPin::pinnedVersionKey, "1.6");
        const int terminations = mac->application().terminateRequests();
        SwitchSteps steps(staged);
        steps.install(session, pin);
        join();
        std::optional<std::string> busyWhilePreparing;
        // Captures the busy text as it is while preparing, to compare with the one after.
        steps.whilePreparing = [&] { busyWhilePreparing = session.busy.peek(); };
        // Done once the app is asked to terminate, which comes after the swap.
        run(R"({"id":90,"kind":"version","payload":{}})",
            [&] { return mac->application().terminateRequests() == terminations + 1; });
        EXPECT_EQ(busyWhilePreparing, "Irvo 1.7 indiriliyor ve doğrulanıyor…");
        EXPECT_EQ(session.busy.peek(), "Irvo 1.7 kuruluyor…");
        EXPECT_EQ(steps.swaps, 1);
        EXPECT_EQ(
            acksFor(90), (std::vector<std::pair<std::string, std::string>> {{"running", ""}, {"done", reopening}}));
        EXPECT_EQ(bodies("sync").back()["acks"].back()["status"], "done") << "in the final sync";
        EXPECT_EQ(updateEnds().size(), 1u);
        EXPECT_EQ(
            defaults().string(SupportPin::pinnedVersionKey), pin ? std::optional<std::string>("1.7") : std::nullopt);
        EXPECT_EQ(defaults().string(SupportSession::switchedVersionKey), "1.7");
        // The swap step here only counts, so the staged copy is left where it was.
        EXPECT_TRUE(std::filesystem::exists(staged)) << "the script moves the copy in place";
        // Removed so the next iteration starts without a switched version.
        defaults().remove(SupportSession::switchedVersionKey);
        session.finish("");
    }
}

// For each failure point the session, its token and the 1.6 pin survive, no switched version is
// recorded and nothing asks the app to terminate.
TEST_F(SupportCommandsTest, AVersionSwitchThatFailsKeepsTheSessionAndThePin)
{
    const auto work = home.path() / "work";
    const std::string staged = (work / "Irvo.app").string();
    const auto refused = VersionSwitcher::description(VersionSwitcher::SwitchError::tooOld);
    struct Case {
        const char* name;
        std::function<void(SwitchSteps&)> set;
        std::vector<std::pair<std::string, std::string>> acks;
        // An alert answer is queued only for these cases.
        bool alert; // "Sürüm değiştirilemedi" was shown
        // Whether the work folder still exists afterwards: it is gone only after a swap fails once
        // prepare succeeded.
        bool workLeft;
    };
    for (const Case& c : {
             Case {
                 "invalid",
                 [](SwitchSteps& s) { s.invalid = VersionSwitcher::SwitchError::tooOld; },
                 {{"failed", refused}},
                 false,
                 true},
             Case {"declined", [](SwitchSteps& s) { s.agree = false; }, {{"declined", ""}}, false, true},
             Case {
                 "download failed",
                 [](SwitchSteps& s) { s.prepared = base::fail("switch.download", "Sürüm indirilemedi."); },
                 {{"running", ""}, {"failed", "Sürüm indirilemedi."}},
                 true,
                 true},
             Case {
                 "the script cannot start",
                 [](SwitchSteps& s) { s.swap = base::fail("shell.start", "Betik başlatılamadı."); },
                 {{"running", ""}, {"failed", "Betik başlatılamadı."}},
                 true,
                 false},
         }) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(staged);
        defaults().set(SupportPin::pinnedVersionKey, "1.6");
        SwitchSteps steps(staged);
        c.set(steps);
        steps.install(session, true);
        join();
        if (c.alert)
            answer(0);
        // Static, so the four cases use ids 101 to 104.
        static int64_t id = 100;
        ++id;
        // Waits until the expected number of acks exists and any queued alert answer was used.
        run(R"({"id":)" + std::to_string(id) + R"(,"kind":"version"})",
            [&] { return acksFor(id).size() == c.acks.size() && mac->application().pendingAlertAnswers() == 0; });
        EXPECT_EQ(acksFor(id), c.acks);
        // No busy text is left after a failure.
        EXPECT_FALSE(session.busy.peek());
        EXPECT_TRUE(session.isActive.peek());
        EXPECT_TRUE(session.token());
        EXPECT_EQ(defaults().string(SupportPin::pinnedVersionKey), "1.6");
        EXPECT_FALSE(defaults().has(SupportSession::switchedVersionKey));
        EXPECT_EQ(std::filesystem::exists(work), c.workLeft);
        // Ends the session so the next case joins a new one.
        session.end();
    }
    EXPECT_EQ(mac->application().terminateRequests(), 0);
}

// Ending the session while confirming or while preparing must install nothing and start no swap.
TEST_F(SupportCommandsTest, AVersionSwitchOfAnEndedSessionInstallsNothing)
{
    const auto work = home.path() / "work";
    for (bool whileAsking : {true, false}) {
        SCOPED_TRACE(whileAsking);
        // Recreated each iteration, since the preparing case removes it.
        std::filesystem::create_directories(work / "Irvo.app");
        SwitchSteps steps((work / "Irvo.app").string());
        (whileAsking ? steps.whileAsking : steps.whilePreparing) = [&] { session.end(); };
        steps.install(session, true);
        join();
        // Runs until the session is no longer active.
        run(R"({"id":120,"kind":"version"})", [&] { return !session.isActive.peek(); });
        // Ending during prepare removes the staged copy; ending while asking leaves the folder the
        // test created.
        EXPECT_EQ(std::filesystem::exists(work), whileAsking) << "a staged copy is removed";
        EXPECT_EQ(steps.swaps, 0);
        // Ending while asking happens before any ack; ending during prepare leaves only the
        // running ack.
        EXPECT_EQ(acksFor(120).size(), whileAsking ? 0u : 1u) << "only the running ack";
        EXPECT_FALSE(defaults().has(SupportSession::switchedVersionKey));
        // Clears the folder so the next iteration starts from the same state.
        std::filesystem::remove_all(work);
    }
    EXPECT_EQ(mac->application().terminateRequests(), 0);
}

} // namespace irvo::support_commands_test
