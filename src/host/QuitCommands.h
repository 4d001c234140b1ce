#pragma once

#include "base/Error.h"

#include <memory>
#include <string>
#include <vector>

namespace irvo::sim {
class ScriptCommands;
}

namespace irvo::host {

// The script verb "atquit VERB …": the command is checked with the script but
// runs only after the app has quit (its quit steps done, the main loop ended),
// to look at what the quit left behind, such as `atquit audio out/after.json`.
// Main thread only.
class QuitCommands {
public:
    QuitCommands();

    // Registers "atquit" for every verb `verbs` knows now: call it last.
    void addVerb(sim::ScriptCommands& verbs);
    // Runs the deferred commands in the order the script reached them; the
    // first failure stops them and is returned.
    base::Result<void> run();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace irvo::host
