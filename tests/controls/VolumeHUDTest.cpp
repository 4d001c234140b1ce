/*
 * Checks the app-wide volume HUD, a singleton whose one panel is created on the first show and
 * then reused: a show places the panel near the top right of the main screen, fades it in, keeps
 * it up for a while after the latest show, then fades it out and orders it out, while the panel's
 * hosted view tree shows an icon, a title, the level text and a bar. Simulated time is driven with
 * advance, and the panel, the window server and nodes found by id in the panel's host are
 * inspected. The expectations trace a 0.15 s fade-in, a hold until 1.4 s after the last show and a
 * 0.3 s fade-out.
 */
#include "AppViewFixture.h"

#include "appkit/Panel.h"
#include "base/RunLoop.h"
#include "controls/VolumeHUD.h"
#include "platform/WindowServer.h"

using namespace irvo;
using namespace irvo::ui;

namespace {

struct VolumeHUDTest : test::AppViewFixture {
    VolumeHUD& hud = VolumeHUD::shared();

    // Passes no picture and a fixed symbol, so only the level, maximum, mute flag and title vary
    // between calls.
    void showLevel(float value, float maximum = 1, bool muted = false, std::string title = "Music")
    {
        hud.show(std::nullopt, std::string("speaker.wave.2.fill"), std::move(title), value, maximum, muted);
    }
    Host& content() { return *hud.panel()->host(); }
    // Updates the host before searching so a lookup made right after a show sees the tree built
    // from that show's values.
    NodeRef node(const std::string& id)
    {
        content().update();
        return content().find(Query::id(id));
    }
    // Counts every window the simulated window server lists, so a show that made a second panel
    // would raise the count by more than one.
    int appWindows() { return int(mac->windowServer().windowList(platform::WindowListOption::all).size()); }
};

TEST_F(VolumeHUDTest, OnePanelNearTheTopRightOfTheMainScreen)
{
    EXPECT_EQ(&VolumeHUD::shared(), &hud) << "one per app";
    EXPECT_FALSE(hud.panel()) << "made on the first show";
    const int before = appWindows();
    showLevel(0.5f);
    ASSERT_TRUE(hud.panel());
    Panel& panel = *hud.panel();
    EXPECT_EQ(panel.frame().size(), (Size {290, 64}));
    EXPECT_EQ(panel.level(), 25);
    EXPECT_EQ(panel.collectionBehavior(), 0x111u);
    EXPECT_TRUE(panel.ignoresMouseEvents());
    EXPECT_TRUE(panel.hasShadow());
    EXPECT_TRUE(panel.isNonactivating());
    EXPECT_FALSE(panel.isTitled());
    EXPECT_FALSE(mac->windowServer().params(panel.windowNumber()).opaque);
    auto visible = mac->screens().mainScreen()->visibleFrame;
    // x = visible.maxX − 290 − 12 puts the panel's right edge 12 points in from the visible
    // frame's right edge, and y = visible.maxY − 64 − 10 puts its top 10 points below the visible
    // frame's top.
    EXPECT_EQ(panel.frame().x, visible.maxX() - 290 - 12);
    EXPECT_EQ(panel.frame().y, visible.maxY() - 64 - 10) << "10 points below the menu bar";
    EXPECT_EQ(appWindows(), before + 1);

    // A held key: many shows, one panel and one view tree.
    Host* tree = panel.host();
    // Thirty shows 50 ms apart span 1.5 s, longer than the hold, yet each one restarts it, and
    // neither the panel nor its host may be replaced.
    for (int i = 0; i < 30; ++i) {
        showLevel(0.5f + i * 0.01f);
        advance(0.05);
    }
    EXPECT_EQ(hud.panel(), &panel);
    EXPECT_EQ(panel.host(), tree);
    EXPECT_EQ(appWindows(), before + 1);
}

TEST_F(VolumeHUDTest, FadesInAndHidesAfterTheLastShow)
{
    showLevel(0.5f);
    Panel& panel = *hud.panel();
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.alphaValue(), 0);
    advance(0.15);
    EXPECT_EQ(panel.alphaValue(), 1);

