#pragma once

#include "base/Clock.h"
#include "base/Observation.h"
#include "base/RunLoop.h"

#include <memory>
#include <optional>
#include <string>

namespace irvo::platform {
class Application;
class SoftwareUpdater;
class UpdateUserDriver;
struct Platform;
}

namespace irvo {

class UpdateAlert;
class UpdateDelegate;

// The self-update framework's controller, by the roles the app uses.
// Main thread only.
class UpdateController {
public:
    virtual ~UpdateController() = default;
    // Whether an update session (a check, a download or an install) is under way.
    virtual bool sessionInProgress() const = 0;
    // Looks for an update without showing any window; the framework handles
    // what it finds itself.
    virtual void checkForUpdatesInBackground() = 0;
    // Looks for an update at the user's request; the framework shows its own
    // windows with what it finds, or that there is nothing new.
    virtual void checkForUpdates() = 0;
    // Whether a user-initiated check can start now.
    virtual bool canCheckForUpdates() const = 0;
    // The framework's own switch for its scheduled checks; it stores it itself.
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    // When the framework last looked for an update; none before the first check.
    virtual std::optional<base::Date> lastUpdateCheckDate() const = 0;
};

// The app's side of self-updating, one per app. It has a controller only in a
// build whose bundle names an https update feed and its signing key;
// development builds have none, and nothing that needs one runs there. At
// start it offers a postponed critical update again and, when the feed server
// has not heard from this version or install lately, checks 15 s after
// launch. Main thread only.
class Updater {
public:
    // Without a platform: a development build's, with no controller.
    Updater();
    explicit Updater(platform::Platform& platform);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // None in a build without an update feed.
    std::shared_ptr<UpdateController> controller;
    // Whether a user-initiated check can start now; false without a controller.
    // Follows the framework, whose changes may come from any thread.
    base::Property<bool> canCheck {false};
    // Reads `canCheck` again from the controller.
    void refreshCanCheck();

    UpdateDelegate* delegate() const { return m_delegate.get(); }
    // The framework's dialogs; none without a controller.
    UpdateAlert* alerts() const { return m_userDriver.get(); }
    // The early check after launch, while it is scheduled or once it ran.
    const std::shared_ptr<base::WorkItem>& launchCheck() const { return m_launchCheck; }

    // The version for display: the bundle's short version ("geliştirme",
    // localized, when it has none), then " (", its build number ("0" when it
    // has none) and ")": "1.6 (42)".
    static std::string version(const platform::Application& application);

private:
    void scheduleLaunchCheck(platform::Platform& platform);

    std::shared_ptr<UpdateDelegate> m_delegate;
    std::shared_ptr<UpdateAlert> m_userDriver;
    std::shared_ptr<platform::SoftwareUpdater> m_component;
    std::shared_ptr<void> m_observation;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    std::shared_ptr<base::WorkItem> m_launchCheck;
};

} // namespace irvo
