// One command of the support desk: the input, read as JSON, is handed to a
// running session as a sync reply's "commands" hands over each element,
// whatever its type, with its alerts answered and its acks encoded.

#include "FuzzDesk.h"

#include <string>

namespace irvo::fuzz {

namespace fuzz_desk_command_detail {

    void run(std::string_view text)
    {
        auto command = base::parseJson(text, {.maxBytes = SupportSession::replyLimit});
        if (!command)
            return; // a reply that does not parse carries no command
        auto& w = world<DeskWorld>();
        w.endInput();
        w.prepare();
        std::map<int64_t, int64_t> fresh;
        w.renumber(*command, fresh);
        w.answerAlerts(0, 2);
        w.session->handle(*command);
        w.settle();
    }

} // namespace fuzz_desk_command_detail

} // namespace irvo::fuzz

using namespace irvo::fuzz::fuzz_desk_command_detail;

// Commands past the limits, made here rather than kept as files.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A key, a value and a message of a megabyte each.
    const std::string mega(1 << 20, 'a');
    run(R"({"id":1,"kind":"set","payload":{"key":")" + mega + R"(","value":")" + mega + "\"}}");
    run(R"({"id":2,"kind":"message","payload":{"text":")" + mega + "\"}}");
    // A payload nested to the depth limit.
    run(R"({"id":3,"kind":"set","payload":{"key":"k","value":)" + std::string(250, '[') + std::string(250, ']') + "}}");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    run(irvo::fuzz::text(data, size));
    return 0;
}
