/*
 * Draws view trees, shapes, layers and blurs offscreen and checks sampled pixel colours against
 * expected values, in light and dark schemes and at 1× and 2× scale. Most tests host a view at a
 * fixed point size, render a Bitmap, find nodes with Query and read colours at points worked out
 * from their frames. The helpers compare colours within a tolerance, find a drawn widget inside a
 * control, format colours for failure messages, and draw straight into a cairo-backed
 * GraphicsContext. Several tests also check caches: shadow surfaces kept across renders, kept
 * layers filtered again only on subpixel moves, and blur scratch memory released by epoch sweeps.
 */
#include "DemoSettings.h"
#include "UiFixture.h"

#include "base/CacheSweep.h"
#include "ui/LayerView.h"
#include "ui/Node.h"
#include "ui/TextEngine.h"

#include <cairo.h>

using namespace irvo;
using namespace irvo::ui;
using irvo::test::DemoModel;

namespace {

class RenderTest : public test::UiFixture {
protected:
    // Compares only r, g and b and ignores alpha. The default tolerance of 3/255 lets each channel
    // differ by up to three 8-bit levels, which absorbs antialiasing and rounding.
    static bool near(const Color& a, const Color& b, double tolerance = 3.0 / 255)
    {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    }
    // Walks every node under the control that has no accessibility role and returns the first one
    // whose type name matches, so a test can reach the drawn switch inside a toggle row. An empty
    // NodeRef means no match, and callers test it as false.
    NodeRef widgetIn(const NodeRef& control, const std::string& name)
    {
        for (auto& n : control.findAll(Query::role(Role::none)))
            if (n.typeName() == name)
                return n;
        return {};
    }
};

std::string str(const Color& c)
{
    return std::to_string(int(c.r * 255 + 0.5)) + "," + std::to_string(int(c.g * 255 + 0.5)) + ","
        + std::to_string(int(c.b * 255 + 0.5)) + "," + std::to_string(c.a);
}

} // namespace

TEST_F(RenderTest, InterIsTheFont) { EXPECT_TRUE(interFontAvailable()); }

