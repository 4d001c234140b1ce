#pragma once

#include "base/Error.h"
#include "base/Task.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace irvo::sim {

class Mac;

// A headless driving script: one command per line, "#" outside a quoted text
// starts a comment.
//   wait SECONDS      let the app run (real or virtual time)
//   quit              end the run
//   sim WORDS…        change the simulated world (plug a device, start playback…)
// Further verbs (clicks, keys, screenshots) are registered by whoever drives
// the screen.
struct ScriptCommand {
    int line = 0;
    std::string verb;
    std::vector<std::string> args; // words; a "quoted phrase" is one word
};

// The verbs a script may use beyond "wait" and "quit": each checks its words
// before anything runs, and runs on the main loop in its turn.
class ScriptCommands {
public:
    using Check = std::function<base::Result<void>(const std::vector<std::string>& args)>;
    using Run = std::function<base::Result<void>(const std::vector<std::string>& args)>;

    void add(const std::string& verb, Check check, Run run);
    const Check* check(const std::string& verb) const;
    const Run* run(const std::string& verb) const;

    // "sim …": the simulated Mac's own drivers.
    static ScriptCommands forMac(Mac& mac);

private:
    std::map<std::string, std::pair<Check, Run>> m_verbs;
};

struct Script {
    std::filesystem::path file;
    std::vector<ScriptCommand> commands;

    // Every line is checked before anything runs: an unknown verb or a bad
    // argument is an error naming the file and line.
    static base::Result<Script>
    parse(std::string_view text, const std::filesystem::path& file = "script", const ScriptCommands& verbs = {});
    static base::Result<Script> load(const std::filesystem::path& file, const ScriptCommands& verbs = {});
};

// Runs a script's commands in order on the main loop. `onDone` gets nothing
// after "quit" or the last command, or the error of the command that failed
// (naming the file and line).
base::Task<void> runScript(Script script, ScriptCommands verbs, std::function<void(std::optional<base::Error>)> onDone);

} // namespace irvo::sim
