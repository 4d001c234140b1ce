/*
 * Registers an "atquit" verb whose check validates the wrapped command against a copy of the verb
 * table, while its run only queues the words. run() later replays that queue through the same
 * copy. The state sits behind a shared_ptr, and both lambdas hold only weak references, so once
 * this object is gone the check fails and the run queues nothing.
 */
#include "host/QuitCommands.h"

#include "sim/Script.h"

namespace irvo::host {

struct QuitCommands::State {
    sim::ScriptCommands verbs;
    std::vector<std::vector<std::string>> deferred; // the verb, then its words
};

QuitCommands::QuitCommands()
    : m_state(std::make_shared<State>())
{
}

void QuitCommands::addVerb(sim::ScriptCommands& verbs)
{
    // The table is copied here, before "atquit" itself is added, so verbs added later are unknown
    // to the copy and "atquit atquit …" fails as an unknown command.
    m_state->verbs = verbs;
    std::weak_ptr<State> weak = m_state;
    verbs.add(
        "atquit",
        [weak](const std::vector<std::string>& args) -> base::Result<void> {
            auto state = weak.lock();
            if (!state || args.empty())
                return base::fail("script.argument", "atquit takes a command");
            const auto* check = state->verbs.check(args[0]);
            if (!check)
                return base::fail("script.verb", "atquit: unknown command \"" + args[0] + "\"");
            // The wrapped verb's own check sees only the words after its name, just as it would at
            // top level.
            return (*check)({args.begin() + 1, args.end()});
        },
        [weak](const std::vector<std::string>& args) -> base::Result<void> {
            if (auto state = weak.lock())
                state->deferred.push_back(args);
            return {};
        });
}

base::Result<void> QuitCommands::run()
{
    // The queue is taken out and left empty, so a second call to run() replays nothing that was
    // already run.
    auto deferred = std::exchange(m_state->deferred, {});
    for (const auto& command : deferred) {
        // A verb the copy has no run handler for is skipped rather than reported.
        const auto* run = m_state->verbs.run(command[0]);
        if (!run)
            continue;
        if (auto ok = (*run)({command.begin() + 1, command.end()}); !ok)
            return base::fail(ok.error().code, "atquit " + command[0] + ": " + ok.error().message);
    }
    return {};
}

} // namespace irvo::host
