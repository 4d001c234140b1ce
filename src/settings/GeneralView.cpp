/*
 * Builds the General settings page from services found in the environment and writes each change
 * straight back to them. The language and theme sections subscribe to their stores' revisions, so
 * a choice made elsewhere rebuilds them. The menu-bar and boost controls read and write `Defaults`
 * directly and register their keys with the shared `DefaultsWatch`. The login item is read once
 * into view state and set again after each toggle from what the system reports. The reset button
 * opens a confirmation alert whose callback empties the mixer's live and stored tables and then
 * asks the mixer to reconcile.
 */
#include "settings/GeneralView.h"

#include "app/AppLanguage.h"
#include "app/AppTheme.h"
#include "app/DefaultsWatch.h"
#include "app/LanguageStore.h"
#include "app/Localization.h"
#include "app/StoredJson.h"
#include "app/ThemeStore.h"
#include "appkit/Alert.h"
#include "base/Defaults.h"
#include "base/Text.h"
#include "controls/NoticeRow.h"
#include "controls/PageFooter.h"
#include "controls/PageHeader.h"
#include "controls/SearchAnchor.h"
#include "maintenance/Updater.h"
#include "mixer/AppAudioSettings.h"
#include "mixer/Mixer.h"
#include "onboarding/ThemePicker.h"
#include "platform/Locale.h"
#include "platform/LoginItems.h"
#include "platform/Platform.h"
#include "support/SupportPin.h"
#include "ui/Views.h"

#include <chrono>

namespace irvo {

namespace general_view_detail {

    using namespace ui;

    View caption(std::string text)
    {
        return Text(std::move(text)).font(Font::caption()).foregroundColor(Color::secondary());
    }

    View languageSection(platform::Platform& platform, LanguageStore* store)
    {
        if (store)
            (void)store->revision.get();
        // With no stored choice the picker shows the language detected from the system's preferred
        // list, so a user who never chose still sees a selection.
        const AppLanguage shown = AppLanguage::chosen(platform.defaults)
                                      .value_or(AppLanguage::detected(platform.locale.preferredLanguages()));
        Children options;
        for (AppLanguage language : AppLanguage::allCases())
            options.push_back(Text(std::string(language.nativeName())).tag(std::string(language.rawValue())));
        // The getter is fixed for this build; a pick goes to the store, whose revision change
        // rebuilds the section with the new value. An unknown raw value or a missing store makes
        // the pick do nothing.
        Binding<std::string> selection(std::string(shown.rawValue()), [store](std::string raw) {
            if (auto language = AppLanguage::fromRawValue(raw); language && store)
                store->set(*language);
        });
        return Section(
            Text(L("Dil")),
            {searchAnchor(Picker(L("Uygulama dili"), std::move(selection), std::move(options)), "Uygulama dili")},
            caption(L("Değişiklik hemen uygulanır.")));
    }

    View appearanceSection(platform::Platform& platform, ThemeStore* store)
    {
        // Subscribing to the theme store's revision is what refreshes the picker after a card
        // applies a theme, since the binding's setter does nothing.
        if (store)
            (void)store->revision.get();
        // A card applies its theme itself; the binding only shows the choice.
        Binding<AppTheme::Value> selection(
            AppTheme::chosen(platform.defaults).value_or(AppTheme::system), [](AppTheme::Value) {});
        return Section(
            L("Görünüm"),
            {View(ThemePicker(std::move(selection), 128))
                 .frame(Frame {.maxWidth = infinity, .alignment = Alignment::center()})
                 .padding(Edges::vertical, 6)});
    }

    std::string lastCheckText(const platform::Platform& platform, base::Date date)
    {
        // Check time minus now, so a check five minutes ago gives about -300 seconds.
        const double seconds = std::chrono::duration<double>(date - platform.clock.now()).count();
        const std::string language(AppLanguage::current().rawValue());
        return base::format(L("Son denetim: %@"), {base::arg(base::relativeTime(seconds, language))});
    }

