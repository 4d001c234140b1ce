/*
 * Tests SupportSession from join to end: validating the join reply, the bounds on remaining time,
 * the one-second sync loop, resending the snapshot only after a change, queued acks, counting
 * transport failures, ending by reply, by the user or on quit, command deduplication, pin handling
 * at launch, and hostile or non-UTF-8 data. The fixture's fallback desk grants a 64-character
 * token and keeps every sync active. The dead client, routed to a port where nothing listens,
 * makes transfers fail, and useClient swaps it in or out. The helpers join, settle and
 * nextAndSettle step the loop and wait for each outcome.
 */
#include "VendorFixture.h"

#include "app/InstallID.h"
#include "base/Defaults.h"
#include "base/Json.h"
#include "net/HttpClient.h"
#include "sim/SupportCommands.h"
#include "support/SupportPin.h"
#include "support/SupportSession.h"
#include "support/VendorService.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace irvo {

namespace {
    // Join accepts only a token of exactly 64 characters, as the 63 and 65 rows show.
    const std::string token64(64, 't');

    // The app as the session reads it: one page whose content a test changes.
    struct FakeApp : SupportApp {
        std::string value = "a";
        base::Json settingsPages() override { return base::Json::array({{{"page", "general"}, {"value", value}}}); }
        base::Json backups() override
        {
            return base::Json::array({{{"id", "20260101-101010"}, {"date", 1767262210}, {"reason", "Günlük"}}});
        }
    };

    class SupportSessionTest : public test::VendorFixture {
    protected:
        SupportSessionTest()
        {
            // Records each change of isActive so tests can check sequences such as {true, false}.
            session.onActiveChange = [this](bool active) { changes.push_back(active); };
            session.app = &app;
            // By default the desk keeps every session going.
            service->setFallback(
                [](const sim::SimVendorService::Request& request) -> std::optional<sim::SimVendorService::Reply> {
                    // Returning nullopt leaves requests to other paths to the service's own
                    // handling.
                    if (request.path != SupportSession::path)
                        return std::nullopt;
                    // The false argument stops parse from throwing on a body that is not JSON.
                    auto body = nlohmann::json::parse(request.body, nullptr, false);
                    // Joins get the token; syncs and ends get an active status with 1700 seconds
                    // remaining.
                    if (body.value("action", "") == "join")
                        return sim::SimVendorService::Reply {200, R"({"token":")" + std::string(64, 't') + R"("})"};
                    return sim::SimVendorService::Reply {200, R"({"status":"active","remaining":1700})"};
                });
        }

        // outcome is an optional of an optional. Its outer level tells "callback not yet called"
        // apart from "called with no error". If the callback never runs, the failed EXPECT is
        // reported and nullopt is returned.
        std::optional<SupportSession::JoinError> join(const std::string& code = "ABC123")
        {
            std::optional<std::optional<SupportSession::JoinError>> outcome;
            session.join(code, [&](std::optional<SupportSession::JoinError> error) { outcome = error; });
            EXPECT_TRUE(pump([&] { return outcome.has_value(); }));
            return outcome.value_or(std::nullopt);
        }

        // Parses every recorded body sent to the session path, in send order, and keeps those
        // whose action matches.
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

        // Waits until the loop has handled the outcome of the sync in flight
        // (counted from `before`, so an outcome that came back early counts).
        void settle(std::optional<size_t> before = std::nullopt)
        {
            // The count is read before waiting. A sync that finished before the call still counts
            // once `before` was captured by nextAndSettle.
            const size_t from = before.value_or(session.syncsHandled());
            EXPECT_TRUE(pump([&] { return !session.isActive.peek() || session.syncsHandled() > from; }));
        }
        // Moves past the one-second wait, which sends the next sync.
        void nextAndSettle()
        {
            const size_t before = session.syncsHandled();
            // Advancing the simulated clock by one second fires the timer that sends the next
            // sync.
            loop().advance(base::seconds(1));
            settle(before);
        }

