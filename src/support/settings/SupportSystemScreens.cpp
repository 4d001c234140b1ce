/*
 * Builds the pointer, shortcuts, displays, windows, Finder, clipboard and general screens for
 * SupportSettings from the live services. Each builder reads the current state once, makes rows
 * with the support_rows helpers, and captures the services by reference in the row actions. An
 * action therefore acts on the live object when SupportSettings::apply calls it within the same
 * call that built the screen. Rows that depend on other settings appear, vanish or turn disabled
 * with the state, so a key present in one tree may be missing from the next.
 */
#include "app/Localization.h"
#include "app/Permissions.h"
#include "base/Defaults.h"
#include "clipboard/ClipboardHistory.h"
#include "displays/DisplayController.h"
#include "input/FinderCutPaste.h"
#include "input/KeyboardIndicator.h"
#include "input/Shortcut.h"
#include "input/ShortcutCenter.h"
#include "maintenance/CrashReporter.h"
#include "maintenance/Updater.h"
#include "platform/LoginItems.h"
#include "platform/Platform.h"
#include "support/settings/SupportRows.h"
#include "support/settings/SupportServices.h"
#include "windows/CloseButtonQuitter.h"
#include "windows/DockPreviews.h"
#include "windows/WindowSwitcher.h"

#include <charconv>

namespace irvo {

namespace support_system_detail {

    using Row = SupportSettings::Row;

    std::string onOff(bool on) { return on ? L("Açık") : L("Kapalı"); }

    std::string statusText(const Permissions::Statuses& statuses, PermissionKind kind)
    {
        // A kind with no entry gets the same text as notDetermined.
        auto it = statuses.find(kind);
        if (it == statuses.end())
            return L("Sorulmadı");
        switch (it->second) {
        case PermissionStatus::granted:
            return L("Verildi");
        case PermissionStatus::denied:
            return L("Verilmedi");
        case PermissionStatus::notDetermined:
            return L("Sorulmadı");
        }
        return L("Sorulmadı");
    }

    bool granted(const Permissions::Statuses& statuses, PermissionKind kind)
    {
        // Only an explicit granted status counts; a missing kind, denied and notDetermined all
        // give false.
        auto it = statuses.find(kind);
        return it != statuses.end() && it->second == PermissionStatus::granted;
    }

    // The shortest decimal of a number with at least one fractional digit:
    // 1.5 gives "1.5", 2 gives "2.0".
    std::string boostText(double value)
    {
        char buffer[64];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        std::string text(buffer, end);
        // Shortest to_chars prints 2.0 as "2". The appended ".0" makes it match the option value
        // "2.0", while "1.5" and exponent forms are left as they are. The digit check keeps "inf"
        // and "nan" unchanged.
        if (text.find_first_of(".eE") == std::string::npos
            && text.find_first_not_of("-0123456789") == std::string::npos)
            text += ".0";
        return text;
    }

    std::optional<double> parseDouble(const std::string& text)
    {
        double value = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text must parse to a finite number, so "1.5x", "" or "inf" give none.
        if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
            return std::nullopt;
        return value;
    }

    // The pointer record with one field changed, stored and applied only
    // when it differs from the current one.
    template <class Field>
    std::function<void(Field)> preferencesUpdate(PointerSettings& pointer, Field PointerPreferences::*field)
    {
        // The PointerSettings is captured by reference and must outlive the returned action. The
        // Field type follows the member pointer, so toggles get a bool-taking setter.
        return [&pointer, field](Field value) {
            PointerPreferences copy = pointer.pointer();
            copy.*field = value;
            // Comparing whole records skips the store and the apply when the value already
            // matches; each pointer() call parses the stored record again.
            if (copy != pointer.pointer())
                pointer.setPointer(copy);
        };
    }