    // A second show a second later: no new fade-in, the timer starts over.
    advance(0.85);
    showLevel(0.6f);
    EXPECT_EQ(panel.alphaValue(), 1);
    // The second show came at t = 1.0 s, so t = 2.39 s is still inside its hold; the next 0.16 s
    // reaches 1.55 s after it, the middle of the fade-out, and 0.15 s more ends the fade.
    advance(1.39);
    EXPECT_EQ(panel.alphaValue(), 1) << "up until 1.4 s after the second show";
    advance(0.01 + 0.15);
    EXPECT_LT(panel.alphaValue(), 1) << "fading out";
    EXPECT_TRUE(panel.isVisible());
    advance(0.15);
    EXPECT_EQ(panel.alphaValue(), 0);
    EXPECT_FALSE(panel.isVisible()) << "ordered out at the end of the fade";
}

TEST_F(VolumeHUDTest, AShowDuringTheFadeOutKeepsThePanelUp)
{
    showLevel(0.5f);
    Panel& panel = *hud.panel();
    // The fade-out runs from 1.4 s to 1.7 s after the show, so t = 1.55 s is its middle.
    advance(1.4 + 0.15); // half-way through the fade-out
    ASSERT_GT(panel.alphaValue(), 0);
    ASSERT_LT(panel.alphaValue(), 1);
    showLevel(0.7f);
    // The show at t = 1.55 s is checked at t = 1.75 s, past the 1.7 s at which the interrupted
    // fade would have finished and hidden the panel.
    advance(0.15 + 0.05); // past the end of the interrupted fade
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.alphaValue(), 1);
    // Advancing 1.49 s reaches 1.69 s after the second show, just before its hold plus fade-out
    // ends at 1.7 s; 0.02 s more passes it.
    advance(1.4 + 0.3 - 0.2 - 0.01);
    EXPECT_TRUE(panel.isVisible());
    advance(0.02);
    EXPECT_FALSE(panel.isVisible()) << "hidden 1.4 s + 0.3 s after the last show";
}

TEST_F(VolumeHUDTest, AShowAtTheVeryEndOfTheFadeOutIsNotLost)
{
    // A show that lands in the same instant as the fade-out's end, just before
    // its completion runs, has set the alpha to 0 to fade in again.
    showLevel(0.5f);
    Panel& panel = *hud.panel();
    // The posted show runs at exactly 1.7 s, the instant the fade-out also ends; the extra 0.2 s
    // leaves room for the fade-in that show starts.
    mac->loop().postAfter(base::seconds(1.4 + 0.3), [this] { showLevel(0.8f); });
    advance(1.4 + 0.3 + 0.2);
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.alphaValue(), 1);
}

TEST_F(VolumeHUDTest, WithoutAMainScreenThePanelStaysWhereItWas)
{
    showLevel(0.5f);
    auto placed = [&] { return mac->windowServer().params(hud.panel()->windowNumber()).frame; };
    auto before = placed();
    // With every screen removed there is no main screen to place against, and the show must leave
    // the window server's frame as it was.
    mac->screens().setScreens({});
    showLevel(0.6f);
    EXPECT_EQ(placed(), before);
}

