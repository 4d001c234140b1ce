/*
 * Runs small scripts through the screen verbs in the simulated Mac's own loop and checks what they
 * change: typed text on Turkish and U.S. layouts reaching a focused field, microphone and
 * audio-capture decisions, screenshot file names, and the language and appearance choice verbs.
 * The fixture first makes a key panel holding a focused text field, then takes the Mac's own
 * script commands and adds the screen verbs, so each script is parsed against that whole set. run
 * parses the source, launches the script as a task and advances simulated time until its
 * completion callback fires.
 */
#include "host/ScriptVerbs.h"
#include "app/LanguageStore.h"
#include "app/ThemeStore.h"
#include "appkit/Application.h"
#include "appkit/Compositor.h"
#include "appkit/Panel.h"
#include "base/Task.h"
#include "host/ChoiceVerbs.h"
#include "host/HardwareInput.h"
#include "sim/Script.h"
#include "support/MacFixture.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace irvo;

namespace {

// The screen verbs in the app's own loop, over a key panel with a focused
// text field (the app has no text field of its own to type into yet).
struct ScriptVerbsTest : test::MacFixture {
    ScriptVerbsTest()
    {
        // The field's contents land in `text`, which the tests read back, and its focus state is
        // bound to `focused`.
        panel.setContent(ui::TextField("Yazın", ui::bind(text)).focused(ui::bind(focused)).padding(12));
        panel.orderFrontRegardless();
        // The panel must be key so that typed keys reach this field.
        panel.makeKey();
        focused.set(true);
        // Lets the panel and focus settle before any script runs.
        mac->runUntilIdle();
        verbs = sim::ScriptCommands::forMac(*mac);
        // The screen verbs are added after the Mac's commands, into the same set that run parses
        // with.
        host::addScreenVerbs(verbs, *mac, application, input, compositor, out);
    }
    // Runs the script to its end; the error it stopped with, if any.
    std::optional<base::Error> run(const std::string& source)
    {
        // Parsing against `verbs` means an unknown verb or a bad argument can already fail here,
        // before anything runs.
        auto script = sim::Script::parse(source, "s.irvo", verbs);
        if (!script)
            return script.error();
        bool done = false;
        std::optional<base::Error> failure;
        // The callback gets the error the script stopped with, or none; `done` ends the wait
        // below.
        auto task = base::launch(loop(), sim::runScript(*script, verbs, [&](std::optional<base::Error> error) {
                                     failure = error;
                                     done = true;
                                 }));
        // At most 100 steps of 0.1 s, so a script gets 10 simulated seconds before the test gives
        // up.
        for (int i = 0; i < 100 && !done; ++i)
            advance(0.1);
        EXPECT_TRUE(done);
        return failure;
    }

    // These members are built before the constructor body runs, so the verbs it adds can use them;
    // the panel is built last.
    ui::Application application {mac->platform()};
    ui::Compositor compositor {mac->platform()};
    host::HardwareInput input {mac->events(), mac->inputSources(), &mac->loop()};
    std::ostringstream out;
    sim::ScriptCommands verbs;
    base::Property<std::string> text;
    base::Property<bool> focused {false};
    ui::Panel panel {
        mac->platform(),
        ui::PanelOptions {.contentSize = {280, 60}, .origin = platform::Point {400, 400}, .canBecomeKey = true}};
};

TEST_F(ScriptVerbsTest, TypedTurkishTextReachesTheFocusedTextField)
{
    // `delete` removes the last character, `ç`, before `İ` is typed; a `#` inside quotes is part
    // of the text, while one after the closing quote starts a comment.
    auto failure = run("sim layout turkish-q\n"
                       "type \"ğüşiöç\"\n"
                       "expect text \"ğüşiöç\"\n"
                       "key delete\n"
                       "type \"İ\"\n"
                       "expect text \"ğüşiöİ\"\n"
                       "type \" # 2\" # a comment after the text\n"
                       "expect text \"ğüşiöİ # 2\"\n");
    EXPECT_FALSE(failure) << failure->message;
    EXPECT_EQ(text.peek(), "ğüşiöİ # 2");

    // On the U.S. layout the same text arrives with key code 0, and still reaches the field;
    // `expect` says what the field holds when the text is not there.
    text.set("");
    // The field is emptied first so the second script starts from nothing.
    failure = run("sim layout us\n"
                  "type \"ğüşiöç\"\n"
                  "expect text \"ğüşiöç\"\n"
                  "expect text \"ğüş\"\n");
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message, "s.irvo:4: no window shows \"ğüş\" (text fields hold \"ğüşiöç\")");
}

} // namespace

namespace {

TEST_F(ScriptVerbsTest, MicrophoneAndAudioCaptureVerbsSetTheDecisions)
{
    using platform::CaptureAuthorization;
    // Each `sim` decision sets the matching privacy answer; both verbs run in one script.
    EXPECT_FALSE(run("sim microphone denied\nsim audiocapture granted\n"));
    EXPECT_EQ(mac->privacy().microphoneAuthorizationStatus(), CaptureAuthorization::denied);
    // A granted audio-capture decision makes the preflight return 0, and an undetermined one a
    // non-zero value.
    EXPECT_EQ(mac->privacy().tccAccessPreflight("kTCCServiceAudioCapture"), 0);
    EXPECT_FALSE(run("sim microphone granted\nsim audiocapture undetermined\n"));
    EXPECT_EQ(mac->privacy().microphoneAuthorizationStatus(), CaptureAuthorization::authorized);
    EXPECT_NE(mac->privacy().tccAccessPreflight("kTCCServiceAudioCapture"), 0);
    // An unknown decision fails, and the error lists the accepted words.
    auto failure = run("sim microphone maybe\n");
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->message.find("granted, denied or undetermined"), std::string::npos) << failure->message;
}

} // namespace

namespace {

TEST_F(ScriptVerbsTest, AScreenshotWithoutAnExtensionIsAPNG)
{
    test::TempHome dir;
    const auto path = dir.path() / "shot";
    // One command without a number and one with 0; the test expects both files, shot.png and
    // shot-0.png, so a path with no extension is given .png.
    EXPECT_FALSE(run("screenshot " + path.string() + "\nscreenshot " + path.string() + " 0\n"));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "shot-0.png")) << out.str();
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "shot.png")) << out.str();
}

TEST_F(ScriptVerbsTest, LanguageAndAppearanceAreTheUsersChoicesBesideTheMacsCommands)
{
    LanguageStore languages {mac->platform()};
    ThemeStore themes {mac->platform()};
    // The choice verbs are added to the same set as the Mac's commands, so `sim play` still works
    // in the same script.
    host::addChoiceVerbs(verbs, languages, themes);
    EXPECT_FALSE(run("sim language es\nsim appearance dark\nsim play com.apple.Music\n"));
    EXPECT_EQ(mac->defaults().string(AppLanguage::settingsKey), "es");
    EXPECT_EQ(mac->defaults().string(AppTheme::settingsKey), "dark");
    EXPECT_EQ(mac->appearance().applicationAppearance(), platform::AppearanceName::darkAqua);
    // Exactly one language change was made, so the revision counter stands at 1.
    EXPECT_EQ(languages.revision.get(), 1);
    // An unsupported language, an unknown appearance, a missing argument and an unknown verb must
    // each end the script with an error.
    for (const char* bad : {"sim language de\n", "sim appearance dusk\n", "sim language\n", "sim dance\n"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(run(bad));
    }
}

} // namespace
