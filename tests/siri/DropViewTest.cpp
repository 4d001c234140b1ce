/*
 * Tests DropView as it runs inside a ui::Host on a simulated Mac. The tests drive the clock, then
 * read the shader arguments recorded on the rendered nodes and the probe's reported state,
 * presence and clock. They cover how the view follows a state binding without restarting audio,
 * how it clamps long frame gaps, how it pauses its timeline once it comes to rest, and how it
 * sizes the orb. They also check when the glass is a screen lens or the system material, and that
 * lens pictures are released. A gallery test writes PNGs and checks that each shows a drop.
 */
#include "siri/DropView.h"

#include "appkit/Panel.h"
#include "siri/DropGlass.h"
#include "siri/ScreenLens.h"
#include "siri/SiriGlassTake.h"
#include "ui/Host.h"
#include "ui/Inspect.h"
#include "ui/LayerView.h"
#include "ui/Views.h"

#include "sim/Wav.h"

#include "Signals.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>

using namespace irvo;
using State = SiriGlassState;
using platform::Rect;
using platform::Size;

namespace {

class DropViewTest : public test::MacFixture {
protected:
    // Granting the microphone up front keeps capture permission from changing what each test sees.
    DropViewTest() { mac->privacy().setMicrophone(platform::CaptureAuthorization::authorized); }

    // Wraps the view with the shared services and probe, then updates once so the first frame's
    // nodes exist before the test advances the clock.
    std::unique_ptr<ui::Host>
    show(DropView view, Size size = {400, 260}, ui::ColorScheme scheme = ui::ColorScheme::light)
    {
        auto h = std::make_unique<ui::Host>(
            ui::View(std::move(view)).environmentObject(services).environment(keys::siriGlassProbe, probe),
            ui::HostOptions {.loop = &loop(), .colorScheme = scheme, .size = size});
        h->update();
        return h;
    }
    // The notch rectangle is the same as in the field tests, and a fixed state with a null feed
    // keeps the drop free of real audio unless a test passes some.
    static DropView notchDrop(State fixed, SiriGlassAudio audio = SiriGlassAudio::feed(nullptr))
    {
        DropView v;
        v.placement = DropView::Notch {{100, 0, 200, 32}, 1, -12};
        v.fixed = fixed;
        v.audio = std::move(audio);
        return v;
    }
    // The recorded arguments of the colour layer's "siriGlassDrop".
    ui::Shader dropShader(ui::Host& h)
    {
        // Shape nodes are searched first, then every node. If nothing is found, a default Shader
        // with no arguments is returned, so the tests' calls to at() throw instead of reading
        // garbage.
        for (auto& node : h.root().findAll(ui::Query::role(ui::Role::shape)))
            for (auto& s : node.shaders())
                if (s.function == "siriGlassDrop")
                    return s;
        for (auto& node : allNodes(h.root()))
            for (auto& s : node.shaders())
                if (s.function == "siriGlassDrop")
                    return s;
        return {};
    }
    // Walks the tree depth-first, listing each node before its children.
    std::vector<ui::NodeRef> allNodes(const ui::NodeRef& from)
    {
        std::vector<ui::NodeRef> out {from};
        for (auto& c : from.children())
            for (auto& n : allNodes(c))
                out.push_back(n);
        return out;
    }
    // Collects every match. When several nodes match, the offset reports the last matching node's
    // maxSampleOffset.
    std::vector<ui::Shader> shadersNamed(ui::Host& h, const std::string& name, Size* offset = nullptr)
    {
        std::vector<ui::Shader> found;
        for (auto& node : allNodes(h.root()))
            for (auto& s : node.shaders())
                if (s.function == name) {
                    found.push_back(s);
                    if (offset)
                        *offset = node.maxSampleOffset();
                }
        return found;
    }
    // Writes a 300 Hz tone at −20 for spokenSeconds, then silence until totalSeconds, at 48 kHz.
    // Each call overwrites the same ses.wav.
    std::filesystem::path voice(double spokenSeconds, double totalSeconds)
    {
        auto samples = test::tone(-20, 300, 48000, size_t(totalSeconds * 48000));
        std::fill(samples.begin() + size_t(spokenSeconds * 48000), samples.end(), 0.0f);
        auto path = home.path() / "ses.wav";
        EXPECT_TRUE(sim::writeWav(path, {48000, {samples}}, sim::WavEncoding::int16));
        return path;
    }
    // Background decoding finishes first, and then the run loop delivers its results, so the
    // tracks are ready before the clock moves.
    void settleTracks()
    {
        tracks.waitForBackgroundWork();
        mac->runUntilIdle();
    }

