#include "host/WindowHost.h"
#include "appkit/Application.h"
#include "appkit/Compositor.h"
#include "appkit/Panel.h"
#include "host/HardwareInput.h"
#include "menu/StatusBarController.h"
#include "sim/SimAudioRender.h"
#include "support/MacFixture.h"
#include "support/TempHome.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <algorithm>
#include <cairo.h>
#include <cstdlib>
#include <cstring>
#include <thread>

using namespace irvo;
using namespace irvo::platform;

namespace irvo::test {
void expectTheMainLoopWaitsInSDL();
}

namespace {

// The window host over SDL's dummy video driver: a real window surface in
// memory, with input pushed into SDL's queue as a window system would.
struct WindowHostTest : test::MacFixture {
    WindowHostTest()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        auto opened = host::WindowHost::open(*mac, compositor, input);
        EXPECT_TRUE(opened) << (opened ? "" : opened.error().message);
        if (opened)
            window = std::move(*opened);
        mac->events().clearRecords();
    }

    std::vector<Event> take()
    {
        auto events = mac->events().delivered();
        mac->events().clearRecords();
        return events;
    }

    void push(SDL_Event e)
    {
        e.common.timestamp = SDL_GetTicks();
        SDL_PushEvent(&e);
    }
    void mouse(Uint32 type, int x, int y, int clicks = 1)
    {
        SDL_Event e {};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
            e.button.clicks = Uint8(clicks);
        }
        push(e);
    }
    void key(Uint32 type, SDL_Scancode code, const char* text = nullptr)
    {
        SDL_Event e {};
        e.type = type;
        e.key.keysym.scancode = code;
        push(e);
        if (text) {
            SDL_Event t {};
            t.type = SDL_TEXTINPUT;
            std::strncpy(t.text.text, text, sizeof t.text.text - 1);
            push(t);
        }
    }

    // Both screens side by side: the key's third view.
    void showAll()
    {
        window->showNextView();
        window->showNextView();
        ASSERT_EQ(window->view().only, std::nullopt);
        // The window system's answer to the new size, laid out before any input.
        window->pump();
        advance(0.02);
    }

    ui::Compositor compositor {mac->platform()};
    host::HardwareInput input {mac->events(), mac->inputSources(), &mac->loop()};
    std::unique_ptr<host::WindowHost> window;
};

