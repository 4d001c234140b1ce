#pragma once

#include "support/TempHome.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace irvo::test {

struct IrvoRun {
    int exitCode = -1;
    std::string output; // stdout and stderr together
};

inline std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// Runs the real `irvo` with these arguments (already quoted as the shell
// needs), after `environment` (such as "env -u DISPLAY").
inline IrvoRun runIrvo(const std::string& args, const std::string& environment = {})
{
    std::string command
        = environment + (environment.empty() ? "" : " ") + std::string(IRVO_BINARY_PATH) + " " + args + " 2>&1";
    IrvoRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        run.output.append(buffer, n);
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Runs `script` headless in a fresh home under `dir`.
inline IrvoRun runScript(const TempHome& dir, const std::string& script, const std::string& name = "s.irvo")
{
    auto file = dir.path() / name;
    writeFile(file, script);
    return runIrvo("--headless --home " + quoted(dir.path() / "home") + " --script " + quoted(file));
}

} // namespace irvo::test
