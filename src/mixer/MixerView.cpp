/*
 * Builds the mixer page: a row for the default output's volume, an error notice when the mixer has
 * one, and one row per listed app with mute, slider, percentage and output menu. Rows take the
 * Mixer and the DeviceStore from the context and call back into them through raw pointers captured
 * in closures. Volume actions go through the Mixer's settings operations or a DefaultOutputVolume
 * built per action. The master row reads either the mixer's software volume table or the device's
 * hardware controls. While shown, the page tells the mixer it is visible and keeps a defaults
 * subscription that rebuilds the rows when maxBoost changes.
 */
#include "mixer/MixerView.h"

#include "app/Localization.h"
#include "audio/DefaultOutputVolume.h"
#include "audio/DeviceStore.h"
#include "base/Defaults.h"
#include "base/Text.h"
#include "controls/NoticeRow.h"
#include "controls/PageFooter.h"
#include "controls/PageHeader.h"
#include "controls/PercentText.h"
#include "controls/SearchAnchor.h"
#include "controls/SettingsIcon.h"
#include "mixer/Mixer.h"
#include "platform/Platform.h"
#include "ui/Views.h"

#include <cmath>

namespace irvo {

namespace mixer_view_detail {
    using namespace ui;

    // These widths are shared by the master and app rows so that their columns line up.
    constexpr double sliderWidth = 220;
    constexpr double percentWidth = 44;
    // The master row places a clear view of this width where app rows have their output menu.
    constexpr double menuWidth = 22;
    // The same string serves as the localized footer text and as the search anchor's key.
    constexpr const char* boostFooter = "%100 üzerindeki değerler sesi yükseltir.";

    // Matches defaultOutputID against the listed outputs; none when that id is not among them.
    std::optional<AudioDevice> defaultOutput(const DeviceStore& devices)
    {
        const auto id = devices.defaultOutputID.get();
        for (const auto& device : devices.outputDevices.get())
            if (device.id == id)
                return device;
        return std::nullopt;
    }

    // The app's icon as the workspace has it: its letters on its colour.
    View appIcon(const AudioApp& app, platform::Platform* platform)
    {
        platform::AppIcon icon;
        // Without a platform in the context, the icon stays default-constructed.
        if (platform)
            icon = app.icon(platform->workspace);
        // Red, green and blue are taken from the top three bytes and alpha is ignored. Example:
        // 0x3366CCFF gives 51, 102 and 204.
        const auto c = icon.rgba;
        const Color fill = Color::rgb8(int(c >> 24 & 0xFF), int(c >> 16 & 0xFF), int(c >> 8 & 0xFF));
        return ZStack({
                          RoundedRectangle(6).fill(fill),
                          Text(icon.label).font(Font::system(12, FontWeight::semibold)).foregroundStyle(Color::white()),
                      })
            .frame(28, 28);
    }