uint32_t surfacePixel(SDL_Surface* s, int x, int y)
{
    uint32_t p = 0;
    std::memcpy(&p, static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel, sizeof p);
    uint8_t r, g, b;
    SDL_GetRGB(p, s->format, &r, &g, &b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
}

// The RGB of an opaque pixel of a compositor's picture.
uint32_t bitmapPixel(const ui::Bitmap& b, int x, int y)
{
    cairo_surface_flush(b.surface());
    uint32_t p = 0;
    std::memcpy(
        &p, cairo_image_surface_get_data(b.surface()) + y * cairo_image_surface_get_stride(b.surface()) + x * 4,
        sizeof p);
    return p & 0xFFFFFF;
}

TEST_F(WindowHostTest, TheBuiltInScreenShowsAloneReadableAndTheKeyGoesToTheNextView)
{
    ASSERT_TRUE(window);
    const auto builtin = mac->screens().screens()[0];
    ASSERT_TRUE(builtin.isBuiltin);
    EXPECT_EQ(window->view().only, builtin.number);
    ASSERT_EQ(window->layout().placements.size(), 1u);
    EXPECT_GE(window->layout().scale, host::ScreenLayout::readableScale);
    EXPECT_EQ(window->title(), "Irvo — " + builtin.localizedName + " (Ctrl+Alt+S: next screen)");

    auto viewKey = [this] {
        SDL_Event e {};
        e.type = SDL_KEYDOWN;
        e.key.keysym.scancode = SDL_SCANCODE_S;
        e.key.keysym.mod = KMOD_LCTRL | KMOD_LALT;
        push(e);
        e.type = SDL_KEYUP;
        e.key.keysym.mod = KMOD_NONE; // the modifiers may go first
        push(e);
        window->pump();
    };
    viewKey();
    const auto external = mac->screens().screens()[1];
    EXPECT_EQ(window->view().only, external.number);
    EXPECT_EQ(window->layout().placements.size(), 1u);
    EXPECT_EQ(window->layout().placements[0].global.width, external.frame.width);
    viewKey();
    EXPECT_EQ(window->view().only, std::nullopt);
    EXPECT_EQ(window->layout().placements.size(), 2u);
    EXPECT_EQ(window->title(), "Irvo — all screens (Ctrl+Alt+S: next screen)");
    viewKey();
    EXPECT_EQ(window->view().only, builtin.number);
    EXPECT_TRUE(take().empty()) << "the view key never reaches the Mac";

    // A screen shown alone that goes away gives way to the built-in one.
    viewKey();
    mac->screens().remove(external.number);
    advance(0.02);
    EXPECT_EQ(window->view().only, builtin.number);
    EXPECT_EQ(window->title(), "Irvo — " + builtin.localizedName);
}

TEST_F(WindowHostTest, TheWindowShowsEveryScreenWhereTheLayoutPutsIt)
{
    ASSERT_TRUE(window);
    showAll();
    int w = 0, h = 0;
    SDL_GetWindowSize(window->window(), &w, &h);
    const auto& layout = window->layout();
    ASSERT_EQ(layout.placements.size(), 2u);
    EXPECT_EQ(layout.placements[1].inWindow.maxX(), w);
    window->draw();
    const uint64_t first = window->frames();

    SDL_Surface* surface = SDL_GetWindowSurface(window->window());
    ASSERT_TRUE(surface);
    for (const auto& place : layout.placements) {
        SCOPED_TRACE(place.number);
        auto expected = compositor.renderScreen(place.number, layout.scale);
        for (Point at :
             {Point {5, 5}, Point {place.inWindow.width / 2, place.inWindow.height / 2},
              Point {place.inWindow.width - 3, place.inWindow.height - 3}}) {
            const uint32_t want = bitmapPixel(expected, int(at.x), int(at.y));
            EXPECT_EQ(surfacePixel(surface, int(place.inWindow.x + at.x), int(place.inWindow.y + at.y)), want)
                << at.x << "," << at.y;
        }
    }

    // Nothing changed: nothing is drawn. Laid out anew, and drawn, when a screen goes.
    advance(1.0);
    EXPECT_EQ(window->frames(), first);
    mac->screens().remove(2);
    advance(0.02);
    EXPECT_EQ(window->layout().placements.size(), 1u);
    EXPECT_EQ(window->frames(), first + 1);

    // Changes come as often as they like; frames at most every 1/60 s, and
    // changes within one loop turn make one frame.
    advance(0.5);
    const auto frames = window->frames();
    compositor.needsDisplay().emit();
    compositor.needsDisplay().emit();
    loop().runUntilIdle();
    EXPECT_EQ(window->frames(), frames + 1);
    compositor.needsDisplay().emit();
    advance(0.01);
    EXPECT_EQ(window->frames(), frames + 1);
    advance(0.01);
    EXPECT_EQ(window->frames(), frames + 2);
}

// Only what changed goes to the window system, and the window still shows
// the compositor's picture everywhere.
TEST_F(WindowHostTest, OnlyTheChangedPartOfAScreenIsSent)
{
    ASSERT_TRUE(window);
    advance(1.0);
    const auto presented = window->presentedFrames();
    // Asked to draw with nothing changed: nothing is sent.
    window->draw();
    EXPECT_EQ(window->presentedFrames(), presented);

    const auto bottomLeft = toBottomLeft(Rect(100, 700, 40, 30), mac->screens().screens()).origin();
    ui::Panel swatch(mac->platform(), {.contentSize = {40, 30}, .origin = bottomLeft});
    swatch.setContent(ui::Color(1, 0, 0));
    swatch.orderFrontRegardless();
    advance(0.05);
    EXPECT_EQ(window->presentedFrames(), presented + 1);
    int w = 0, h = 0;
    SDL_GetWindowSize(window->window(), &w, &h);
    EXPECT_GT(window->presentedPixels(), 0);
    EXPECT_LT(window->presentedPixels(), int64_t(w) * h / 100);

    // Once all is still, every pixel the window shows is the compositor's.
    advance(1.0);
    const auto& place = window->layout().placements.at(0);
    auto expected = compositor.renderScreen(place.number, window->layout().scale);
    SDL_Surface* surface = SDL_GetWindowSurface(window->window());
    ASSERT_TRUE(surface);
    int compared = 0, equal = 0;
    // (The dummy driver's surface may be smaller than the window it was asked for.)
    const int width = std::min(int(place.inWindow.width), surface->w - int(place.inWindow.x));
    const int height = std::min(int(place.inWindow.height), surface->h - int(place.inWindow.y));
    for (int y = 0; y < height; y += 5)
        for (int x = 0; x < width; x += 5, ++compared)
            equal += surfacePixel(surface, int(place.inWindow.x) + x, int(place.inWindow.y) + y)
                == bitmapPixel(expected, x, y);
    EXPECT_EQ(equal, compared);
}

// At rest nothing wakes the app but what is due: the menu bar's clock once a
// minute, with one frame for it. Each distinct timer deadline is one wake-up
// of the real main loop, which otherwise sleeps in SDL's wait.
TEST_F(WindowHostTest, AnIdleMinuteWakesTheAppOnceForTheClock)
{
    ASSERT_TRUE(window);
    ui::Application application(mac->platform());
    application.setActivationPolicy(ActivationPolicy::accessory);
    auto statusBar = StatusBarController::make(mac->platform(), application, {});
    advance(5); // settle what launching started
    const auto frames = window->frames();

    int wakeups = 0;
    const base::Duration end = mac->clock().uptime() + base::seconds(60);
    while (auto next = loop().nextDeadline()) {
        if (*next > end)
            break;
        mac->advance(std::max(*next - mac->clock().uptime(), base::Duration::zero()));
        ++wakeups;
    }
    EXPECT_LE(wakeups, 2);
    EXPECT_LE(window->frames(), frames + 1);
    // The audio clock sleeps too: no IOProc runs.
    EXPECT_FALSE(mac->audio().render().isRendering());
}

TEST_F(WindowHostTest, MouseInputBecomesHardwareEventsAtGlobalPoints)
{
    ASSERT_TRUE(window);
    showAll();
    take();
    const auto& place = window->layout().placements[1]; // the external screen
    const double s = window->layout().scale;
    mouse(SDL_MOUSEMOTION, int(place.inWindow.x) + 100, int(place.inWindow.y) + 40);
    mouse(SDL_MOUSEBUTTONDOWN, int(place.inWindow.x) + 100, int(place.inWindow.y) + 40);
    mouse(SDL_MOUSEMOTION, int(place.inWindow.x) + 120, int(place.inWindow.y) + 40);
    mouse(SDL_MOUSEBUTTONUP, int(place.inWindow.x) + 120, int(place.inWindow.y) + 40);
    mouse(SDL_MOUSEBUTTONDOWN, int(place.inWindow.x) + 120, int(place.inWindow.y) + 40, 2);
    SDL_Event wheel {};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = 2;
    wheel.wheel.y = 2;
    push(wheel);
    window->pump();
    auto events = take();
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events[0].type, EventType::mouseMoved);
    EXPECT_NEAR(events[0].location.x, place.global.x + 100 / s, 1e-9);
    EXPECT_NEAR(events[0].location.y, place.global.y + 40 / s, 1e-9);
    EXPECT_EQ(events[1].type, EventType::leftMouseDown);
    EXPECT_EQ(events[2].type, EventType::leftMouseDragged);
    EXPECT_EQ(events[3].type, EventType::leftMouseUp);
    EXPECT_EQ(events[4].type, EventType::leftMouseDown);
    EXPECT_EQ(events[4].integerField(EventField::mouseEventClickState), 2);
    EXPECT_EQ(events[5].type, EventType::scrollWheel);
    EXPECT_EQ(events[5].integerField(EventField::scrollWheelEventDeltaAxis1), 2);
}