    // Members are built in declaration order, so tracks and lens must come before services, which
    // is built from them.
    FileVoice::Tracks tracks {mac->platform()};
    ScreenLens lens {mac->platform()};
    DropServices services {mac->platform(), tracks, lens};
    std::shared_ptr<SiriGlassProbe> probe = std::make_shared<SiriGlassProbe>();
};

TEST_F(DropViewTest, AVerdictWaitsForTheBindingWithoutRestartingTheAudio)
{
    // The owner's state, written back only when the test says so.
    base::Property<State> owner {State::listening};
    std::deque<State> writes;
    auto path = voice(1.0, 6.0);
    // The fixed state is idle, yet the probe reports listening, so the binding's value is what
    // drives the drop.
    DropView view = notchDrop(State::idle, SiriGlassAudio::file(path));
    view.binding = ui::Binding<State>([&] { return owner.get(); }, [&](State s) { writes.push_back(s); });
    auto host = show(view);
    settleTracks();
    advance(0.05);
    ASSERT_EQ(probe->state, State::listening);
    ASSERT_EQ(mac->audioFiles().playbacks().size(), 1u);

    // One second of voice, then 1.4 s of quiet: finished.
    double waited = 0;
    // Polls in 0.05 s steps, for at most 5 s, until the view asks the binding to switch.
    while (writes.empty() && waited < 5) {
        advance(0.05);
        waited += 0.05;
    }
    ASSERT_EQ(writes, std::deque<State> {State::thinking});
    // The 0.3 tolerance allows for the settling and the 0.05 s steps on top of one second of voice
    // and 1.4 s of quiet.
    EXPECT_NEAR(waited, 2.6, 0.3);
    EXPECT_EQ(probe->state, State::thinking);
    // Frames go on while the binding still reads listening: nothing restarts.
    advance(0.5);
    EXPECT_EQ(probe->state, State::thinking);
    EXPECT_EQ(mac->audioFiles().playbacks().size(), 1u);
    EXPECT_EQ(writes.size(), 1u) << "the request is made once";

    // The write lands: the drop thinks on.
    owner = State::thinking;
    advance(0.1);
    EXPECT_EQ(probe->state, State::thinking);
    // The owner goes back to listening: now the audio starts again.
    owner = State::listening;
    advance(0.1);
    EXPECT_EQ(probe->state, State::listening);
    EXPECT_EQ(mac->audioFiles().playbacks().size(), 2u);
}

TEST_F(DropViewTest, ALongFrameGapCountsAsATenthOfASecond)
{
    DropView view = notchDrop(State::thinking);
    auto host = show(view);
    advance(2); // fully thinking
    // arguments[4][3] is phase 3 of the drop shader, read once the drop is fully thinking.
    const float before = dropShader(*host).arguments.at(4).at(3);
    // The app was busy for five seconds: the next frame steps 0.1 s only.
    mac->manualClock()->advance(base::seconds(5));
    mac->runUntilIdle();
    const float after = dropShader(*host).arguments.at(4).at(3);
    // Phase 3 turns at rest speed 1 plus 1.6 × the swirl while thinking.
    double step = std::fmod(double(after) - double(before) + 4 * M_PI, 2 * M_PI);
    EXPECT_NEAR(step, 0.1 * 2.6, 1e-3);
}

TEST_F(DropViewTest, TheTimelinePausesOnceAnIdleDropHasComeToRest)
{
    // Never shown: at rest and paused from the start.
    auto host = show(notchDrop(State::idle));
    advance(0.5);
    EXPECT_FALSE(host->isAnimating());
    EXPECT_EQ(probe->presence, 0);
    // arguments[2] holds exponent, presence, neck and time, so index 1 is presence.
    EXPECT_EQ(dropShader(*host).arguments.at(2).at(1), 0) << "presence 0";

    // The owner summons it: frames run.
    host->setRoot(
        ui::View(notchDrop(State::listening)).environmentObject(services).environment(keys::siriGlassProbe, probe));
    advance(1);
    EXPECT_TRUE(host->isAnimating());
    EXPECT_GT(probe->presence, 0.99f);

    // Dismissed: frames go on through the exit and 0.65 s after it began.
    host->setRoot(
        ui::View(notchDrop(State::idle)).environmentObject(services).environment(keys::siriGlassProbe, probe));
    // The exit began 0.6 s ago, inside the 0.65 s window, so frames still run.
    advance(0.6);
    EXPECT_TRUE(host->isAnimating());
    EXPECT_EQ(probe->presence, 0);
    // At 0.8 s the window has passed and the timeline has stopped.
    advance(0.2);
    EXPECT_FALSE(host->isAnimating());
    const double pausedAt = probe->clock;
    advance(1);
    EXPECT_EQ(probe->clock, pausedAt) << "no frames while paused";
}

TEST_F(DropViewTest, TheOrbScalesToItsViewAndFloatsInTheMiddle)
{
    // Two view sizes pin orbScale: 17 × 12.6 gives about 0.0926, and 5 × 5 gives 0.05.
    EXPECT_NEAR(DropView::orbScale({17, 12.6}), 0.0926, 5e-5);
    EXPECT_EQ(DropView::orbScale({5, 5}), 0.05);
    DropView orb;
    orb.fixed = State::listening;
    orb.audio = SiriGlassAudio::feed(nullptr);
    auto host = show(orb, {170, 140});
    advance(0.2);
    auto s = dropShader(*host);
    ASSERT_EQ(s.arguments.size(), 7u);
    // The orb's centre is half the 170 × 140 view: (85, 70).
    EXPECT_FLOAT_EQ(s.arguments[1][0], 85);
    EXPECT_FLOAT_EQ(s.arguments[1][1], 70);
    // arguments[6][3] depends on the scheme, 1 for light and 0.35 for dark, and [6][2] is 1/1.08
    // here.
    EXPECT_NEAR(s.arguments[6][2], 1 / 1.08, 1e-6);
    EXPECT_EQ(s.arguments[6][3], 1) << "light backdrop";
    EXPECT_EQ(s.arguments[2][2], 1) << "the orb's neck";
    auto dark = show(orb, {170, 140}, ui::ColorScheme::dark);
    advance(0.1);
    EXPECT_FLOAT_EQ(dropShader(*dark).arguments[6][3], 0.35f);
}

TEST_F(DropViewTest, TheGlassIsALensWhenThereIsAPictureElseTheSystemGlass)
{
    auto host = show(notchDrop(State::listening));
    advance(1);
    // Without a screen picture there is no lens shader. On the default system version there is
    // also no layer view, so the glass is the material.
    EXPECT_TRUE(shadersNamed(*host, "siriLens").empty());
    EXPECT_FALSE(ui::findLayerView(host->root())) << "the material below macOS 26";

    // Only hosts created after this call see macOS 26. The first host keeps the material path, and
    // it is the one the lens test uses below.
    mac->operatingSystem().setVersion({26, 0, 0});
    auto glassHost = show(notchDrop(State::listening));
    advance(1);
    auto* glass = ui::findLayerView<MaskedGlassView>(glassHost->root());
    ASSERT_TRUE(glass);
    ASSERT_TRUE(glass->outline());
    // The glass is masked by the same outline path it reports, so its shape follows the drop:
    // (200,80) below the notch is inside, and the far corner is not.
    EXPECT_EQ(glass->mask(), glass->outline());
    EXPECT_TRUE(glass->outline()->contains({200, 80})) << "cut to the drop";
    EXPECT_FALSE(glass->outline()->contains({10, 250}));

    // With a picture of the screen the drop refracts it.
    mac->privacy().setScreenCapture(true);
    ui::Panel panel(
        mac->platform(), ui::PanelOptions {.contentSize = {400, 260}, .origin = platform::Point {556, 722}});
    panel.orderFrontRegardless();
    // The lens origin (40,0) becomes the lens shader's first argument.
    lens.start(panel, {40, 0, 320, 260});
    advance(0.1);
    ASSERT_TRUE(lens.image.peek());
    Size offset;
    auto lensShaders = shadersNamed(*host, "siriLens", &offset);
    ASSERT_EQ(lensShaders.size(), 1u);
    // The lens node reaches up to 60 points beyond itself when sampling.
    EXPECT_EQ(offset, Size(60, 60));
    const auto& args = lensShaders[0].arguments;
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args[0], (std::vector<float> {40, 0}));
    const auto drop = dropShader(*host).arguments;
    // The lens gets the drop shader's island, drop, shape and extra arguments unchanged, so both
    // shaders draw the same shape.
    EXPECT_EQ(args[1], drop[0]) << "island";
    EXPECT_EQ(args[2], drop[1]) << "drop";
    EXPECT_EQ(args[3], drop[2]) << "exponent, presence, neck, time";
    EXPECT_EQ(args[4], drop[6]) << "extra";
}

