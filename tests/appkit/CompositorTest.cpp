/*
 * Renders the simulated Mac's screens through ui::Compositor and checks the pictures by sampling
 * colours at top-left global points: pixel sizes per screen and scale, the desktop's notch, menu
 * bar and Dock, window stacking by level and order with alpha, titled-window chrome and shadow,
 * status items in the menu bar, and how often a redraw is signalled. Each test puts windows or
 * status items up, lets the run loop settle with runUntilIdle so the window server lists the
 * change, then renders. Luminance and inkIn turn pixels into numbers compared against thresholds.
 * The last test only writes PNG files for a person to look at.
 */
#include "AppKitFixture.h"

#include "appkit/Alert.h"
#include "appkit/Application.h"
#include "appkit/Compositor.h"
#include "appkit/Menu.h"
#include "appkit/MenuBar.h"
#include "appkit/Panel.h"
#include "appkit/StatusItem.h"
#include "ui/Views.h"

using namespace irvo;
using namespace irvo::platform;

namespace {

// Weights red, green and blue by the Rec. 709 luminance coefficients, so green counts most; the
// tests compare the result against thresholds and against each other, never for exact values.
double luminance(const ui::Color& c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }

struct CompositorTest : test::AppKitFixture {
    // Samples a rendered bitmap at a point in the same top-left coordinates the tests place
    // windows in.
    ui::Color at(const ui::Bitmap& b, double x, double y) { return b.colorAt(ui::Point {x, y}); }
    // A panel filled with one colour, its top-left at a global top-left point.
    std::unique_ptr<ui::Panel> swatch(ui::Color color, Point topLeft, Size size, int32_t level = WindowLevel::floating)
    {
        // Panels take a bottom-left origin across all screens, so the top-left rectangle is
        // flipped against the screen list first and only its origin kept.
        auto bottomLeft = toBottomLeft(Rect(topLeft, size), mac->screens().screens()).origin();
        auto p = std::make_unique<ui::Panel>(
            platform(), ui::PanelOptions {.contentSize = size, .origin = bottomLeft, .level = level});
        p->setContent(color);
        // Shown at once, but callers still run the loop before rendering so the window server
        // lists the panel.
        p->orderFrontRegardless();
        return p;
    }
};

TEST_F(CompositorTest, EachScreenAtItsSizeAndScale)
{
    ui::Compositor compositor(platform());
    struct Case {
        uint32_t screen;
        double scale;
        int width, height;
    };
    // Pixel size is point size times scale: screen 1 is 1512 by 982 at 1x and 3024 by 1964 at 2x,
    // each dimension doubled.
    for (auto c : {Case {1, 1, 1512, 982}, Case {2, 1, 1920, 1080}, Case {1, 2, 3024, 1964}}) {
        SCOPED_TRACE(c.screen);
        auto b = compositor.renderScreen(c.screen, c.scale);
        ASSERT_TRUE(b);
        EXPECT_EQ(b.pixelWidth(), c.width);
        EXPECT_EQ(b.pixelHeight(), c.height);
    }
    // An unknown screen number yields an empty bitmap, which tests false, and writePNG reports
    // failure for it instead of writing a file.
    EXPECT_FALSE(compositor.renderScreen(9));
    EXPECT_FALSE(compositor.writePNG(9, outputDir() / "none.png"));
}

TEST_F(CompositorTest, DesktopMenuBarNotchAndDock)
{
    ui::Compositor compositor(platform());
    auto b = compositor.renderScreen(1);
    // The camera housing is black at the top centre; the bars beside it are not.
    EXPECT_LT(luminance(at(b, 756, 10)), 0.02);
    EXPECT_GT(luminance(at(b, 600, 30)), 0.2);
    // The menu bar lightens the picture under it.
    auto bare = compositor.renderScreen(2);
    EXPECT_GT(luminance(at(bare, 900, 12)), luminance(at(bare, 900, 40)));
    // The external screen has no notch.
    EXPECT_GT(luminance(at(bare, 960, 10)), 0.2);
}

TEST_F(CompositorTest, WindowsByLevelAndOrderWithAlpha)
{
    ui::Compositor compositor(platform());
    // Red covers x 100 to 300 and y 700 to 850, green x 150 to 350 and y 720 to 870, blue x 120 to
    // 180 and y 740 to 800, so each probe below hits a known subset of them.
    auto red = swatch(ui::Color(1, 0, 0), {100, 700}, {200, 150}, WindowLevel::normal);
    auto green = swatch(ui::Color(0, 1, 0), {150, 720}, {200, 150}, WindowLevel::floating);
    auto blue = swatch(ui::Color(0, 0, 1), {120, 740}, {60, 60}, WindowLevel::normal);
    mac->runUntilIdle();
    auto b = compositor.renderScreen(1);
    // Green floats above both normal windows; blue, ordered last, is above red.
    EXPECT_EQ(at(b, 110, 710), ui::Color(1, 0, 0));
    // (200, 800) lies in red and green but not blue; green wins because floating outranks normal
    // even though red and blue were shown after it was created.
    EXPECT_EQ(at(b, 200, 800), ui::Color(0, 1, 0));
    // (130, 750) lies in red and blue but left of green's x 150, so only the order within the
    // normal level decides.
    EXPECT_EQ(at(b, 130, 750), ui::Color(0, 0, 1));
    // Raising red puts it over blue within the normal level, yet green at (200, 800) still stays
    // on top because level comes before order.
    red->orderFront();
    b = compositor.renderScreen(1);
    EXPECT_EQ(at(b, 130, 750), ui::Color(1, 0, 0));
    EXPECT_EQ(at(b, 200, 800), ui::Color(0, 1, 0));

    // Half transparent: the colour below shows through.
    green->setAlphaValue(0.5);
    b = compositor.renderScreen(1);
    auto mixed = at(b, 200, 800);
    EXPECT_NEAR(mixed.r, 0.5, 0.03);
    EXPECT_NEAR(mixed.g, 0.5, 0.03);
    // Hidden and transparent windows leave nothing.
    green->orderOut();
    blue->setAlphaValue(0);
    b = compositor.renderScreen(1);
    EXPECT_EQ(at(b, 200, 800), ui::Color(1, 0, 0));
    // (185, 745) is 5 points past blue's right edge at 180, so neither the hidden green nor the
    // fully transparent blue leaves anything around its own rectangle.
    EXPECT_EQ(at(b, 120 + 60 + 5, 740 + 5), ui::Color(1, 0, 0));
}

TEST_F(CompositorTest, TitledWindowChromeAndShadow)
{
    ui::Compositor compositor(platform());
    // Taken before the window exists, as the baseline the shadow check compares against.
    auto before = compositor.renderScreen(1);
    ui::Window w(platform(), {.title = "Irvo", .contentSize = {400, 300}, .origin = Point {300, 100}});
    w.setContent(ui::Color(1, 1, 1));
    w.makeKeyAndOrderFront();
    mac->runUntilIdle();
    auto b = compositor.renderScreen(1);
    // Button frames are relative to the window's top-left, so each is offset by this global
    // top-left frame before sampling.
    Rect f = topLeft(w);
    // The key window's close button is red, the zoom button green.
    auto close = w.buttonFrame(ui::Window::TitlebarButton::close).center();
    auto zoom = w.buttonFrame(ui::Window::TitlebarButton::zoom).center();
    auto c = at(b, f.x + close.x, f.y + close.y);
    EXPECT_GT(c.r, 0.9);
    EXPECT_LT(c.g, 0.5);
    auto z = at(b, f.x + zoom.x, f.y + zoom.y);
    EXPECT_GT(z.g, 0.6);
    EXPECT_LT(z.r, 0.4);
    // The content; the corners are rounded; the shadow darkens below the window.
    EXPECT_EQ(at(b, f.x + 200, f.y + 200), ui::Color(1, 1, 1));
    // The pixel half a point inside the bottom-left corner is not plain white, which only holds if
    // the corner is cut by rounding.
    EXPECT_NE(at(b, f.x + 0.5, f.maxY() - 0.5), ui::Color(1, 1, 1));
    // Eight points below the window's bottom edge must be at least 0.05 darker than the same spot
    // before the window appeared.
    EXPECT_LT(luminance(at(b, f.x + 200, f.maxY() + 8)), luminance(at(before, f.x + 200, f.maxY() + 8)) - 0.05);
    // Not key: the buttons turn grey.
    ui::Window other(platform(), {.contentSize = {100, 100}, .origin = Point {1000, 100}});
    other.makeKeyAndOrderFront();
    mac->runUntilIdle();
    b = compositor.renderScreen(1);
    c = at(b, f.x + close.x, f.y + close.y);
    // Red and green within 0.05 of each other means the close button is no longer red but grey.
    EXPECT_LT(std::abs(c.r - c.g), 0.05);
}

TEST_F(CompositorTest, StatusItemDrawsInTheMenuBar)
{
    ui::Compositor compositor(platform());
    ui::StatusItem item(platform());
    item.setImage("waveform", "Irvo");
    mac->runUntilIdle();
    auto b = compositor.renderScreen(1);
    // buttonFrame is optional and bottom-left; it is dereferenced and flipped to the top-left
    // coordinates the samples use.
    Rect f = toTopLeft(*item.buttonFrame(), mac->screens().screens());
    // Forty points left of the button at the same height is taken as bare menu bar, the reference
    // the image must contrast with.
    const double background = luminance(at(b, f.x - 40, f.y + 16));
    double darkest = 1;
    // Insets of 4 points vertically and 2 horizontally keep the scan inside the button, away from
    // its edges.
    for (double y = f.y + 4; y < f.maxY() - 4; y += 1)
        for (double x = f.x + 2; x < f.maxX() - 2; x += 1)
            darkest = std::min(darkest, luminance(at(b, x, y)));
    EXPECT_LT(darkest, background - 0.3) << "the template image is drawn in the menu bar's dark text colour";
    // Highlighted, its background darkens.
    auto plain = at(b, f.x + 3, f.y + 6);
    item.setHighlighted(true);
    mac->runUntilIdle();
    b = compositor.renderScreen(1);
    EXPECT_LT(luminance(at(b, f.x + 3, f.y + 6)), luminance(plain));
}

// How strongly a patch of the screen stands out from the bar behind it: the
// strongest contrast, and the share of its inked pixels that reach most of it
// (a sharp stroke covers whole pixels; a smeared one spreads thin over many).
struct Ink {
    // Largest absolute luminance difference from the background over the patch.
    double strongest = 0;
    // Share of inked pixels whose contrast exceeds 80% of the strongest; 0 when nothing is inked.
    double solidShare = 0;
};
// Points are multiplied by the bitmap's scale to get pixel bounds, so a rectangle at x 10 with
// width 22 covers pixel columns 20 to 63 at 2x.
Ink inkIn(const ui::Bitmap& b, const ui::Rect& r, double background)
{
    const double s = b.scale();
    std::vector<double> contrast;
    for (int y = int(r.y * s); y < int(r.maxY() * s); ++y)
        for (int x = int(r.x * s); x < int(r.maxX() * s); ++x)
            contrast.push_back(std::abs(luminance(b.pixel(x, y)) - background));
    Ink ink;
    for (double c : contrast)
        ink.strongest = std::max(ink.strongest, c);
    int inked = 0, solid = 0;
    for (double c : contrast)
        if (c > 0.15) {
            ++inked;
            solid += c > 0.8 * ink.strongest;
        }
    // A patch with no inked pixel gives 0 rather than dividing by zero, which fails the later
    // share check.
    ink.solidShare = inked ? double(solid) / inked : 0;
    return ink;
}

TEST_F(CompositorTest, TheTemplateImageIsSharpAndAsDarkAsTheSystemsItemsInEveryBar)
{
    ui::Compositor compositor(platform());
    ui::StatusItem item(platform());
    item.setImage("waveform", "Irvo");
    mac->runUntilIdle();
    const auto screens = mac->screens().screens();
    for (bool dark : {false, true}) {
        // Each appearance is set and the loop run before rendering, so the bar and image are drawn
        // in that appearance's colours.
        mac->appearance().setSystemAppearance(dark ? AppearanceName::darkAqua : AppearanceName::aqua);
        mac->runUntilIdle();
        for (size_t i = 0; i < screens.size(); ++i)
            for (double scale : {1.0, 2.0}) {
                SCOPED_TRACE(
                    (dark ? "dark, screen " : "light, screen ") + std::to_string(i) + " at "
                    + std::to_string(int(scale)) + "x");
                auto b = compositor.renderScreen(screens[i].number, scale);
                const Rect area = toTopLeft(screens[i].frame, screens);
                // One button window per screen is expected, and they are indexed in the same order
                // as the screens list.
                ASSERT_EQ(item.buttonWindows().size(), screens.size());
                const Rect f = toTopLeft(item.buttonWindows()[i]->frame(), screens);
                // The rendered bitmap starts at its own screen's corner, so the screen's top-left
                // is subtracted to get the button's position in the picture.
                const ui::Rect button(f.x - area.x, f.y - area.y, f.width, f.height);
                // Counting in from the screen's right edge past the margin and the clock, the
                // system item's centre is taken one and a half system icon widths further left;
                // the probe rectangle is 22 points wide around it.
                const double wifiX = area.width - ui::menubar::rightMargin - ui::menubar::clockWidth
                    - 1.5 * ui::menubar::systemIconWidth;
                const ui::Rect wifi(wifiX - 11, 2, 22, f.height - 4);
                const double background = luminance(at(b, button.x - 30, button.midY()));
                const Ink image = inkIn(b, button, background), system = inkIn(b, wifi, background);
                // A system item stronger than 0.5 proves the probe rectangle really found an icon,
                // so the comparison below is meaningful.
                EXPECT_GT(system.strongest, 0.5);
                EXPECT_NEAR(image.strongest, system.strongest, 0.06) << "as dark (or as light) as the Wi-Fi item";
                EXPECT_GT(image.solidShare, 0.6) << "whole pixels, not a grey smear";
                if (dark) {
                    EXPECT_GT(luminance(at(b, button.midX(), button.midY())), background) << "white in a dark bar";
                }
            }
    }
}

TEST_F(CompositorTest, NeedsDisplayOncePerTurn)
{
    ui::Compositor compositor(platform());
    int emitted = 0;
    // The returned subscription is kept in sub so the connection stays alive for the whole test.
    auto sub = compositor.needsDisplay().connect([&] { ++emitted; });
    auto panel = swatch(ui::Color(1, 0, 0), {100, 100}, {50, 50});
    mac->runUntilIdle();
    EXPECT_GE(emitted, 1);
    // One more turn lets any follow-up redraw from showing the panel settle before the count is
    // taken.
    mac->runUntilIdle();
    const int settled = emitted;
    mac->runUntilIdle();
    EXPECT_EQ(emitted, settled) << "nothing changed";
    // Three changes in one turn: one redraw.
    panel->setFrameOrigin({10, 10});
    panel->setFrameOrigin({20, 20});
    panel->setAlphaValue(0.5);
    // Changes only schedule the signal; it fires on the next turn, once, however many changes came
    // before it.
    EXPECT_EQ(emitted, settled) << "never from inside the change";
    mac->runUntilIdle();
    EXPECT_EQ(emitted, settled + 1);
    // A simulated app's window dragged by its title bar.
    auto list = mac->windowServer().windowList(WindowListOption::onScreenOnly);
    // The fixture's simulated apps are expected to include a Safari window on screen; the assert
    // stops the test if none is listed.
    auto safari = std::find_if(list.begin(), list.end(), [](const WindowInfo& w) { return w.ownerName == "Safari"; });
    ASSERT_NE(safari, list.end());
    // Starting 10 points below the window's top edge grabs the title bar; the pointer moves 50
    // points right and down.
    drag({safari->bounds.x + 300, safari->bounds.y + 10}, {safari->bounds.x + 350, safari->bounds.y + 60});
    EXPECT_GT(emitted, settled + 1);
    // The clock: the menu bar changes at the next whole minute.
    const int beforeClock = emitted;
    // Sixty-one seconds of simulated time; exactly one more signal is expected, so nothing but the
    // clock redraws over that span.
    advance(61);
    EXPECT_EQ(emitted, beforeClock + 1);
}

// The whole desktop as a person sees it, written for a look: the wallpaper, a
// Finder and a browser window, the menu bar with a status item and the clock,
// one of our windows, the dropdown-like panel, the HUD, and an alert.
TEST_F(CompositorTest, ScreenshotsForALook)
{
    ui::Application app(platform());
    ui::Compositor compositor(platform());
    ui::StatusItem item(platform());
    item.setImage("waveform", "Irvo");
    // A square status item with a tinted template image, beside the plain one, so both kinds
    // appear in the captures.
    ui::StatusItem mic(platform(), ui::StatusItemLength::square);
    mic.setImage("mic.slash.fill", "Mikrofon kapalı");
    mic.setImageTint(ui::Color::red());

    base::Property<std::string> query;
    // Shared by the settings slider and the dropdown slider, so both show the same 0.6 value.
    base::Property<double> volume {0.6};
    ui::Window settings(
        platform(),
        {.title = "Uygulama Sesleri",
         .identifier = "main",
         .contentSize = {720, 460},
         .origin = Point {380, 140},
         .titlebar = ui::TitlebarStyle::unifiedToolbar});
    settings.setContent(
        ui::HStack(
            {.spacing = 0},
            {
                ui::VStack(
                    {.alignment = ui::HAlign::leading, .spacing = 6},
                    {ui::Label("Uygulama Sesleri", "speaker.wave.2"), ui::Label("Çıkış", "hifispeaker"),
                     ui::Label("Giriş", "mic"), ui::Label("Ekolayzır", "slider.vertical.3"), ui::Spacer()})
                    .padding(16)
                    .frame({.width = 200, .maxHeight = ui::infinity, .alignment = ui::Alignment::topLeading()})
                    .background(ui::Color::system(ui::Color::System::sidebarBackground)),
                ui::Form({ui::Section(
                    "Çıkış",
                    {ui::LabeledContent("Aygıt", "MacBook Pro Hoparlörleri"), ui::Slider(ui::bind(volume)),
                     ui::Toggle("Sessiz", ui::Binding<bool>::constant(false))})}),
            })
            .toolbar({ui::ToolbarItem(
                ui::TextField("Ara", ui::bind(query)).frame({.width = 180}), ui::ToolbarPlacement::primaryAction)}));
    // A regular activation policy plus activation makes the app frontmost, so the menu bar carries
    // its menus in the captures.
    app.setActivationPolicy(ActivationPolicy::regular);
    app.activate();
    settings.makeKeyAndOrderFront();

    auto screens = mac->screens().screens();
    Rect itemFrame = toTopLeft(*item.buttonFrame(), screens);
    ui::Panel dropdown(
        platform(),
        {.contentSize = {340, 260},
         .origin = Point {itemFrame.midX() - 170, 982 - itemFrame.maxY() - 6 - 260},
         .level = WindowLevel::status,
         .canBecomeKey = true});
    dropdown.setContent(
        ui::VStack(
            {.alignment = ui::HAlign::leading, .spacing = 10},
            {ui::Text("Çıkış").font(ui::Font::headline()), ui::Slider(ui::bind(volume)), ui::Divider(),
             ui::HStack({ui::SystemImage("music.note"), ui::Text("Müzik"), ui::Spacer(), ui::Text("%60")}),
             ui::HStack({ui::SystemImage("globe"), ui::Text("Safari"), ui::Spacer(), ui::Text("%100")}), ui::Spacer()})
            .padding(16)
            .background(ui::Paint::material(ui::Material::regular), ui::RoundedRectangle(22))
            .frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity}));
    dropdown.orderFrontRegardless();
    // Highlighted, as the bar shows it while its panel is open.
    item.setHighlighted(true);

    ui::Panel hud(platform(), {.contentSize = {290, 64}, .level = WindowLevel::status, .hasShadow = true});
    auto visible = screens[0].visibleFrame;
    // visibleFrame is bottom-left, so maxY is its top; the HUD's top ends up 10 points below it
    // and its right edge 12 points in from the right.
    hud.setFrameOrigin({visible.maxX() - 290 - 12, visible.maxY() - 64 - 10});
    hud.setContent(
        ui::HStack(
            {.spacing = 12},
            {ui::SystemImage("speaker.wave.2.fill").font(ui::Font::system(18)).frame(30, 30),
             ui::VStack(
                 {.alignment = ui::HAlign::leading, .spacing = 6},
                 {ui::Text("Ses").font(ui::Font::system(13, ui::FontWeight::semibold)), ui::ProgressView(0.6)})})
            .padding(ui::Edges::horizontal, 16)
            .frame(290, 64)
            .background(ui::Paint::material(ui::Material::regular), ui::RoundedRectangle(18)));
    hud.orderFrontRegardless();
    mac->runUntilIdle();
    advance(0.5);
    ASSERT_TRUE(compositor.writePNG(1, outputDir() / "desktop-builtin.png"));
    ASSERT_TRUE(compositor.writePNG(2, outputDir() / "desktop-external.png"));
    // The built-in screen again at scale 2, for the same scene at double pixel density.
    ASSERT_TRUE(compositor.writePNG(1, outputDir() / "desktop-builtin@2x.png", 2));

    // The app menu open from the menu bar.
    ASSERT_TRUE(app.openMainMenu(-1));
    mac->runUntilIdle();
    ASSERT_TRUE(compositor.writePNG(1, outputDir() / "desktop-app-menu.png"));
    // Closed before the next capture so the menu does not appear in the alert picture.
    app.openMenu()->close();

    // A consent alert, in dark mode.
    mac->appearance().setSystemAppearance(AppearanceName::darkAqua);
    ui::Alert alert(platform());
    alert.messageText = "Çökme raporları gönderilsin mi?";
    alert.informativeText = "Irvo beklenmedik biçimde kapandı. Rapor yalnızca hatayı bulmak için kullanılır.";
    alert.showsSuppressionButton = true;
    alert.addButton("Gönder");
    alert.addButton("Gönderme");
    // Shown modally with a handler that ignores the result; only the capture matters.
    alert.beginModal([](ui::AlertResult) {});
    mac->runUntilIdle();
    ASSERT_TRUE(compositor.writePNG(1, outputDir() / "desktop-dark-alert.png"));
    // Ends the modal session before the alert is destroyed at the end of the test.
    alert.pressButton(1);
}

} // namespace
