/*
 * Starts the self-update component only when the bundle names an https feed and a public key,
 * wiring the delegate, the alert driver and a forwarding controller. The canCheck flag follows the
 * component through an observation whose callbacks hop to the main loop and stop once the Updater
 * is destroyed. At launch a background check runs 15 s later when the feed server is due to hear
 * from this install.
 */
#include "maintenance/Updater.h"

#include "app/Localization.h"
#include "base/Defaults.h"
#include "maintenance/Milestones.h"
#include "maintenance/UpdateAlert.h"
#include "maintenance/UpdateDelegate.h"
#include "platform/Application.h"
#include "platform/Platform.h"
#include "platform/SoftwareUpdate.h"

#include <optional>

namespace irvo {

namespace updater_detail {
    constexpr base::Duration launchCheckDelay = base::seconds(15);
    constexpr base::Duration recentCheck = base::seconds(3600);

    // Returns none both for a missing key and for a value that is not a string.
    std::optional<std::string> infoText(const platform::Application& application, const std::string& key)
    {
        auto value = application.infoDictionaryValue(key);
        if (!value)
            return std::nullopt;
        if (const auto* text = value->as<std::string>())
            return *text;
        return std::nullopt;
    }

    // The framework's updater, by the roles the app uses.
    class ComponentController final : public UpdateController {
    public:
        explicit ComponentController(std::shared_ptr<platform::SoftwareUpdater> updater)
            : m_updater(std::move(updater))
        {
        }
        bool sessionInProgress() const override { return m_updater->sessionInProgress(); }
        void checkForUpdatesInBackground() override { m_updater->checkForUpdatesInBackground(); }
        void checkForUpdates() override { m_updater->checkForUpdates(); }
        bool canCheckForUpdates() const override { return m_updater->canCheckForUpdates(); }
        bool automaticallyChecksForUpdates() const override { return m_updater->automaticallyChecksForUpdates(); }
        void setAutomaticallyChecksForUpdates(bool on) override { m_updater->setAutomaticallyChecksForUpdates(on); }
        std::optional<base::Date> lastUpdateCheckDate() const override { return m_updater->lastUpdateCheckDate(); }

    private:
        // Shared ownership keeps the framework's updater alive as long as the controller is.
        std::shared_ptr<platform::SoftwareUpdater> m_updater;
    };
}

Updater::Updater() = default;

Updater::Updater(platform::Platform& platform)
    : m_delegate(std::make_shared<UpdateDelegate>(platform))
{
    using namespace updater_detail;
    const std::string feed = infoText(platform.application, platform::SoftwareUpdate::feedURLKey).value_or("");
    const std::string key = infoText(platform.application, platform::SoftwareUpdate::publicKeyKey).value_or("");
    // Without a usable feed and key the Updater stays inert: no component, a null controller, and
    // canCheck never set.
    if (!feed.starts_with("https://") || key.empty())
        return;
    Milestones::prepare(platform.defaults, platform.clock.now());
    m_userDriver = std::make_shared<UpdateAlert>(platform);
    m_component = platform.softwareUpdate.startUpdater(m_delegate, m_userDriver);
    // Set before resumePendingCritical below, so any critical retry it arms has an updater to
    // reach.
    m_delegate->setUpdater(m_component);
    controller = std::make_shared<ComponentController>(m_component);

    canCheck.set(m_component->canCheckForUpdates());
    // The framework reports on a thread of its own: the value is read again
    // on the main loop, and only a real change reaches observers.
    m_observation = m_component->observeCanCheckForUpdates(
        [alive = std::weak_ptr<bool>(m_alive), this, &loop = platform.mainLoop] {
            loop.post([alive, this] {
                // The destructor expires this flag, so a change reported after destruction never
                // touches this object.
                if (alive.lock())
                    refreshCanCheck();
            });
        });
    m_delegate->resumePendingCritical();
    scheduleLaunchCheck(platform);
}

Updater::~Updater() { m_alive.reset(); }

// One early check where the feed server should hear from this install soon:
// a first run, a version no feed load has seen, or no check for an hour.
void Updater::scheduleLaunchCheck(platform::Platform& platform)
{
    using namespace updater_detail;
    if (!m_component->automaticallyChecksForUpdates())
        return;
    const base::Date now = platform.clock.now();
    const auto last = m_component->lastUpdateCheckDate();
    // A last check dated after now, as after the clock is set back, is not recent. Example: a
    // check 30 minutes ago is recent, one 61 minutes ago is not.
    const bool recent = last && *last <= now && now - *last < recentCheck;
    // Skipped only when both hold: a finished feed load recorded this version, and a check
    // happened within the hour.
    if (platform.defaults.string(UpdateDelegate::reportedVersionKey)
            == UpdateDelegate::currentVersion(platform.application)
        && recent)
        return;
    m_launchCheck = base::WorkItem::make([weak = std::weak_ptr<platform::SoftwareUpdater>(m_component)] {
        auto updater = weak.lock();
        // Does nothing if the component is gone or a session is already running when the delay
        // ends.
        if (updater && !updater->sessionInProgress())
            updater->checkForUpdatesInBackground();
    });
    platform.mainLoop.postAfter(launchCheckDelay, m_launchCheck);
}

std::string Updater::version(const platform::Application& application)
{
    auto shortVersion = updater_detail::infoText(application, "CFBundleShortVersionString");
    auto build = updater_detail::infoText(application, "CFBundleVersion");
    // Gives "1.2 (45)" from both keys. A bundle without a short version shows the localized
    // development label, and a missing build shows 0.
    return (shortVersion ? *shortVersion : L("geliştirme")) + " (" + build.value_or("0") + ")";
}

// False whenever no controller exists, as when the feed settings were unusable.
void Updater::refreshCanCheck() { canCheck.set(controller && controller->canCheckForUpdates()); }

} // namespace irvo