TEST_F(RenderTest, SettingsWindowInLightAndDark)
{
    DemoModel model;
    // Turns this setting off so the window has a switch known to be off, alongside the switches
    // that are on.
    model.playFeedback.set(false);
    struct Expect {
        ColorScheme scheme;
        Color background, sidebar, accent, offTrack;
        const char* file;
    };
    // Expected colours per scheme, in order: window background, sidebar, selected-row accent and
    // the track of a switch that is off. Each scheme also writes a 1× and a 2× PNG for a person to
    // inspect.
    const std::vector<Expect> schemes = {
        {ColorScheme::light, Color::rgb8(236, 236, 236), Color::rgb8(226, 224, 226), Color::rgb8(0, 122, 255),
         Color::rgb8(211, 211, 211), "settings-light.png"},
        {ColorScheme::dark, Color::rgb8(41, 41, 41), Color::rgb8(46, 44, 48), Color::rgb8(10, 132, 255),
         Color::rgb8(82, 82, 82), "settings-dark.png"},
    };
    for (auto& e : schemes) {
        SCOPED_TRACE(e.file);
        // The host is 760×560 points, so (745, 545) lies 15 points inside the bottom-right corner,
        // clear of the sidebar and the controls.
        auto h = host(test::demoWindow(model), {760, 560}, e.scheme);
        Bitmap b = h->render(1);
        ASSERT_TRUE(b.writePNG(outputDir() / e.file));
        ASSERT_TRUE(h->writePNG(outputDir() / (std::string("2x-") + e.file), 2));

        // Window and sidebar surfaces.
        EXPECT_TRUE(near(b.colorAt({745, 545}), e.background)) << str(b.colorAt({745, 545}));
        EXPECT_TRUE(near(b.colorAt({100, 500}), e.sidebar)) << str(b.colorAt({100, 500}));
        // The sidebar column is 230 points wide, then a one-point divider.
        EXPECT_EQ(h->find(Query::role(Role::list)).frame().width, 230);

        // The selected page's row is filled with the accent colour.
        auto general = h->find(Query::text("Genel") && Query::role(Role::text));
        Rect row = general.frame();
        // Samples 40 points to the right of the label's frame, which is past the glyphs but still
        // inside the selected row's fill.
        EXPECT_TRUE(near(b.colorAt({row.maxX() + 40, row.midY()}), e.accent))
            << str(b.colorAt({row.maxX() + 40, row.midY()}));

        // A switch that is on shows the accent colour, one that is off a grey track; knobs are light.
        auto on = widgetIn(h->find(Query::text("Oturum açıldığında başlat") && Query::role(Role::toggle)), "switch");
        auto off = widgetIn(h->find(Query::text("Geri bildirim sesi çal") && Query::role(Role::toggle)), "switch");
        ASSERT_TRUE(on && off);
        EXPECT_EQ(on.frame().size(), (Size {38, 22}));
        // Six points in from each end of the 38×22 switch lands on the track beside the knob. The
        // on knob sits at the right, so its left end shows the accent. The off knob sits at the
        // left, so its right end shows the grey track, checked with a looser 6/255 tolerance.
        EXPECT_TRUE(near(b.colorAt({on.frame().x + 6, on.frame().midY()}), e.accent))
            << str(b.colorAt({on.frame().x + 6, on.frame().midY()}));
        EXPECT_TRUE(near(b.colorAt({off.frame().maxX() - 6, off.frame().midY()}), e.offTrack, 6.0 / 255))
            << str(b.colorAt({off.frame().maxX() - 6, off.frame().midY()}));
        // maxX − 11 is half the 22-point height in from the right, which is the centre of the knob
        // of a switch that is on. A red channel above 0.85 means the knob is light in both
        // schemes.
        EXPECT_GT(b.colorAt({on.frame().maxX() - 11, on.frame().midY()}).r, 0.85);

        // Rows: the switch ends 10 points inside the section's box, label text is drawn.
        auto section = h->find(Query::text("Başlangıç")).parent();
        ASSERT_TRUE(section);
        auto label = h->find(Query::text("Menü çubuğunda göster") && Query::role(Role::text));
        Rect l = label.frame();
        bool ink = false;
        Color text = Color::primary().resolved(e.scheme);
        // Scans the label's middle row from left to right. It stops at the first pixel darker than
        // 0.4 in light or lighter than 0.6 in dark, which shows that glyphs were actually drawn.
        for (double x = l.x; x < l.maxX() && !ink; ++x)
            ink = e.scheme == ColorScheme::light ? b.colorAt({x, l.midY()}).r < 0.4 : b.colorAt({x, l.midY()}).r > 0.6;
        EXPECT_TRUE(ink);
        EXPECT_EQ(label.foregroundColor(), text);

        // 2×: the same layout at twice the pixels.
        Bitmap b2 = h->render(2);
        EXPECT_EQ(b2.pixelWidth(), 1520);
        EXPECT_TRUE(near(b2.colorAt({on.frame().x + 6, on.frame().midY()}), e.accent));
        EXPECT_TRUE(near(b2.colorAt({745, 545}), e.background));
    }
}

TEST_F(RenderTest, FortyRowFormRendersEveryKindOfRow)
{
    // The benchmark's page, drawn once for a person to look at.
    std::vector<std::unique_ptr<base::Property<bool>>> flags;
    std::vector<std::unique_ptr<base::Property<double>>> levels;
    Children sections;
    // Builds 5 sections of 8 rows each. Even rows are toggles and odd rows are sliders, giving 20
    // of each, titled Ayar 1 to Ayar 40 in order.
    for (int s = 0; s < 5; ++s) {
        Children rows;
        for (int r = 0; r < 8; ++r) {
            std::string title = "Ayar " + std::to_string(s * 8 + r + 1);
            if (r % 2 == 0) {
                // Toggles at r = 0 and 4 start on, and those at r = 2 and 6 start off.
                flags.push_back(std::make_unique<base::Property<bool>>(r % 4 == 0));
                rows.push_back(Toggle(title, bind(*flags.back())));
            } else {
                // Slider values are 0.1, 0.3, 0.5 and 0.7 for r = 1, 3, 5 and 7.
                levels.push_back(std::make_unique<base::Property<double>>(0.1 * r));
                rows.push_back(Slider(bind(*levels.back()), {}, Text(title)));
            }
        }
        sections.push_back(Section("Bölüm " + std::to_string(s + 1), std::move(rows)));
    }
    auto h = host(Form(std::move(sections)), {1000, 680});
    ASSERT_TRUE(h->writePNG(outputDir() / "form-40.png"));
    EXPECT_EQ(h->findAll(Query::role(Role::toggle)).size(), 20u);
    // Rows below the fold are laid out too (scrolled out of view).
    EXPECT_GT(h->find(Query::text("Ayar 40") && Query::role(Role::slider)).frame().y, 680);
}

