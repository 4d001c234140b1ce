/*
 * Builds the equaliser page and its sub-views from the Equalizer and DeviceStore in the
 * environment. Each control captures a raw pointer to the Equalizer and calls its methods
 * directly, so the Equalizer must outlive the page and its dialog. Only the save flow uses page
 * state: the Save As button clears `savingName` and sets `isSaving`. `askForPresetName` then shows
 * an Alert and keeps it in `dialog`, and its completion writes the name back and clears
 * `isSaving`.
 */
#include "mixer/EqualizerView.h"

#include "app/Localization.h"
#include "appkit/Alert.h"
#include "audio/DeviceStore.h"
#include "controls/PageFooter.h"
#include "controls/PageHeader.h"
#include "controls/SearchAnchor.h"
#include "controls/SettingsIcon.h"
#include "mixer/EQPanel.h"
#include "mixer/Equalizer.h"
#include "platform/Platform.h"
#include "ui/Views.h"

namespace irvo {

namespace equalizer_view_detail {
    using namespace ui;

    View captionText(const std::string& text)
    {
        return Text(text).font(Font::caption()).foregroundStyle(Color::secondary());
    }

    // Opens the save dialog; on "Kaydet" a non-empty trimmed name becomes a
    // user preset and the current one.
    void askForPresetName(
        platform::Platform* platform, Equalizer& equalizer, State<std::string> savingName, State<bool> isSaving,
        State<std::shared_ptr<Alert>> dialog)
    {
        // Without a platform no dialog can be built, so no dialog appears.
        if (!platform)
            return;
        auto alert = std::make_shared<Alert>(*platform);
        alert->messageText = L("Hazır ayarı kaydet");
        alert->informativeText = L("Geçerli bant ayarları yeni bir hazır ayar olarak kaydedilir.");
        alert->alertStyle = AlertStyle::informational;
        alert->textFieldPlaceholder = L("Ad");
        // Pre-fills the text field with the name kept from the last dialog; the Save As button
        // clears it first.
        alert->text = savingName.get();
        alert->addButton(L("Kaydet"));
        alert->addButton(L("Vazgeç"), ButtonRole::cancel);
        Equalizer* eq = &equalizer;
        // The completion stores the typed text whichever button closed the dialog. It saves a
        // preset only for the first button ("Kaydet") and only when the trimmed name is not empty.
        // It always ends the saving state.
        alert->beginModal([eq, savingName, isSaving](AlertResult result) {
            savingName.set(result.text);
            if (result.isFirstButton())
                if (auto name = EqualizerView::trimmedName(result.text); !name.empty())
                    eq->saveCurrent(name);
            isSaving.set(false);
        });
        // Keeping the alert in page state holds a reference to it while it is modal.
        dialog.set(std::move(alert));
    }
}

using namespace equalizer_view_detail;

std::string EqualizerView::trimmedName(const std::string& typed)
{
    // Example: "  Bass \t" gives first = 2 and last = 5, so substr(2, 4) yields "Bass". All spaces
    // and tabs give npos here and an empty name.
    const auto first = typed.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return typed.substr(first, typed.find_last_not_of(" \t") - first + 1);
}

ui::View PresetMenu::body(ui::Context& cx) const
{
    auto& equalizer = cx.env<Equalizer>();
    Equalizer* eq = &equalizer;
    const auto current = equalizer.presetID.get();
    // `current` is captured by reference; this is sound only because the lambda runs inside this
    // body call. A checkmark marks the item whose id equals the current preset id.
    auto item = [eq, &current](const EQPreset& preset) {
        // A stack rather than a Label, so that the menu item keeps the name as its title.
        View label = current == preset.id ? HStack({SystemImage("checkmark"), Text(preset.name)}) : Text(preset.name);
        return Button(std::move(label), [eq, preset] { eq->select(preset); });
    };
    Children items;
    for (const auto& preset : EQPreset::builtIn())
        items.push_back(item(preset));
    const auto& user = equalizer.userPresets.get();
    if (!user.empty()) {
        Children mine;
        for (const auto& preset : user)
            mine.push_back(item(preset));
        items.push_back(Section(L("Benim Ayarlarım"), std::move(mine)));
    }
    // The menu's title is the current preset's name. It reads "Özel" when the gains match no
    // preset or the id names no known preset.
    const auto shown = equalizer.preset(current);
    return MenuButton(shown ? shown->name : L("Özel"), std::move(items)).fixedSize().id("presets");
}

ui::View DeviceProfileRow::body(ui::Context& cx) const
{
    auto& equalizer = cx.env<Equalizer>();
    Equalizer* eq = &equalizer;
    Children choices {
        Text(L("Genel ayarı kullan")).tag(DeviceEQProfile::global()),
        Text(L("Kapalı")).tag(DeviceEQProfile::off()),
        Divider(),
    };
    // Built-in presets come first, then the user's, each tagged with its profile value, so the
    // picker's selection round-trips through DeviceEQProfile.
    auto presets = EQPreset::builtIn();
    const auto& user = equalizer.userPresets.get();
    presets.insert(presets.end(), user.begin(), user.end());
    for (const auto& preset : presets)
        choices.push_back(Text(preset.name).tag(DeviceEQProfile::preset(preset.id)));

    // The uid is copied so that the setter does not refer back to this component.
    const std::string uid = device.uid;
    auto selection = Binding<Tag>(Tag(equalizer.profile(uid)), [eq, uid](Tag t) {
        // A tag that is not a DeviceEQProfile, such as the divider's, changes nothing.
        if (const auto* profile = t.as<DeviceEQProfile>())
            eq->setProfile(*profile, uid);
    });
    View label = HStack(
        {.spacing = 10},
        {
            SystemImage(device.symbolName(AudioScope::output))
                .foregroundStyle(Color::secondary())
                .frame(Frame {.width = 22}),
            Text(device.name),
        });
    return Picker(std::move(label), selection, std::move(choices));
}

ui::View EqualizerView::body(ui::Context& cx) const
{
    auto& equalizer = cx.env<Equalizer>();
    auto& devices = cx.env<DeviceStore>();
    Equalizer* eq = &equalizer;
    const bool enabled = equalizer.isEnabled.get();

    // Flipping the toggle assigns `isEnabled`, which saves and notifies even when the value is
    // unchanged.
    View switchRow = HStack(
                         {.spacing = 12},
                         {
                             SettingsIcon("slider.vertical.3", Color::purple(), 32),
                             VStack(
                                 {.alignment = HAlign::leading, .spacing = 1},
                                 {
                                     Text(L("Ekolayzer")),
                                     captionText(L("Tüm uygulamaların sesine uygulanır")),
                                 }),
                             Spacer(),
                             searchAnchor(
                                 Toggle(L("Ekolayzer"), Binding<bool>(enabled, [eq](bool on) { eq->isEnabled = on; }))
                                     .toggleStyle(ToggleStyle::switchStyle)
                                     .labelsHidden()
                                     .id("switch"),
                                 "Ekolayzer"),
                         })
                         .padding(Edges::vertical, 2);

    Children presetControls {
        View(PresetMenu()),
        Button(
            L("Farklı Kaydet…"),
            [eq, platform = cx.envIf<platform::Platform>(), savingName = savingName, isSaving = isSaving,
             dialog = dialog] {
                // Clearing the name before setting `isSaving` makes each dialog open empty, not
                // with the last typed text.
                savingName.set(std::string());
                isSaving.set(true);
                askForPresetName(platform, *eq, savingName, isSaving, dialog);
            })
            .id("saveAs"),
        Button(L("Sıfırla"), [eq] { eq->reset(); }).id("reset"),
    };
    // Delete appears only when the current preset is a user preset. The button holds a copy of the
    // preset, so it stays valid if the list changes.
    if (auto current = equalizer.preset(equalizer.presetID.get()); current && !current->isBuiltIn)
        presetControls.push_back(
            Button(SystemImage("trash"), ButtonRole::destructive, [eq, p = *current] { eq->deletePreset(p); })
                .help(L("Hazır ayarı sil"))
                .id("delete"));

    Children profiles;
    // One profile row per output device, identified by the device id so that rows keep their
    // identity as devices come and go.
    for (const auto& device : devices.outputDevices.get())
        profiles.push_back(View(DeviceProfileRow(device)).id(device.id));

    // When the switch is off, the band panel is only dimmed to 0.45 opacity and stays editable.
    return Form({
        Section({View(PageHeader(Page::equalizer))}),
        Section({
            std::move(switchRow),
            LabeledContent(L("Hazır Ayar"), HStack({.spacing = 8}, std::move(presetControls))),
        }),
        Section(
            EmptyView(), {View(EQPanel()).opacity(enabled ? 1 : 0.45).padding(Edges::vertical, 6).id("panel")},
            captionText(L("Bantları sürükleyin, sıfırlamak için çift tıklayın."))),
        Section(
            Text(L("Aygıt Profilleri")), std::move(profiles),
            captionText(L("Aygıta özel ayar, o aygıta geçince otomatik uygulanır."))),
        PageFooter(),
    });
}

} // namespace irvo
