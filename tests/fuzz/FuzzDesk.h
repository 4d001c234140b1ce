#pragma once

#include "FuzzMac.h"

#include "app/Site.h"
#include "base/Json.h"
#include "sim/SimVendorService.h"
#include "support/SupportReply.h"
#include "support/SupportSession.h"
#include "support/VendorService.h"

#include <cstdio>
#include <map>

namespace irvo::fuzz {

// The app as the desk's commands reach it. A setting change is taken and its
// result echoes the key and value as they came, the most of the desk's text a
// result can carry into the acks, the activity list and the log. Consent to
// send diagnostics is refused and a restore cannot be staged, so that no
// input uploads or relaunches.
struct DeskApp : SupportApp {
    base::Json settingsPages() override
    {
        return base::Json::array({{{"page", "general"}, {"rows", base::Json::array()}}});
    }
    base::Json backups() override
    {
        return base::Json::array({{{"id", "20260101-101010"}, {"date", 1767262210}, {"reason", "Günlük yedek"}}});
    }
    std::expected<std::string, std::string> applySetting(const std::string& key, const base::Json& value) override
    {
        if (key.empty())
            return std::unexpected(std::string("Bu ayar bulunamadı."));
        return key + ": " + base::jsonText(value);
    }
};

// A support session joined with the vendor's service stand-in on the
// simulated Mac, kept across inputs: each HTTPS request costs tens of
// milliseconds (the client reads the system's authorities afresh for every
// transfer), so the harnesses hand the desk's replies and commands to the
// session the way its sync loop does, and join again only every few hundred
// inputs, which also empties the acks and the activity list. The version
// switcher's checks and its consent alert are the real ones; its download
// always fails, so that no input installs anything.
class DeskWorld : public FuzzMac {
public:
    using Reply = sim::SimVendorService::Reply;

    DeskWorld()
    {
        auto started = mac->startVendorService(std::string(Site::host()));
        if (!started) {
            std::fprintf(stderr, "the service stand-in did not start: %s\n", started.error().message.c_str());
            std::abort();
        }
        service = mac->vendorService();
        mac->application().setInfoDictionaryValue("CFBundleShortVersionString", base::Value("1.6"));
        mac->application().setInfoDictionaryValue("CFBundleVersion", base::Value("42"));
        vendor = std::make_unique<VendorService>(mac->platform());
        session = std::make_unique<SupportSession>(
            mac->platform(), vendor->client(),
            SupportSession::Environment {.version = "1.6", .build = "42", .os = "15.1", .model = "Mac15,3"});
        session->app = &app;
        session->switcher.prepare
            = [](VersionSwitcher::Target, VersionSwitcher::Context) -> base::Task<base::Result<std::string>> {
            co_return base::fail("fuzz", "Disk görüntüsü indirilemedi.");
        };
        // The desk keeps every session going and sends nothing of its own.
        service->setFallback([](const sim::SimVendorService::Request& request) -> std::optional<Reply> {
            if (request.path != SupportSession::path)
                return std::nullopt;
            const auto body = base::parseJsonObject(request.body).value_or(base::Json::object());
            const auto action = support_reply::text(body, "action");
            if (action == "join")
                return Reply {200, R"({"token":")" + std::string(64, 't') + R"(","remaining":1800})"};
            if (action == "sync")
                return Reply {200, R"({"status":"active","remaining":1700})"};
            return Reply {200, "{}"};
        });
    }

    // A running session for the next input: a fresh one after `rejoinEvery`
    // inputs or when the last one ended. The first sync is waited for, so
    // that nothing of the service arrives during the input.
    void prepare()
    {
        if (session->token() && ++m_inputs < rejoinEvery)
            return;
        m_inputs = 0;
        if (session->token())
            session->finish("");
        const size_t syncs = session->syncsHandled();
        auto joined = std::make_shared<bool>(false);
        session->join("ABC123", [joined](std::optional<SupportSession::JoinError>) { *joined = true; });
        pump([&] { return *joined; });
        pump([&] { return !session->isActive.peek() || session->syncsHandled() > syncs; });
        if (!session->token()) {
            std::fprintf(stderr, "the desk stand-in refused a join\n");
            std::abort();
        }
    }

    // Gives the command's id (when it is one) a number this session has not
    // seen, the same for the same id within the input, so that an input does
    // what it would do in a session of its own.
    void renumber(base::Json& command, std::map<int64_t, int64_t>& fresh)
    {
        auto id = support_reply::integer(command, "id");
        if (!id)
            return;
        auto [it, added] = fresh.try_emplace(*id, m_nextId);
        if (added)
            ++m_nextId;
        command["id"] = it->second;
    }

    // Lets what the commands started run, then encodes what the next sync
    // would carry, as it would go.
    void settle()
    {
        loop().runUntilIdle();
        dropAnswers();
        (void)base::jsonText(session->acks());
        (void)session->stateJSON();
    }

    static constexpr int rejoinEvery = 256;
    sim::SimVendorService* service = nullptr;
    DeskApp app;
    std::unique_ptr<VendorService> vendor;
    std::unique_ptr<SupportSession> session;

private:
    int m_inputs = 0;
    int64_t m_nextId = 1;
};

} // namespace irvo::fuzz