TEST_F(RenderTest, ShapesGradientsAndStrokes)
{
    // Places the shapes in a row with 10-point gaps. Each shape gets an id so its laid-out frame
    // can be looked up after rendering.
    auto h = host(
        HStack(
            {.spacing = 10},
            {
                Circle().fill(Color::red()).frame(40, 40).id(1),
                RoundedRectangle(10)
                    .fill(Paint::linear(
                        Gradient::colors({Color::black(), Color::white()}), UnitPoint::top(), UnitPoint::bottom()))
                    .frame(40, 40)
                    .id(2),
                Capsule().strokeBorder(Color::blue(), 4).frame(60, 30).id(3),
                Rectangle().fill(Color::green()).frame(40, 40).clipShape(Circle()).id(4),
            }),
        {300, 80});
    Bitmap b = h->render();
    Rect c = h->find(Query::id(1)).frame();
    // The circle's centre must match the expected value for Color::red(), while its frame's corner
    // at (x + 1, y + 1) falls outside the circle.
    EXPECT_TRUE(near(b.colorAt(c.center()), Color::rgb8(255, 59, 48)));
    EXPECT_LT(b.colorAt({c.x + 1, c.y + 1}).r, 0.95) << "outside the circle: the background";
    Rect g = h->find(Query::id(2)).frame();
    // The gradient runs from black at the top to white at the bottom. A point 8 points below the
    // top must therefore be darker than a point 8 points above the bottom.
    EXPECT_LT(b.colorAt({g.midX(), g.y + 8}).r, b.colorAt({g.midX(), g.maxY() - 8}).r);
    Rect s = h->find(Query::id(3)).frame();
    // The 4-point border starts at the capsule's top edge, so y + 2 lies in the middle of the
    // stroke.
    EXPECT_TRUE(near(b.colorAt({s.midX(), s.y + 2}), Color::rgb8(0, 122, 255)));
    EXPECT_TRUE(near(b.colorAt(s.center()), Color::rgb8(236, 236, 236))) << "a stroke only";
    Rect k = h->find(Query::id(4)).frame();
    // The rectangle's corner is cut away by the circular clip, while its centre keeps the green
    // fill.
    EXPECT_FALSE(near(b.colorAt({k.x + 1, k.y + 1}), Color::rgb8(40, 205, 65))) << "clipped to the circle";
    EXPECT_TRUE(near(b.colorAt(k.center()), Color::rgb8(40, 205, 65)));
}

TEST_F(RenderTest, SymbolsDrawAndUnknownNamesGetAPlaceholder)
{
    // Every listed name must be a known symbol. The host below then draws one known symbol and one
    // unknown name side by side.
    for (const char* name :
         {"gearshape", "speaker.wave.2.fill", "mic.slash.fill", "checkmark.circle.fill", "hifispeaker", "lifepreserver",
          "doc.on.clipboard", "hand.raised", "computermouse", "sun.max", "folder"})
        EXPECT_TRUE(hasSymbol(name)) << name;
    EXPECT_FALSE(hasSymbol("irvo.no.such.symbol"));
    auto h = host(
        HStack(
            {SystemImage("gearshape.fill").font(Font::system(30)).id(1),
             SystemImage("irvo.no.such.symbol").font(Font::system(30)).id(2)}),
        {200, 80});
    Bitmap b = h->render();
    for (int id : {1, 2}) {
        Rect r = h->find(Query::id(id)).frame();
        EXPECT_EQ(r.height, 36); // 1.2 × the point size
        // Counts pixels in the frame whose red is below 0.5. More than 20 shows that ink was
        // drawn, whether for the real symbol or for the placeholder.
        int dark = 0;
        for (double y = r.y; y < r.maxY(); ++y)
            for (double x = r.x; x < r.maxX(); ++x)
                dark += b.colorAt({x, y}).r < 0.5;
        EXPECT_GT(dark, 20) << id;
    }
}