    std::vector<Row> direction(PointerSettings& pointer, PointingDevice device)
    {
        using namespace support_rows;
        // Keys take the form "pointer.<device raw value>.vertical" and ".horizontal", one pair per
        // device.
        const std::string word(rawValue(device));
        auto natural = [](bool on) { return std::string(on ? "natural" : "classic"); };
        return {
            choice(
                "pointer." + word + ".vertical", L("Kaydırma yönü"), natural(pointer.verticalNatural(device)),
                {{"natural", L("Doğal")}, {"classic", L("Klasik")}}, "segmented",
                [&pointer, device](const std::string& v) { pointer.setVerticalNatural(v == "natural", device); }),
            choice(
                "pointer." + word + ".horizontal", L("Sayfalar arasında geçiş (geri / ileri)"),
                natural(pointer.horizontalNatural(device)), {{"natural", L("Doğal")}, {"classic", L("Ters")}},
                "segmented",
                [&pointer, device](const std::string& v) { pointer.setHorizontalNatural(v == "natural", device); }),
        };
    }

} // namespace support_system_detail

SupportSettings::Screen SupportSettings::pointer() const
{
    using namespace support_rows;
    using namespace support_system_detail;
    PointerSettings& pointer = m_app.pointer();
    // This snapshot decides which rows exist and what they show; the actions read the record
    // afresh when they run.
    const PointerPreferences prefs = pointer.pointer();

    // The direction rows come first in both the trackpad and mouse sections; each section then
    // adds its own rows after them.
    Section trackpad = section(L("Trackpad"), direction(pointer, PointingDevice::trackpad));
    trackpad.rows.push_back(toggle(
        "pointer.middleClick", L("Üç parmakla dokunma: orta tık"), prefs.trackpadMiddleClick,
        preferencesUpdate(pointer, &PointerPreferences::trackpadMiddleClick)));

    Section mouse = section(L("Fare"), direction(pointer, PointingDevice::mouse));

    Section scrolling = section(L("Fare: Kaydırma ve İşaretçi"));
    scrolling.rows.push_back(withSubtitle(
        toggle(
            "pointer.smoothScrolling", L("Yumuşak kaydırma"), prefs.smoothScrolling,
            preferencesUpdate(pointer, &PointerPreferences::smoothScrolling)),
        L("Tekerlekli farelerde kesik kesik kaydırma yerine trackpad gibi akıcı kaydırma.")));
    // The speed and smoothness sliders exist only while smooth scrolling is on, so applying their
    // keys while it is off reports unknown.
    if (prefs.smoothScrolling) {
        scrolling.rows.push_back(slider(
            "pointer.scrollSpeed", L("Kaydırma hızı"), prefs.scrollSpeed, PointerPreferences::minScrollSpeed,
            PointerPreferences::maxScrollSpeed, "number",
            preferencesUpdate(pointer, &PointerPreferences::scrollSpeed)));
        scrolling.rows.push_back(slider(
            "pointer.scrollSmoothness", L("Akıcılık"), prefs.scrollSmoothness, PointerPreferences::minScrollSmoothness,
            PointerPreferences::maxScrollSmoothness, "number",
            preferencesUpdate(pointer, &PointerPreferences::scrollSmoothness)));
    }
    scrolling.rows.push_back(withSubtitle(
        toggle(
            "pointer.disableAcceleration", L("İşaretçi hızlandırmasını kapat"), prefs.disableAcceleration,
            preferencesUpdate(pointer, &PointerPreferences::disableAcceleration)),
        L("İmleç, fareyi ne kadar hızlı hareket ettirdiğinizden bağımsız olarak hep aynı oranda gider. Trackpad "
          "etkilenmez.")));
    // Likewise, the pointer speed slider is present only while acceleration is disabled.
    if (prefs.disableAcceleration)
        scrolling.rows.push_back(slider(
            "pointer.pointerSpeed", L("İşaretçi hızı"), prefs.pointerSpeed, PointerPreferences::minPointerSpeed,
            PointerPreferences::maxPointerSpeed, "number",
            preferencesUpdate(pointer, &PointerPreferences::pointerSpeed)));

    Options actions;
    // Option values are the actions' raw values, and the labels are their titles.
    for (ButtonAction action : allButtonActions)
        actions.emplace_back(std::string(rawValue(action)), title(action));
    Section buttons = section(L("Fare Tuşları"));
    const std::pair<MouseButton, const char*> buttonTitles[] = {
        {MouseButton::middle, "Orta tuş (tekerlek)"},
        {MouseButton::back, "Yan tuş 4 (geri)"},
        {MouseButton::forward, "Yan tuş 5 (ileri)"},
    };
    // Row keys use the button's integer as decimal text, which matches the key that setAction
    // stores in the buttons map.
    for (const auto& [button, buttonTitle] : buttonTitles)
        buttons.rows.push_back(choice(
            "pointer.button." + std::to_string(int64_t(button)), L(buttonTitle),
            std::string(rawValue(prefs.action(button))), actions, "menu", [&pointer, button](const std::string& raw) {
                // apply only passes a listed option value; if the raw value still does not parse,
                // nothing changes.
                if (auto action = buttonAction(raw))
                    pointer.setAction(*action, button);
            }));

    Section system;
    // A read-only row in an untitled section, reporting the system preference that scroll
    // directions fall back to.
    system.rows.push_back(info(L("macOS \"Doğal kaydırma\" ayarı"), onOff(pointer.systemNatural())));
    return Screen {
        Page::pointer,
        {std::move(trackpad), std::move(mouse), std::move(scrolling), std::move(buttons), std::move(system)}};
}

SupportSettings::Screen SupportSettings::shortcuts() const
{
    using namespace support_rows;
    ShortcutCenter& center = m_app.shortcuts();
    KeyboardIndicator& indicator = m_app.keyboardIndicator();
    Section general = section(L("Genel Kısayollar"));
    general.rows.push_back(withSubtitle(
        toggle(
            "keyboard.indicator", L("Caps Lock ve klavye dili göstergesi"), indicator.isEnabled.get(),
            [&indicator](bool on) { indicator.setEnabled(on); }),
        L("Caps Lock ve klavye dili değişince kısa bir gösterge çıkar.")));
    for (Shortcut shortcut : Shortcut::listed()) {
        std::string keys;
        // The shortcut's keys are joined with single spaces for the subtitle, so keys "a" and "b"
        // give "a b".
        for (const std::string& key : shortcut.keys())
            keys += (keys.empty() ? "" : " ") + key;
        general.rows.push_back(withSubtitle(
            toggle(
                "shortcut." + std::string(shortcut.rawValue()), shortcut.title(), center.isEnabled(shortcut),
                [&center, shortcut](bool on) { center.setEnabled(on, shortcut); }),
            std::move(keys)));
    }
    Section volumeKeys = section(L("Klavye Ses Tuşları"));
    volumeKeys.rows.push_back(withSubtitle(
        toggle(
            "keyboard.mediaKeys", L("Ses tuşlarını yazılımsal ses için kullan"), center.mediaKeysEnabled.get(),
            [&center](bool on) { center.mediaKeysEnabled = on; }),
        L("HDMI ve DisplayPort ekranlarda klavyenin ses tuşları Irvo'nun yazılımsal sesini ayarlar.")));
    return Screen {Page::shortcuts, {std::move(general), std::move(volumeKeys)}};
}

SupportSettings::Screen SupportSettings::displays() const
{
    using namespace support_rows;
    DisplayController& controller = m_app.displays();
    Section brightness = section(L("Parlaklık"));
    // One slider per external display, keyed by its id, from 0 to 1 in percent format. The
    // subtitle depends on supportsDDC.
    for (const ExternalDisplay& display : controller.displays.get())
        brightness.rows.push_back(withSubtitle(
            slider(
                "display." + std::to_string(display.id) + ".brightness", display.name, display.brightness, 0, 1,
                "percent", [&controller, id = display.id](double v) { controller.setBrightness(v, id); }),
            display.supportsDDC ? L("Donanımsal") : L("Yazılımsal karartma")));
    // With no displays, a keyless info row keeps the section from being empty.
    if (brightness.rows.empty())
        brightness.rows.push_back(info(L("Harici ekran bağlı değil"), ""));
    Section keys;
    keys.rows.push_back(withSubtitle(
        toggle(
            "displays.keys", L("Parlaklık tuşları harici ekranı ayarlasın"), controller.brightnessKeysEnabled(),
            [&controller](bool on) { controller.setBrightnessKeysEnabled(on); }),
        L("İmleç hangi ekrandaysa parlaklık tuşları onu ayarlar; dahili ekranda her zamanki gibi çalışır.")));
    return Screen {Page::displays, {std::move(brightness), std::move(keys)}};
}

SupportSettings::Screen SupportSettings::windows() const
{
    using namespace support_rows;
    using support_system_detail::granted;
    const Permissions::Statuses statuses = m_app.permissions().statuses.get();
    // Both screen recording and accessibility must be granted; otherwise the switcher, thumbnail
    // and Dock rows are disabled and apply rejects them before the value is looked at.
    const bool allowed
        = granted(statuses, PermissionKind::screenRecording) && granted(statuses, PermissionKind::accessibility);
    ShortcutCenter& center = m_app.shortcuts();
    base::Defaults& defaults = m_app.platform().defaults;
    DockPreviews& dock = m_app.dockPreviews();
    SnapperSettings& snapper = m_app.snapper();
    CloseButtonQuitter& quitter = m_app.closeQuitter();

    Section switcher = section(L("Alt-Tab"));
    // The footer explaining the permissions appears only while they are missing.
    if (!allowed)
        switcher.footer = L("Alt-Tab ve Dock önizlemesi, Ekran Kaydı ve Erişilebilirlik izni verilmeden çalışmaz.");
    switcher.rows.push_back(disabledIf(
        toggle(
            "windows.switcher", L("Pencereler arasında geçiş (Alt-Tab)"), center.isEnabled(Shortcut::switchWindows),
            [&center](bool on) { center.setEnabled(on, Shortcut::switchWindows); }),
        !allowed));
    switcher.rows.push_back(disabledIf(
        toggle(
            "windows.thumbnails", L("Pencere önizlemelerini göster"),
            defaults.boolValue(WindowSwitcher::thumbnailsKey, true),
            [&defaults](bool on) { defaults.set(WindowSwitcher::thumbnailsKey, on); }),
        !allowed));
    Section dockSection = section(L("Dock"));
    dockSection.rows.push_back(disabledIf(
        toggle(
            "windows.dock", L("Dock'ta pencere önizlemesi"), dock.isEnabled(),
            [&dock](bool on) { dock.setEnabled(on); }),
        !allowed));
    Section placement = section(L("Yerleştirme"));
    placement.rows.push_back(
        toggle("windows.snap", L("Kenara sürükleyerek yerleştir"), snapper.isEnabled(), [&snapper](bool on) {
            snapper.setEnabled(on);
        }));
    placement.rows.push_back(toggle(
        "windows.doubleClick", L("Başlığa çift tıklayınca ekranı kapla"), snapper.doubleClickMaximize(),
        [&snapper](bool on) { snapper.setDoubleClickMaximize(on); }));
    Section closing = section(L("Kapatma"));
    closing.rows.push_back(toggle(
        "windows.closeQuits", L("Son pencere kapanınca uygulamayı kapat"), quitter.isEnabled.get(),
        [&quitter](bool on) { quitter.setEnabled(on); }));
    return Screen {
        Page::windows, {std::move(switcher), std::move(dockSection), std::move(placement), std::move(closing)}};
}

SupportSettings::Screen SupportSettings::finder() const
{
    using namespace support_rows;
    FinderCutPaste& finder = m_app.finderCutPaste();
    Section switches;
    switches.rows.push_back(
        toggle("finder.cut", L("⌘X ile kes, ⌘V ile taşı"), finder.isEnabled.get(), [&finder](bool on) {
            finder.setEnabled(on);
        }));
    switches.rows.push_back(
        toggle("finder.trash", L("Delete ile çöpe at"), finder.deleteToTrash.get(), [&finder](bool on) {
            finder.setDeleteToTrash(on);
        }));
    switches.rows.push_back(
        toggle("finder.enter", L("Enter ile aç, F2 ile yeniden adlandır"), finder.enterOpens.get(), [&finder](bool on) {
            finder.setEnterOpens(on);
        }));
    return Screen {Page::finder, {std::move(switches)}};
}

SupportSettings::Screen SupportSettings::clipboard() const
{
    using namespace support_rows;
    ClipboardHistory& history = m_app.clipboard();
    ShortcutCenter& center = m_app.shortcuts();
    // Computed once per build. While history is off, the shortcut and limit rows are disabled, but
    // the enable toggle itself stays changeable.
    const bool off = !history.isEnabled();
    Options limits;
    // Each option's value and label are the same text.
    for (const char* limit : {"25", "50", "100", "200"})
        limits.emplace_back(limit, limit);
    Section first;
    first.rows.push_back(
        toggle("clipboard.enabled", L("Pano geçmişini kaydet"), history.isEnabled(), [&history](bool on) {
            history.setEnabled(on);
        }));
    first.rows.push_back(disabledIf(
        toggle(
            "clipboard.shortcut", L("⌘⇧V ile göster"), center.isEnabled(Shortcut::clipboardHistory),
            [&center](bool on) { center.setEnabled(on, Shortcut::clipboardHistory); }),
        off));
    first.rows.push_back(disabledIf(
        choice(
            "clipboard.limit", L("Saklanacak öğe sayısı"), std::to_string(history.limit()), std::move(limits), "menu",
            [&history](const std::string& text) {
                int64_t limit = 0;
                auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), limit);
                // Text that does not parse as a whole integer passes the current limit back
                // unchanged.
                history.setLimit(ec == std::errc() && end == text.data() + text.size() ? limit : history.limit());
            }),
        off));
    Section second;
    second.rows.push_back(info(L("Kayıtlı öğe"), std::to_string(history.items().size())));
    return Screen {Page::clipboard, {std::move(first), std::move(second)}};
}

