/*
 * Drives a scripted support desk behind the vendor service. Script commands set a join code, queue
 * command objects or set an end reason in a shared Desk. A fallback handler installed on the
 * service answers the app's requests to the support-session endpoint from that Desk. The mutex
 * guards the Desk because the service's threads read it while script commands write it. The
 * "requests" command instead writes the recorded request bodies to a file.
 */
#include "sim/SupportCommands.h"

#include "sim/Mac.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <memory>
#include <mutex>

namespace irvo::sim {

namespace support_commands_detail {
    // What the desk has set up; the service's threads read it.
    struct Desk {
        // Both the handler and runSupportCommand hold this around every read or write of the
        // fields below.
        std::mutex lock;
        // Empty means no code has been accepted, so every join is refused.
        std::string code;
        std::string token = std::string(64, 'd');
        // Queued command objects; a sync reply hands all of them out and empties the queue.
        nlohmann::json commands = nlohmann::json::array();
        // When not empty, the next sync reports the session as ended; it is cleared once reported.
        std::string endReason;
    };

    std::shared_ptr<Desk> deskFor(SimVendorService& service)
    {
        // The statics remember which service the current desk was built for.
        static std::mutex lock;
        static SimVendorService* owner = nullptr;
        static std::shared_ptr<Desk> desk;
        std::lock_guard guard(lock);
        // For the same service the desk is reused, so queued state survives from one script line
        // to the next; another service gets a fresh desk and its own fallback.
        if (owner == &service && desk)
            return desk;
        owner = &service;
        desk = std::make_shared<Desk>();
        service.setFallback(
            [desk = desk](const SimVendorService::Request& request) -> std::optional<SimVendorService::Reply> {
                if (request.path != "/support-session.php")
                    return std::nullopt;
                // The parse does not throw; a malformed body yields a discarded value, which is
                // not an object, so it gets 400.
                auto body = nlohmann::json::parse(request.body, nullptr, false);
                if (!body.is_object())
                    return SimVendorService::Reply {400, "{}"};
                const std::string action = body.value("action", "");
                std::lock_guard guard(desk->lock);
                if (action == "join") {
                    // Example: after "accept 1234", a join with code "1234" gets the token and
                    // 1800 remaining; any other code, or a join before any accept, gets 403.
                    if (desk->code.empty() || body.value("code", "") != desk->code)
                        return SimVendorService::Reply {403, R"({"error":"code"})"};
                    return SimVendorService::Reply {
                        200, nlohmann::json({{"token", desk->token}, {"remaining", 1800}}).dump()};
                }
                if (action == "sync") {
                    // An end takes precedence; queued commands stay queued for a later sync.
                    if (!desk->endReason.empty()) {
                        auto reply = nlohmann::json({{"status", "ended"}, {"reason", desk->endReason}});
                        desk->endReason.clear();
                        return SimVendorService::Reply {200, reply.dump()};
                    }
                    auto reply = nlohmann::json({{"status", "active"}, {"commands", desk->commands}});
                    desk->commands = nlohmann::json::array();
                    return SimVendorService::Reply {200, reply.dump()};
                }
                // Any other action is answered with an empty object.
                return SimVendorService::Reply {200, "{}"};
            });
        return desk;
    }
}

bool isSupportCommand(const std::vector<std::string>& args) { return !args.empty() && args[0] == "support"; }

base::Result<void> checkSupportCommand(const std::vector<std::string>& args)
{
    // Each of these verbs takes exactly one argument word.
    if (args.size() == 3 && (args[1] == "accept" || args[1] == "end" || args[1] == "requests"))
        return {};
    if (args.size() == 3 && args[1] == "command") {
        // The argument must parse as a JSON object; arrays, numbers and invalid text are refused.
        auto command = nlohmann::json::parse(args[2], nullptr, false);
        if (command.is_object())
            return {};
        return base::fail("script.argument", "sim support command takes a JSON object");
    }
    return base::fail(
        "script.argument", "sim support takes \"accept CODE\", \"command JSON\", \"end REASON\" or \"requests PATH\"");
}

base::Result<void> runSupportCommand(const std::vector<std::string>& args, Mac& mac)
{
    // Checked again, so the indexing and the throwing parse below see only validated arguments.
    if (auto checked = checkSupportCommand(args); !checked)
        return checked;
    SimVendorService* service = mac.vendorService();
    if (!service)
        return base::fail("script.vendor", "the vendor service stand-in is not running");
    if (args[1] == "requests") {
        auto bodies = nlohmann::json::array();
        // Each body is parsed without exceptions.
        for (const auto& request : service->requests("/support-session.php"))
            bodies.push_back(nlohmann::json::parse(request.body, nullptr, false));
        std::ofstream file(args[2]);
        file << bodies.dump(1) << "\n";
        // Tested after writing, so a failure to open the file and a failure to write to it are
        // both reported.
        if (!file)
            return base::fail("script.support", "cannot write " + args[2]);
        return {};
    }
    // The desk and its handler are created on the first accept, command or end; "requests" does
    // not create them.
    auto desk = support_commands_detail::deskFor(*service);
    std::lock_guard guard(desk->lock);
    if (args[1] == "accept")
        desk->code = args[2];
    else if (args[1] == "end")
        desk->endReason = args[2];
    else
        desk->commands.push_back(nlohmann::json::parse(args[2]));
    return {};
}

} // namespace irvo::sim
