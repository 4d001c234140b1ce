/*
 * Starts the built binary as a child process and checks its command-line behaviour: a scripted
 * headless run, a normal exit on SIGTERM, exit code 2 with a pointed message for bad options,
 * scenarios and scripts, and the scripts/run wrapper. run() uses popen with stderr merged into
 * stdout and gives the exit status, or -1 when the shell cannot start or the child does not exit
 * normally. The signal test uses posix_spawn instead, so it holds the pid to signal.
 * checkoutFiles() snapshots the source tree to show that the wrapper adds nothing to it.
 */
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace irvo;

namespace {

std::string binary() { return IRVO_BINARY_PATH; }

// Arguments go into the shell command as given, so callers wrap paths in single quotes themselves;
// output is read to EOF before pclose.
int run(const std::string& args, std::string* output = nullptr)
{
    std::string command = binary() + " " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::string out;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    int status = pclose(pipe);
    if (output)
        *output = out;
    // A child ended by a signal yields -1 and is never taken for an exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HeadlessTest, ScriptedRunWaitsQuitsAndLeavesTheHome)
{
    test::TempHome dir;
    auto home = dir.path() / "home";
    auto script = dir.path() / "s.irvo";
    test::writeFile(script, "wait 1\nquit\n");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run("--headless --home '" + home.string() + "' --script '" + script.string() + "'"), 0);
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The wall time shows that wait 1 really waited at least a second.
    EXPECT_GE(elapsed, 1.0);
    // A run creates the plist and the support, logs and Downloads folders inside the given home.
    EXPECT_TRUE(std::filesystem::exists(home / "Library/Preferences/app.irvo.plist"));
    EXPECT_TRUE(std::filesystem::is_directory(home / "Library/Application Support/Irvo"));
    EXPECT_TRUE(std::filesystem::is_directory(home / "Library/Logs/Irvo"));
    EXPECT_TRUE(std::filesystem::is_directory(home / "Downloads"));
}

// SIGTERM (and SIGINT) end the run at once, the normal way: settings written, exit 0.
TEST(HeadlessTest, AnInterruptEndsTheRunAtOnceTheNormalWay)
{
    test::TempHome dir;
    auto home = dir.path() / "home";
    auto ready = dir.path() / "ready.png";
    auto script = dir.path() / "s.irvo";
    // The screenshot of screen 1 marks readiness; wait 60 keeps the app running so the signal
    // arrives in the middle of the wait.
    test::writeFile(script, "screenshot " + ready.string() + " 1\nwait 60\nquit\n");
    std::vector<std::string> args {binary(), "--headless", "--home", home.string(), "--script", script.string()};
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Stdout goes to /dev/null so the child never blocks writing to it, while stderr stays with
    // the test.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);

    // The screenshot says the script runs, and with it the app's handlers.
    const auto start = std::chrono::steady_clock::now();
    // Polls every 20 ms for at most 30 s; past that the EXPECT fails but the signal is still sent.
    while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(std::filesystem::exists(ready));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    // WIFEXITED is false when SIGTERM kills the process outright, so this shows the app handled
    // the signal and exited by itself.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // 45 s is well under the script's 60 s wait, so passing means the wait was cut short.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(45)) << "the script's wait ran out";
    EXPECT_TRUE(std::filesystem::exists(home / "Library/Preferences/app.irvo.plist"));
}

TEST(HeadlessTest, BadInputsExitWithTwoAndAClearMessage)
{
    test::TempHome dir;
    auto scenario = dir.path() / "bad.json";
    // Each file is wrong in one way: broken JSON, an unknown command, a command that fails when
    // run, a member of the wrong type, an unknown command after atquit.
    test::writeFile(scenario, "{\"screens\": [}");
    auto script = dir.path() / "bad.irvo";
    test::writeFile(script, "dance\n");
    auto deferred = dir.path() / "deferred.irvo";
    test::writeFile(deferred, "atquit dance\n");
    auto failing = dir.path() / "failing.irvo";
    test::writeFile(failing, "sim unplug \"No Such Device\"\nwait 5\n");
    auto typed = dir.path() / "typed.json";
    test::writeFile(typed, R"({"name": 5})");
    struct Case {
        std::string args;
        std::string message;
    };
    for (const auto& c :
         {Case {"--scenario '" + scenario.string() + "'", scenario.string() + ": line 1, column 14"},
          Case {"--script '" + script.string() + "'", script.string() + ":1: unknown command \"dance\""},
          Case {"--script '" + failing.string() + "'", failing.string() + ":1: "},
          Case {"--scenario '" + typed.string() + "'", typed.string() + ": member \"name\" is not a string"},
          Case {"--script '" + dir.path().string() + "'", dir.path().string() + ": is a folder, not a script"},
          Case {"--script '" + deferred.string() + "'", deferred.string() + ":1: atquit: unknown command \"dance\""},
          Case {"--frobnicate", "unknown option --frobnicate"},
          Case {"--scale 3", "--scale takes a number from 0.25 to 2"},
          Case {"--scale big", "--scale takes a number from 0.25 to 2"}}) {
        SCOPED_TRACE(c.args);
        std::string output;
        // All cases share the home h; only the exit code 2 and the message's presence in the
        // output are checked.
        EXPECT_EQ(run("--headless --home '" + (dir.path() / "h").string() + "' " + c.args, &output), 2);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
}

// Every file under `root`, but the build folders at its top.
std::set<std::filesystem::path> checkoutFiles(const std::filesystem::path& root)
{
    std::set<std::filesystem::path> files;
    for (auto it = std::filesystem::recursive_directory_iterator(root); it != decltype(it) {}; ++it) {
        const auto relative = it->path().lexically_relative(root);
        // Only at depth 0 are build* entries and .git skipped, without descending; the same names
        // deeper down are kept.
        if (it.depth() == 0 && (relative.string().starts_with("build") || relative == ".git")) {
            it.disable_recursion_pending();
            continue;
        }
        files.insert(relative);
    }
    return files;
}

// scripts/run, as the README gives it, with a build folder given by its
// absolute path: the script runs, its screenshot gets its extension, and the
// simulated Mac's home is a fresh folder outside the checkout.
TEST(HeadlessTest, TheRunScriptTakesAnAbsoluteBuildFolderAndLeavesTheCheckoutAlone)
{
    // The checkout is the parent of the scripts folder, and the build folder is the one holding
    // the binary, which must be absolute.
    const std::filesystem::path checkout = std::filesystem::path(IRVO_SCRIPTS_DIR).parent_path();
    const std::filesystem::path build = std::filesystem::path(binary()).parent_path();
    ASSERT_TRUE(build.is_absolute());
    test::TempHome dir;
    auto script = dir.path() / "s.irvo";
    test::writeFile(script, "screenshot " + (dir.path() / "shot").string() + " 0\nquit\n");
    const auto before = checkoutFiles(checkout);
    std::string output;
    // Runs from / with the display variables removed and TMPDIR set to the temp dir, so the
    // wrapper cannot lean on the working directory and must put its home under TMPDIR.
    const std::string command = "cd / && env -u DISPLAY -u WAYLAND_DISPLAY IRVO_HEADLESS=1 BUILD_DIR='" + build.string()
        + "' IRVO_SCRIPT='" + script.string() + "' TMPDIR='" + dir.path().string() + "' '"
        + (checkout / "scripts/run").string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const int status = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "shot.png")) << output;
    // The wrapper announces the home it made, irvo-home inside TMPDIR.
    const std::string said = "the simulated Mac's files are in " + dir.path().string() + "/irvo-home.";
    EXPECT_NE(output.find(said), std::string::npos) << output;
    // Comparing the relative paths before and after catches any file added or removed in the
    // checkout, though not changed contents.
    EXPECT_EQ(checkoutFiles(checkout), before);
}

} // namespace
