// The support desk's commands: what each kind does, its consent alert where it
// sends data away or changes the installation, and its acknowledgement.

#include "support/SupportSession.h"

#include "app/AppLanguage.h"
#include "app/Localization.h"
#include "app/Site.h"
#include "app/SupportLog.h"
#include "appkit/Alert.h"
#include "base/Defaults.h"
#include "base/Text.h"
#include "platform/Application.h"
#include "platform/Platform.h"
#include "support/SupportPin.h"
#include "support/SupportReply.h"

#include <array>
#include <ctime>
#include <filesystem>

namespace irvo {

namespace support_commands_detail {
    using support_reply::integer;
    using support_reply::text;

    constexpr const char* category = "destek";
    // The acks' texts go to the desk as they are, never translated.
    constexpr const char* unknownRequest = "Bu Irvo sürümü bu isteği tanımıyor";
    constexpr const char* invalidRequest = "Geçersiz istek";
    constexpr const char* reopening = "Irvo yeniden açılıyor";
    constexpr const char* settingsUnchanged = "Ayarlar değiştirilemedi.";

    // "14 Aralık 2026 21:05": the long date, then the time, in the interface language.
    std::string longDateTime(base::Date date)
    {
        static constexpr std::array<const char*, 12> turkish {"Ocak",   "Şubat",   "Mart",  "Nisan", "Mayıs", "Haziran",
                                                              "Temmuz", "Ağustos", "Eylül", "Ekim",  "Kasım", "Aralık"};
        static constexpr std::array<const char*, 12> english {"January",   "February", "March",    "April",
                                                              "May",       "June",     "July",     "August",
                                                              "September", "October",  "November", "December"};
        static constexpr std::array<const char*, 12> spanish {"enero",      "febrero", "marzo",     "abril",
                                                              "mayo",       "junio",   "julio",     "agosto",
                                                              "septiembre", "octubre", "noviembre", "diciembre"};
        // localtime_r fills the local calendar fields. tm_mon runs 0–11 and indexes the month
        // tables directly, and tm_year counts from 1900.
        const std::time_t t = std::chrono::system_clock::to_time_t(date);
        std::tm local {};
        localtime_r(&t, &local);
        const int day = local.tm_mday;
        const int year = local.tm_year + 1900;
        // Eight bytes fit "HH:MM" and its terminator.
        char time[8];
        std::strftime(time, sizeof time, "%H:%M", &local);
        switch (AppLanguage::current()) {
        // English puts the month first with a comma after the day, and Spanish joins the parts
        // with "de".
        case AppLanguage::en:
            return base::format(
                "%@ %d, %d %@",
                {base::arg(english[size_t(local.tm_mon)]), base::arg(day), base::arg(year), base::arg(time)});
        case AppLanguage::es:
            return base::format(
                "%d de %@ de %d, %@",
                {base::arg(day), base::arg(spanish[size_t(local.tm_mon)]), base::arg(year), base::arg(time)});
        case AppLanguage::tr:
            break;
        }
        // Turkish is the fallthrough, used both for tr and for any language value the switch does
        // not list.
        return base::format(
            "%d %@ %d %@",
            {base::arg(day), base::arg(turkish[size_t(local.tm_mon)]), base::arg(year), base::arg(time)});
    }

    // Modal, after activating the app, with the app's icon.
    bool runAlert(
        platform::Platform& platform, const std::string& message, const std::string& information,
        std::initializer_list<std::string> buttons)
    {
        // The app is activated first so the modal alert comes up in front of other apps.
        platform.application.activate();
        ui::Alert alert(platform);
        alert.messageText = message;
        alert.informativeText = information;
        for (const auto& title : buttons)
            alert.addButton(title);
        // True only for the first button, which for confirm is the approve button.
        return alert.runModal().isFirstButton();
    }

    bool confirm(platform::Platform& platform, const std::string& message, const std::string& information)
    {
        return runAlert(platform, message, information, {L("Onayla"), L("Vazgeç")});
    }