TEST_F(WindowHostTest, KeysCarryWhatWasTypedAndShortcutsTheirModifiers)
{
    ASSERT_TRUE(window);
    key(SDL_KEYDOWN, SDL_SCANCODE_SEMICOLON, "ş"); // the text the user's own layout typed
    key(SDL_KEYUP, SDL_SCANCODE_SEMICOLON);
    key(SDL_KEYDOWN, SDL_SCANCODE_LGUI);
    key(SDL_KEYDOWN, SDL_SCANCODE_C, "c"); // a shortcut: its text is not typed
    key(SDL_KEYUP, SDL_SCANCODE_C);
    key(SDL_KEYUP, SDL_SCANCODE_LGUI);
    key(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
    key(SDL_KEYDOWN, SDL_SCANCODE_K); // no text follows (a dead key): the layout's own
    window->pump();
    auto events = take();
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[0].type, EventType::keyDown);
    EXPECT_EQ(events[0].keyCode(), 41);
    EXPECT_EQ(events[0].characters, "ş");
    EXPECT_EQ(events[1].type, EventType::keyUp);
    EXPECT_EQ(events[1].characters, "ş");
    EXPECT_EQ(events[2].type, EventType::flagsChanged);
    EXPECT_EQ(events[2].flags, EventFlags::command);
    EXPECT_EQ(events[3].keyCode(), 8);
    EXPECT_EQ(events[3].flags, EventFlags::command);
    EXPECT_EQ(events[3].characters, "c");
    EXPECT_EQ(events[4].type, EventType::keyUp);
    EXPECT_EQ(events[5].type, EventType::flagsChanged);
    EXPECT_EQ(events[5].flags, 0u);
    EXPECT_EQ(events[6].keyCode(), 36);
    EXPECT_EQ(events[6].characters, "\r");
    EXPECT_EQ(events[7].keyCode(), 40);
    EXPECT_EQ(events[7].characters, "k");
}