TEST_F(RenderTest, ShadowsAreRenderedOnceAndReused)
{
    base::Property<int> look {0};
    // Reads the property in its body, so setting the property rebuilds the card with a new fill.
    struct Card : Component {
        explicit Card(base::Property<int>& l)
            : look(&l)
        {
        }
        base::Property<int>* look;
        View body(Context&) const override
        {
            return RoundedRectangle(8)
                .fill(look->get() ? Color::red() : Color::white())
                .frame(80, 50)
                .shadow(Color(0, 0, 0, 0.5), 6, 0, 3)
                .id(1);
        }
    };
    auto h = host(View(Card(look)), {200, 120});
    Bitmap first = h->render();
    Node* card = h->find(Query::id(1)).get();
    // After the first render the card node holds a cached shadow surface. Its pointer identifies
    // that cached image across later renders.
    ASSERT_TRUE(card && card->shadowCache);
    cairo_surface_t* cached = card->shadowCache.surface();
    Rect r = h->find(Query::id(1)).frame();
    // A point 3 points below the card's bottom edge must be darkened by the shadow compared with
    // the background.
    EXPECT_LT(first.colorAt({r.midX(), r.maxY() + 3}).r, 0.85) << "shadow below the card";
    h->render();
    // A second render with nothing changed must keep the same shadow surface.
    EXPECT_EQ(h->find(Query::id(1)).get()->shadowCache.surface(), cached);
    // Changing the fill and settling rebuilds the card, and the shadow surface must then be a new
    // one.
    look.set(1);
    settle();
    h->render();
    EXPECT_NE(h->find(Query::id(1)).get()->shadowCache.surface(), cached);
}

TEST_F(RenderTest, RenderViewDrawsAnyTreeAtEitherScale)
{
    // renderView draws a bare tree without a host. The 20×10 view is centred in the 40×30 area,
    // spanning x 10–30 and y 10–20, so (20, 15) is its middle and (2, 2) is background at both
    // scales.
    Bitmap one = renderView(View(Color::red()).frame(20, 10), {40, 30}, ColorScheme::dark, 1);
    Bitmap two = renderView(View(Color::red()).frame(20, 10), {40, 30}, ColorScheme::dark, 2);
    EXPECT_EQ(one.pixelWidth(), 40);
    EXPECT_EQ(two.pixelWidth(), 80);
    for (const Bitmap* b : {&one, &two}) {
        EXPECT_TRUE(near(b->colorAt({20, 15}), Color::rgb8(255, 69, 58))) << "the dark appearance's red";
        EXPECT_TRUE(near(b->colorAt({2, 2}), Color::rgb8(41, 41, 41)));
    }
}

namespace {

// Tints every pixel by its first argument, and marks the left half by position.
Rgba tintLeft(Point p, Rgba color, std::span<const ShaderArgument> args)
{
    // Positions are local to the view, so x < 50 is the left half of a 100-point view. That half
    // takes the first argument's r, g and b at full alpha; args must hold at least one argument.
    if (p.x < 50)
        return {args[0][0], args[0][1], args[0][2], 1};
    return color;
}

// Shows the layer as seen 10 points to the right.
Rgba shiftRight(Point p, const LayerSampler& layer, std::span<const ShaderArgument>)
{
    // For the last 10 points of the view this reads beyond its right edge. That is why the effect
    // is declared with a 10-point sample offset.
    return layer.sample({p.x + 10, p.y});
}

} // namespace

TEST_F(RenderTest, ColourAndLayerEffectsRunTheLibrarysFunctionsOnEveryPixel)
{
    auto& library = ShaderLibrary::defaultLibrary();
    // Registers both functions in the process-wide default library. The views below refer to them
    // only by these names.
    library.registerColorEffect("test.tintLeft", tintLeft);
    library.registerLayerEffect("test.shiftRight", shiftRight);

    // The argument {0, 0, 1, 1} makes tintLeft paint blue.
    const Shader tint {"test.tintLeft", {{0, 0, 1, 1}}};
    // With zero spacing the views occupy x 0–100, 100–200, 200–250 and 250–300, and the sample
    // points below rely on this.
    auto h = host(
        HStack(
            {.spacing = 0},
            {
                View(Color(1, 0, 0)).frame(100, 40).colorEffect(tint).id(1),
                HStack({.spacing = 0}, {View(Color(0, 1, 0)).frame(10, 40), View(Color(1, 1, 0)).frame(90, 40)})
                    .layerEffect(Shader {"test.shiftRight", {}}, {10, 0})
                    .id(2),
                View(Color(1, 0, 0)).frame(50, 40).colorEffect(Shader {"test.missing", {}}),
                View(Color(1, 0, 0)).frame(50, 40).colorEffect(tint, false),
            }),
        {300, 40});
    h->update();
    Bitmap b = h->render(2);
    // Positions are local to the view: its left half is tinted.
    EXPECT_TRUE(near(b.colorAt({10, 20}), Color(0, 0, 1))) << str(b.colorAt({10, 20}));
    // x 90 lies in the right half of the first view, so it keeps its red.
    EXPECT_TRUE(near(b.colorAt({90, 20}), Color(1, 0, 0)));
    // The layer effect reads the green strip 10 points away, and its padding.
    EXPECT_TRUE(near(b.colorAt({100 + 1, 20}), Color(1, 1, 0))) << str(b.colorAt({101, 20}));
    // An unknown function or a disabled effect leaves the content as it is.
    EXPECT_TRUE(near(b.colorAt({210, 20}), Color(1, 0, 0)));
    // This view passes false, which disables an effect that is otherwise known.
    EXPECT_TRUE(near(b.colorAt({260, 20}), Color(1, 0, 0)));

    // The view tree keeps each call's arguments.
    auto tinted = h->find(Query::id(1));
    ASSERT_EQ(tinted.shaders().size(), 1u);
    EXPECT_EQ(tinted.shaders()[0], tint);
    // maxSampleOffset reports the {10, 0} offset that was passed to layerEffect.
    EXPECT_EQ(h->find(Query::id(2)).maxSampleOffset(), Size(10, 0));
}

