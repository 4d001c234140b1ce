/*
 * Gathers the support diagnostics package as one JSON object and asks the user for consent to send
 * it. build calls one helper per section, and each helper reads the current state through the
 * platform services or a store's peek(). Every helper substitutes a fallback where a value is
 * absent, so building never stops half way. The crash list scans the folder the crash reporter
 * uses, and the backup list comes from a fresh SettingsBackup over the same platform. Consent is
 * handled apart from building: confirm shows consentAlert modally and treats only its first button
 * as yes.
 */
#include "maintenance/Diagnostics.h"

#include "app/InstallID.h"
#include "app/Localization.h"
#include "app/Permissions.h"
#include "app/SupportLog.h"
#include "appkit/Alert.h"
#include "audio/DeviceStore.h"
#include "base/Defaults.h"
#include "base/Json.h"
#include "base/Text.h"
#include "displays/DisplayController.h"
#include "maintenance/CrashReporter.h"
#include "maintenance/SettingsBackup.h"
#include "maintenance/SystemInfo.h"
#include "mixer/Mixer.h"
#include "platform/Application.h"
#include "platform/Files.h"
#include "platform/Locale.h"
#include "platform/LoginItems.h"
#include "platform/OperatingSystem.h"
#include "platform/Platform.h"
#include "platform/Screens.h"
#include "support/SupportID.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace irvo {

namespace diagnostics_detail {

    // Floored to whole seconds before conversion, so a time 0.7 s past a second prints that
    // second; gmtime_r yields UTC parts, which the trailing Z in the format declares.
    std::string isoDate(base::Date date)
    {
        const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::floor<std::chrono::seconds>(date));
        std::tm parts {};
        gmtime_r(&t, &parts);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
        return text;
    }

    // A key that is missing or holds a non-string value reads as "?", so a damaged bundle still
    // yields a complete package.
    std::string infoText(const platform::Platform& platform, const std::string& key)
    {
        auto value = platform.application.infoDictionaryValue(key);
        const auto* text = value ? value->as<std::string>() : nullptr;
        return text ? *text : "?";
    }

    base::Json app(platform::Platform& platform)
    {
        // Only a bundle path beginning with the system-wide Applications folder counts; a copy in
        // the home folder's Applications or anywhere else takes the other label.
        const bool inApplications = platform.application.bundlePath().starts_with("/Applications/");
        // getOrCreate may store a new install ID, so building the package can change the defaults.
        // An absent pinned version becomes an empty string, and the login item counts only when
        // its status is exactly enabled.
        return {
            {"version", infoText(platform, "CFBundleShortVersionString")},
            {"build", infoText(platform, "CFBundleVersion")},
            {"id", SupportID::make(InstallID::getOrCreate(platform.defaults))},
            {"pinned", platform.defaults.string("supportPinnedVersion").value_or("")},
            {"loginItem", platform.loginItems.mainAppStatus() == platform::LoginItems::Status::enabled},
            // Stored as they are, in Turkish, for the support desk.
            {"path", inApplications ? "Uygulamalar" : "Başka bir klasör"},
        };
    }

    base::Json system(platform::Platform& platform)
    {
        // With no preferred language at all, the language field is an empty string rather than a
        // missing key.
        const auto languages = platform.locale.preferredLanguages();
        // Integer division rounds down: 7,199 s of uptime reports 1 hour.
        const auto uptime = std::chrono::duration_cast<std::chrono::seconds>(platform.clock.uptime()).count();
        // The shift by 30 reports whole GiB rounded down, so 17,179,869,184 bytes give 16 and 9
        // GiB minus one byte gives 8.
        return {
            {"macOS", SystemInfo::osVersion(platform.operatingSystem)},
            {"model", SystemInfo::model(platform.operatingSystem)},
            {"arch", "arm64"},
            {"uptimeHours", int64_t(uptime / 3600)},
            {"language", languages.empty() ? std::string() : languages.front()},
            {"memoryGB", int64_t(platform.operatingSystem.physicalMemory() >> 30)},
        };
    }

    base::Json permissions(const Permissions& store)
    {
        // Every kind in allPermissionKinds gets a key, titled by title(kind). A kind the store
        // holds no status for is reported as notDetermined, so the object always has the same set
        // of keys.
        const auto statuses = store.statuses.peek();
        base::Json all = base::Json::object();
        for (auto kind : allPermissionKinds) {
            auto it = statuses.find(kind);
            all[title(kind)] = rawValue(it == statuses.end() ? PermissionStatus::notDetermined : it->second);
        }
        return all;
    }

    base::Json deviceList(const DeviceStore& devices, const std::vector<AudioDevice>& list, platform::AudioObjectID id)
    {
        // The default is the first device in the list carrying that id. If no device has it,
        // chosen is the end iterator and every entry reports false.
        const auto chosen = std::ranges::find_if(list, [id](const AudioDevice& d) { return d.id == id; });
        base::Json all = base::Json::array();
        for (auto it = list.begin(); it != list.end(); ++it) {
            base::Json device {
                {"name", it->name},
                {"transport", it->transportLabel()},
                {"default", it == chosen},
            };
            // A limit is added only for devices the store returns one for, looked up by uid, so a
            // reader must treat the key as optional.
            if (auto limit = devices.volumeLimit(it->uid))
                device["limit"] = base::jsonFloat(*limit);
            all.push_back(std::move(device));
        }
        return all;
    }

    base::Json audio(const DeviceStore& devices, Mixer& mixer)
    {
        base::Json apps = base::Json::array();
        // An app without an entry in the settings map reports a volume of 1.0.
        const auto settings = mixer.settings.peek();
        for (const auto& app : mixer.apps.peek()) {
            auto it = settings.find(app.id);
            apps.push_back({
                {"name", app.name},
                {"volume", base::jsonFloat(it == settings.end() ? 1.0f : it->second.volume)},
            });
        }
        return {
            {"output", deviceList(devices, devices.outputDevices.peek(), devices.defaultOutputID.peek())},
            {"input", deviceList(devices, devices.inputDevices.peek(), devices.defaultInputID.peek())},
            {"microphoneMuted", devices.microphoneMuted.peek()},
            {"apps", std::move(apps)},
        };
    }

    base::Json displays(platform::Platform& platform, const DisplayController& controller)
    {
        base::Json screens = base::Json::array();
        // Sizes are truncated toward zero, so a frame 1512.9 points wide reports 1512. screens
        // lists what the platform reports, while external lists only the displays the controller
        // tracks.
        for (const auto& screen : platform.screens.screens())
            screens.push_back({
                {"name", screen.localizedName},
                {"width", int64_t(std::trunc(screen.frame.width))},
                {"height", int64_t(std::trunc(screen.frame.height))},
                {"scale", screen.backingScaleFactor},
            });
        base::Json external = base::Json::array();
        for (const auto& display : controller.displays.peek())
            external.push_back({
                {"name", display.name},
                {"ddc", display.supportsDDC},
                {"brightness", display.brightness},
            });
        return {{"screens", std::move(screens)}, {"external", std::move(external)}};
    }

    base::Json backups(platform::Platform& platform)
    {
        base::Json all = base::Json::array();
        const auto items = SettingsBackup(platform).list();
        // list is ordered newest first, so this keeps the backupCount (5) most recently modified
        // backups. list has already made each reason valid UTF-8 and capped it, which the JSON
        // encoding needs.
        for (size_t i = 0; i < items.size() && i < Diagnostics::backupCount; ++i)
            all.push_back({{"id", items[i].id}, {"reason", items[i].reason}});
        return all;
    }

} // namespace diagnostics_detail

