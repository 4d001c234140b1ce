// The support desk's replies: the input is the body of the service's answer to
// a join or a sync, read as the session reads it (size and depth limits, the
// token, the remaining time, the status and end reason), with each command of
// an active reply's "commands" handed to the session, its alerts answered
// and its acks encoded for the next sync.

#include "FuzzDesk.h"

#include <string>

namespace irvo::fuzz {

namespace fuzz_desk_reply_detail {

    using support_reply::integer;
    using support_reply::text;

    void run(std::string_view body)
    {
        auto& w = world<DeskWorld>();
        w.endInput();
        w.prepare();
        auto reply
            = base::parseJsonObject(body, {.maxBytes = SupportSession::replyLimit}).value_or(base::Json::object());
        // The rest of what a join and a sync read.
        (void)text(reply, "token");
        (void)integer(reply, "remaining");
        // What a sync reads.
        if (text(reply, "status") != "active") {
            (void)SupportSession::endNotice(text(reply, "reason"));
            return;
        }
        auto commands = reply.find("commands");
        if (commands == reply.end() || !commands->is_array())
            return;
        std::map<int64_t, int64_t> fresh;
        for (auto& command : *commands)
            w.renumber(command, fresh);
        // A command raises at most two alerts (a version switch asks, then
        // reports its failure); every one is accepted.
        w.answerAlerts(0, 2 * commands->size());
        for (const auto& command : *commands)
            w.session->handle(command);
        w.settle();
    }

    std::string commandsReply(const std::string& commands)
    {
        return R"({"status":"active","remaining":1700,"commands":[)" + commands + "]}";
    }

} // namespace fuzz_desk_reply_detail

} // namespace irvo::fuzz

using namespace irvo::fuzz::fuzz_desk_reply_detail;

// Replies past the limits, made here rather than kept as files.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Nesting far past the depth limit, in the commands and alone.
    run(commandsReply(std::string(100'000, '[') + std::string(100'000, ']')));
    run(std::string(200'000, '['));
    // One byte over the size limit.
    const std::string open = R"({"status":"active","commands":[{"id":1,"kind":"unpin"}],"pad":")";
    run(open + std::string(irvo::SupportSession::replyLimit + 1 - open.size() - 2, 'x') + "\"}");
    // Many commands with ids seen before, and a message of a megabyte of
    // accents on one letter.
    std::string many;
    for (int i = 0; i < 3000; ++i)
        many += std::string(i ? "," : "") + R"({"id":)" + std::to_string(i % 700) + R"(,"kind":")"
            + (i % 3 == 0       ? "unpin"
                   : i % 3 == 1 ? "verbose"
                                : "set")
            + R"(","payload":{"key":"k","value":)" + std::to_string(i) + "}}";
    run(commandsReply(many));
    std::string accents = "e";
    for (int i = 0; i < 500'000; ++i)
        accents += "\u0301";
    run(commandsReply(R"({"id":1,"kind":"message","payload":{"text":")" + accents + "\"}}"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    run(irvo::fuzz::text(data, size));
    return 0;
}
