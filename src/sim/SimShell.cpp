#include "sim/SimShell.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace irvo::sim {

namespace shell_detail {

    // Single-quoted for the shell, so that any path survives word splitting.
    std::string quoted(const std::string& text)
    {
        // Each embedded single quote becomes close-quote, escaped quote, reopen, so it's becomes
        // 'it'\''s'.
        std::string out = "'";
        for (char c : text) {
            if (c == '\'')
                out += "'\\''";
            else
                out += c;
        }
        return out + "'";
    }

    // `defaults delete DOMAIN` and `defaults import DOMAIN FILE`, whole domains
    // only, on the simulated home's preference files. A domain with a slash or a
    // leading dot names no file of the folder and is refused.
    constexpr const char* defaultsScript = R"SH(
case "$2" in ""|.*|*/*) echo "defaults: bad domain" >&2; exit 1 ;; esac
file="$prefs/$2.plist"
case "$1" in
delete)
    [ $# -eq 2 ] || exit 1
    [ -f "$file" ] || { echo "Domain ($2) not found." >&2; exit 1; }
    exec /bin/rm -f "$file" ;;
import)
    [ $# -eq 3 ] && [ -f "$3" ] || { echo "defaults: cannot import $3" >&2; exit 1; }
    /bin/cp "$3" "$prefs/.$2.plist.import" && exec /bin/mv -f "$prefs/.$2.plist.import" "$file" ;;
*)
    echo "defaults: only delete and import" >&2; exit 1 ;;
esac
)SH";

    // `open THING…`: records each call, the arguments separated by tabs.
    constexpr const char* openScript = R"SH(
line=""
sep=""
for a in "$@"; do
    line="$line$sep$a"
    sep="$(printf '\t')"
done
printf '%s\n' "$line" >> "$record"
)SH";

    // The stream is closed by its inner scope before permissions are set, so the text is flushed
    // before the file becomes executable. A failure to set permissions is ignored.
    void writeTool(const std::filesystem::path& file, const std::string& text)
    {
        {
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << text;
        }
        std::error_code ignored;
        std::filesystem::permissions(file, std::filesystem::perms::owner_all, ignored);
    }

    // mappedText uses these characters to reject matches that are part of a longer path. The
    // unsigned char cast keeps isalnum defined for negative char values.
    bool isPathCharacter(char c)
    {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' || c == '/';
    }

    // Starts `argv` with no input and its output discarded; with `ownSession`
    // the child leaves our session so it can outlive us. The errno of a
    // failed start, else 0.
    int spawnQuiet(const char* path, std::vector<std::string> argv, bool ownSession, pid_t& pid)
    {
        // argv is taken by value so its strings outlive posix_spawn's use of the char pointers
        // into them. The pointer list ends with the null that exec requires.
        std::vector<char*> pointers;
        for (auto& a : argv)
            pointers.push_back(a.data());
        pointers.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // All three standard streams go to /dev/null, so no pipe connects parent and child.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        if (ownSession)
            posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        const int error = posix_spawn(&pid, path, &actions, &attributes, pointers.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        return error;
    }

} // namespace shell_detail

SimShell::SimShell(const std::filesystem::path& home, int32_t ownPID, bool runsScripts)
    : m_runs(runsScripts)
{
    using namespace shell_detail;
    const auto folder = home / ".simulated-system" / "usr" / "bin";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const auto preferences = home / "Library" / "Preferences";
    m_openRecord = folder / "open.calls";
    // Removing any old record means opened lists only calls made since this shell was built.
    std::filesystem::remove(m_openRecord, ignored);

    writeTool(folder / "defaults", "#!/bin/sh\nprefs=" + quoted(preferences.string()) + "\n" + defaultsScript);
    writeTool(folder / "open", "#!/bin/sh\nrecord=" + quoted(m_openRecord.string()) + "\n" + openScript);
    m_tools["/usr/bin/defaults"] = folder / "defaults";
    m_tools["/usr/bin/open"] = folder / "open";
    // By default the app's simulated pid maps to this process's real pid; mapProcess can replace
    // or add entries.
    m_pids[ownPID] = int(::getpid());
}

std::filesystem::path SimShell::standIn(const std::string& macPath) const
{
    auto it = m_tools.find(macPath);
    return it == m_tools.end() ? std::filesystem::path() : it->second;
}

std::string SimShell::mappedText(const std::string& script) const
{
    std::string text = script;
    for (const auto& [macPath, file] : m_tools) {
        const std::string replacement = shell_detail::quoted(file.string());
        size_t at = 0;
        while ((at = text.find(macPath, at)) != std::string::npos) {
            const size_t end = at + macPath.size();
            // "/usr/bin/open" must not take "/usr/bin/openssl" or "/x/usr/bin/open".
            const bool whole = (end == text.size() || !shell_detail::isPathCharacter(text[end]))
                && (at == 0 || !shell_detail::isPathCharacter(text[at - 1]));
            if (!whole) {
                at = end;
                continue;
            }
            text.replace(at, macPath.size(), replacement);
            at += replacement.size();
        }
    }
    return text;
}

base::Result<void> SimShell::startScript(const std::string& script, const std::vector<std::string>& arguments)
{
    // A forced failure returns before recording, so started holds only starts that were spawned or
    // merely recorded.
    if (m_fails)
        return base::fail("process.spawn", "cannot start /bin/sh");
    m_started.push_back({script, arguments});
    if (!m_runs)
        return {};

    std::vector<std::string> argv {"sh", "-c", mappedText(script)};
    for (const auto& argument : arguments) {
        std::string passed = argument;
        // Only an argument that equals a mapped pid's decimal text is replaced. For example, with
        // 123 mapped, "123" is replaced but "1234" is not.
        for (const auto& [simulated, real] : m_pids)
            if (argument == std::to_string(simulated))
                passed = std::to_string(real);
        argv.push_back(std::move(passed));
    }
    // A session of its own and no shared output, so the script outlives us
    // and nothing waits on its pipes.
    pid_t pid = 0;
    const int error = shell_detail::spawnQuiet(path, std::move(argv), true, pid);
    if (error != 0)
        return base::fail("process.spawn", std::string("cannot start /bin/sh: ") + std::strerror(error));
    m_children.push_back(pid);
    return {};
}

bool SimShell::runTool(const std::string& path, const std::vector<std::string>& arguments)
{
    bool succeeded = false;
    if (path == "/usr/bin/hdiutil") {
        succeeded = m_images.hdiutil(arguments) == 0;
    } else if (path == "/usr/bin/ditto") {
        succeeded = SimDiskImages::ditto(arguments) == 0;
    } else {
        std::vector<std::string> argv {path};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        pid_t pid = 0;
        const int error = shell_detail::spawnQuiet(path.c_str(), std::move(argv), false, pid);
        int status = 0;
        if (error == 0) {
            // The wait retries when a signal interrupts it. Success needs a normal exit with
            // status 0, so a death by signal or a failed spawn counts as failure.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
            succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
    }
    std::lock_guard lock(m_toolMutex);
    m_toolRuns.push_back({path, arguments, succeeded});
    return succeeded;
}

std::vector<SimShell::ToolRun> SimShell::toolRuns() const
{
    std::lock_guard lock(m_toolMutex);
    return m_toolRuns;
}

std::vector<std::string> SimShell::opened() const
{
    std::vector<std::string> all;
    std::ifstream in(m_openRecord);
    std::string line;
    while (std::getline(in, line))
        all.push_back(line);
    return all;
}

bool SimShell::waitForScripts(double timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout);
    while (!m_children.empty()) {
        int status = 0;
        // Polls the newest child without blocking. The child is dropped once it has been reaped,
        // or when ECHILD shows it is no longer a child of this process.
        const pid_t done = ::waitpid(m_children.back(), &status, WNOHANG);
        if (done == m_children.back() || (done < 0 && errno == ECHILD)) {
            m_children.pop_back();
            continue;
        }
        // The deadline is checked only while a child remains, so with no children the call returns
        // true even for a zero timeout. A child still running past the deadline stays in the list.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace irvo::sim