TEST_F(WindowHostTest, ClosingTheWindowIsTheSystemsQuitRequest)
{
    ASSERT_TRUE(window);
    int quits = 0;
    mac->application().setTerminateHandler([&quits] { ++quits; });
    SDL_Event quit {};
    quit.type = SDL_QUIT;
    push(quit);
    window->pump();
    EXPECT_EQ(quits, 1);
}

} // namespace

// On a real clock the main loop sleeps in SDL's wait: the window system's
// events are handled there, and work posted from another thread ends the wait.
// Also run inside an X server by the Xvfb test, where SDL's wait really sleeps.
void test::expectTheMainLoopWaitsInSDL()
{
    test::TempHome home;
    sim::Mac mac(sim::Mac::Options {home.path(), false, sim::Scenario::makeDefault()});
    ui::Compositor compositor(mac.platform());
    host::HardwareInput input(mac.events(), mac.inputSources(), &mac.loop());
    auto window = host::WindowHost::open(mac, compositor, input);
    ASSERT_TRUE(window) << window.error().message;
    auto& loop = mac.loop();
    bool moved = false, gaveUp = false;
    mac.events().setDeliverySink([&](const Event& event) {
        if (event.type == EventType::mouseMoved && !moved) {
            moved = true;
            loop.stop();
        }
    });
    auto safety = base::Timer::schedule(loop, base::seconds(20), false, [&] {
        gaveUp = true;
        loop.stop();
    });

    // The window system reports a move while the loop sleeps.
    const auto& place = (*window)->layout().placements[0];
    loop.postAfter(base::seconds(0.02), [&] {
        SDL_Event e {};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = int(place.inWindow.x) + 10;
        e.motion.y = int(place.inWindow.y) + 10;
        SDL_PushEvent(&e);
    });
    loop.run();
    EXPECT_TRUE(moved);
    EXPECT_FALSE(gaveUp);

    // Nothing is due but the far timer; work from another thread wakes the loop.
    bool ran = false;
    std::thread other([&] {
        loop.post([&] {
            ran = true;
            loop.stop();
        });
    });
    loop.run();
    other.join();
    EXPECT_TRUE(ran);
    EXPECT_FALSE(gaveUp);
}

namespace {

TEST(WindowHostOnARealClockTest, TheMainLoopWaitsForSDLEventsAndWakesForWork)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    test::expectTheMainLoopWaitsInSDL();
}

} // namespace
