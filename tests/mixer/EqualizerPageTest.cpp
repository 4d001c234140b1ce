/*
 * Shows EqualizerView in the page fixture and drives it the way a user would: opening the preset
 * menu, saving through an alert whose answer is queued first, dragging and double-tapping the
 * vertical gain sliders, hovering for the value bubble and picking per-output profiles. Each
 * interaction is followed by settle, so the view and the equaliser model agree before they are
 * checked. A separate test checks ResponseCurve against a direct evaluation of each band's filter.
 * The last test checks that each search entry for the mixer and equalizer pages lands on an
 * anchor.
 */
#include "PageFixture.h"

#include "mixer/EQPanel.h"
#include "mixer/EqualizerView.h"
#include "mixer/MixerView.h"
#include "settings/SettingsSearch.h"

#include <cmath>
#include <complex>
#include <numbers>

using namespace irvo;
using namespace irvo::test;
using ui::Query;
using ui::Role;

namespace {

class EqualizerPageTest : public PageFixture {
protected:
    // The fixture is started and the equaliser page shown in the constructor, so each test begins
    // on that page.
    EqualizerPageTest()
    {
        start();
        show(EqualizerView());
    }
    // The preset menu's title and, once opened, its items.
    std::string menuTitle() { return find(Query::id("presets")).find(Query::role(Role::menu)).text(); }
    // Opens the menu, takes its item titles and closes it again, so the next tap on the menu
    // starts from a closed state.
    std::vector<std::string> openPresetMenu()
    {
        find(Query::id("presets")).find(Query::role(Role::menu)).tap();
        auto titles = page->menuTitles();
        page->closeMenu();
        return titles;
    }
    // The ten band sliders after the preamp.
    ui::NodeRef gainSlider(int index) { return page->findAll(Query::type<VerticalGainSlider>()).at(size_t(index)); }
    // Slider 0 is the preamp, so band b is slider b + 1.
    ui::NodeRef band(int b) { return gainSlider(b + 1); }
    // Drags a slider's knob from its place to the height that stands for `value`.
    void dragTo(const ui::NodeRef& slider, double pointerY)
    {
        const auto f = slider.frame();
        // The drag starts at the knob height for 0 dB on a -12 to +12 range.
        const double from = VerticalGainSlider::knobY(0, f.height, -12, 12);
        slider.drag({f.width / 2, from}, {f.width / 2, pointerY});
        settle();
    }
    double heightOf(const ui::NodeRef& slider, double value)
    {
        const double h = slider.frame().height;
        // Maps a value to a y position with a 7-point margin at each end: +12 dB is at y = 7 and
        // -12 dB at h - 7. For h = 200, +6 dB gives 186 · 0.25 + 7 = 53.5.
        return (h - 14) * (1 - (value + 12) / 24) + 7;
    }
    void saveAs(const std::string& typed, const std::string& button = "Kaydet")
    {
        // The alert's answer is queued before the button is tapped, so the alert finds it when it
        // opens.
        mac->application().enqueueAlertAnswer({.buttonTitle = button, .text = typed});
        find(Query::id("saveAs")).find(Query::role(Role::button)).tap();
        advance(1);
        settle();
    }
};

TEST_F(EqualizerPageTest, ThePresetMenuListsTheBuiltInsThenTheUsersPresets)
{
    auto titles = openPresetMenu();
    // With no user presets, the menu holds just the thirteen built-in presets and no user section.
    ASSERT_EQ(titles.size(), 13u);
    EXPECT_EQ(titles[0], "Düz"); // the current one, marked, keeps its name
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Benim Ayarlarım"), 0);
    EXPECT_EQ(menuTitle(), "Düz");

    equalizer->setGain(2.5, 3);
    settle();
    // A gain that matches no preset gives the custom title, and the delete button is hidden.
    EXPECT_EQ(menuTitle(), "Özel");
    EXPECT_FALSE(find(Query::id("delete")));

    // Leading and trailing spaces and the tab are trimmed from the typed name.
    saveAs("  Akşam\t ");
    ASSERT_EQ(equalizer->userPresets.get().size(), 1u);
    EXPECT_EQ(equalizer->userPresets.get()[0].name, "Akşam");
    EXPECT_EQ(menuTitle(), "Akşam");
    titles = openPresetMenu();
    ASSERT_EQ(titles.size(), 15u); // the section's title, then its preset
    EXPECT_EQ(titles[13], "Benim Ayarlarım");
    EXPECT_EQ(titles[14], "Akşam");
    EXPECT_TRUE(find(Query::id("delete")));
}

TEST_F(EqualizerPageTest, ANameOfSpacesOrACancelSavesNothing)
{
    equalizer->setGain(4, 0);
    settle();
    // A name of only whitespace trims to nothing, and the next answer presses the cancel button;
    // neither saves a preset.
    saveAs(" \t ");
    saveAs("Gece", "Vazgeç");
    EXPECT_TRUE(equalizer->userPresets.get().empty());
    // The gain change on band 0 matched no preset, and nothing saved since, so the mark is still
    // empty.
    EXPECT_EQ(equalizer->presetID.get(), std::nullopt);
    // Only the ends are trimmed; a newline inside the name stays.
    EXPECT_EQ(EqualizerView::trimmedName(" a\nb \t"), "a\nb");
}

TEST_F(EqualizerPageTest, PickingAPresetSwitchesTheEqualiserOnAndDeletingAUserPresetFallsBack)
{
    EXPECT_FALSE(equalizer->isEnabled.get());
    // While the equaliser is off, the panel is dimmed to 0.45 opacity; it goes back to full
    // opacity once on.
    EXPECT_DOUBLE_EQ(find(Query::id("panel")).opacity(), 0.45);
    find(Query::id("presets")).find(Query::role(Role::menu)).tap();
    // The preset picked here is the fourth built-in entry; picking it turns the equaliser on and
    // copies its gains.
    const auto rock = EQPreset::builtIn()[3];
    ASSERT_TRUE(page->chooseMenuItem(rock.name));
    settle();
    EXPECT_TRUE(equalizer->isEnabled.get());
    EXPECT_EQ(equalizer->gains.get(), rock.gains);
    EXPECT_DOUBLE_EQ(find(Query::id("panel")).opacity(), 1.0);

    equalizer->setGain(-3, 9);
    saveAs("Benim");
    const auto id = *equalizer->presetID.get();
    // The headphones' profile is pointed at the new user preset, so deleting that preset shows the
    // fallback.
    equalizer->setProfile(DeviceEQProfile::preset(id), headphonesUID);
    settle();
    find(Query::id("delete")).find(Query::role(Role::button)).tap();
    settle();
    // After deletion the gains are kept, so the title shows the custom name. The headphones'
    // profile falls back to global, in the model and in its picker.
    EXPECT_EQ(menuTitle(), "Özel");
    EXPECT_FALSE(find(Query::id("delete")));
    EXPECT_EQ(equalizer->profile(headphonesUID), DeviceEQProfile::global());
    auto row = find(Query::id(headphones)).find(Query::role(Role::picker));
    EXPECT_EQ(row.selection(), ui::Tag(DeviceEQProfile::global()));

    find(Query::id("reset")).find(Query::role(Role::button)).tap();
    settle();
    // Reset brings the gains back to flat, and the title follows.
    EXPECT_EQ(equalizer->gains.get(), std::vector<double>(10, 0.0));
    EXPECT_EQ(menuTitle(), "Düz");
}

TEST_F(EqualizerPageTest, EachOutputHasAProfilePicker)
{
    // Three outputs give three profile rows.
    EXPECT_EQ(page->findAll(Query::type<DeviceProfileRow>()).size(), 3u);
    auto picker = find(Query::id(hdmi)).find(Query::role(Role::picker));
    picker.pickTitle("Kapalı");
    settle();
    EXPECT_EQ(equalizer->profile(hdmiUID), DeviceEQProfile::off());
    picker.pickTitle(EQPreset::builtIn()[1].name);
    settle();
    EXPECT_EQ(equalizer->profile(hdmiUID), DeviceEQProfile::preset(EQPreset::builtIn()[1].id));
    // Choosing to follow the global setting removes the output's entry rather than storing a
    // global profile.
    picker.pickTitle("Genel ayarı kullan");
    settle();
    EXPECT_FALSE(equalizer->deviceProfiles.get().contains(hdmiUID));
}

TEST_F(EqualizerPageTest, BandSlidersStoreTenthsSnapToZeroAndStopAtTheEnds)
{
    struct Case {
        double pointerValue; // where the pointer is let go, in dB
        double stored;
    };
    // 3.46 and -5.04 round to tenths. 0.35 and -0.39 are close enough to zero to snap to it. 20
    // and -30 stop at ±12.
    for (auto c :
         {Case {3.46, 3.5}, Case {-5.04, -5.0}, Case {0.35, 0}, Case {-0.39, 0}, Case {20, 12}, Case {-30, -12}}) {
        SCOPED_TRACE(c.pointerValue);
        dragTo(band(4), heightOf(band(4), c.pointerValue));
        EXPECT_DOUBLE_EQ(equalizer->gains.get()[4], c.stored);
    }
    // Off, the panel still acts.
    EXPECT_FALSE(equalizer->isEnabled.get());

    equalizer->setGain(6, 4);
    settle();
    band(4).doubleTap();
    settle();
    // The last case left band 4 at -12; after setGain and a double-tap it is 0, so all ten bands
    // are flat again and the title follows.
    EXPECT_EQ(equalizer->gains.get()[4], 0);
    EXPECT_EQ(menuTitle(), "Düz");

    dragTo(gainSlider(0), heightOf(gainSlider(0), -7.26));
    // The preamp slider rounds to tenths too: -7.26 is stored as -7.3.
    EXPECT_DOUBLE_EQ(equalizer->preamp.get(), -7.3);
    gainSlider(0).doubleTap();
    settle();
    EXPECT_EQ(equalizer->preamp.get(), 0);
}

TEST_F(EqualizerPageTest, TheBubbleShowsTheValueWhileHovered)
{
    EXPECT_FALSE(band(2).find(Query::id("bubble")));
    band(2).hover(true);
    settle();
    EXPECT_TRUE(band(2).find(Query::text("0")));
    equalizer->setGain(3.5, 2);
    settle();
    EXPECT_TRUE(band(2).find(Query::text("+3.5")));
    band(2).hover(false);
    settle();
    EXPECT_FALSE(band(2).find(Query::id("bubble")));
    // Positive values get a plus sign and one decimal, and zero is shown as a bare "0".
    for (auto [value, text] : {std::pair {-12.0, "-12.0"}, std::pair {0.1, "+0.1"}, std::pair {0.0, "0"}})
        EXPECT_EQ(VerticalGainSlider::bubbleText(value), text);
}

// The curve is the filters' own response: checked against the 64-bit design of
// each band evaluated apart.
TEST(ResponseCurveTest, TheCurveIsTheFilterResponseClippedToTwelveDecibels)
{
    // Ten band gains with boosts, cuts and zeros mixed, so the sections interact.
    const std::vector<double> gains {6, 0, -4, 0, 3, 0, 0, -6, 0, 9};
    const auto sections = Equalizer::filters(gains, 48000);
    for (double hz : {32.0, 100.0, 250.0, 1000.0, 4000.0, 12000.0, 16000.0}) {
        SCOPED_TRACE(hz);
        double expected = 0;
        // w is the angular frequency per sample; z1 and z2 are e^(-jw) and e^(-2jw) on the unit
        // circle.
        const double w = 2 * std::numbers::pi * hz / 48000;
        const auto z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2 * w);
        for (int band = 0; band < 10; ++band) {
            const auto c = Equalizer::designBand(band, gains[size_t(band)], 48000);
            // Each band's coefficients are taken as b0, b1, b2, a1, a2 with a0 equal to one.
            // Adding the decibels of each section equals the decibels of the cascaded product.
            expected += 20 * std::log10(std::abs((c[0] + c[1] * z1 + c[2] * z2) / (1.0 + c[3] * z1 + c[4] * z2)));
        }
        EXPECT_NEAR(ResponseCurve::level(sections, hz), expected, 0.05);
    }

