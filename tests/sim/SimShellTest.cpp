/*
 * Checks how the simulated shell rewrites script text and how its defaults tool behaves.
 * mappedText replaces only whole tool paths that have a standIn, quoting each replacement, while
 * started() keeps the script exactly as given. With scripts running, defaults import refuses
 * domains that would write outside the preferences folder, and later commands in the same script
 * still run.
 */
#include "support/MacFixture.h"

#include <gtest/gtest.h>

namespace irvo {

namespace {

    struct SimShellTest : test::MacFixture { };

    // Only whole Mac paths of the stand-ins change; the recorded text stays the app's.
    TEST_F(SimShellTest, ToolPathsPointAtTheStandInsAndNothingElseChanges)
    {
        auto& shell = mac->shell();
        // The expected replacements are the standIn paths wrapped in single quotes.
        const auto defaults = "'" + shell.standIn("/usr/bin/defaults").string() + "'";
        const auto open = "'" + shell.standIn("/usr/bin/open").string() + "'";
        struct Case {
            std::string script;
            std::string expected;
        };
        // Only an exact tool path is replaced, together with the rest of its command line. A
        // longer name, a path with a prefix, a suffix such as .bak, and tools without a standIn
        // all stay as they are.
        for (const auto& c : {
                 Case {"/usr/bin/open \"$4\"", open + " \"$4\""},
                 Case {"/usr/bin/defaults delete x; /usr/bin/open y", defaults + " delete x; " + open + " y"},
                 Case {"/usr/bin/openssl rand 4", "/usr/bin/openssl rand 4"},
                 Case {"/opt/usr/bin/open a", "/opt/usr/bin/open a"},
                 Case {"echo /usr/bin/open.bak", "echo /usr/bin/open.bak"},
                 Case {"/bin/rm -rf \"$5\"", "/bin/rm -rf \"$5\""},
             }) {
            SCOPED_TRACE(c.script);
            EXPECT_EQ(shell.mappedText(c.script), c.expected);
        }
        // startScript records the original text, so mapping applies to what runs and not to what
        // is kept.
        ASSERT_TRUE(shell.startScript("/usr/bin/open \"$1\"", {"name", "/Applications/Irvo.app"}));
        ASSERT_EQ(shell.started().size(), 1u);
        EXPECT_EQ(shell.started()[0].script, "/usr/bin/open \"$1\"");
    }

    TEST_F(SimShellTest, DefaultsStandInRefusesDomainsOutsideThePreferencesFolder)
    {
        auto& shell = mac->shell();
        // Makes started scripts actually run, so their effects on files can be checked after
        // waitForScripts.
        shell.setRunsScripts(true);
        const auto preferences = mac->files().folder(platform::Files::Folder::preferences);
        test::writeFile(home.path() / "new.plist", "<plist><dict/></plist>");
        // Each bad domain is started as its own script and starting still succeeds, so a refusal
        // shows only as a missing file.
        for (const char* domain : {"../evil", ".hidden", "a/b"})
            ASSERT_TRUE(shell.startScript(
                "/usr/bin/defaults import \"$1\" \"$2\"", {"t", domain, (home.path() / "new.plist").string()}));
        ASSERT_TRUE(shell.startScript(
            "/usr/bin/defaults import \"$1\" \"$2\" && /usr/bin/open done",
            {"t", "com.example", (home.path() / "new.plist").string()}));
        // Waits, with a limit of 10, for every started script to finish before the files are
        // checked.
        ASSERT_TRUE(shell.waitForScripts(10));
        EXPECT_EQ(test::readFile(preferences / "com.example.plist"), "<plist><dict/></plist>");
        // '../evil' would land beside the preferences folder and '.hidden' would become a hidden
        // file inside it; neither file exists.
        EXPECT_FALSE(std::filesystem::exists(preferences.parent_path() / "evil.plist"));
        EXPECT_FALSE(std::filesystem::exists(preferences / ".hidden.plist"));
        // The open after && ran, which shows that the valid import succeeded.
        EXPECT_EQ(shell.opened(), std::vector<std::string> {"done"});
    }

} // namespace

} // namespace irvo