SupportSettings::Screen SupportSettings::general() const
{
    using namespace support_rows;
    using namespace support_system_detail;
    platform::Platform& platform = m_app.platform();
    base::Defaults& defaults = platform.defaults;
    Updater& updater = m_app.updater();

    Section startup;
    startup.rows.push_back(toggle(
        "general.launchAtLogin", L("Girişte başlat"),
        platform.loginItems.mainAppStatus() == platform::LoginItems::Status::enabled, [&platform](bool on) {
            // As on the General page, a refused registration leaves the state
            // as the system reports it; the staff see it in the next tree.
            (void)(on ? platform.loginItems.registerMainApp() : platform.loginItems.unregisterMainApp());
        }));
    startup.rows.push_back(toggle(
        "general.menuBar", L("Menü çubuğunda göster"), defaults.boolValue("showMenuBar", true),
        [&defaults](bool on) { defaults.set("showMenuBar", on); }));

    const Permissions::Statuses statuses = m_app.permissions().statuses.get();
    Section permissions = section(L("İzinler"));
    const std::pair<PermissionKind, const char*> kinds[] = {
        {PermissionKind::audioCapture, "Sistem Sesi Kaydı"},
        {PermissionKind::microphone, "Mikrofon"},
        {PermissionKind::accessibility, "Erişilebilirlik"},
        {PermissionKind::screenRecording, "Ekran Kaydı"},
    };
    // Four read-only rows, one per permission kind, in this order.
    for (const auto& [kind, kindTitle] : kinds)
        permissions.rows.push_back(info(L(kindTitle), statusText(statuses, kind)));

    Section updates = section(L("Güncellemeler"));
    updates.rows.push_back(info(L("Sürüm"), Updater::version(platform.application)));
    // The auto-update toggle appears only when the updater has a controller, and the action
    // captures that controller by value.
    if (auto controller = updater.controller)
        updates.rows.push_back(toggle(
            "general.autoUpdate", L("Güncellemeleri otomatik denetle"), controller->automaticallyChecksForUpdates(),
            [controller](bool on) { controller->setAutomaticallyChecksForUpdates(on); }));

    Section privacy = section(L("Gizlilik"));
    Row policy = choice(
        "general.crashPolicy", L("Çökme raporları"),
        std::string(CrashReporter::rawValue(CrashReporter::policy(defaults))),
        {{"ask", L("Göndermeden önce sor")}, {"always", L("Otomatik gönder")}, {"never", L("Gönderme")}}, "menu",
        [&defaults](const std::string& raw) { defaults.set(CrashReporter::policyKey, raw); });
    // Sending reports without asking is the user's own choice, made on the
    // Privacy page: remotely a report policy can only ask or stop sending.
    policy.allows = [](const SupportSettings::Value& value) { return std::get<std::string>(value) != "always"; };
    privacy.rows.push_back(std::move(policy));

    Section sounds = section(L("Uygulama Sesleri"));
    // The current value is read through maxBoost and printed with boostText, so a stored 2 shows
    // as "2.0" and matches the option; a stored value outside the three options, such as 1.25,
    // matches none.
    sounds.rows.push_back(choice(
        "general.maxBoost", L("En yüksek ses düzeyi"), boostText(maxBoost(defaults)),
        {{"1.0", L("%100 (yükseltme yok)")}, {"1.5", "%150"}, {"2.0", "%200"}}, "menu",
        [&defaults](const std::string& text) { defaults.set("maxBoost", parseDouble(text).value_or(1.5)); }));

    return Screen {
        Page::general,
        {std::move(startup), std::move(permissions), std::move(updates), std::move(privacy), std::move(sounds)}};
}

} // namespace irvo