    const ui::Size size {400, 200};
    const std::vector<double> flat(10, 0.0);
    auto line = ResponseCurve::points(flat, size);
    // 161 points span 160 equal steps across the 400-point width, ending at x = 400.
    ASSERT_EQ(line.size(), 161u);
    for (auto p : line)
        EXPECT_DOUBLE_EQ(p.y, 100);
    EXPECT_DOUBLE_EQ(line.back().x, 400);

    // Three overlapping bands at +12 go past the top edge and are clipped there;
    // the column of band i is at 2^(5+i) Hz.
    std::vector<double> loud(10, 0.0);
    loud[4] = loud[5] = loud[6] = 12;
    auto clipped = ResponseCurve::points(loud, size);
    // The index is lround(160 · 5.5 / 10) = 88, the column of band 5. There the summed boost of
    // the three bands passes +12 dB and is drawn at the top edge, y = 0.
    EXPECT_DOUBLE_EQ(clipped[size_t(std::lround(160 * (5 + 5 - 4.5) / 10))].y, 0);
    // The right end of the axis, position 1, is expected to be 48000 / 2.1, about 22857 Hz.
    EXPECT_DOUBLE_EQ(ResponseCurve::frequency(1), 48000 / 2.1);
    for (auto [d, text] : {std::pair {12, "+12"}, std::pair {-6, "-6"}})
        EXPECT_EQ(ResponseGrid::label(d), text);
}

// Every setting the search finds on the two pages is a marked row there.
TEST_F(EqualizerPageTest, EverySearchEntryOfBothPagesHasItsAnchor)
{
    for (const auto& entry : SettingEntry::all()) {
        // Entries that belong to other pages are skipped.
        if (entry.page != Page::mixer && entry.page != Page::equalizer)
            continue;
        SCOPED_TRACE(entry.title);
        // Each entry is checked on its own page: the mixer page or the equaliser page.
        show(entry.page == Page::mixer ? ui::View(MixerView()) : ui::View(EqualizerView()));
        EXPECT_TRUE(find(Query::anchor(std::string(entry.title))));
    }
}

} // namespace
