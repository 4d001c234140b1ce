#pragma once

#include "platform/Shell.h"
#include "sim/SimDiskImages.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace irvo::sim {

// The simulated Mac's "/bin/sh". Scripts run for real, under this machine's
// /bin/sh, with its kill, sleep, rm, mv, pkill and pgrep. Two things of the Mac
// meet the real machine here, and only here:
// - Mac-only programs ("/usr/bin/defaults", "/usr/bin/open", later hdiutil
//   and ditto) are stand-ins under the simulated root; their absolute paths
//   in a script's text are replaced by the stand-ins' when it starts (the
//   recorded text keeps the Mac's paths). Paths under the home folder need
//   nothing: the app already sees them as real folders under the root.
// - Process ids: the app knows its simulated pid; an argument that is exactly
//   a mapped simulated pid reaches the shell as the real process standing for
//   it (the process hosting the simulated Mac, unless a test names another).
// Every start is recorded. On virtual time (tests) scripts are only recorded
// unless a test asks them to run.
class SimShell final : public platform::Shell {
public:
    struct Start {
        std::string script; // as the app wrote it
        std::vector<std::string> arguments;
    };

    // `ownPID` is the app's simulated pid.
    SimShell(const std::filesystem::path& home, int32_t ownPID, bool runsScripts);
    base::Result<void> startScript(const std::string& script, const std::vector<std::string>& arguments) override;
    // "/usr/bin/hdiutil" and "/usr/bin/ditto" are the disk images' stand-ins,
    // run in this process; any other path runs as a real program. Recorded.
    bool runTool(const std::string& path, const std::vector<std::string>& arguments) override;

    // Drivers.
    const std::vector<Start>& started() const { return m_started; }
    void setRunsScripts(bool runs) { m_runs = runs; }
    void setStartFails(bool fails) { m_fails = fails; }
    // The real process that stands for simulated `pid` in scripts' arguments.
    void mapProcess(int32_t pid, int realPID) { m_pids[pid] = realPID; }
    // Where a Mac-only program's stand-in lives.
    std::filesystem::path standIn(const std::string& macPath) const;
    struct ToolRun {
        std::string path;
        std::vector<std::string> arguments;
        bool succeeded = false;
    };
    std::vector<ToolRun> toolRuns() const;
    SimDiskImages& diskImages() { return m_images; }
    // Every bundle or file `/usr/bin/open` was asked to open, in order.
    std::vector<std::string> opened() const;
    // Blocks until every script started so far has ended, at most `timeout`
    // seconds; false when one is still running. Tests only.
    bool waitForScripts(double timeout);

    // The script's text as the real shell receives it.
    std::string mappedText(const std::string& script) const;

private:
    std::map<std::string, std::filesystem::path> m_tools;
    std::map<int32_t, int> m_pids;
    std::filesystem::path m_openRecord;
    std::vector<Start> m_started;
    std::vector<int> m_children;
    SimDiskImages m_images;
    mutable std::mutex m_toolMutex;
    std::vector<ToolRun> m_toolRuns;
    bool m_runs;
    bool m_fails = false;
};

} // namespace irvo::sim
