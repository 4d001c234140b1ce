// Real child processes for the simulated Mac's stand-in programs.
#include "sim/SimProcesses.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The parent's environment is passed on to each child unchanged.
extern char** environ;

namespace irvo::sim {

namespace childprocess_detail {

    // One running stand-in: its pid and the read end of its output pipe. The
    // child leads a process group of its own, so that a kill also reaches
    // whatever it started.
    class ChildRun final : public platform::ProcessRun {
    public:
        ChildRun(pid_t pid, int output)
            : m_pid(pid)
            , m_output(output)
        {
        }
        // Only runs that were never reaped are killed here. The blocking waitpid reaps the child,
        // so destroying a ChildRun waits for it to end.
        ~ChildRun() override
        {
            // Never waited for: end it and reap it, so that no zombie stays.
            if (!m_reaped) {
                kill();
                int status = 0;
                while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
            }
            if (m_output >= 0)
                ::close(m_output);
        }

        // Reads the pipe until end of file, which comes only when every holder of the write end
        // has closed it, including processes the child started. A read error other than EINTR ends
        // reading early with the output collected so far.
        base::Result<platform::ProcessOutput> wait() override
        {
            platform::ProcessOutput out;
            char buffer[16384];
            for (;;) {
                const ssize_t n = ::read(m_output, buffer, sizeof buffer);
                if (n > 0)
                    out.standardOutput.append(buffer, size_t(n));
                else if (n == 0)
                    break;
                else if (errno != EINTR)
                    break;
            }
            // Waits for the exit without reaping, so that `kill` never signals
            // a pid that another process may have been given since.
            siginfo_t info {};
            // WNOWAIT leaves the child as a zombie, so its pid cannot be reused until the locked
            // waitpid below reaps it.
            while (waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) { }
            int status = 0;
            {
                std::lock_guard lock(m_mutex);
                // Reaping and setting m_reaped happen under the same mutex kill() takes, so kill()
                // either signals the group before the reap or sees m_reaped and does nothing.
                while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
                m_reaped = true;
            }
            // A kill reports failure even if the child had already exited on its own before the
            // signal took effect.
            if (m_killed)
                return base::fail("process.killed", "the program was ended before it finished");
            // Death by signal is mapped shell-style to 128 plus the signal number, for example
            // SIGKILL (9) gives 137.
            out.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return out;
        }

        void kill() override
        {
            std::lock_guard lock(m_mutex);
            if (m_reaped)
                return; // the pid may belong to another process by now
            // The negative pid signals the child's whole process group, which start() made the
            // child lead.
            m_killed = true;
            ::kill(-m_pid, SIGKILL);
        }

    private:
        pid_t m_pid;
        int m_output;
        std::mutex m_mutex;
        bool m_reaped = false;
        std::atomic<bool> m_killed = false;
    };

    base::Result<std::shared_ptr<platform::ProcessRun>>
    start(const std::filesystem::path& file, const std::string& name, const std::vector<std::string>& arguments)
    {
        // The close-on-exec flag keeps the read end out of the child. dup2 gives the child a
        // standard output without that flag.
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
            return base::fail("process.spawn", "cannot start " + name + ": " + std::strerror(errno));
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Standard input and standard error both go to /dev/null, so only standard output is
        // captured.
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // A process group of 0 makes the child's group id equal its own pid, which kill(-pid)
        // depends on.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);

        const std::string path = file.string();
        std::vector<char*> argv;
        // argv[0] is the name the caller asked for (its Mac path), not the path of the file
        // actually run.
        argv.push_back(const_cast<char*>(name.c_str()));
        for (const auto& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        // posix_spawn returns its error code directly instead of setting errno.
        const int error = posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(pipeFds[1]);
        if (error != 0) {
            ::close(pipeFds[0]);
            return base::fail("process.spawn", "cannot start " + name + ": " + std::strerror(error));
        }
        return std::make_shared<ChildRun>(pid, pipeFds[0]);
    }

} // namespace childprocess_detail

// Every request is recorded first, including ones that fail later. The map lookup is done under
// the lock, but the spawn itself happens outside it.
base::Result<std::shared_ptr<platform::ProcessRun>>
SimProcesses::launch(const std::string& executable, const std::vector<std::string>& arguments)
{
    std::filesystem::path file;
    {
        std::lock_guard lock(m_launchMutex);
        m_launched.push_back({executable, arguments});
        if (m_launchFails)
            return base::fail("process.spawn", "cannot start " + executable);
        auto it = m_standIns.find(executable);
        if (it == m_standIns.end())
            return base::fail("process.spawn", "cannot start " + executable + ": no such program");
        file = it->second;
    }
    return childprocess_detail::start(file, executable, arguments);
}

// A later registration for the same Mac path replaces the earlier file.
void SimProcesses::installStandIn(const std::string& macPath, std::filesystem::path file)
{
    std::lock_guard lock(m_launchMutex);
    m_standIns[macPath] = std::move(file);
}

// Returns a copy taken under the lock.
std::vector<SimProcesses::Spawn> SimProcesses::launched() const
{
    std::lock_guard lock(m_launchMutex);
    return m_launched;
}

void SimProcesses::setLaunchFails(bool fails)
{
    std::lock_guard lock(m_launchMutex);
    m_launchFails = fails;
}

} // namespace irvo::sim