// The lens holds only its latest shot while it runs; once the drop goes and
// the lens stops, no shot of the screen and no drawn copy of one is kept.
TEST_F(DropViewTest, TheLensLetsGoOfItsPicturesOnceTheDropEnds)
{
    mac->privacy().setScreenCapture(true);
    ui::Panel panel(
        mac->platform(), ui::PanelOptions {.contentSize = {400, 260}, .origin = platform::Point {556, 722}});
    panel.orderFrontRegardless();
    // Weak pointers record each shot without keeping it alive, so the count of live ones shows
    // what the lens itself still holds.
    std::vector<std::weak_ptr<const platform::CapturedImage>> shots;
    auto seen = lens.image.observe([&](const auto& shot) {
        if (shot)
            shots.push_back(shot);
    });
    auto held = [&] { return std::ranges::count_if(shots, [](const auto& shot) { return !shot.expired(); }); };
    auto host = show(notchDrop(State::listening));
    lens.start(panel, {40, 0, 320, 260});
    advance(1);
    // One second of frames yields at least ten shots, yet only the latest one stays alive.
    ASSERT_GE(shots.size(), 10u);
    EXPECT_EQ(held(), 1);
    // drawn holds its own reference to the lens bitmap's surface, which the final reference count
    // check relies on.
    const ui::Bitmap drawn = lens.bitmap();
    ASSERT_TRUE(drawn);

    lens.stop();
    // The drop is removed from the host along with stopping the lens, and one more second of
    // frames lets them release what they held.
    host->setRoot(ui::View(ui::EmptyView()));
    advance(1);
    EXPECT_EQ(held(), 0);
    EXPECT_FALSE(lens.bitmap());
    // A cairo reference count of 1 means that nothing but the test's Bitmap still holds the
    // surface.
    EXPECT_EQ(cairo_surface_get_reference_count(drawn.surface()), 1u) << "the drawn copy is the test's alone";
}