        FakeApp app;
        VendorService vendor {mac->platform()};
        // Nothing listens where this one sends the vendor's host.
        net::HttpClient dead {{.routes = {{std::string(Site::host()), {"127.0.0.1", 1}}}, .extraAuthorityPem = {}}};
        // These device fields appear again in the join body checked below.
        SupportSession session {
            mac->platform(), vendor.client(), {.version = "1.6", .build = "42", .os = "15.1", .model = "Mac15,3"}};
        std::vector<bool> changes;
    };
}

TEST_F(SupportSessionTest, JoinFailuresLeaveTheSessionIdle)
{
    struct Case {
        const char* name;
        sim::SimVendorService::Reply reply;
        SupportSession::JoinError error;
    };
    // A 429 maps to rate. A 503 maps to network even when it carries a valid token. Every other
    // bad reply, a 404 included, maps to code.
    for (const Case& c : {
             Case {
                 "token of 63",
                 {200, R"({"token":")" + std::string(63, 't') + R"("})"},
                 SupportSession::JoinError::code},
             Case {
                 "token of 65",
                 {200, R"({"token":")" + std::string(65, 't') + R"("})"},
                 SupportSession::JoinError::code},
             Case {"token as a number", {200, R"({"token":5})"}, SupportSession::JoinError::code},
             Case {"not JSON", {200, "<html>", "text/html"}, SupportSession::JoinError::code},
             Case {"404", {404, "{}"}, SupportSession::JoinError::code},
             Case {"429", {429, "{}"}, SupportSession::JoinError::rate},
             Case {"503 with a token", {503, R"({"token":")" + token64 + R"("})"}, SupportSession::JoinError::network},
         }) {
        SCOPED_TRACE(c.name);
        service->script(SupportSession::path, c.reply);
        EXPECT_EQ(join(), c.error);
        EXPECT_FALSE(session.isActive.peek());
        EXPECT_FALSE(session.token());
    }
    // With no connection at all the result is a network error.
    session.useClient(dead);
    EXPECT_EQ(join(), SupportSession::JoinError::network) << "no connection";
    // No failed join ever marked the session active.
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(
        SupportSession::description(SupportSession::JoinError::rate),
        "Çok fazla deneme yapıldı. Birkaç dakika sonra yeniden dene.");

    auto sent = bodies("join");
    ASSERT_FALSE(sent.empty());
    // "arch" is not among the fields given to the session, yet it is sent; the ID is the one
    // stored in defaults.
    EXPECT_EQ(
        sent[0],
        nlohmann::json(
            {{"action", "join"},
             {"id", InstallID::getOrCreate(defaults())},
             {"code", "ABC123"},
             {"version", "1.6"},
             {"build", "42"},
             {"os", "15.1"},
             {"model", "Mac15,3"},
             {"arch", "arm64"}}));
}

TEST_F(SupportSessionTest, RemainingIsReadWithBounds)
{
    struct Case {
        const char* name;
        std::string remaining; // JSON text, empty for none
        int64_t seconds;
    };
    // Only a non-negative integer literal is used, capped at maxRemaining, and negative values
    // become 0. A missing value, text, a fraction, or a number past int64 falls back to 1800.
    for (const Case& c : {
             Case {"missing", "", 1800},
             Case {"text", R"("600")", 1800},
             Case {"a fraction", "600.5", 1800},
             Case {"600", "600", 600},
             Case {"huge", "9223372036854775807", SupportSession::maxRemaining},
             Case {"past int64", "18446744073709551615", 1800},
             Case {"negative", "-5", 0},
         }) {
        SCOPED_TRACE(c.name);
        std::string body
            = R"({"token":")" + token64 + "\"" + (c.remaining.empty() ? "" : ",\"remaining\":" + c.remaining) + "}";
        service->script(SupportSession::path, {200, body});
        ASSERT_EQ(join(), std::nullopt);
        ASSERT_TRUE(session.expires.peek());
        // The clock is simulated, so the expiry compares exactly.
        EXPECT_EQ(*session.expires.peek(), mac->clock().now() + std::chrono::seconds(c.seconds));
        // Counting ends before ending the session lets the pump wait for this row's own end
        // request.
        const size_t ends = bodies("end").size();
        session.end();
        // Served before the next scripted reply, which it would take.
        ASSERT_TRUE(pump([&] { return bodies("end").size() > ends; }));
    }
}