TEST_F(RenderTest, AHostedViewIsCutByItsMask)
{
    // A 100×100 layer view with one blue layer covering it. The representable's update function
    // sets the mask on it.
    struct Plate : LayerView {
        Plate()
            : LayerView({100, 100})
        {
            addLayer(Color(0, 0, 1), 0);
            setFrame(0, {0, 0, 100, 100});
        }
    };
    Path circle;
    // The ellipse is inscribed in the 100×100 frame, so the corner point (3, 3) falls outside the
    // mask and shows the white background.
    circle.addEllipse({0, 0, 100, 100});
    auto h = host(
        Representable<Plate>([] { return std::make_shared<Plate>(); }, [circle](Plate& p) { p.setMask(circle); })
            .background(Color(1, 1, 1)),
        {100, 100});
    h->update();
    Bitmap b = h->render(1);
    EXPECT_TRUE(near(b.colorAt({50, 50}), Color(0, 0, 1)));
    EXPECT_TRUE(near(b.colorAt({3, 3}), Color(1, 1, 1))) << "outside the mask";
}

TEST_F(RenderTest, BlurIsThreeClampedBoxMeansPerChannel)
{
    // The reference: each pass averages 2r + 1 neighbours along a line, the
    // edge pixel standing in for those beyond it, rounding down.
    auto reference = [](std::vector<uint8_t> px, int w, int h, int r) {
        // Blurs one line of count pixels, reading channel c at position k through `at`. Clamping k
        // to 0..count−1 repeats the edge pixel, and integer division rounds down. For example, r =
        // 1 over values 10, 20, 40 at i = 0 sums 10 + 10 + 20 = 40 and stores 13.
        auto pass = [&](int count, auto at) {
            std::vector<uint8_t> line(size_t(count) * 4);
            for (int i = 0; i < count; ++i)
                for (int c = 0; c < 4; ++c) {
                    int sum = 0;
                    for (int k = i - r; k <= i + r; ++k)
                        sum += at(std::clamp(k, 0, count - 1), c);
                    line[size_t(i) * 4 + c] = uint8_t(sum / (2 * r + 1));
                }
            return line;
        };
        // Each of the three rounds is a horizontal pass over every row followed by a vertical pass
        // over every column. All four channels are treated alike.
        for (int round = 0; round < 3; ++round) {
            for (int y = 0; y < h; ++y) {
                auto line = pass(w, [&](int x, int c) { return px[(size_t(y) * w + x) * 4 + c]; });
                std::copy(line.begin(), line.end(), px.begin() + ptrdiff_t(y) * w * 4);
            }
            for (int x = 0; x < w; ++x) {
                auto line = pass(h, [&](int y, int c) { return px[(size_t(y) * w + x) * 4 + c]; });
                for (int y = 0; y < h; ++y)
                    for (int c = 0; c < 4; ++c)
                        px[(size_t(y) * w + x) * 4 + c] = line[size_t(y) * 4 + c];
            }
        }
        return px;
    };
    struct Case {
        int w, h;
        double radius;
    };
    // Wider and narrower than the window, odd sizes, and a window past both edges.
    for (const Case& k : {Case {37, 23, 6}, Case {5, 40, 14}, Case {64, 3, 3}, Case {9, 9, 40}}) {
        SCOPED_TRACE(std::to_string(k.w) + "x" + std::to_string(k.h) + " radius " + std::to_string(k.radius));
        // Fills the surface bytes and a packed copy from the same pseudo-random sequence. Surface
        // rows are addressed by stride, while the copy's rows are exactly w × 4 bytes.
        Bitmap b = Bitmap::create(k.w, k.h, 1);
        // cairo requires a flush before the data is touched directly and mark_dirty after it is
        // written.
        cairo_surface_flush(b.surface());
        unsigned char* data = cairo_image_surface_get_data(b.surface());
        const int stride = cairo_image_surface_get_stride(b.surface());
        std::vector<uint8_t> px(size_t(k.w) * k.h * 4);
        uint32_t seed = 12345;
        for (int y = 0; y < k.h; ++y)
            for (int x = 0; x < k.w * 4; ++x) {
                // A linear congruential step from a fixed seed, so every run gets the same data.
                // The top byte of each state becomes the pixel byte.
                seed = seed * 1664525 + 1013904223;
                px[size_t(y) * k.w * 4 + x] = data[y * stride + x] = uint8_t(seed >> 24);
            }
        cairo_surface_mark_dirty(b.surface());
        blurImageSurface(b.surface(), k.radius);
        // The box radius is half the requested radius, rounded, with a minimum of 1: radius 6
        // gives 3, 14 gives 7, 3 gives 2 and 40 gives 20. The last is a window wider than the 9×9
        // image in both directions.
        const auto expected = reference(px, k.w, k.h, std::max(1, int(std::lround(k.radius / 2))));
        int wrong = 0;
        for (int y = 0; y < k.h; ++y)
            for (int x = 0; x < k.w * 4; ++x)
                wrong += data[y * stride + x] != expected[size_t(y) * k.w * 4 + x];
        EXPECT_EQ(wrong, 0);
    }
}

