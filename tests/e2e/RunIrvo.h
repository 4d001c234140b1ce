#pragma once

#include "base/Clock.h"
#include "base/Defaults.h"
#include "base/Json.h"
#include "base/RunLoop.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <utility>
#include <vector>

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
    // Whatever the run showed, it showed no symbol as the placeholder.
    EXPECT_EQ(run.output.find("no glyph for the symbol"), std::string::npos) << run.output;
    return run;
}

// Runs `script` headless in a home under `dir` as it stands: in a fresh one,
// the onboarding window opens at launch.
inline IrvoRun runFirstRunScript(const TempHome& dir, const std::string& script, const std::string& name = "s.irvo")
{
    auto file = dir.path() / name;
    writeFile(file, script);
    return runIrvo("--headless --home " + quoted(dir.path() / "home") + " --script " + quoted(file));
}

// Stores what a finished first run leaves, unless the home already holds a
// choice: the interface language and appearance (Turkish, following macOS),
// the tour and this version's news seen, and the permissions the simulated
// Mac has not granted put off for a day, so the launch opens the settings window.
inline void storeFirstRunChoices(const std::filesystem::path& home)
{
    base::ManualClock clock;
    base::RunLoop loop(clock);
    std::filesystem::create_directories(home / "Library/Preferences");
    base::Defaults defaults(loop, home / "Library/Preferences/app.irvo.plist", "app.irvo");
    if (!defaults.has("appLanguage"))
        defaults.set("appLanguage", base::Value(std::string("tr")));
    if (!defaults.has("appTheme"))
        defaults.set("appTheme", base::Value(std::string("system")));
    if (!defaults.has("introTourSeen"))
        defaults.set("introTourSeen", base::Value(true));
    if (!defaults.has("whatsNewSeen"))
        defaults.set("whatsNewSeen", base::Value(std::string("1.6")));
    if (!defaults.has("permissionsSnoozedUntil"))
        defaults.set("permissionsSnoozedUntil", base::Value(std::chrono::system_clock::now() + std::chrono::hours(24)));
    defaults.flush();
}

// Runs `script` headless in a home under `dir` whose first run is over (see
// `storeFirstRunChoices`), so the settings window opens at launch.
inline IrvoRun runScript(const TempHome& dir, const std::string& script, const std::string& name = "s.irvo")
{
    storeFirstRunChoices(dir.path() / "home");
    return runFirstRunScript(dir, script, name);
}

inline base::Json readJson(const std::filesystem::path& path)
{
    auto parsed = base::parseJson(readFile(path));
    EXPECT_TRUE(parsed) << path;
    return parsed ? *parsed : base::Json();
}

inline std::vector<base::Json> readJsonLines(const std::filesystem::path& path)
{
    std::vector<base::Json> lines;
    std::istringstream in(readFile(path));
    for (std::string line; std::getline(in, line);)
        if (auto j = base::parseJson(line))
            lines.push_back(*j);
    return lines;
}

// Width and height from a PNG's header.
inline std::pair<uint32_t, uint32_t> pngSize(const std::filesystem::path& path)
{
    std::string data = readFile(path);
    if (data.size() < 24 || data.compare(1, 3, "PNG") != 0)
        return {0, 0};
    auto word = [&](size_t at) {
        return uint32_t(uint8_t(data[at])) << 24 | uint32_t(uint8_t(data[at + 1])) << 16
            | uint32_t(uint8_t(data[at + 2])) << 8 | uint8_t(data[at + 3]);
    };
    return {word(16), word(20)};
}

// How loud a tone is at the built-in speakers in an `audio` dump.
inline double speakerTone(const base::Json& dump, const std::string& hz)
{
    for (const auto& output : dump["outputs"])
        if (output["uid"] == "BuiltInSpeakerDevice")
            return output["tones"][hz].get<double>();
    ADD_FAILURE() << "no speakers in " << dump.dump();
    return -1;
}

} // namespace irvo::test