TEST_F(SupportSessionTest, JoinStartsSyncingAndAJoinWhileActiveSendsNothing)
{
    // The line is recorded before joining so the join can be seen to clear it.
    session.record("eski satır");
    ASSERT_EQ(join(), std::nullopt);
    EXPECT_TRUE(session.isActive.peek());
    EXPECT_EQ(changes, std::vector<bool>({true}));
    EXPECT_TRUE(session.activity.peek().empty()) << "a join starts a fresh activity list";
    EXPECT_EQ(session.token(), token64);
    // A join while already active reports success without sending a request.
    EXPECT_EQ(join("OTHER1"), std::nullopt);
    EXPECT_EQ(bodies("join").size(), 1u);

    settle();
    auto syncs = bodies("sync");
    ASSERT_EQ(syncs.size(), 1u) << "the first sync goes at once";
    EXPECT_EQ(syncs[0]["token"], token64);
    EXPECT_EQ(syncs[0]["acks"], nlohmann::json::array());
    // The sync reply's 1700 replaces the default of 1800 from the join reply.
    EXPECT_EQ(*session.expires.peek(), mac->clock().now() + std::chrono::seconds(1700))
        << "the sync reply's remaining time";
    EXPECT_NE(log().find("[destek] Destek oturumu açıldı"), std::string::npos) << log();
}

TEST_F(SupportSessionTest, TheSnapshotGoesOnlyWhenItChanged)
{
    ASSERT_EQ(join(), std::nullopt);
    settle();
    nextAndSettle();
    auto syncs = bodies("sync");
    ASSERT_EQ(syncs.size(), 2u);
    ASSERT_TRUE(syncs[0].contains("state")) << "the first sync always carries it";
    EXPECT_EQ(syncs[0]["state"]["pages"][0]["value"], "a");
    EXPECT_EQ(syncs[0]["state"]["verbose"], nullptr);
    EXPECT_EQ(syncs[0]["state"]["pinned"], nullptr);
    EXPECT_EQ(syncs[0]["state"]["version"], "1.6");
    EXPECT_EQ(syncs[0]["state"]["backups"][0]["date"], 1767262210);
    EXPECT_FALSE(syncs[1].contains("state")) << "nothing changed";

    app.value = "b";
    // The changed snapshot first rides on a sync that fails in transport. Failed transfers never
    // reach the service, so only four syncs are recorded in all.
    session.useClient(dead);
    nextAndSettle(); // fails in transport with the new snapshot
    session.useClient(vendor.client());
    nextAndSettle();
    nextAndSettle();
    syncs = bodies("sync");
    ASSERT_EQ(syncs.size(), 4u);
    ASSERT_TRUE(syncs[2].contains("state")) << "sent again after the failed sync";
    EXPECT_EQ(syncs[2]["state"]["pages"][0]["value"], "b");
    EXPECT_FALSE(syncs[3].contains("state"));
    EXPECT_TRUE(session.isActive.peek());

    // The snapshot's text has its keys sorted, whatever order the app gave.
    auto state = session.stateJSON();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->second.rfind(R"({"backups":)", 0), 0u) << state->second;
    // With no app there is no snapshot.
    session.app = nullptr;
    EXPECT_FALSE(session.stateJSON());
}

