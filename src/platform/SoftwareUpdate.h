#pragma once

#include "base/Clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace irvo::platform {

// One release of the app in the update feed. The empty item (no version)
// means "no update".
struct UpdateItem {
    std::string version; // the build number, compared with the bundle's "CFBundleVersion"
    std::string displayVersion; // the short version shown to the user
    bool critical = false;
    std::string archiveURL;
    uint64_t length = 0;
    std::string signature; // Ed25519 over the archive, base64

    bool isEmpty() const { return version.empty(); }
    bool operator==(const UpdateItem&) const = default;
};

enum class UpdateChoice { install, skip, dismiss };

// An entry the app adds to a feed request: "key"="value" travels in the
// query; the display pair is the component's label for it.
struct FeedParameter {
    std::string key;
    std::string value;
    std::string displayKey;
    std::string displayValue;
    bool operator==(const FeedParameter&) const = default;
};

// The app's answers to the self-update component during a check, in the order
// a check calls them. Called on the main loop.
class SoftwareUpdaterDelegate {
public:
    virtual ~SoftwareUpdaterDelegate() = default;
    // Before each feed request. `sendingSystemProfile` says whether the
    // component adds its own profile too.
    virtual std::vector<FeedParameter> feedParameters(bool sendingSystemProfile) = 0;
    // The feed arrived and was read.
    virtual void didFinishLoadingFeed() = 0;
    // Of the items newer than the running build: none lets the component
    // choose; the empty item means nothing is offered.
    virtual std::optional<UpdateItem> bestValidUpdate(const std::vector<UpdateItem>& items) = 0;
    virtual void didFindValidUpdate(const UpdateItem& item) = 0;
    virtual void userDidMakeChoice(UpdateChoice choice, const UpdateItem& item) = 0;
};

// The component's dialogs, which the app's window layer draws. Main loop.
class UpdateUserDriver {
public:
    virtual ~UpdateUserDriver() = default;
    // Offers `item`: install, skip this version, or later. `reply` once.
    virtual void showUpdateFound(const UpdateItem& item, std::function<void(UpdateChoice)> reply) = 0;
    // A user-initiated check found nothing newer.
    virtual void showUpToDate() = 0;
    // A user-initiated check or an install failed.
    virtual void showError(const std::string& message) = 0;
};

// The component's updater object, started with a delegate. Main loop, except
// that can-check observers are called on a thread of the component's own.
class SoftwareUpdater {
public:
    virtual ~SoftwareUpdater() = default;
    virtual bool canCheckForUpdates() const = 0;
    // Whether a check, download or install is under way.
    virtual bool sessionInProgress() const = 0;
    virtual void checkForUpdates() = 0;
    virtual void checkForUpdatesInBackground() = 0;
    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool on) = 0;
    virtual std::optional<base::Date> lastUpdateCheckDate() const = 0;
    // `onChange` runs, on any thread, after `canCheckForUpdates` may have
    // changed; it stops when the token is released.
    virtual std::shared_ptr<void> observeCanCheckForUpdates(std::function<void()> onChange) = 0;
};

// The self-update framework, configured from the app bundle. It keeps its own
// settings in the app's domain under keys starting with "SU".
class SoftwareUpdate {
public:
    // The bundle's information keys the framework reads.
    static constexpr const char* feedURLKey = "SUFeedURL";
    static constexpr const char* publicKeyKey = "SUPublicEDKey";
    // Its own settings keys.
    static constexpr const char* lastCheckTimeKey = "SULastCheckTime";
    static constexpr const char* hasLaunchedBeforeKey = "SUHasLaunchedBefore";
    static constexpr const char* automaticChecksKey = "SUEnableAutomaticChecks";
    static constexpr const char* skippedVersionKey = "SUSkippedVersion";

    virtual ~SoftwareUpdate() = default;
    // The standard controller's updater, started at once. The component holds
    // both weakly: once they are gone it asks and shows nothing.
    virtual std::shared_ptr<SoftwareUpdater>
    startUpdater(std::weak_ptr<SoftwareUpdaterDelegate> delegate, std::weak_ptr<UpdateUserDriver> userDriver) = 0;
};

} // namespace irvo::platform
