#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sys/wait.h>

using namespace irvo;

namespace {

std::string binary() { return IRVO_BINARY_PATH; }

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
    EXPECT_GE(elapsed, 1.0);
    EXPECT_TRUE(std::filesystem::exists(home / "Library/Preferences/app.irvo.plist"));
    EXPECT_TRUE(std::filesystem::is_directory(home / "Library/Application Support/Irvo"));
    EXPECT_TRUE(std::filesystem::is_directory(home / "Library/Logs/Irvo"));
    EXPECT_TRUE(std::filesystem::is_directory(home / "Downloads"));
}

TEST(HeadlessTest, BadInputsExitWithTwoAndAClearMessage)
{
    test::TempHome dir;
    auto scenario = dir.path() / "bad.json";
    test::writeFile(scenario, "{\"screens\": [}");
    auto script = dir.path() / "bad.irvo";
    test::writeFile(script, "dance\n");
    auto deferred = dir.path() / "deferred.irvo";
    test::writeFile(deferred, "atquit dance\n");
    auto failing = dir.path() / "failing.irvo";
    test::writeFile(failing, "sim unplug \"No Such Device\"\nwait 5\n");
    struct Case {
        std::string args;
        std::string message;
    };
    for (const auto& c :
         {Case {"--scenario '" + scenario.string() + "'", scenario.string() + ": line 1, column 14"},
          Case {"--script '" + script.string() + "'", script.string() + ":1: unknown command \"dance\""},
          Case {"--script '" + failing.string() + "'", failing.string() + ":1: "},
          Case {"--script '" + deferred.string() + "'", deferred.string() + ":1: atquit: unknown command \"dance\""},
          Case {"--frobnicate", "unknown option --frobnicate"}}) {
        SCOPED_TRACE(c.args);
        std::string output;
        EXPECT_EQ(run("--headless --home '" + (dir.path() / "h").string() + "' " + c.args, &output), 2);
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
}

} // namespace