// The scratch a blur keeps for the next frame goes at a sweep once no blur
// used it since the mark.
TEST_F(RenderTest, TheBlurScratchGoesAtASweepOnceUnused)
{
    // Sweeps once with a fresh mark so that scratch kept by earlier tests is released before
    // anything is counted.
    base::dropCachesUnusedSince(base::markCacheEpoch());
    Bitmap b = Bitmap::create(600, 400, 1);
    blurImageSurface(b.surface(), 12);
    // The mark is taken between the two blurs, so the second blur counts as a use since the mark.
    uint64_t mark = base::markCacheEpoch();
    blurImageSurface(b.surface(), 12);
    EXPECT_EQ(base::dropCachesUnusedSince(mark), 0u) << "used since the mark";
    mark = base::markCacheEpoch();
    // No blur follows this mark, so the scratch is released and its size returned. That size is at
    // least 600 × 400 × 4 bytes for the 600×400 image.
    EXPECT_GE(base::dropCachesUnusedSince(mark), size_t(600 * 400 * 4));
    EXPECT_EQ(base::dropCachesUnusedSince(mark), 0u) << "nothing left to let go";
}

TEST_F(RenderTest, AProminentButtonIsFilledRedWhenDestructiveAndWithTheAccentOtherwise)
{
    // Runs in both schemes because red and the accent resolve to different values in each.
    for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        auto h = host(
            HStack(
                {.spacing = 10},
                {
                    Button("Sil", ButtonRole::destructive, [] {}).buttonStyle(ButtonStyle::borderedProminent).id(1),
                    Button("Kaydet", [] {}).buttonStyle(ButtonStyle::borderedProminent).id(2),
                }),
            {300, 60}, scheme);
        Bitmap b = h->render();
        Rect destructive = h->find(Query::id(1)).frame();
        Rect plain = h->find(Query::id(2)).frame();
        // Beside the title, inside the bezel.
        EXPECT_TRUE(near(b.colorAt({destructive.x + 4, destructive.midY()}), Color::red().resolved(scheme)))
            << str(b.colorAt({destructive.x + 4, destructive.midY()}));
        EXPECT_TRUE(near(b.colorAt({plain.x + 4, plain.midY()}), Color::accent().resolved(scheme)))
            << str(b.colorAt({plain.x + 4, plain.midY()}));
    }
}

