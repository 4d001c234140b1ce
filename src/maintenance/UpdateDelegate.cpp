/*
 * Answers the self-update component from the app's defaults. Each feed request builds the query
 * parameters and notes any pending install milestone, which is marked reported only when that load
 * finishes; a finished load also stores the running version. A support pin on the running version
 * holds offers back, and a critical update the user put off, or remembered from an earlier launch,
 * is checked again by a timer through the weak updater handle.
 */
#include "maintenance/UpdateDelegate.h"

#include "app/AppLanguage.h"
#include "app/AppTheme.h"
#include "app/InstallID.h"
#include "app/SupportLog.h"
#include "base/Defaults.h"
#include "base/Version.h"
#include "maintenance/Milestones.h"
#include "maintenance/SystemInfo.h"
#include "platform/Application.h"
#include "platform/Platform.h"
#include "support/SupportPin.h"

namespace irvo {

namespace update_delegate_detail {
    // An hour after a critical update was skipped or postponed; 15 s after launch for a remembered
    // one.
    constexpr base::Duration postponedCriticalDelay = base::seconds(3600);
    constexpr base::Duration pendingCriticalDelay = base::seconds(15);
}

UpdateDelegate::UpdateDelegate(platform::Platform& platform)
    : m_platform(platform)
{
}

UpdateDelegate::~UpdateDelegate() = default;

std::string UpdateDelegate::currentVersion(const platform::Application& application)
{
    auto value = application.infoDictionaryValue("CFBundleShortVersionString");
    // A missing key and a non-string value both fall back to "0".
    const std::string* text = value ? value->as<std::string>() : nullptr;
    return text ? *text : "0";
}

std::vector<platform::FeedParameter> UpdateDelegate::feedParameters(bool)
{
    // Every feed request also asks whether the desk released a pin meanwhile.
    m_platform.mainLoop.post([&defaults = m_platform.defaults] { SupportPin::pollLock(defaults); });

    auto& defaults = m_platform.defaults;
    const auto& system = m_platform.operatingSystem;
    const std::string os = SystemInfo::osVersion(system);
    const std::string model = SystemInfo::model(system);
    const std::string id = InstallID::getOrCreate(defaults);
    const std::string displayID = InstallID::getOrCreate(defaults);
    auto language = AppLanguage::chosen(defaults);
    auto theme = AppTheme::chosen(defaults);
    const std::string lang = language ? std::string(language->rawValue()) : std::string();
    const std::string look = theme ? std::string(theme->rawValue()) : std::string();

    std::vector<platform::FeedParameter> entries;
    for (platform::FeedParameter entry : {
             platform::FeedParameter {"os", os, "macOS", os},
             platform::FeedParameter {"model", model, "Mac", model},
             platform::FeedParameter {"arch", "arm64", "İşlemci", "arm64"},
             platform::FeedParameter {"id", id, "Kurulum", displayID},
             platform::FeedParameter {"lang", lang, "Dil", lang},
             platform::FeedParameter {"theme", look, "Görünüm", look},
         })
        if (!entry.value.empty())
            entries.push_back(std::move(entry));
    // Reset on every request: a load that carried no milestone leaves nothing to mark when it
    // finishes.
    m_sentMilestone = Milestones::pending(defaults, m_platform.clock.now());
    if (m_sentMilestone)
        entries.push_back({*m_sentMilestone, "1", *m_sentMilestone, "1"});
    return entries;
}

// A milestone counts as delivered only once a load that carried it succeeded.
void UpdateDelegate::didFinishLoadingFeed()
{
    auto& defaults = m_platform.defaults;
    if (m_sentMilestone) {
        defaults.set(*m_sentMilestone == "first" ? Milestones::reportedFirstKey : Milestones::reportedWeekKey, true);
        m_sentMilestone.reset();
    }
    // Updater compares this at launch to tell whether a feed load has seen the running version.
    defaults.set(reportedVersionKey, currentVersion(m_platform.application));
}

std::optional<platform::UpdateItem> UpdateDelegate::bestValidUpdate(const std::vector<platform::UpdateItem>&)
{
    auto& defaults = m_platform.defaults;
    auto pinned = defaults.string(SupportPin::pinnedVersionKey);
    if (!pinned)
        return std::nullopt;
    if (*pinned == currentVersion(m_platform.application))
        return platform::UpdateItem {}; // the desk holds this version: nothing is offered
    // A pin holds only the version it names.
    defaults.remove(SupportPin::pinnedVersionKey);
    return std::nullopt;
}

void UpdateDelegate::didFindValidUpdate(const platform::UpdateItem& item)
{
    SupportLog::log("güncelleme", "Yeni sürüm bulundu: " + item.displayVersion + (item.critical ? " (kritik)" : ""));
    if (item.critical)
        m_platform.defaults.set(pendingKey, item.displayVersion);
}

void UpdateDelegate::userDidMakeChoice(platform::UpdateChoice choice, const platform::UpdateItem& item)
{
    if (!item.critical || choice == platform::UpdateChoice::install)
        return;
    armRetry(update_delegate_detail::postponedCriticalDelay);
}

void UpdateDelegate::armRetry(base::Duration delay)
{
    // The new timer takes m_retry's place; the weak handle makes the check do nothing once the
    // component is gone.
    m_retry = base::Timer::schedule(m_platform.mainLoop, delay, false, [updater = m_updater] {
        if (auto component = updater.lock())
            component->checkForUpdatesInBackground();
    });
}

void UpdateDelegate::resumePendingCritical()
{
    auto& defaults = m_platform.defaults;
    auto pending = defaults.string(pendingKey);
    // While a pin is held, the pending entry is kept but not acted on.
    if (!pending || defaults.has(SupportPin::pinnedVersionKey))
        return;
    // Example: pending "2.1" with "2.0" running arms a retry; once "2.1" or newer runs, the entry
    // is removed.
    if (base::compareVersions(currentVersion(m_platform.application), *pending) < 0)
        armRetry(update_delegate_detail::pendingCriticalDelay);
    else
        defaults.remove(pendingKey);
}

} // namespace irvo