TEST_F(SupportSessionTest, TransportFailuresEndTheSessionOnTheFifteenthInARow)
{
    ASSERT_EQ(join(), std::nullopt);
    settle();
    session.useClient(dead);
    // Ack 1 is queued before the failures and stays queued through all 14.
    session.ack(1, "done", "");
    for (int i = 0; i < 14; ++i)
        nextAndSettle();
    EXPECT_TRUE(session.isActive.peek()) << "14 failures keep it";
    session.ack(2, "failed", "x");
    session.useClient(vendor.client());
    // The first successful sync carries both acks. Only two syncs were recorded, because the
    // failed ones never arrived.
    nextAndSettle();
    auto syncs = bodies("sync");
    ASSERT_EQ(syncs.size(), 2u);
    EXPECT_EQ(syncs[1]["acks"], nlohmann::json::parse(R"([{"id":1,"status":"done","result":""},
        {"id":2,"status":"failed","result":"x"}])"))
        << "kept in order across the failures";

    session.useClient(dead);
    for (int i = 0; i < 14; ++i)
        nextAndSettle();
    EXPECT_TRUE(session.isActive.peek()) << "a success resets the count";
    // The 15th failure in a row ends the session with the connection notice.
    nextAndSettle();
    EXPECT_FALSE(session.isActive.peek());
    EXPECT_EQ(session.notice.peek(), "Bağlantı koptuğu için destek oturumu kapandı.");
    EXPECT_EQ(changes, std::vector<bool>({true, false}));
    EXPECT_FALSE(session.expires.peek());
}

TEST_F(SupportSessionTest, AnyOtherReplyEndsTheSessionWithTheReasonsNotice)
{
    struct Case {
        const char* name;
        sim::SimVendorService::Reply reply;
        const char* notice;
    };
    // A non-200 reply, or a status of "ended", ends the session. The reason picks the notice, and
    // a reason that is not text gets the plain notice.
    for (const Case& c : {
             Case {"500 admin", {500, R"({"reason":"admin"})"}, "Irvo Destek oturumu kapattı."},
             Case {"500 bare", {500, "oops", "text/plain"}, "Destek oturumu kapandı."},
             Case {"expired", {200, R"({"status":"ended","reason":"expired"})"}, "Destek oturumunun süresi doldu."},
             Case {
                 "timeout",
                 {200, R"({"status":"ended","reason":"timeout"})"},
                 "Bağlantı koptuğu için destek oturumu kapandı."},
             Case {
                 "replaced",
                 {200, R"({"status":"ended","reason":"replaced"})"},
                 "Irvo Destek yeni bir oturum başlattı."},
             Case {"reason not text", {200, R"({"status":"ended","reason":5})"}, "Destek oturumu kapandı."},
         }) {
        SCOPED_TRACE(c.name);
        // Clearing requests lets the count below cover only this row: the first sync and the one
        // that ended it.
        service->clearRequests();
        ASSERT_EQ(join(), std::nullopt);
        settle();
        session.ack(7, "done", "");
        service->script(SupportSession::path, c.reply);
        nextAndSettle();
        EXPECT_FALSE(session.isActive.peek());
        EXPECT_EQ(session.notice.peek(), c.notice);
        // Five more seconds pass without any further sync.
        loop().advance(base::seconds(5));
        EXPECT_EQ(bodies("sync").size(), 2u) << "never retried";
        // Ack 7 was queued, but the ending drops it instead of keeping it for a later session.
        EXPECT_EQ(session.acks(), nlohmann::json::array()) << "its acks are dropped";
    }
    EXPECT_NE(log().find("[destek] Destek oturumu kapandı: Destek oturumu kapandı."), std::string::npos);
}

TEST_F(SupportSessionTest, CommandsRunOncePerSession)
{
    // Scripted replies are taken in order: the first by the join, the second by the first sync.
    service->script(SupportSession::path, {200, R"({"token":")" + token64 + R"("})"});
    service->script(
        SupportSession::path,
        {200,
         R"({"status":"active","commands":[{"id":3,"kind":"set"},{"id":3,"kind":"set"},{"kind":"x"},{"id":"4"}]})"});
    ASSERT_EQ(join(), std::nullopt);
    settle();
    nextAndSettle();
    auto syncs = bodies("sync");
    ASSERT_EQ(syncs.size(), 2u);
    EXPECT_EQ(syncs[1]["acks"], nlohmann::json::parse(R"([{"id":3,"status":"failed","result":"Geçersiz istek"}])"));
}

