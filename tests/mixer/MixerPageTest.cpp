/*
 * Tests the Mixer page end to end. Each test starts the mixer through PageFixture, usually
 * launches one playing app and shows a MixerView. It then moves a slider, taps a button or menu,
 * or changes the model, calls settle(), and checks both the Mixer's state and what the page shows.
 * Rows are found by the app's bundle id and controls inside them by role. The page reads the Mixer
 * and device models, which is why one test drops the page before stopping them.
 */
#include "PageFixture.h"

#include "mixer/MixerView.h"
#include "sim/SimWorkspace.h"

#include <limits>

using namespace irvo;
using namespace irvo::test;
using ui::Query;
using ui::Role;

namespace {

class MixerPageTest : public PageFixture {
protected:
    // Music playing, the Mixer page on screen.
    void showWithMusic()
    {
        // refresh() runs before show() so the app is already in the mixer's list when the view is
        // built.
        start();
        launchPlaying("com.apple.Music", 1000, 0.5f);
        mixer->refresh();
        show(MixerView());
    }
    ui::NodeRef row(const std::string& id) { return find(Query::id(id)); }
    ui::NodeRef slider(const std::string& id) { return row(id).find(Query::role(Role::slider)); }
    AppAudioSettings music() { return mixer->settingsFor(app("com.apple.Music")); }
};

TEST_F(MixerPageTest, TheAppSliderSnapsNearFullVolumeAndStoresWhatItSends)
{
    showWithMusic();
    struct Case {
        double moved;
        float sent;
        bool stored;
    };
    // 0.98 and 1.02 both arrive as exactly 1.0 and leave no entry, while 0.96 is kept as sent, so
    // the snap reaches at least 0.02 but less than 0.04 either side of unity. 1.2 is above unity
    // and is stored.
    for (auto c :
         {Case {0.5, 0.5f, true}, Case {0.98, 1.0f, false}, Case {0.96, 0.96f, true}, Case {1.02, 1.0f, false},
          Case {1.2, 1.2f, true}}) {
        SCOPED_TRACE(c.moved);
        slider("com.apple.Music").setValue(c.moved);
        settle();
        EXPECT_EQ(music().volume, c.sent);
        EXPECT_EQ(mixer->settings.get().contains("com.apple.Music"), c.stored);
    }
    // What the row shows follows the model.
    EXPECT_DOUBLE_EQ(slider("com.apple.Music").value(), 1.2f);
    // After the last case at 1.2, the label shows 120 with the percent sign before the number.
    EXPECT_EQ(row("com.apple.Music").find(Query::id("percent")).text(), "%120");
}

TEST_F(MixerPageTest, TheSliderReachesTheHighestAppVolumeAndFollowsItsChanges)
{
    // Absent gives 1.5, 2.0 and 1.0 are used as they stand, 0.5 is raised to 1.0 so the slider
    // always reaches unity, and infinity falls back to 1.5.
    struct Case {
        std::optional<double> maxBoost;
        double top;
    };
    // A stored value that is no finite number leaves the default rather than an endless slider.
    for (auto c :
         {Case {std::nullopt, 1.5}, Case {2.0, 2.0}, Case {1.0, 1.0}, Case {0.5, 1.0},
          Case {std::numeric_limits<double>::infinity(), 1.5}}) {
        SCOPED_TRACE(c.maxBoost.value_or(-1));
        if (c.maxBoost)
            defaults().set(Mixer::maxBoostKey, *c.maxBoost);
        else
            defaults().remove(Mixer::maxBoostKey);
        page.reset(); // the page goes before the models it reads
        // Each case gets a freshly started mixer and page, so the maximum is read at start.
        stop();
        showWithMusic();
        EXPECT_DOUBLE_EQ(control(slider("com.apple.Music")).maximum, c.top);
    }
    // Another writer (the General page, remote support) changes it while shown.
    defaults().set(Mixer::maxBoostKey, 2.0);
    // No restart here: the slider maximum follows the stored key within one settle.
    settle();
    EXPECT_DOUBLE_EQ(control(slider("com.apple.Music")).maximum, 2.0);
}

TEST_F(MixerPageTest, BoostColoursThePercentageAndTheSliderFill)
{
    showWithMusic();
    defaults().set(Mixer::maxBoostKey, 2.0);
    settle();
    struct Case {
        float volume;
        std::optional<ui::Color> colour;
    };
    // With maxBoost 2.0, 1.001 is still uncoloured, 1.5 is orange and 1.51 red. An uncoloured
    // label uses the secondary colour and an uncoloured fill the accent.
    for (auto c : {Case {1.001f, std::nullopt}, Case {1.5f, ui::Color::orange()}, Case {1.51f, ui::Color::red()}}) {
        SCOPED_TRACE(c.volume);
        mixer->setVolume(c.volume, app("com.apple.Music"));
        settle();
        auto percent = row("com.apple.Music").find(Query::id("percent"));
        EXPECT_EQ(percent.foregroundColor(), resolved(c.colour.value_or(ui::Color::secondary())));
        // The fill at the slider's start is drawn in the boost colour, else the accent.
        auto frame = slider("com.apple.Music").frame();
        // The pixel is taken 6 points in from the slider's left edge, inside the fill at every
        // volume here, and compared per channel within 0.08.
        auto pixel = page->render().colorAt({frame.x + 6, frame.midY()});
        const auto expected = resolved(c.colour.value_or(ui::Color::accent()));
        EXPECT_NEAR(pixel.r, expected.r, 0.08);
        EXPECT_NEAR(pixel.g, expected.g, 0.08);
        EXPECT_NEAR(pixel.b, expected.b, 0.08);
    }
}

TEST_F(MixerPageTest, MuteDimsTheSliderAndMovingItUnmutes)
{
    showWithMusic();
    auto mute = row("com.apple.Music").find(Query::id("mute")).find(Query::role(Role::button));
    EXPECT_EQ(mute.help(), "Sessize Al");
    mute.tap();
    settle();
    EXPECT_TRUE(music().muted);
    mute = row("com.apple.Music").find(Query::id("mute")).find(Query::role(Role::button));
    // Once muted, the help text changes, the icon turns red and the volume area drops to 0.45
    // opacity.
    EXPECT_EQ(mute.help(), "Sesi Aç");
    EXPECT_EQ(mute.find(Query::role(Role::image)).foregroundColor(), resolved(ui::Color::red()));
    EXPECT_DOUBLE_EQ(row("com.apple.Music").find(Query::id("volume")).opacity(), 0.45);

    // Moving the slider while muted both unmutes and sets 0.4, and the volume area returns to full
    // opacity.
    slider("com.apple.Music").setValue(0.4);
    settle();
    EXPECT_FALSE(music().muted);
    EXPECT_FLOAT_EQ(music().volume, 0.4f);
    EXPECT_DOUBLE_EQ(row("com.apple.Music").find(Query::id("volume")).opacity(), 1.0);
}

TEST_F(MixerPageTest, TheOutputMenuSendsTheAppToADeviceAndBack)
{
    showWithMusic();
    row("com.apple.Music").find(Query::role(Role::menu)).tap();
    ASSERT_TRUE(page->isMenuOpen());
    auto titles = page->menuTitles();
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Sistem Varsayılanı (MacBook Pro Hoparlörü)"), titles.end());
    ASSERT_TRUE(page->chooseMenuItem("Harici Kulaklık"));
    settle();
    // Choosing the headphones stores their UID as the app's output, and the status line shows the
    // device's name.
    EXPECT_EQ(music().outputUID, std::optional<std::string>(headphonesUID));
    EXPECT_EQ(row("com.apple.Music").find(Query::id("status")).text(), "Harici Kulaklık");

    // A stored device that went away: the status falls back, the menu marks nothing.
    audio().unplug(headphones);
    settle();
    EXPECT_EQ(row("com.apple.Music").find(Query::id("status")).text(), "Çalıyor");

    row("com.apple.Music").find(Query::role(Role::menu)).tap();
    // The reset item returns every setting to default, so the app's entry leaves the table.
    ASSERT_TRUE(page->chooseMenuItem("Varsayılana Döndür"));
    settle();
    EXPECT_FALSE(mixer->settings.get().contains("com.apple.Music"));
}

TEST_F(MixerPageTest, WithoutAppsOrADefaultOutputThePageSaysSo)
{
    start();
    show(MixerView());
    EXPECT_TRUE(find(Query::text("Şu anda ses çalan bir uygulama yok")));
    EXPECT_TRUE(find(Query::text("Bir uygulama ses çalmaya başladığında burada görünür.")));

    launchPlaying("com.apple.Music");
    mixer->refresh();
    // With all three outputs gone there is no default device, and the menu's default entry shows a
    // dash where a device name goes.
    audio().unplug(hdmi);
    audio().unplug(headphones);
    audio().unplug(speakers);
    settle();
    EXPECT_FALSE(find(Query::text("Şu anda ses çalan bir uygulama yok")));
    EXPECT_TRUE(find(Query::text("Çıkış aygıtı yok")));
    EXPECT_TRUE(find(Query::text("Donanım ses denetimi yok")));
    row("com.apple.Music").find(Query::role(Role::menu)).tap();
    auto titles = page->menuTitles();
    EXPECT_NE(std::find(titles.begin(), titles.end(), "Sistem Varsayılanı (—)"), titles.end());
}

TEST_F(MixerPageTest, TheDefaultOutputRowUsesHardwareOrSoftwareVolume)
{
    showWithMusic();
    EXPECT_TRUE(find(Query::text("Sistem ses düzeyi")));
    // On the speakers the master slider sets the device's hardware volume directly.
    find(Query::id("masterSlider")).find(Query::role(Role::slider)).setValue(0.3);
    settle();
    EXPECT_FLOAT_EQ(*devices->output.get().volume, 0.3f);

    // HDMI has no hardware volume: the row drives the mixer's software volume.
    audio().userSetDefault(platform::hal::selector::defaultOutputDevice, hdmi);
    // On HDMI the row's slider and mute write the mixer's software volume for that UID, and the
    // mute button is enabled.
    settle();
    EXPECT_TRUE(find(Query::text("Yazılımsal ses düzeyi")));
    EXPECT_EQ(find(Query::text("LG UltraFine")).text(), "LG UltraFine");
    auto mute = find(Query::id("masterMute")).find(Query::role(Role::button));
    EXPECT_FALSE(mute.isDisabled());
    find(Query::id("masterSlider")).find(Query::role(Role::slider)).setValue(0.6);
    settle();
    ASSERT_TRUE(mixer->softwareVolume(hdmiUID));
    EXPECT_FLOAT_EQ(mixer->softwareVolume(hdmiUID)->volume, 0.6f);
    mute.tap();
    settle();
    EXPECT_TRUE(mixer->softwareVolume(hdmiUID)->muted);
}

TEST_F(MixerPageTest, TheHardwareMuteButtonIsDisabledWithoutASettableMute)
{
    sim::DeviceSpec spec = sim::DeviceSpec::speakers("NoMute", "Hoparlör", platform::hal::transport::usb);
    // With this device plugged in before start, the master mute button is disabled.
    spec.output.mute->settable = false;
    audio().plug(spec, true);
    start();
    show(MixerView());
    EXPECT_TRUE(find(Query::id("masterMute")).find(Query::role(Role::button)).isDisabled());
}

TEST_F(MixerPageTest, ThePageOnScreenMakesTheMixerPollFast)
{
    start();
    // Polling is slow until the page shows, fast while it is visible, and slow again once
    // setVisible(false) has settled.
    EXPECT_EQ(mixer->pollingInterval(), Mixer::slowPolling);
    show(MixerView());
    EXPECT_TRUE(mixer->pageVisible());
    EXPECT_EQ(mixer->pollingInterval(), Mixer::fastPolling);
    page->setVisible(false);
    settle();
    EXPECT_FALSE(mixer->pageVisible());
    EXPECT_EQ(mixer->pollingInterval(), Mixer::slowPolling);
}

TEST_F(MixerPageTest, ATapErrorShowsWithTheWayToThePrivacySettings)
{
    showWithMusic();
    EXPECT_FALSE(find(Query::text("Gizlilik Ayarlarını Aç")));
    // Setting lastError directly shows its text with a button that opens the audio capture privacy
    // pane, checked as the workspace's last opened URL.
    mixer->lastError.set(std::string("Ses yakalama izni yok"));
    settle();
    EXPECT_TRUE(find(Query::text("Ses yakalama izni yok")));
    find(Query::text("Gizlilik Ayarlarını Aç")).tap();
    ASSERT_FALSE(mac->workspace().openedURLs().empty());
    EXPECT_EQ(
        mac->workspace().openedURLs().back(),
        "x-apple.systempreferences:com.apple.preference.security?Privacy_AudioCapture");
}

} // namespace