TEST_F(RenderTest, AScrollViewThatScrollsShowsItsScrollerWhereItIs)
{
    // White content in a 200 × 100 view: the scroller's place on its trailing
    // edge (the top, then the bottom once scrolled to the end) turns grey;
    // content that fits, or a view without indicators, shows none.
    auto scroller = [&](double contentHeight, bool indicators, double scrolled) {
        // The content is a white view of the given height inside a 200×100 vertical scroll view
        // with a white background. Any pixel near the trailing edge that is not white is therefore
        // the scroller.
        auto h = host(
            ScrollView(View(Color(1, 1, 1)).frame(200, contentHeight), Axis::vertical, indicators)
                .background(Color(1, 1, 1)),
            {200, 100});
        h->update();
        if (scrolled != 0) {
            // A 400-point content in a 100-point view can move at most 300 points, so a wheel
            // delta of 300 reaches the end.
            h->scrollWheel({100, 50}, 0, scrolled);
            h->update();
        }
        Bitmap b = h->render(2);
        // x 194.5 is 5.5 points in from the right edge. y 10 and y 90 sit near the top and the
        // bottom of the track.
        return std::pair {b.colorAt({194.5, 10}), b.colorAt({194.5, 90})};
    };
    const Color white(1, 1, 1);
    const auto [top, bottom] = scroller(400, true, 0);
    EXPECT_FALSE(near(top, white)) << "at the top";
    EXPECT_TRUE(near(bottom, white));
    const auto [topScrolled, bottomScrolled] = scroller(400, true, 300);
    EXPECT_TRUE(near(topScrolled, white));
    EXPECT_FALSE(near(bottomScrolled, white)) << "at the bottom";
    EXPECT_TRUE(near(scroller(100, true, 0).first, white)) << "nothing to scroll";
    EXPECT_TRUE(near(scroller(400, false, 0).first, white)) << "indicators off";
}

namespace {

// A rectangle given in device pixels rather than points, as read by Bitmap::pixel.
struct Pixels {
    int x, y, width, height;
};

// Within a level of rounding: a layer cut at a fraction of a pixel may round
// its edge the other way.
bool near(const Color& a, const Color& b)
{
    // 1.5/255 allows one 8-bit level of difference on every channel. Unlike the fixture's near,
    // this one also checks alpha.
    constexpr double level = 1.5 / 255;
    return std::abs(a.r - b.r) <= level && std::abs(a.g - b.g) <= level && std::abs(a.b - b.b) <= level
        && std::abs(a.a - b.a) <= level;
}

// How many pixels of `a` and `b` differ within `r`.
int64_t differingIn(const Bitmap& a, const Bitmap& b, Pixels r)
{
    // Flushes both surfaces so pending drawing reaches memory before pixel() reads it.
    cairo_surface_flush(a.surface());
    cairo_surface_flush(b.surface());
    int64_t n = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
            n += !near(a.pixel(x, y), b.pixel(x, y));
    return n;
}

// Runs body against a dark-scheme GraphicsContext over a new bitmap, with the cairo context scaled
// so body draws in points. The context is destroyed and the surface flushed before returning, so
// the pixels can be read at once.
Bitmap drawnWith(int w, int h, double scale, const std::function<void(GraphicsContext&)>& body)
{
    Bitmap b = Bitmap::create(w, h, scale);
    cairo_t* cr = cairo_create(b.surface());
    cairo_scale(cr, scale, scale);
    GraphicsContext g(cr, ColorScheme::dark, scale);
    body(g);
    cairo_destroy(cr);
    cairo_surface_flush(b.surface());
    return b;
}

} // namespace

