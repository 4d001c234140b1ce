#include "RunIrvo.h"
#include "base/Json.h"

#include <gtest/gtest.h>

using namespace irvo;
using test::readJson;
using test::readJsonLines;

namespace {

// Another app copies twice; Command-Shift-V opens the history in the dropdown,
// typing narrows it to the older copy and Return pastes it: the dropdown
// closes, the copy goes back on the pasteboard and to the top of the stored
// history, and the app's own Command-V follows, marked as the app's and with
// the key code of "v" on the Turkish F layout, where it is not the US one.
TEST(ClipboardScriptTest, CommandShiftVThenTypingAndReturnPastesTheChosenCopy)
{
    test::TempHome dir;
    const auto log = dir.path() / "taps.jsonl";
    const auto shot = dir.path() / "panel.png";
    auto run = test::runScript(
        dir,
        "key cmd+w\n"
        "sim accessibility on\n"
        "sim layout turkish-f\n"
        "sim copy text Toplantı notları: salı 14:00\n"
        "wait 0.5\n"
        "sim copy text alışveriş listesi\n"
        "wait 0.5\n"
        "key cmd+shift+v\n"
        "wait 0.6\n"
        "expect text \"Pano Geçmişi\"\n"
        "expect text \"2 öğe\"\n"
        "type \"TOPLANTI\"\n"
        "wait 0.3\n"
        "expect text \"Toplantı notları: salı 14:00\"\n"
        "screenshot "
            + shot.string()
            + " 0\n"
              "taplog "
            + log.string()
            + "\n"
              "key return\n"
              "wait 0.6\n"
              "quit\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(shot));

    const int64_t marker = 0x4952564F; // 'IRVO'
    std::vector<base::Json> pasted;
    for (const auto& event : readJsonLines(log))
        if (event["userData"] == marker)
            pasted.push_back(event);
    ASSERT_EQ(pasted.size(), 2u) << test::readFile(log);
    const int keyDown = 10, keyUp = 11;
    EXPECT_EQ(pasted[0]["type"], keyDown);
    EXPECT_EQ(pasted[1]["type"], keyUp);
    for (const auto& event : pasted) {
        EXPECT_EQ(event["flags"], 0x00100000) << "exactly Command";
        EXPECT_NE(event["keyCode"], 9) << "the F layout's own key for v";
        EXPECT_EQ(event["keyCode"], pasted[0]["keyCode"]);
    }

    // The pasted copy is the newest record now, and the older one stays.
    const auto stored = readJson(dir.path() / "home/Library/Application Support/Irvo/clipboard.json");
    ASSERT_EQ(stored.size(), 2u) << stored.dump();
    EXPECT_EQ(stored[0]["text"], "Toplantı notları: salı 14:00");
    EXPECT_EQ(stored[1]["text"], "alışveriş listesi");
}

} // namespace