// Button order matters here: confirm treats the first button as consent, so the send button must
// be added before the refusal.
std::unique_ptr<ui::Alert> Diagnostics::consentAlert(platform::Platform& platform)
{
    auto alert = std::make_unique<ui::Alert>(platform);
    alert->messageText = L("Irvo Destek bir tanılama paketi istiyor");
    alert->informativeText = base::format(
        L("Pakette şunlar yer alır: %@\n\nGöndermek istiyor musun?"),
        {base::arg(L("Sistem bilgisi (macOS, Mac modeli), izinlerin durumu, ses aygıtları ve ekranlar, Irvo "
                     "ayarları, Irvo'nun son günlük kayıtları ve son çökmelerin listesi. Pano içeriği, kişisel "
                     "dosyaların ve adın eklenmez."))});
    alert->addButton(L("Gönder"));
    alert->addButton(L("Gönderme"));
    return alert;
}

bool Diagnostics::confirm(platform::Platform& platform)
{
    // The app is activated before the modal runs, so the alert appears with the app in front.
    platform.application.activate();
    return consentAlert(platform)->runModal().isFirstButton();
}

std::vector<std::string> Diagnostics::recentCrashes(platform::Platform& platform)
{
    struct Report {
        base::Date date;
        std::string name;
    };
    std::vector<Report> reports;
    // The edge lies crashWindow seconds before now; a report must be strictly newer than that edge
    // to count.
    const auto since = platform.clock.now() - base::seconds(crashWindow);
    std::error_code error;
    std::filesystem::directory_iterator entries(platform.files.home() / CrashReporter::reportsFolder, error);
    // A missing or unreadable reports folder yields an empty list instead of an error.
    if (error)
        return {};
    for (const auto& entry : entries) {
        auto name = entry.path().filename().string();
        // The prefix test is case-sensitive. An entry whose modification time cannot be read is
        // skipped rather than given a date.
        if (!name.starts_with("Irvo"))
            continue;
        std::error_code unreadable;
        const auto time = entry.last_write_time(unreadable);
        if (unreadable)
            continue;
        const auto date = std::chrono::time_point_cast<base::Date::duration>(std::chrono::file_clock::to_sys(time));
        if (date > since)
            reports.push_back({date, std::move(name)});
    }
    std::ranges::sort(reports, [](const Report& a, const Report& b) { return a.date > b.date; });
    std::vector<std::string> texts;
    for (size_t i = 0; i < reports.size() && i < crashCount; ++i)
        texts.push_back(diagnostics_detail::isoDate(reports[i].date) + " " + reports[i].name);
    return texts;
}

base::Json Diagnostics::build(const Sources& sources)
{
    using namespace diagnostics_detail;
    auto& platform = sources.platform;
    // A missing pointer callback gives four false flags, and a missing settings callback gives an
    // empty array, so all eleven keys are present in every package.
    const Pointer pointer = sources.pointer ? sources.pointer() : Pointer {};
    // Calling sources.mixer() below may create the mixer on first use. The log section asks
    // SupportLog for its last logLines (1500) lines.
    base::Json package = base::Json::object();
    package["created"] = isoDate(platform.clock.now());
    package["irvo"] = app(platform);
    package["system"] = system(platform);
    package["permissions"] = permissions(sources.permissions);
    package["audio"] = audio(sources.devices, sources.mixer());
    package["displays"] = displays(platform, sources.displays);
    package["pointer"] = {
        {"accessibility", pointer.accessibility},
        {"tapActive", pointer.tapActive},
        {"tapFailed", pointer.tapFailed},
        {"systemNatural", pointer.systemNatural},
    };
    package["settings"] = sources.settings ? sources.settings() : base::Json::array();
    package["backups"] = backups(platform);
    package["crashes"] = recentCrashes(platform);
    package["log"] = SupportLog::tail(int(logLines));
    return package;
}

} // namespace irvo