// Pictures of the drop for a person to look at, with checks that each shows a drop.
TEST_F(DropViewTest, Gallery)
{
    // Pictures go to a temporary folder unless IRVO_UI_PNG_DIR names another.
    auto dir = std::filesystem::path(::testing::TempDir()) / "irvo-siri";
    if (const char* env = std::getenv("IRVO_UI_PNG_DIR"))
        dir = env;
    std::filesystem::create_directories(dir);
    mac->privacy().setScreenCapture(true);
    ui::Panel panel(
        mac->platform(), ui::PanelOptions {.contentSize = {400, 260}, .origin = platform::Point {556, 722}});
    panel.orderFrontRegardless();
    // Another app's window behind the island, for the lens to bend.
    ui::Panel behind(
        mac->platform(), ui::PanelOptions {.contentSize = {120, 90}, .origin = platform::Point {690, 800}});
    behind.orderFrontRegardless();

    // The moment clocks 0.2, 1.6, 3.6 and 4.12 fall before 2.5, between 2.5 and 4.0, and after
    // 4.0.
    const SiriGlassCues cues {0.0, 2.5, 4.0};
    struct Moment {
        const char* name;
        double clock;
        bool visible;
    };
    const Moment moments[]
        = {{"summoning", 0.2, true}, {"listening", 1.6, true}, {"thinking", 3.6, true}, {"leaving", 4.12, true}};
    // Each moment is drawn twice, first with the lens running and then with it stopped, which
    // gives the material glass.
    for (bool withLens : {true, false}) {
        if (withLens)
            lens.start(panel, {40, 0, 320, 260});
        else
            lens.stop();
        mac->runUntilIdle();
        for (const auto& m : moments) {
            SCOPED_TRACE(std::string(m.name) + (withLens ? " lens" : " material"));
            // The take pins the drop's clock to the moment, which the probe check confirms after
            // one frame.
            auto take = std::make_shared<SiriGlassTake>(1, 0, m.clock);
            ui::View view = ui::ZStack({
                ui::View(ui::Rectangle().fill(ui::Paint::linear(
                    ui::Gradient::colors({ui::Color(0.15, 0.2, 0.45), ui::Color(0.45, 0.25, 0.5)}),
                    ui::UnitPoint::top(), ui::UnitPoint::bottom()))),
                siriGlassTake(ui::View(notchDrop(State::idle)), take, cues),
            });
            ui::Host h(
                std::move(view).environmentObject(services).environment(keys::siriGlassProbe, probe),
                ui::HostOptions {.loop = &loop(), .size = {400, 260}});
            h.update();
            advance(0.02);
            EXPECT_EQ(probe->clock, m.clock);
            // The render is at scale 2, so pixel coordinates below are twice the view points.
            auto picture = h.render(2);
            auto file = dir / (std::string("drop-") + m.name + (withLens ? "-lens" : "-material") + ".png");
            ASSERT_TRUE(picture.writePNG(file));
            // The island is black at the notch's middle, and the far corner is
            // the backdrop untouched.
            auto notch = picture.colorAt({200, 14});
            EXPECT_LT(notch.r + notch.g + notch.b, 0.1);
            auto corner = picture.colorAt({4, 250});
            EXPECT_GT(corner.b, 0.3);
            // Something coloured below the notch.
            int coloured = 0;
            // Samples every fourth pixel over the view area from x 100 to 300 and y 40 to 220, and
            // counts those whose colour passes the thresholds.
            for (int y = 2 * 40; y < 2 * 220; y += 4)
                for (int x = 2 * 100; x < 2 * 300; x += 4) {
                    auto c = picture.pixel(x, y);
                    if (std::abs(c.r - c.b) > 0.05 || c.g > 0.35)
                        ++coloured;
                }
            // A visible moment needs more than 50 sampled pixels to pass.
            EXPECT_GT(coloured, m.visible ? 50 : -1);
        }
    }
    std::printf("Drop pictures in %s\n", dir.c_str());
}

} // namespace
