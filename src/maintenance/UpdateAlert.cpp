/*
 * Builds the update framework's three dialogs as app alerts. Each goes through present, which
 * brings the app forward, holds the alert in m_alert while it is up and turns the clicked button
 * into the framework's reply. Only one alert is held at a time, and presenting another replaces
 * the stored one.
 */
#include "maintenance/UpdateAlert.h"

#include "app/Localization.h"
#include "appkit/Alert.h"
#include "base/RunLoop.h"
#include "base/Text.h"
#include "maintenance/UpdateDelegate.h"
#include "platform/Application.h"
#include "platform/Platform.h"

namespace irvo {

UpdateAlert::UpdateAlert(platform::Platform& platform)
    : m_platform(platform)
{
}

UpdateAlert::~UpdateAlert() = default;

void UpdateAlert::present(std::unique_ptr<ui::Alert> alert, std::function<void(int)> answered)
{
    m_platform.application.activate();
    m_alert = std::move(alert);
    // Ownership moves out of m_alert here, so shown() is null once the user has answered. The
    // posted task keeps the alert alive until its own callback has returned.
    m_alert->beginModal([this, answered = std::move(answered)](ui::AlertResult result) {
        // The alert goes once the answer is handled, on a later turn.
        m_platform.mainLoop.post([this, done = std::shared_ptr<ui::Alert>(std::move(m_alert))] { (void)done; });
        if (answered)
            answered(result.buttonIndex());
    });
}

void UpdateAlert::showUpdateFound(const platform::UpdateItem& item, std::function<void(platform::UpdateChoice)> reply)
{
    auto alert = std::make_unique<ui::Alert>(m_platform);
    alert->alertStyle = ui::AlertStyle::informational;
    alert->messageText = L("Irvo'nun yeni bir sürümü var");
    // The feed's text is the server's: bytes that are not UTF-8 are shown replaced.
    alert->informativeText = base::format(
        L("Irvo %@ yüklenebilir; sizdeki sürüm %@. Şimdi yüklemek ister misiniz?"),
        {base::arg(base::validUTF8(item.displayVersion)),
         base::arg(UpdateDelegate::currentVersion(m_platform.application))});
    if (item.critical)
        alert->informativeText += " " + L("Bu önemli bir güncellemedir.");
    alert->addButton(L("Yükle"));
    alert->addButton(L("Bu Sürümü Atla"));
    alert->addButton(L("Sonra Hatırlat"), ui::ButtonRole::cancel);
    // Buttons are indexed in the order added: 0 installs and 1 skips this version. Any other
    // index, including the cancel button's 2, dismisses until later.
    present(std::move(alert), [reply = std::move(reply)](int index) {
        reply(
            index == 0 ? platform::UpdateChoice::install
                       : (index == 1 ? platform::UpdateChoice::skip : platform::UpdateChoice::dismiss));
    });
}

void UpdateAlert::showUpToDate()
{
    auto alert = std::make_unique<ui::Alert>(m_platform);
    alert->alertStyle = ui::AlertStyle::informational;
    alert->messageText = L("Irvo güncel");
    alert->informativeText = base::format(
        L("Irvo %@ en yeni sürümdür."), {base::arg(UpdateDelegate::currentVersion(m_platform.application))});
    alert->addButton(L("Tamam"));
    // No answer handler: the only button just closes the alert.
    present(std::move(alert), nullptr);
}

void UpdateAlert::showError(const std::string& message)
{
    auto alert = std::make_unique<ui::Alert>(m_platform);
    alert->alertStyle = ui::AlertStyle::warning;
    alert->messageText = L("Güncelleme başarısız");
    // The framework's message is shown as given.
    alert->informativeText = message;
    alert->addButton(L("Tamam"));
    present(std::move(alert), nullptr);
}

} // namespace irvo