// A kept, filtered layer draws what a fresh one does, through any clip; it is
// filtered again only when it lands otherwise on the device's pixels.
TEST_F(RenderTest, AKeptLayerIsFilteredOnceAndDrawsAsAFreshOne)
{
    int bodies = 0;
    // Counts its own runs. It sets an alpha threshold and a blur filter, then fills a rounded rect
    // that reaches past the layer's top-left corner and an ellipse.
    const auto liquid = [&](GraphicsContext& layer) {
        ++bodies;
        layer.addAlphaThresholdFilter(0.5, Color::black());
        layer.addBlurFilter(6);
        layer.fill(Path().addRoundedRect({-10, -10, 40, 50}, 10, true), Paint(Color::black()));
        layer.fill(Path().addEllipse({30, 4, 30, 30}), Paint(Color::black()));
    };
    const Rect area {0, 0, 70, 40};
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const int w = int(100 * scale), h = int(60 * scale);
        // fresh draws the layer with no cache, clipped to area, and serves as the reference
        // picture.
        const auto fresh = [&](Point at) {
            return drawnWith(w, h, scale, [&](GraphicsContext& g) {
                g.translate(at.x, at.y);
                g.clip(Path().addRect(area));
                g.drawLayer(liquid);
            });
        };
        LayerCache kept;
        // fromKept draws through the LayerCache shared across calls. The optional damage rect
        // clips before the translate, in untranslated coordinates, as a window's redraw region
        // would.
        const auto fromKept = [&](Point at, std::optional<Rect> damage) {
            return drawnWith(w, h, scale, [&](GraphicsContext& g) {
                if (damage)
                    g.clip(Path().addRect(*damage));
                g.translate(at.x, at.y);
                g.drawLayer(kept, area, liquid);
            });
        };
        const Pixels all {0, 0, w, h};
        bodies = 0;
        EXPECT_EQ(differingIn(fromKept({5, 6}, std::nullopt), fresh({5, 6}), all), 0);
        // The cached draw and the fresh reference each run the body once, giving 2.
        EXPECT_EQ(bodies, 2);
        // A part drawn again, as a window redraws only what changed.
        const Rect damage {40, 10, 20, 15};
        // The damage rect {40, 10, 20, 15} in points becomes {80, 20, 40, 30} in pixels at 2×,
        // which is the region compared.
        Bitmap part = fromKept({5, 6}, damage);
        EXPECT_EQ(
            differingIn(part, fresh({5, 6}), {int(40 * scale), int(10 * scale), int(20 * scale), int(15 * scale)}), 0);
        // (20, 20) in points lies outside the damage rect, so it must stay fully transparent.
        EXPECT_EQ(part.pixel(int(20 * scale), int(20 * scale)).a, 0) << "nothing outside the clip";
        // Moved by whole pixels: the same picture; by a fraction of one: filtered again.
        EXPECT_EQ(differingIn(fromKept({8, 9}, std::nullopt), fresh({8, 9}), all), 0);
        // From 2, the damaged redraw reuses the cache while its reference runs once, and the
        // whole-point move reuses it again while its reference runs once, giving 4. A move by
        // whole points is also a move by whole pixels at both scales.
        EXPECT_EQ(bodies, 4);
        EXPECT_EQ(differingIn(fromKept({8.25, 9}, std::nullopt), fresh({8.25, 9}), all), 0);
        // A 0.25-point move is a quarter or half pixel, so the cached draw runs the body again
        // along with the reference, giving 6.
        EXPECT_EQ(bodies, 6);
    }
}

// Layers of one colour are filled together where that draws the same
// pixels as one fill each: not where they touch or overlap.
TEST_F(RenderTest, ALayerViewDrawsAsOneFillPerLayer)
{
    struct Bars : LayerView {
        Bars()
            : LayerView({120, 40})
        {
        }
    } bars;
    // The first green bar stands alone, while the next three touch (x 10.5–16.5 and 16.5–22.5) or
    // overlap (20–26). Two red bars sit at fractional positions, and a wide green bar has square
    // corners. Grouping must not change any pixel where translucent fills meet.
    const std::vector<LayerView::Layer> layers {
        {{2, 10, 6, 20}, Color(0.2, 0.8, 0.3, 0.7), 3},   {{10.5, 6, 6, 28}, Color(0.2, 0.8, 0.3, 0.7), 3},
        {{16.5, 8, 6, 24}, Color(0.2, 0.8, 0.3, 0.7), 3}, {{20, 12, 6, 16}, Color(0.2, 0.8, 0.3, 0.7), 3},
        {{30, 10, 6, 20}, Color(0.9, 0.1, 0.1, 0.5), 2},  {{40.25, 4, 6, 32}, Color(0.9, 0.1, 0.1, 0.5), 2},
        {{50, 10, 60, 20}, Color(0.2, 0.8, 0.3, 0.7), 0},
    };
    // The value returned by addLayer identifies the new layer for setFrame.
    for (const auto& l : layers)
        bars.setFrame(bars.addLayer(l.background, l.cornerRadius), l.frame);
    for (double scale : {1.0, 2.0}) {
        SCOPED_TRACE(scale);
        const int w = int(120 * scale), h = int(40 * scale);
        const auto drawn = drawnWith(w, h, scale, [&](GraphicsContext& g) { bars.draw(g, {0, 0}); });
        // The reference fills each layer separately, in order, with the same rounded-rect path and
        // colour. Zero differing pixels means grouping still composited overlapping layers twice.
        const auto oneByOne = drawnWith(w, h, scale, [&](GraphicsContext& g) {
            for (const auto& l : layers)
                g.fill(Path().addRoundedRect(l.frame, l.cornerRadius, false), Paint(l.background));
        });
        EXPECT_EQ(differingIn(drawn, oneByOne, {0, 0, w, h}), 0);
    }
}
