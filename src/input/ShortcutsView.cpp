/*
 * Builds the Shortcuts settings page. The form holds the page header, the keyboard-indicator
 * switch, one row per listed shortcut, and the volume-key option, with a notice below it while the
 * option is on. ShortcutsView takes the ShortcutCenter, Mixer and KeyboardIndicator from the
 * environment. Each ShortcutRow reads its own switch from the centre, writes it back through
 * setEnabled, and shows the shortcut's key caps as KeyCap views.
 */
#include "input/ShortcutsView.h"

#include "app/Localization.h"
#include "app/Page.h"
#include "audio/DeviceStore.h"
#include "controls/NoticeRow.h"
#include "controls/PageFooter.h"
#include "controls/PageHeader.h"
#include "controls/SearchAnchor.h"
#include "input/KeyboardIndicator.h"
#include "input/ShortcutCenter.h"
#include "mixer/Mixer.h"
#include "ui/EnvironmentKeys.h"

namespace irvo {

using namespace ui;

namespace shortcuts_view_detail {
    // The title and the explanation are both localized here; the explanation is drawn as a
    // secondary caption.
    View switchLabel(const char* title, const char* explanation)
    {
        return VStack(
            {.alignment = HAlign::leading, .spacing = 2},
            {
                Text(L(title)),
                Text(L(explanation)).font(Font::caption()).foregroundStyle(Color::secondary()),
            });
    }

    View caption(std::string text)
    {
        return Text(std::move(text)).font(Font::caption()).foregroundStyle(Color::secondary());
    }

    // Whether the volume keys act right now: the default output is driven by
    // software volume.
    bool keysActNow(const Mixer& mixer)
    {
        const auto& devices = mixer.devices();
        // Read with get, the same observing read that isEnabled uses for revision, so a change of
        // default output or device list redraws the notice.
        const auto id = devices.defaultOutputID.get();
        for (const auto& device : devices.outputDevices.get())
            if (device.id == id)
                return mixer.usesSoftwareVolume(device.uid);
        // A default id that is not among the outputs counts as the keys not acting.
        return false;
    }

    View volumeKeyNotice(ShortcutCenter& shortcuts, const Mixer& mixer)
    {
        // Without trust, the notice asks for it; with trust, it says whether the keys act on the
        // current output.
        if (!shortcuts.isAccessibilityTrusted.get()) {
            // Held weakly so the button does not keep the centre alive.
            std::weak_ptr<ShortcutCenter> weak = shortcuts.weak_from_this();
            return HStack({
                              View(NoticeRow(
                                       "lock.fill", Color::orange(),
                                       L("Ses tuşlarını yakalamak için Erişilebilirlik izni gerekiyor.")))
                                  .layoutPriority(1),
                              Spacer(),
                              Button(
                                  L("İzin Ver…"),
                                  [weak] {
                                      if (auto center = weak.lock())
                                          center->requestAccessibility();
                                  })
                                  .fixedSize()
                                  .id("allow"),
                          })
                .id("notice");
        }
        // Both branches carry the id "notice", so the notice keeps one identity as its content
        // changes.
        return View(NoticeRow(
                        "checkmark.circle.fill", Color::green(),
                        keysActNow(mixer)
                            ? L("Etkin: ses tuşları şu anki aygıtın yazılımsal sesini ayarlıyor.")
                            : L("Hazır: donanım sesi olan aygıtlarda ses tuşları her zamanki gibi çalışır.")))
            .id("notice");
    }
}

using namespace shortcuts_view_detail;

View ShortcutsView::body(Context& cx) const
{
    auto& shortcuts = cx.env<ShortcutCenter>();
    auto& mixer = cx.env<Mixer>();
    auto& indicator = cx.env<KeyboardIndicator>();

    // Writes go through the indicator's setEnabled rather than straight to its isEnabled property.
    View indicatorToggle = searchAnchor(
        Toggle(
            switchLabel(
                "Caps Lock ve klavye dili göstergesi", "Caps Lock ve klavye dili değişince kısa bir gösterge çıkar."),
            Binding<bool>(indicator.isEnabled.get(), [&indicator](bool on) { indicator.setEnabled(on); })),
        "Caps Lock ve klavye dili göstergesi");

    Children rows;
    // listed leaves out the backward switcher, so there are twenty rows, each keyed by its raw
    // value.
    for (Shortcut shortcut : Shortcut::listed())
        rows.push_back(View(ShortcutRow(shortcut)).id(std::string(shortcut.rawValue())));

    // Assigning mediaKeysEnabled runs its saving callback, which stores the choice and adds or
    // removes the media-key tap.
    Children volumeKeys {
        searchAnchor(
            Toggle(
                switchLabel(
                    "Ses tuşlarını yazılımsal ses için kullan",
                    "HDMI ve DisplayPort ekranlarda ses tuşları Irvo'nun sesini ayarlar."),
                Binding<bool>(
                    shortcuts.mediaKeysEnabled.get(), [&shortcuts](bool on) { shortcuts.mediaKeysEnabled = on; })),
            "Ses tuşlarını yazılımsal ses için kullan"),
    };
    // The notice appears only while the option is on.
    if (shortcuts.mediaKeysEnabled.get())
        volumeKeys.push_back(volumeKeyNotice(shortcuts, mixer));

    return Form({
        Section({View(PageHeader(Page::shortcuts))}),
        Section({std::move(indicatorToggle)}),
        Section(
            Text(L("Genel Kısayollar")), std::move(rows),
            caption(L("Kısayollar her uygulamadayken çalışır. \"Öndeki uygulama\", o an kullandığınız uygulamadır "
                      "(ör. Safari'deyken Safari)."))),
        Section(L("Klavye Ses Tuşları"), std::move(volumeKeys)),
        PageFooter(),
    });
}

View ShortcutRow::body(Context& cx) const
{
    auto& shortcuts = cx.env<ShortcutCenter>();
    // Reading the switch observes the centre's revision: any change redraws the rows.
    const bool on = shortcuts.isEnabled(shortcut);
    Children caps;
    for (auto& key : shortcut.keys())
        caps.push_back(View(KeyCap(key)));
    // The binding captures the shortcut by value and the centre by reference, so a click stores
    // the switch and re-registers the hot key. The key caps dim to offOpacity while the switch is
    // off.
    return HStack({
        Toggle(
            shortcut.title(),
            Binding<bool>(on, [&shortcuts, s = shortcut](bool value) { shortcuts.setEnabled(value, s); }))
            .toggleStyle(ToggleStyle::checkbox)
            // The box before its title, as beside any other view in a row:
            // the boxes line up down the list, whatever the title's length.
            .environment(keys::inGroupedForm, false),
        Spacer(),
        HStack({.spacing = 3}, std::move(caps)).opacity(on ? 1.0 : offOpacity).id("keys"),
    });
}

View KeyCap::body(Context&) const
{
    // The frame is at least 22 points square, so single-symbol caps share one size, while longer
    // labels widen with 3 points of padding on each side.
    return Text(key)
        .font(Font::system(12, FontWeight::medium).design(FontDesign::rounded))
        .frame(Frame {.minWidth = 22, .minHeight = 22})
        .padding(Edges::horizontal, 3)
        .background(View(RoundedRectangle(5).fill(Color::primary().opacity(0.07)))
                        .shadow(Color::black().opacity(0.15), 0, 0, 1))
        .overlay(View(RoundedRectangle(5).strokeBorder(Color::primary().opacity(0.1), 1)));
}

} // namespace irvo