    // Shown in place of the rows when the app list is empty.
    View emptyState()
    {
        return HStack({
            Spacer(),
            VStack(
                {.spacing = 6},
                {
                    SystemImage("speaker.slash").font(Font::largeTitle()).foregroundStyle(Color::tertiary()),
                    Text(L("Şu anda ses çalan bir uygulama yok")).foregroundStyle(Color::secondary()),
                    Text(L("Bir uygulama ses çalmaya başladığında burada görünür."))
                        .font(Font::caption())
                        .foregroundStyle(Color::tertiary()),
                })
                .padding(Edges::vertical, 24),
            Spacer(),
        });
    }
}

using namespace mixer_view_detail;

// Example: 0.98 snaps to 1.0, while 0.96 stays as it is.
float mixerPage::snappedVolume(float value) { return std::abs(value - 1.0f) < 0.03f ? 1.0f : value; }

// Example: 1.2 is orange, 1.8 is red, and 1.0 has no colour. The 1.001 bound keeps a snapped 100%
// uncoloured.
std::optional<ui::Color> mixerPage::boostColor(float volume)
{
    if (volume > 1.5f)
        return ui::Color::red();
    if (volume > 1.001f)
        return ui::Color::orange();
    return std::nullopt;
}

ui::View MuteButton::body(ui::Context&) const
{
    auto symbol = isMuted ? SystemImage("speaker.slash.fill").foregroundStyle(Color::red())
                          : SystemImage("speaker.wave.2.fill").foregroundStyle(Color::secondary());
    return Button(std::move(symbol).frame(Frame {.width = 20}), action)
        .buttonStyle(ButtonStyle::borderless)
        .help(isMuted ? L("Sesi Aç") : L("Sessize Al"));
}

ui::View MasterVolumeRow::body(ui::Context& cx) const
{
    auto& devices = cx.env<DeviceStore>();
    auto& mixer = cx.env<Mixer>();
    const auto device = defaultOutput(devices);
    // Software volume applies only when there is a default output whose volume is not settable in
    // hardware.
    const bool software = device && mixer.usesSoftwareVolume(device->uid);
    const auto controls = devices.output.get();

    float level = 0;
    bool muted = false;
    if (software) {
        const auto& table = mixer.softwareVolumes.get();
        auto entry = table.find(device->uid);
        // A device with no stored entry shows at 100% unmuted, the same default Mixer::deviceGain
        // applies.
        level = entry != table.end() ? entry->second.volume : 1.0f;
        muted = entry != table.end() && entry->second.muted;
    } else {
        // On the hardware path, a volume that cannot be read shows as 0.
        level = controls.volume.value_or(0.0f);
        muted = controls.muted;
    }

    View label = HStack(
        {.spacing = 10},
        {
            SettingsIcon(device ? device->symbolName(AudioScope::output) : "hifispeaker.fill", Color::blue(), 28),
            VStack(
                {.alignment = HAlign::leading, .spacing = 1},
                {
                    Text(device ? device->name : L("Çıkış aygıtı yok")).lineLimit(1),
                    Text(software ? L("Yazılımsal ses düzeyi") : L("Sistem ses düzeyi"))
                        .font(Font::caption())
                        .foregroundStyle(software ? Color::blue() : Color::secondary()),
                }),
        });

    View controlsView;
    // Controls appear for software volume or for a readable, settable hardware volume; otherwise a
    // notice takes their place.
    if (software || (controls.volume && controls.canSetVolume)) {
        // Raw pointers are captured, and each action builds a fresh DefaultOutputVolume from the
        // store and the mixer.
        DeviceStore* store = &devices;
        Mixer* m = &mixer;
        controlsView = HStack(
            {.spacing = 10},
            {
                View(MuteButton(
                         muted,
                         [store, m] {
                             // The mute button is disabled only on the hardware path when the
                             // device cannot mute.
                             DefaultOutputVolume {*store, *m}.toggleMute();
                         }))
                    .disabled(!software && !controls.canMute)
                    .id("masterMute"),
                Slider(ui::Binding<float>(
                           level,
                           [store, m](float v) {
                               DefaultOutputVolume {*store, *m}.setVolume(v);
                           }))
                    .frame(Frame {.width = sliderWidth})
                    .id("masterSlider"),
                Text(percentText(level))
                    .monospacedDigit()
                    .foregroundStyle(Color::secondary())
                    .frame(Frame {.width = percentWidth, .alignment = Alignment::trailing()}),
                View(Color::clear()).frame(menuWidth, 1),
            });
    } else {
        controlsView = Text(L("Donanım ses denetimi yok")).font(Font::callout()).foregroundStyle(Color::secondary());
    }
    return HStack({std::move(label), Spacer(), std::move(controlsView)}).padding(Edges::vertical, 2);
}

ui::View AppOutputMenu::body(ui::Context& cx) const
{
    auto& devices = cx.env<DeviceStore>();
    auto& mixer = cx.env<Mixer>();
    const auto s = mixer.settingsFor(app);
    const auto current = defaultOutput(devices);

    // The first choice is tagged with an empty optional, so picking it calls setOutput with none.
    // Its label shows the current default's name, or a dash when there is no default.
    Children choices {
        Text(base::format(L("Sistem Varsayılanı (%@)"), {current ? current->name : std::string("—")}))
            .tag(std::optional<std::string>()),
        Divider(),
    };
    // Each device is tagged with its UID and identified by its device id.
    for (const auto& device : devices.outputDevices.get())
        choices.push_back(Text(device.name).tag(std::optional<std::string>(device.uid)).id(device.id));

    Mixer* m = &mixer;
    const AudioApp a = app;
    // A tag of any other type is ignored. A stored UID whose device is no longer listed matches no
    // entry.
    auto selection = Binding<Tag>(Tag(s.outputUID), [m, a](Tag t) {
        if (const auto* uid = t.as<std::optional<std::string>>())
            m->setOutput(*uid, a);
    });
    return MenuButton(
               SystemImage(s.outputUID ? "hifispeaker.fill" : "hifispeaker"),
               {
                   Picker(L("Çıkış"), selection, std::move(choices)).pickerStyle(PickerStyle::inlineStyle),
                   Divider(),
                   Button(L("Varsayılana Döndür"), [m, a] { m->reset(a); }),
               })
        .buttonStyle(ButtonStyle::borderless)
        .menuIndicatorHidden()
        .fixedSize()
        .help(L("Çıkış aygıtı"));
}

ui::View AppVolumeRow::body(ui::Context& cx) const
{
    auto& devices = cx.env<DeviceStore>();
    auto& mixer = cx.env<Mixer>();
    const auto& s = settings;
    Mixer* m = &mixer;
    const AudioApp a = app;

    // Shows playing or idle, replaced by the chosen device's name only while the store knows that
    // device.
    std::string status = app.isPlaying ? L("Çalıyor") : L("Beklemede");
    if (s.outputUID)
        if (auto device = devices.device(*s.outputUID))
            status = device->name;

    View label = HStack(
        {.spacing = 10},
        {
            appIcon(app, cx.envIf<platform::Platform>()),
            VStack(
                {.alignment = HAlign::leading, .spacing = 1},
                {
                    Text(app.name).lineLimit(1),
                    HStack(
                        {.spacing = 4},
                        {
                            Circle()
                                .fill(app.isPlaying ? Color::green() : Color::secondary().opacity(0.4))
                                .frame(6, 6)
                                .id("dot"),
                            Text(status).font(Font::caption()).foregroundStyle(Color::secondary()).id("status"),
                        }),
                }),
        });

    // The colour comes from the stored volume and tints both the slider and the percentage.
    const auto boost = mixerPage::boostColor(s.volume);
    // The range runs from 0 to the ceiling passed in, and moved values are snapped before
    // setVolume clamps them. A muted row is dimmed but stays active, and any positive value
    // unmutes it.
    View slider = Slider(
                      ui::Binding<float>(s.volume, [m, a](float v) { m->setVolume(mixerPage::snappedVolume(v), a); }),
                      SliderOptions {.minimum = 0, .maximum = ceiling})
                      .frame(Frame {.width = sliderWidth})
                      .opacity(s.muted ? 0.45 : 1);
    if (boost)
        slider = std::move(slider).tint(*boost);

    return HStack({
                      std::move(label),
                      Spacer(),
                      HStack(
                          {.spacing = 10},
                          {
                              View(MuteButton(s.muted, [m, a] { m->toggleMute(a); })).id("mute"),
                              std::move(slider).id("volume"),
                              Text(percentText(s.volume))
                                  .monospacedDigit()
                                  .foregroundStyle(boost.value_or(Color::secondary()))
                                  .frame(Frame {.width = percentWidth, .alignment = Alignment::trailing()})
                                  .id("percent"),
                              View(AppOutputMenu(app)).frame(Frame {.width = menuWidth}).id("output"),
                          }),
                  })
        .padding(Edges::vertical, 2)
        .contextMenu({Button(L("Varsayılana Döndür"), [m, a] { m->reset(a); })});
}

ui::View MixerView::body(ui::Context& cx) const
{
    auto& mixer = cx.env<Mixer>();
    Mixer* m = &mixer;
    platform::Platform* platform = cx.envIf<platform::Platform>();
    (void)boostRevision.get(); // a tracked read: a new "maxBoost" rebuilds the rows
    // Read once per rebuild and passed to every row, so all sliders share one range.
    const float ceiling = mixer.highestAppVolume();

    Children sections {
        Section({View(PageHeader(Page::mixer))}),
        Section({View(MasterVolumeRow())}),
    };
    // The notice shows the first error of the last reconciliation and offers the privacy settings.
    if (const auto error = mixer.lastError.get()) {
        sections.push_back(Section({
            View(NoticeRow("exclamationmark.triangle.fill", Color::orange(), *error)),
            Button(
                L("Gizlilik Ayarlarını Aç"),
                [platform] {
                    if (platform)
                        platform->workspace.openURL(privacyURL);
                })
                .id("privacy"),
        }));
    }
    Children rows;
    const auto& apps = mixer.apps.get();
    if (apps.empty())
        rows.push_back(emptyState().id("empty"));
    // Rows are identified by app id, so a row keeps its identity as the order changes.
    for (const auto& app : apps)
        rows.push_back(View(AppVolumeRow(app, ceiling, mixer.settingsFor(app))).id(app.id));
    sections.push_back(Section(
        Text(L("Uygulamalar")), std::move(rows),
        searchAnchor(Text(L(boostFooter)).font(Font::caption()).foregroundStyle(Color::secondary()), boostFooter)));
    sections.push_back(PageFooter());

    // Copies of the revision and subscription properties are captured by the appear and disappear
    // handlers.
    auto revision = boostRevision;
    auto watch = boostWatch;
    return Form(std::move(sections))
        .onAppear([m, revision, watch, platform] {
            // Marking the page visible switches the mixer to fast polling and refreshes the app
            // list.
            m->setPageVisible(true);
            // The subscription lives in watch. Each change of maxBoost bumps the revision that
            // body reads, which rebuilds the rows with the new ceiling.
            if (platform)
                watch.set(std::make_shared<base::Subscription>(
                    platform->defaults.observe(Mixer::maxBoostKey, [revision] { revision.set(revision.get() + 1); })));
        })
        .onDisappear([m, watch, alive = mixer.lifetime()] {
            // Releasing the subscription stops the rebuilds. The alive check is there because the
            // page may outlive the mixer.
            watch.set(nullptr);
            if (!alive.expired())
                m->setPageVisible(false);
        });
}

} // namespace irvo