    View updatesSection(platform::Platform& platform, Updater* updater)
    {
        Children rows {LabeledContent(L("Sürüm"), Updater::version(platform.application))};
        // No updater, or one without a controller, leaves the section with only the version and a
        // notice.
        std::shared_ptr<UpdateController> controller = updater ? updater->controller : nullptr;
        if (controller) {
            rows.push_back(searchAnchor(
                Toggle(
                    L("Güncellemeleri otomatik denetle"),
                    Binding<bool>(
                        controller->automaticallyChecksForUpdates(),
                        [controller](bool on) { controller->setAutomaticallyChecksForUpdates(on); })),
                "Güncellemeleri otomatik denetle"));
            Children label {Text(L("Güncellemeler"))};
            // The last-check line appears only once a check has a date.
            if (auto last = controller->lastUpdateCheckDate())
                label.push_back(caption(lastCheckText(platform, *last)));
            // `updater` is non-null in this branch because the controller was taken from it; the
            // button follows its `canCheck` property.
            rows.push_back(HStack(
                {VStack({.alignment = HAlign::leading, .spacing = 2}, std::move(label)), Spacer(),
                 Button(L("Şimdi Denetle"), [controller, &defaults = platform.defaults] {
                     // The desk may have released a pin meanwhile.
                     SupportPin::pollLock(defaults);
                     controller->checkForUpdates();
                 }).disabled(!updater->canCheck.get())}));
        } else {
            rows.push_back(View(NoticeRow(
                "hammer.fill", Color::secondary(),
                L("Geliştirme sürümü: güncellemeler yalnızca yayın betiğiyle oluşturulan sürümde etkindir."))));
        }
        return Section(L("Güncellemeler"), std::move(rows));
    }

} // namespace general_view_detail

bool GeneralView::loginItemEnabled(platform::Platform& platform)
{
    // Any status other than `enabled` counts as off.
    return platform.loginItems.mainAppStatus() == platform::LoginItems::Status::enabled;
}

void GeneralView::setLaunchAtLogin(platform::Platform& platform, bool on) const
{
    auto& items = platform.loginItems;
    auto result = on ? items.registerMainApp() : items.unregisterMainApp();
    // Success clears an earlier error; a failure keeps its error text in view state for the notice
    // row under the toggle.
    if (result)
        loginError.set(std::nullopt);
    else
        loginError.set(base::format(L("Girişte başlatma ayarlanamadı: %@"), {base::arg(result.error())}));
    // The toggle is set from the status read back afterwards, not from `on`, so a change that did
    // not take effect shows as it really stands.
    launchAtLogin.set(items.mainAppStatus() == platform::LoginItems::Status::enabled);
}

void GeneralView::askToReset(platform::Platform& platform, Mixer* mixer) const
{
    // Without a mixer in the environment the button does nothing and no alert appears.
    if (!mixer)
        return;
    confirmReset.set(true);
    auto alert = std::make_shared<ui::Alert>(platform);
    alert->messageText = L("Tüm uygulama ses ayarları sıfırlansın mı?");
    alert->addButton(L("Sıfırla"), ui::ButtonRole::destructive);
    alert->addButton(L("Vazgeç"), ui::ButtonRole::cancel);
    // The alert keeps itself alive until it is answered; it is let go on the
    // next loop turn, outside its own call.
    auto keep = std::make_shared<std::shared_ptr<ui::Alert>>(alert);
    alert->beginModal([keep, platform = &platform, mixer, confirm = confirmReset](ui::AlertResult result) {
        confirm.set(false);
        // Reset was added first, so only that answer clears anything; Cancel only drops the
        // confirmation flag.
        if (result.isFirstButton()) {
            // The live table is emptied and an empty table is stored under the same key, so the
            // reset also holds after a relaunch; `reconcile` then runs against the emptied table.
            mixer->settings.set({});
            StoredJson(platform->defaults, Mixer::appAudioSettingsKey, "ses")
                .save(mixerSettings::encode(mixerSettings::AppTable {}));
            mixer->reconcile();
        }
        platform->mainLoop.post([alert = std::move(*keep)] {});
    });
}

ui::View GeneralView::body(ui::Context& cx) const
{
    using namespace ui;
    using namespace general_view_detail;
    platform::Platform* platform = cx.envIf<platform::Platform>();
    // Without a platform the page renders nothing.
    if (!platform)
        return EmptyView();
    base::Defaults& defaults = platform->defaults;
    // Made on the first build, before anything reads it, so asks for no rebuild.
    if (!launchAtLogin.property().peek())
        launchAtLogin.property().set(loginItemEnabled(*platform));
    // Registering both keys lets a write to them from elsewhere rebuild this page.
    if (DefaultsWatch* watch = DefaultsWatch::shared()) {
        watch->track(showMenuBarKey);
        watch->track(maxBoostKey);
    }

    // The setter captures a copy of the page; its `State` members share storage with this one, so
    // the copy's `setLaunchAtLogin` updates what this page shows. An unread state shows as off.
    Children startup {searchAnchor(
        Toggle(
            L("Girişte başlat"),
            Binding<bool>(
                launchAtLogin.get().value_or(false),
                [page = *this, platform](bool on) { page.setLaunchAtLogin(*platform, on); })),
        "Girişte başlat")};
    if (auto error = loginError.get())
        startup.push_back(View(NoticeRow("exclamationmark.triangle.fill", Color::orange(), *error)));
    startup.push_back(searchAnchor(
        Toggle(
            L("Menü çubuğunda göster"),
            Binding<bool>(
                defaults.boolValue(showMenuBarKey, true), [&defaults](bool on) { defaults.set(showMenuBarKey, on); })),
        "Menü çubuğunda göster"));

    // Only an unset key falls back to 1.5; a stored value other than 1.0, 1.5 or 2.0 matches none
    // of the three options.
    const double maxBoost = defaults.has(maxBoostKey) ? defaults.doubleValue(maxBoostKey, 1.5) : 1.5;
    View boost = searchAnchor(
        Picker(
            L("En yüksek ses düzeyi"),
            Binding<double>(maxBoost, [&defaults](double value) { defaults.set(maxBoostKey, value); }),
            {Text(L("%100 (yükseltme yok)")).tag(1.0), Text("%150").tag(1.5), Text("%200").tag(2.0)}),
        "En yüksek ses düzeyi");
    View reset = HStack(
        {Text(L("Kayıtlı uygulama ayarları")), Spacer(),
         Button(L("Tümünü Sıfırla…"), [page = *this, platform, mixer = cx.envIf<Mixer>()] {
             page.askToReset(*platform, mixer);
         })});

    return Form({
        Section({View(PageHeader(Page::general))}),
        languageSection(*platform, cx.envIf<LanguageStore>()),
        appearanceSection(*platform, cx.envIf<ThemeStore>()),
        Section(View(), std::move(startup), caption(L("Pencereyi kapatsanız da ayarlarınız çalışmaya devam eder."))),
        updatesSection(*platform, cx.envIf<Updater>()),
        Section(L("Uygulama Sesleri"), {std::move(boost), std::move(reset)}),
        PageFooter(),
    });
}

} // namespace irvo
