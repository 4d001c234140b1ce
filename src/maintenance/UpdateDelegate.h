#pragma once

#include "base/RunLoop.h"
#include "platform/SoftwareUpdate.h"

#include <memory>
#include <optional>
#include <string>

namespace irvo::platform {
class Application;
struct Platform;
}

namespace irvo {

// The app's answers to the self-update component: the feed request's
// anonymous profile (with, once, an install milestone), holding updates back
// while the support desk has pinned the running version, and offering a
// postponed critical update again. Main thread.
class UpdateDelegate final : public platform::SoftwareUpdaterDelegate {
public:
    static constexpr const char* pendingKey = "pendingCriticalUpdate";
    static constexpr const char* reportedVersionKey = "irvoReportedVersion";

    explicit UpdateDelegate(platform::Platform& platform);
    ~UpdateDelegate() override;

    // The bundle's short version, "0" when it has none: the version every
    // comparison and every request uses.
    static std::string currentVersion(const platform::Application& application);

    // The component's updater, for the re-checks of a critical update.
    void setUpdater(std::weak_ptr<platform::SoftwareUpdater> updater) { m_updater = std::move(updater); }
    // Once at start: a critical update found earlier is checked for again
    // 15 s later while the running version is older, else forgotten.
    void resumePendingCritical();

    std::vector<platform::FeedParameter> feedParameters(bool sendingSystemProfile) override;
    void didFinishLoadingFeed() override;
    std::optional<platform::UpdateItem> bestValidUpdate(const std::vector<platform::UpdateItem>& items) override;
    void didFindValidUpdate(const platform::UpdateItem& item) override;
    void userDidMakeChoice(platform::UpdateChoice choice, const platform::UpdateItem& item) override;

    // The milestone the latest feed request carried.
    const std::optional<std::string>& sentMilestone() const { return m_sentMilestone; }
    // Whether a critical re-check is armed.
    bool retryArmed() const { return m_retry.isValid(); }

private:
    void armRetry(base::Duration delay);

    platform::Platform& m_platform;
    std::weak_ptr<platform::SoftwareUpdater> m_updater;
    base::Timer m_retry;
    std::optional<std::string> m_sentMilestone;
};

} // namespace irvo
