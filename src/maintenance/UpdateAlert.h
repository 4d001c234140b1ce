#pragma once

#include "platform/SoftwareUpdate.h"

#include <memory>

namespace irvo::platform {
struct Platform;
}

namespace irvo::ui {
class Alert;
}

namespace irvo {

// The update framework's standard dialogs, as alerts of the app: an update to
// install, skip or leave for later; already up to date; a failure. The app is
// brought to the front first. Main thread.
class UpdateAlert final : public platform::UpdateUserDriver {
public:
    explicit UpdateAlert(platform::Platform& platform);
    ~UpdateAlert() override;

    void showUpdateFound(const platform::UpdateItem& item, std::function<void(platform::UpdateChoice)> reply) override;
    void showUpToDate() override;
    void showError(const std::string& message) override;

    // The alert on screen, if any.
    ui::Alert* shown() const { return m_alert.get(); }

private:
    void present(std::unique_ptr<ui::Alert> alert, std::function<void(int)> answered);

    platform::Platform& m_platform;
    std::unique_ptr<ui::Alert> m_alert;
};

} // namespace irvo
