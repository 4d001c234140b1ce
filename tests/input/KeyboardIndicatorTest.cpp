/*
 * Tests KeyboardIndicator through the wired tap. A change of Caps Lock in a flags-changed event,
 * or a change of input source, shows the shared KeyboardHUD card with a symbol and a title. Other
 * modifiers show nothing. The timing tests pin the card's stay of 1.3 s after the last change and
 * its 0.4 s fade. A change during the fade brings the card back.
 */
#include "InputFixture.h"

#include "appkit/Panel.h"
#include "base/Defaults.h"
#include "input/KeyboardHUD.h"
#include "platform/Screens.h"
#include "sim/SimInputSources.h"

namespace irvo::test {
namespace {

    constexpr uint64_t caps = EventFlags::alphaShift;

    class KeyboardIndicatorTest : public InputFixture {
    protected:
        KeyboardIndicatorTest() { wire(); }
        KeyboardHUD& hud() { return KeyboardHUD::shared(); }
        bool panelUp() { return hud().panel() && hud().panel()->isVisible(); }
    };

    TEST_F(KeyboardIndicatorTest, CapsLockShowsItsStateAndOtherModifiersShowNothing)
    {
        // Shift alone never creates the panel.
        flags(EventFlags::shift);
        flags(0);
        EXPECT_EQ(hud().panel(), nullptr);

        flags(caps);
        mac->runUntilIdle();
        EXPECT_TRUE(panelUp());
        EXPECT_EQ(hud().model().symbol.peek(), "capslock.fill");
        EXPECT_EQ(hud().model().title.peek(), "Caps Lock Açık");
        EXPECT_TRUE(hud().model().isShown.peek());
        // Only a change of the Caps Lock bit counts, so adding Shift leaves the card as it was.
        flags(caps | EventFlags::shift); // Caps Lock unchanged
        EXPECT_EQ(hud().model().symbol.peek(), "capslock.fill");
        flags(0);
        EXPECT_EQ(hud().model().symbol.peek(), "capslock");
        EXPECT_EQ(hud().model().title.peek(), "Caps Lock Kapalı");
        // Every flags change reached the app.
        EXPECT_EQ(mac->events().delivered().size(), 5u);
    }

    TEST_F(KeyboardIndicatorTest, CardSitsUnderTheMenuBarAtTheTopRight)
    {
        flags(caps);
        auto screen = mac->platform().screens.mainScreen();
        ASSERT_TRUE(screen);
        const auto frame = hud().panel()->frame();
        // The panel is centred on the card and larger than it, so the card's right edge is x +
        // (width + cardWidth) / 2. For example, x 1000, width 400 and card width 300 give 1350.
        // The top is computed the same way, with y growing upward, and must sit 10 points below
        // the visible top and 12 points from the visible right edge.
        const double cardRight = frame.x + (frame.width + KeyboardHUD::cardWidth) / 2;
        const double cardTop = frame.y + (frame.height + KeyboardHUD::cardHeight) / 2;
        EXPECT_DOUBLE_EQ(frame.width, KeyboardHUD::panelWidth);
        EXPECT_NEAR(cardRight, screen->visibleFrame.maxX() - 12, 1e-9);
        EXPECT_NEAR(cardTop, screen->visibleFrame.maxY() - 10, 1e-9);
    }

    TEST_F(KeyboardIndicatorTest, PressesHalfASecondApartKeepTheCardUntilAfterTheLast)
    {
        flags(caps);
        advance(0.5);
        flags(0);
        advance(0.5);
        flags(caps);
        // The last press is at 1.0 s. At 1.29 s after it the card is still shown; at 1.31 s it is
        // hiding. The panel stays up 0.38 s after the hide and is gone at 0.42 s.
        advance(1.29);
        EXPECT_TRUE(hud().model().isShown.peek());
        advance(0.02); // 1.3 s after the last press: it leaves by fading
        EXPECT_FALSE(hud().model().isShown.peek());
        EXPECT_TRUE(hud().model().isLeaving.peek());
        advance(0.37);
        EXPECT_TRUE(panelUp());
        advance(0.04); // 0.4 s after the hide
        EXPECT_FALSE(panelUp());
    }

    TEST_F(KeyboardIndicatorTest, PressDuringTheFadeBringsTheCardBack)
    {
        flags(caps);
        // At 1.5 s the card has been hiding for 0.2 s, so the panel is still up and fading.
        advance(1.5); // fading
        ASSERT_FALSE(hud().model().isShown.peek());
        flags(0);
        EXPECT_FALSE(hud().model().isLeaving.peek()); // enters with the spring again
        advance(0.5);
        EXPECT_TRUE(panelUp());
        EXPECT_TRUE(hud().model().isShown.peek());
    }

    TEST_F(KeyboardIndicatorTest, SwitchedOffItStillTracksAndShowsOnlyLaterChanges)
    {
        // Switching the indicator off writes its defaults key at once.
        indicator.setEnabled(false);
        EXPECT_TRUE(mac->defaults().has(KeyboardIndicator::enabledKey));
        flags(caps);
        mac->inputSources().select(sim::SimInputSources::turkishQ);
        mac->runUntilIdle();
        EXPECT_EQ(hud().panel(), nullptr);
        // While switched off it still follows the Caps Lock state, so the same state after
        // switching on is not a change.
        EXPECT_TRUE(indicator.capsLockOn());

        indicator.setEnabled(true);
        flags(caps); // not a change
        EXPECT_EQ(hud().panel(), nullptr);
        mac->inputSources().select(sim::SimInputSources::turkishQ); // the same source again
        mac->runUntilIdle();
        EXPECT_EQ(hud().panel(), nullptr);
        // Only a move to a different source shows the card, here with the globe symbol and the
        // source's name.
        mac->inputSources().select(sim::SimInputSources::us);
        mac->runUntilIdle();
        ASSERT_TRUE(panelUp());
        EXPECT_EQ(hud().model().symbol.peek(), "globe");
        EXPECT_EQ(hud().model().title.peek(), "U.S.");
    }

} // namespace
} // namespace irvo::test
