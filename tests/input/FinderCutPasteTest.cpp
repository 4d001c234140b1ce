/*
 * Tests FinderCutPaste as InputFixture wires it into the keyboard tap. ⌘X in the Finder is
 * swallowed and replaced by a posted ⌘C, and the pasteboard change count is recorded. A later ⌘V,
 * while that record still matches the pasteboard, becomes a posted ⌘⌥V and moves the file. Further
 * tests cover the Return, keypad Enter, F2 and Forward Delete rewrites, their switches, a hung
 * Finder and how the switches are stored. Each test starts with a.txt and b.txt in the Finder's
 * folder and an empty Documents/Dest to paste into.
 */
#include "InputFixture.h"

#include "appkit/Panel.h"
#include "base/Defaults.h"
#include "controls/VolumeHUD.h"

#include <filesystem>
#include <fstream>

namespace irvo::test {
namespace {

    namespace fs = std::filesystem;
    constexpr uint16_t keyX = 7, keyC = 8, keyV = 9;
    constexpr uint64_t cmd = EventFlags::command, opt = EventFlags::alternate;

    class FinderCutPasteTest : public InputFixture {
    protected:
        FinderCutPasteTest()
        {
            wire();
            downloads = mac->finder().folder();
            dest = home.path() / "Documents" / "Dest";
            fs::create_directories(dest);
            std::ofstream(downloads / "a.txt") << "a";
            std::ofstream(downloads / "b.txt") << "b";
        }
        // Counts key downs posted on the simulated event system with exactly this code and these
        // flags. Flags must match exactly, so a posted ⌘⌥V is not counted as ⌘V.
        int posted(uint16_t keyCode, uint64_t flags)
        {
            int n = 0;
            for (auto& e : mac->events().posted())
                n += e.type == EventType::keyDown && e.keyCode() == keyCode && e.flags == flags;
            return n;
        }
        // The cut notice uses the shared VolumeHUD panel, which stays null until something first
        // shows it.
        bool cutShown() { return VolumeHUD::shared().panel() && VolumeHUD::shared().panel()->isVisible(); }
        fs::path downloads, dest;
    };

    TEST_F(FinderCutPasteTest, CutAndPasteMovesTheFileOnce)
    {
        mac->finder().select({"a.txt"});
        press(keyX, cmd);
        EXPECT_EQ(posted(keyC, cmd), 1);
        // The only key down the app receives is the posted ⌘C.
        EXPECT_TRUE(deliveredDowns().size() == 1 && deliveredDowns()[0].first == keyC); // the user's ⌘X is gone
        advance(0.3);
        // After 0.3 s of simulated time, the recorded cut matches the pasteboard's current change
        // count.
        EXPECT_EQ(finder.cutChangeCount(), mac->pasteboard().changeCount());
        EXPECT_TRUE(cutShown());

        mac->finder().showFolder(dest);
        press(keyV, cmd);
        EXPECT_EQ(posted(keyV, cmd | opt), 1);
        EXPECT_TRUE(fs::exists(dest / "a.txt"));
        EXPECT_FALSE(fs::exists(downloads / "a.txt"));
        // The paste uses up the record, so it reads as false.
        EXPECT_FALSE(finder.cutChangeCount());

        // The cut is used up: the next paste is an ordinary one.
        mac->events().clearRecords();
        // clearRecords reset the posted list, so a count of 0 below proves the second ⌘V was not
        // turned into a move.
        press(keyV, cmd);
        EXPECT_EQ(posted(keyV, cmd | opt), 0);
        EXPECT_EQ(deliveredDowns().back(), (std::pair<uint16_t, uint64_t>(keyV, cmd)));
    }

    TEST_F(FinderCutPasteTest, CutOfNothingRecordsNothingAndAnEarlierCopyIsNotMoved)
    {
        mac->finder().select({"b.txt"});
        press(keyC, cmd); // an ordinary copy of b
        mac->finder().select({});
        // With nothing selected the copy changes nothing, so no cut is recorded even after 1.5 s.
        // The pasteboard still holds the earlier ordinary copy of b.
        press(keyX, cmd); // copies nothing
        advance(1.5);
        EXPECT_FALSE(finder.cutChangeCount());
        EXPECT_FALSE(cutShown());

        mac->finder().showFolder(dest);
        press(keyV, cmd);
        EXPECT_EQ(posted(keyV, cmd | opt), 0);
        EXPECT_TRUE(fs::exists(downloads / "b.txt")); // copied, not moved
        EXPECT_TRUE(fs::exists(dest / "b.txt"));
    }

    TEST_F(FinderCutPasteTest, CopyElsewhereAfterTheCutMakesAnOrdinaryPaste)
    {
        mac->finder().select({"a.txt"});
        press(keyX, cmd);
        advance(0.3);
        // Copying text changes the pasteboard change count, so it no longer matches the recorded
        // cut and the ⌘V stays ordinary.
        mac->pasteboard().copyText("metin");
        press(keyV, cmd);
        EXPECT_EQ(posted(keyV, cmd | opt), 0);
        EXPECT_TRUE(fs::exists(downloads / "a.txt"));
    }

    TEST_F(FinderCutPasteTest, HeldCommandXCopiesOnce)
    {
        mac->finder().select({"a.txt"});
        press(keyX, cmd);
        // The auto-repeat downs of a held ⌘X are swallowed without posting another ⌘C. The single
        // delivered down is the one posted ⌘C.
        press(keyX, cmd, true);
        press(keyX, cmd, true);
        EXPECT_EQ(posted(keyC, cmd), 1);
        EXPECT_EQ(deliveredDowns().size(), 1u);
    }