TEST_F(SupportSessionTest, UserEndShowsItsNoticeWithoutANetwork)
{
    ASSERT_EQ(join(), std::nullopt);
    settle();
    // Ending takes effect locally at once: the session goes inactive, the token is cleared and the
    // notice is shown. The end request with reason "user" follows in the background.
    session.end();
    EXPECT_FALSE(session.isActive.peek());
    EXPECT_FALSE(session.token());
    EXPECT_EQ(session.notice.peek(), "Destek oturumunu sonlandırdın.");
    ASSERT_TRUE(pump([&] { return bodies("end").size() == 1; }));
    EXPECT_EQ(bodies("end")[0], nlohmann::json({{"action", "end"}, {"token", token64}, {"reason", "user"}}));

    ASSERT_EQ(join(), std::nullopt);
    session.useClient(dead);
    // Even when the end request cannot be sent, the notice still shows.
    session.end();
    EXPECT_EQ(session.notice.peek(), "Destek oturumunu sonlandırdın.");
    EXPECT_EQ(changes, std::vector<bool>({true, false, true, false}));
    // Ending an idle session changes nothing and adds no entry to changes.
    session.end(); // idle: nothing
    loop().runUntilIdle();
}

TEST_F(SupportSessionTest, EndForQuitWaitsAtMostTwoSecondsWithoutTheLoop)
{
    session.endForQuit(); // idle: returns at once, sends nothing
    EXPECT_TRUE(bodies("end").empty());

    ASSERT_EQ(join(), std::nullopt);
    settle();
    // The end reply is held back for six seconds.
    service->script(SupportSession::path, {200, "{}", "application/json", std::chrono::seconds(6)});
    const auto start = std::chrono::steady_clock::now();
    session.endForQuit();
    // endForQuit returns well before the delayed reply. The token is cleared, but isActive is left
    // as it was.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(session.isActive.peek()) << "the app is terminating";
    EXPECT_FALSE(session.token());
    auto ends = bodies("end");
    // The end request was still delivered, with reason "quit".
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], nlohmann::json({{"action", "end"}, {"token", token64}, {"reason", "quit"}}));
}

TEST_F(SupportSessionTest, TheScriptedDeskAcceptsItsCodeQueuesACommandAndEnds)
{
    auto run = [&](std::vector<std::string> args) {
        auto done = sim::runSupportCommand(args, *mac);
        EXPECT_TRUE(done) << done.error().message;
    };
    // A command payload that is not a JSON object is refused.
    EXPECT_FALSE(sim::checkSupportCommand({"support", "command", "[1]"}));
    run({"support", "accept", "K7Q2MX"});
    // Once the desk accepts K7Q2MX, any other code is refused as a code error.
    EXPECT_EQ(join("AAAAAA"), SupportSession::JoinError::code);
    ASSERT_EQ(join("K7Q2MX"), std::nullopt);
    settle();
    // The queued command arrives with the next sync, and its ack goes out on the sync after that,
    // which is the third.
    run({"support", "command", R"({"id":9,"kind":"message","payload":{}})"});
    nextAndSettle();
    nextAndSettle();
    auto syncs = bodies("sync");
    ASSERT_EQ(syncs.size(), 3u);
    EXPECT_EQ(syncs[2]["acks"][0]["id"], 9);
    // The desk's end reaches the app with the next sync and shows the admin notice.
    run({"support", "end", "admin"});
    nextAndSettle();
    EXPECT_FALSE(session.isActive.peek());
    EXPECT_EQ(session.notice.peek(), "Irvo Destek oturumu kapattı.");
}