TEST_F(VolumeHUDTest, LevelTextColourAndBar)
{
    use(AppLanguage::en);
    struct Case {
        float value;
        float maximum;
        bool muted;
        std::string text;
        Color colour;
        double fill; // of the bar's width
    };
    // Bar fractions are value ÷ maximum: 1.2 ÷ 1.5 = 0.8 and 1.6 ÷ 2 = 0.8; the text turns orange
    // at 120 % and 150 % and red at 160 %, and a muted show prints "Muted" with an empty bar
    // whatever its level.
    const Case cases[] = {
        {0.5f, 1, false, "%50", Color::secondary(), 0.5},  {1.0f, 1, false, "%100", Color::secondary(), 1},
        {1.2f, 1.5f, false, "%120", Color::orange(), 0.8}, {1.6f, 2, false, "%160", Color::red(), 0.8},
        {1.5f, 1.5f, false, "%150", Color::orange(), 1},   {1.2f, 1.5f, true, "Muted", Color::secondary(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        showLevel(c.value, c.maximum, c.muted);
        advance(0.5);
        auto level = node("level");
        ASSERT_TRUE(level) << content().root().dump();
        EXPECT_EQ(level.text(), c.text);
        EXPECT_EQ(level.foregroundColor(), c.colour.resolved(ColorScheme::light));
        EXPECT_EQ(level.contentTransition(), ContentTransition::numericText);
        auto track = node("track"), fill = node("fill");
        ASSERT_TRUE(track && fill);
        EXPECT_EQ(track.frame().height, 6);
        EXPECT_NEAR(fill.frame().width, std::round(track.frame().width * c.fill), 1);
        EXPECT_NEAR(level.frame().maxX(), hud.panel()->frame().width - 16, 0.5) << "at the trailing edge";
    }
}

TEST_F(VolumeHUDTest, BarFillLengths)
{
    // 0.004 ÷ 1 × 200 = 0.8 points, raised to the 6-point minimum; zero, negative and NaN levels
    // give no fill, 1.2 ÷ 1.5 × 200 = 160, and a level past the maximum stops at the full 200.
    EXPECT_DOUBLE_EQ(hudBarFillLength(0.004f, 1, 200), 6) << "at least 6 points for any level";
    EXPECT_DOUBLE_EQ(hudBarFillLength(0, 1, 200), 0);
    EXPECT_DOUBLE_EQ(hudBarFillLength(-1, 1, 200), 0);
    EXPECT_NEAR(hudBarFillLength(1.2f, 1.5f, 200), 160, 1e-4);
    EXPECT_DOUBLE_EQ(hudBarFillLength(3, 1.5f, 200), 200);
    EXPECT_DOUBLE_EQ(hudBarFillLength(std::nanf(""), 1, 200), 0);
    EXPECT_DOUBLE_EQ(hudBarFillLength(0.5f, 0, 200), 200) << "a maximum of 0 is full, not a division fault";
}

TEST_F(VolumeHUDTest, IconTitleAndNoBarWithoutALevel)
{
    // With no symbol, no level and no picture the 30-point icon still holds an image node, and the
    // level text and bar are left out.
    hud.show(std::nullopt, std::nullopt, "Ekolayzer açık", std::nullopt, 1, false);
    auto icon = node("icon");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon.frame().size(), (Size {30, 30}));
    auto symbol = content().find(Query::role(Role::image));
    ASSERT_TRUE(symbol);
    EXPECT_EQ(icon.find(Query::role(Role::image)).get(), symbol.get());
    EXPECT_DOUBLE_EQ(symbol.font().pointSize, 18);
    EXPECT_FALSE(node("level"));
    EXPECT_FALSE(node("bar"));
    EXPECT_EQ(node("title").text(), "Ekolayzer açık");

    // With an image the symbol is ignored: the picture fills the icon's frame.
    Bitmap picture = Bitmap::create(16, 16, 1);
    {
        // Renders a 16 × 16 green bitmap from a temporary host, destroyed at the end of the block
        // once its picture is taken.
        Host green(Color::green(), {.loop = &loop(), .size = {16, 16}});
        picture = green.render(1);
    }
    // A picture together with a symbol: the picture wins and is scaled up from 16 to the icon's 30
    // points.
    hud.show(picture, std::string("mic.fill"), "Music", 0.5f, 1, false);
    settle();
    auto image = node("icon").find(Query::role(Role::image));
    ASSERT_TRUE(image);
    EXPECT_EQ(image.frame().size(), (Size {30, 30}));
    Bitmap shown = content().render(2);
    // Samples the centre and a point 2 points in from the image's corner of the 2× render, so both
    // the middle and the edge must show the picture's green.
    for (Point p : {image.frame().center(), Point {image.frame().x + 2, image.frame().y + 2}})
        EXPECT_TRUE(near(shown.colorAt(p), Color::green().resolved(ColorScheme::light)));
}

TEST_F(VolumeHUDTest, ALongTitleKeepsToOneLine)
{
    // Two hundred wide letters overflow the panel; the title must stay under 20 points tall and
    // end before the level text starts.
    showLevel(0.5f, 1, false, std::string(200, 'W'));
    auto title = node("title");
    EXPECT_LT(title.frame().height, 20);
    EXPECT_LT(title.frame().maxX(), node("level").frame().x);
}

} // namespace