    TEST_F(FinderCutPasteTest, TextEditingAndOtherModifiersPassUnchanged)
    {
        mac->finder().select({"a.txt"});
        const std::vector<std::pair<uint16_t, uint64_t>> keys {
            {keyX, cmd | EventFlags::shift}, {keyV, cmd | opt}, {keyV, cmd | EventFlags::control}};
        for (auto [code, flags] : keys)
            press(code, flags);
        EXPECT_EQ(deliveredDowns(), keys);

        // While the name field is being edited, ⌘X and ⌘V are text editing and pass unchanged.
        // Return (36) then ends the renaming.
        press(120); // F2 starts renaming: the name field has the focus
        ASSERT_TRUE(mac->finder().isRenaming());
        mac->events().clearRecords();
        press(keyX, cmd);
        press(keyV, cmd);
        press(36);
        const std::vector<std::pair<uint16_t, uint64_t>> typed {{keyX, cmd}, {keyV, cmd}, {36, 0}};
        EXPECT_EQ(deliveredDowns(), typed);
        EXPECT_FALSE(mac->finder().isRenaming());
    }

    TEST_F(FinderCutPasteTest, ReturnF2AndForwardDeleteRewrites)
    {
        struct Case {
            const char* name;
            uint16_t key;
            uint64_t flags;
            bool enterOpens, deleteToTrash, cutPaste, inFinder;
            std::pair<uint16_t, uint64_t> delivered;
        };
        // enterOpens, deleteToTrash and cutPaste set the three switches, and inFinder picks the
        // front app. delivered is the one key down the app must get: Return becomes {125, ⌘},
        // Forward Delete becomes {51, ⌘}, and F2 becomes Return. The Forward Delete case runs with
        // the cut switch off, so the rewrites do not depend on that switch.
        const Case cases[] {
            {"Return opens", 36, 0, true, true, true, true, {125, cmd}},
            {"keypad Enter opens", 76, 0, true, true, true, true, {125, cmd}},
            {"F2 renames", 120, 0, true, true, true, true, {36, 0}},
            {"Forward Delete trashes", 117, 0, true, true, false, true, {51, cmd}},
            {"Shift-Return passes", 36, EventFlags::shift, true, true, true, true, {36, EventFlags::shift}},
            {"F2 with the switch off", 120, 0, false, true, true, true, {120, 0}},
            {"Return with the switch off", 36, 0, false, true, true, true, {36, 0}},
            {"Forward Delete with the switch off", 117, 0, true, false, true, true, {117, 0}},
            {"Return in another app", 36, 0, true, true, true, false, {36, 0}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            finder.setEnterOpens(c.enterOpens);
            finder.setDeleteToTrash(c.deleteToTrash);
            finder.setEnabled(c.cutPaste);
            // Each case sets the front app and the folder again and clears the records, so the
            // single delivered down belongs to that case alone.
            mac->workspace().activate(*mac->workspace().pid(c.inFinder ? "com.apple.finder" : "com.apple.Safari"));
            mac->finder().showFolder(downloads);
            mac->events().clearRecords();
            press(c.key, c.flags);
            ASSERT_EQ(deliveredDowns().size(), 1u);
            EXPECT_EQ(deliveredDowns()[0], c.delivered);
        }
    }

    TEST_F(FinderCutPasteTest, RewritesActOnRealFiles)
    {
        mac->finder().select({"a.txt"});
        press(36);
        ASSERT_EQ(mac->finder().opened().size(), 1u);
        EXPECT_EQ(mac->finder().opened()[0], downloads / "a.txt");
        // a.txt is still selected after Return opened it, so Forward Delete moves that file to the
        // Trash.
        press(117);
        EXPECT_TRUE(fs::exists(mac->finder().trash() / "a.txt"));
        EXPECT_FALSE(fs::exists(downloads / "a.txt"));
        mac->finder().select({"b.txt"});
        press(120);
        EXPECT_TRUE(mac->finder().isRenaming());
    }

    TEST_F(FinderCutPasteTest, HungFinderCostsAtMostTheShortTimeout)
    {
        mac->finder().select({"a.txt"});
        mac->accessibility().setHung(mac->finder().pid(), true);
        press(36);
        EXPECT_EQ(deliveredDowns(), (std::vector<std::pair<uint16_t, uint64_t>> {{36, 0}}));
        // The Return passes unchanged. The total time spent waiting on the hung Finder's
        // Accessibility query equals exactly one messaging timeout.
        EXPECT_DOUBLE_EQ(mac->accessibility().waited(), FinderCutPaste::messagingTimeout);
    }

    TEST_F(FinderCutPasteTest, SwitchesReadTrueWhenAbsentAndStoreEveryAssignment)
    {
        auto& d = mac->defaults();
        // All three switches read true while nothing is stored. A fresh instance reads false once
        // the defaults key holds false.
        EXPECT_TRUE(finder.isEnabled.peek() && finder.enterOpens.peek() && finder.deleteToTrash.peek());
        d.set(FinderCutPaste::deleteToTrashKey, false);
        EXPECT_FALSE(FinderCutPaste(mac->platform()).deleteToTrash.peek());

        mac->finder().select({"a.txt"});
        press(keyX, cmd);
        advance(0.3);
        ASSERT_TRUE(finder.cutChangeCount());
        // Assigning the same value still writes the defaults key and drops the pending cut.
        finder.setEnabled(true); // unchanged, yet stored, and the pending cut is dropped
        EXPECT_TRUE(d.has(FinderCutPaste::enabledKey));
        EXPECT_FALSE(finder.cutChangeCount());
    }

} // namespace
} // namespace irvo::test
