#pragma once

#include "base/Error.h"
#include "base/Task.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace irvo::sim {

// A headless driving script: one command per line, "#" starts a comment.
//   wait SECONDS      let the app run (real or virtual time)
//   quit              end the run
struct ScriptCommand {
    int line = 0;
    std::string verb;
    std::vector<std::string> args; // words; a "quoted phrase" is one word
};

struct Script {
    std::filesystem::path file;
    std::vector<ScriptCommand> commands;

    // Every line is checked before anything runs: an unknown verb or a bad
    // argument is an error naming the file and line.
    static base::Result<Script> parse(std::string_view text, const std::filesystem::path& file = "script");
    static base::Result<Script> load(const std::filesystem::path& file);
};

// Runs a script's commands in order on the main loop; `onQuit` is called after
// "quit" or the last command.
base::Task<void> runScript(Script script, std::function<void()> onQuit);

} // namespace irvo::sim