TEST_F(SupportSessionTest, PinAtLaunch)
{
    // One row per stored switched version, stored pin, expected launch notice, and whether the pin
    // survives.
    struct Case {
        const char* name;
        std::optional<std::string> switched;
        std::optional<std::string> pinned;
        std::optional<std::string> notice;
        bool pinKept;
    };
    for (const Case& c : {
             // A switch to the running version 1.6 keeps a matching pin and shows a notice. A
             // switch to another version leaves nothing behind. A pin of 2.1.0 on 1.6 is stale: it
             // is dropped, and the background update check runs once.
             Case {"after a switch to this version", "1.6", "1.6", "Irvo Destek, Irvo'yu 1.6 sürümüne geçirdi.", true},
             Case {"a switch to another version", "2.1.0", std::nullopt, std::nullopt, false},
             Case {"a stale pin", std::nullopt, "2.1.0", std::nullopt, false},
         }) {
        SCOPED_TRACE(c.name);
        for (auto [key, value] :
             {std::pair {SupportSession::switchedVersionKey, c.switched},
              std::pair {SupportPin::pinnedVersionKey, c.pinned}}) {
            if (value)
                defaults().set(key, *value);
            else
                defaults().remove(key);
        }
        int checks = 0;
        SupportSession launched(
            mac->platform(), vendor.client(), {.version = "1.6", .backgroundUpdateCheck = [&] { ++checks; }});
        EXPECT_EQ(launched.notice.peek(), c.notice);
        // The switched-version key is consumed on every launch.
        EXPECT_FALSE(defaults().has(SupportSession::switchedVersionKey));
        EXPECT_EQ(defaults().has(SupportPin::pinnedVersionKey), c.pinKept);
        EXPECT_EQ(launched.pinnedVersion.peek().has_value(), c.pinKept);
        EXPECT_EQ(checks, c.pinned && !c.pinKept ? 1 : 0);
        // A kept pin can start a lock poll, so it is drained before the next row.
        pump([] { return !SupportPin::polling(); });
    }
}

// A reply nested deeper than any decoder's stack allows used to end the app;
// run where a crash fails the test rather than the suite.
TEST_F(SupportSessionTest, HostileRepliesNeitherCrashNorFillMemory)
{
    // Runs the block in a child process. The child exits with 0 only if the session survived these
    // replies and then ended, so a crash fails only this test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string nested = std::string(200'000, '[') + std::string(200'000, ']');
    EXPECT_EXIT(
        {
            service->script(SupportSession::path, {200, nested});
            ASSERT_EQ(join(), SupportSession::JoinError::code) << "no token in it";
            service->script(SupportSession::path, {200, R"({"token":")" + token64 + R"("})"});
            ASSERT_EQ(join(), std::nullopt);
            settle();
            service->script(SupportSession::path, {200, R"({"status":"active","commands":)" + nested + "}"});
            nextAndSettle();
            std::exit(session.isActive.peek() ? 1 : 0); // not a session reply: it ends
        },
        ::testing::ExitedWithCode(0), "");

    // A reply past the limit fails its transfer: the session goes on and retries.
    service->script(SupportSession::path, {200, R"({"token":")" + token64 + R"("})"});
    ASSERT_EQ(join(), std::nullopt);
    settle();
    // A reply longer than replyLimit fails as a transfer, and the session stays active and
    // retries. The service still records that sync, so there are three in all: the first, the
    // oversized one and the retry.
    service->script(
        SupportSession::path,
        {200, R"({"status":"active","junk":")" + std::string(SupportSession::replyLimit, 'x') + R"("})"});
    nextAndSettle();
    EXPECT_TRUE(session.isActive.peek());
    nextAndSettle();
    EXPECT_TRUE(session.isActive.peek());
    EXPECT_EQ(bodies("sync").size(), 3u);
}

TEST_F(SupportSessionTest, TextThatIsNotUTF8GoesOutReplacedNeverStopsTheSession)
{
    // A page title cut inside a character, as a name from outside may be.
    app.value = "Kulakl\xC4";
    ASSERT_EQ(join(), std::nullopt);
    settle();
    session.ack(3, "failed", "bad \xFF byte");
    nextAndSettle();
    auto syncs = bodies("sync");
    ASSERT_EQ(syncs.size(), 2u);
    ASSERT_TRUE(syncs[0].contains("state"));
    // Each invalid byte goes out as U+FFFD, in the snapshot and in the ack result alike.
    EXPECT_EQ(syncs[0]["state"]["pages"][0]["value"], "Kulakl\uFFFD");
    EXPECT_EQ(syncs[1]["acks"][0]["result"], "bad \uFFFD byte");
    EXPECT_TRUE(session.isActive.peek());
}

} // namespace irvo