    void showSwitchFailure(platform::Platform& platform, const std::string& description)
    {
        // With no button titles passed, the alert shows only its default button, and the result is
        // ignored.
        runAlert(platform, L("Sürüm değiştirilemedi"), description, {});
    }

    // Wrapping the alert in a task lets message() send its ack first and show the modal later from
    // the main loop.
    base::Task<void> presentMessage(platform::Platform& platform, std::string text)
    {
        SupportSession::showMessage(platform, text);
        co_return;
    }
}

void SupportSession::handle(const base::Json& command)
{
    namespace d = support_commands_detail;
    auto id = d::integer(command, "id");
    // A command without an integer id is ignored. An id already in m_handled is dropped without a
    // new ack, so a command delivered twice runs once.
    if (!id || !m_handled.insert(*id).second)
        return;
    base::Json payload = base::Json::object();
    // A missing or non-object payload becomes an empty object, so each handler sees absent keys
    // rather than a wrong type.
    if (auto it = command.find("payload"); it != command.end() && it->is_object())
        payload = *it;
    const auto kind = d::text(command, "kind");
    if (kind == "version") {
        // Commands that wait on a consent alert or the network run as tasks on the main loop. They
        // carry m_alive so they can tell, after each suspension, whether the session still exists.
        base::launch(m_platform.mainLoop, switchVersion(*id, std::move(payload), m_alive));
    } else if (kind == "unpin") {
        unpin();
        record(L("Normal güncellemelere döndürüldü"));
        ack(*id, "done", "");
    } else if (kind == "set") {
        applySetting(*id, payload);
    } else if (kind == "diagnostics") {
        base::launch(m_platform.mainLoop, sendDiagnostics(*id, m_alive));
    } else if (kind == "verbose") {
        setVerbose(*id, payload);
    } else if (kind == "message") {
        message(*id, payload);
    } else if (kind == "reset") {
        base::launch(m_platform.mainLoop, restoreSettings(*id, std::nullopt, m_alive));
    } else if (kind == "restore") {
        // Without a backup's id there is nothing to go back to but the defaults.
        base::launch(m_platform.mainLoop, restoreSettings(*id, d::text(payload, "id"), m_alive));
    } else {
        // An unknown kind is answered as failed with a fixed, untranslated text.
        ack(*id, "failed", d::unknownRequest);
    }
}

void SupportSession::applySetting(int64_t id, const base::Json& payload)
{
    namespace d = support_commands_detail;
    const auto key = d::text(payload, "key");
    const auto value = payload.find("value");
    // The request needs the app, a string key and a value of any JSON type; otherwise it fails as
    // invalid.
    if (!app || !key || value == payload.end()) {
        ack(id, "failed", d::invalidRequest);
        return;
    }
    // The app's result text is both recorded and sent to the desk, and its error is sent as it is.
    auto result = app->applySetting(*key, *value);
    if (!result) {
        ack(id, "failed", result.error());
        return;
    }
    record(*result);
    ack(id, "done", *result);
}

void SupportSession::setVerbose(int64_t id, const base::Json& payload)
{
    auto on = payload.find("on");
    // Anything but the boolean true turns verbose logging off. For example, "on": "yes" switches
    // it off.
    const bool verbose = on != payload.end() && on->is_boolean() && on->get<bool>();
    SupportLog::setVerbose(verbose);
    // The end time is taken from the log, so the session shows the limit the log itself chose.
    verboseUntil = SupportLog::verboseUntil();
    record(verbose ? L("Ayrıntılı günlük açıldı (24 saat)") : L("Ayrıntılı günlük kapatıldı"));
    ack(id, "done", "");
}

void SupportSession::message(int64_t id, const base::Json& payload)
{
    namespace d = support_commands_detail;
    auto text = d::text(payload, "text");
    if (!text || text->empty()) {
        ack(id, "failed", "Boş mesaj");
        return;
    }
    record(base::format(L("Mesaj: %@"), {base::arg(*text)}));
    // The desk gets "shown" before the alert actually appears, and the text is cut to messageLimit
    // characters.
    ack(id, "done", "Gösterildi");
    base::launch(m_platform.mainLoop, d::presentMessage(m_platform, base::prefixCharacters(*text, messageLimit)));
}

void SupportSession::showMessage(platform::Platform& platform, const std::string& text)
{
    support_commands_detail::runAlert(platform, L("Irvo Destek'ten mesaj"), text, {});
}

VersionSwitcher::Context SupportSession::switchContext()
{
    return {m_platform, *m_client, std::string(Site::host()), m_environment.version};
}

base::Task<void> SupportSession::handOver(std::weak_ptr<bool> alive)
{
    const std::string token = m_token.value_or(std::string());
    // The token and pending acks are taken before the loop stops, so the final sync carries
    // exactly these acks.
    base::Json acks = std::exchange(m_acks, base::Json::array());
    // The session is over on this side: no loop may take the acks meanwhile.
    m_token.reset();
    stopLoop();
    base::Json sync = base::Json::object();
    sync["action"] = "sync";
    sync["token"] = token;
    sync["acks"] = std::move(acks);
    (void)co_await post(std::move(sync), base::seconds(5));
    if (alive.expired())
        co_return;
    base::Json end = base::Json::object();
    end["action"] = "end";
    end["token"] = token;
    end["reason"] = "update";
    (void)co_await post(std::move(end), base::seconds(5));
}

base::Task<void> SupportSession::sendDiagnostics(int64_t id, std::weak_ptr<bool> alive)
{
    // A missing app or a refusal is answered as declined, but only while the session still exists.
    if (!app || !app->confirmDiagnostics() || alive.expired() || !app) {
        if (!alive.expired())
            ack(id, "declined", "");
        co_return;
    }
    // The consent alert can outlast the session, so a session that stopped running meanwhile gets
    // no further acks.
    if (!isRunning())
        co_return;
    ack(id, "running", "");
    base::Json upload = base::Json::object();
    upload["action"] = "upload";
    upload["token"] = *m_token;
    upload["command"] = id;
    upload["kind"] = "diagnostics";
    upload["data"] = app->diagnosticsPackage();
    // The upload waits up to 60 s, and only an HTTP 200 reply counts as delivered.
    auto reply = co_await post(std::move(upload), base::seconds(60));
    if (alive.expired())
        co_return;
    if (reply && reply->status == 200) {
        record(L("Tanılama paketi gönderildi"));
        ack(id, "done", "Paket alındı");
    } else {
        ack(id, "failed", "Paket gönderilemedi");
    }
}

base::Task<void>
SupportSession::restoreSettings(int64_t id, std::optional<std::string> backup, std::weak_ptr<bool> alive)
{
    namespace d = support_commands_detail;
    platform::Platform& platform = m_platform;
    std::string information;
    if (backup) {
        const base::Json* found = nullptr;
        // Without an app, the list is empty and the backup is not found. When several items share
        // the id, the last one wins.
        const base::Json list = app ? app->backups() : base::Json::array();
        for (const auto& item : list)
            if (d::text(item, "id") == *backup)
                found = &item;
        if (!found) {
            ack(id, "failed", "Yedek bulunamadı");
            co_return;
        }
        // A missing date becomes 0 seconds.
        const base::Date date {std::chrono::seconds(d::integer(*found, "date").value_or(0))};
        information = base::format(
                          L("Ayarların %@ tarihindeki haline döner (%@). "),
                          {base::arg(d::longDateTime(date)), base::arg(d::text(*found, "reason").value_or(""))})
            + L("Şu anki ayarların önce yedeklenir. Irvo kapanıp yeniden açılır.");
    } else {
        information = L("Irvo'nun tüm ayarları varsayılana döner. Şu anki ayarların önce yedeklenir; istersen sonra "
                        "geri dönebilirsin. ")
            + L("Pano geçmişin silinmez. Irvo kapanıp yeniden açılır.");
    }
    const bool agreed = d::confirm(
        platform,
        backup ? L("Irvo Destek ayarlarını bir yedeğe döndürmek istiyor")
               : L("Irvo Destek ayarlarını sıfırlamak istiyor"),
        information);
    // The modal may outlast the session; if it is gone, nothing else happens, not even an ack.
    if (alive.expired())
        co_return;
    if (!agreed) {
        ack(id, "declined", "");
        co_return;
    }
    if (!isRunning())
        co_return;
    // The safety backup and the hand-off come first: when either fails,
    // nothing has changed and the session goes on.
    base::Result<void> staged = base::fail("support.app", "the app is gone");
    if (app)
        staged = backup ? app->stageRestore(*backup) : app->stageReset();
    if (!staged) {
        SupportLog::log(d::category, "Ayarlar değiştirilemedi: " + staged.error().message);
        ack(id, "failed", d::settingsUnchanged);
        co_return;
    }
    SupportLog::log(d::category, backup ? "Ayarlar yedeğe döndürüldü: " + *backup : std::string("Ayarlar sıfırlandı"));
    ack(id, "done", d::reopening);
    co_await handOver(alive);
    // The script waits for the app to end, whatever became of the session.
    platform.application.terminate();
}

base::Task<void> SupportSession::switchVersion(int64_t id, base::Json payload, std::weak_ptr<bool> alive)
{
    namespace d = support_commands_detail;
    platform::Platform& platform = m_platform;
    const auto context = switchContext();
    const auto target = switcher.target(payload, context);
    if (!target) {
        // A payload that names no usable target fails at once, before any alert.
        ack(id, "failed", VersionSwitcher::description(target.error()));
        co_return;
    }
    const bool agreed = switcher.confirm(*target, context);
    if (alive.expired())
        co_return;
    if (!agreed) {
        ack(id, "declined", "");
        co_return;
    }
    if (!isRunning())
        co_return;
    // The token is kept so that a session that ended or restarted during the download can be
    // detected further on.
    const std::string token = *m_token;
    ack(id, "running", "");
    busy = base::format(L("Irvo %@ indiriliyor ve doğrulanıyor…"), {base::arg(target->version)});
    // The local copy keeps the callable alive across the suspension even if the member is replaced
    // meanwhile.
    auto prepare = switcher.prepare;
    auto prepared = co_await prepare(*target, context);
    if (alive.expired()) {
        // A prepared download is abandoned when the session disappears during preparation, with no
        // ack.
        if (prepared)
            VersionSwitcher::abandon(*prepared);
        co_return;
    }
    // Each failure clears the busy text, reports the failure to the desk and shows the user an
    // alert.
    auto fail = [&](const base::Error& error) {
        busy = std::nullopt;
        ack(id, "failed", error.message);
        d::showSwitchFailure(platform, error.message);
    };
    if (!prepared) {
        fail(prepared.error());
        co_return;
    }
    // A session that stopped or took another token while the download ran gets nothing more, and
    // the prepared version is dropped.
    if (!isRunning() || m_token != token) {
        VersionSwitcher::abandon(*prepared);
        co_return;
    }
    // The swap script starts before anything is reported: one that cannot
    // start is a failure, with the pin settings untouched.
    if (auto started = switcher.startSwap(context, *prepared); !started) {
        VersionSwitcher::abandon(*prepared);
        fail(started.error());
        co_return;
    }
    busy = base::format(L("Irvo %@ kuruluyor…"), {base::arg(target->version)});
    ack(id, "done", d::reopening);
    // Only a pinned target keeps the update lock; otherwise any earlier pin is removed, so normal
    // updates resume.
    if (target->pin)
        platform.defaults.set(SupportPin::pinnedVersionKey, target->version);
    else
        platform.defaults.remove(SupportPin::pinnedVersionKey);
    // The switched version is recorded whether or not it is pinned.
    platform.defaults.set(switchedVersionKey, target->version);
    co_await handOver(alive);
    platform.application.terminate();
}

} // namespace irvo
