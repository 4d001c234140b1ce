#pragma once

#include "app/AppContext.h"
#include "app/SupportLog.h"
#include "appkit/Application.h"
#include "appkit/Window.h"
#include "base/Defaults.h"
#include "maintenance/Updater.h"
#include "shell/AppDelegate.h"
#include "shell/IrvoApp.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace irvo::test {

// The update framework's controller, as far as the app uses it.
struct FakeUpdateController : UpdateController {
    bool inProgress = false;
    int backgroundChecks = 0;
    bool sessionInProgress() const override { return inProgress; }
    void checkForUpdatesInBackground() override { ++backgroundChecks; }
    int userChecks = 0;
    bool canCheck = true;
    bool automatic = true;
    std::optional<base::Date> lastCheck;
    void checkForUpdates() override { ++userChecks; }
    bool canCheckForUpdates() const override { return canCheck; }
    bool automaticallyChecksForUpdates() const override { return automatic; }
    void setAutomaticallyChecksForUpdates(bool on) override { automatic = on; }
    std::optional<base::Date> lastUpdateCheckDate() const override { return lastCheck; }
};

// The app on a fresh simulated Mac: `make` builds the application object
// (and with it the delegate and its services), `launch` also launches it.
class DelegateFixture : public MacFixture {
protected:
    ~DelegateFixture() override
    {
        app.reset();
        SupportLog::waitForPendingLines();
    }

    // Unless `freshInstall` is set, the home is one whose onboarding is done
    // (see `storeFinishedOnboarding`), so the settings window opens at launch.
    void make()
    {
        if (!freshInstall)
            storeFinishedOnboarding();
        app = std::make_unique<IrvoApp>(mac->platform(), application);
    }
    // What a finished first run leaves: the language and appearance (kept
    // when a test stored its own) and what `storeSeenOnboarding` stores.
    void storeFinishedOnboarding()
    {
        auto& defaults = mac->defaults();
        if (!defaults.has("appLanguage"))
            defaults.set("appLanguage", base::Value(std::string("tr")));
        if (!defaults.has("appTheme"))
            defaults.set("appTheme", base::Value(std::string("system")));
        storeSeenOnboarding();
    }
    // The tour and the news seen, and the missing permissions put off for a day.
    void storeSeenOnboarding()
    {
        auto& defaults = mac->defaults();
        defaults.set("introTourSeen", base::Value(true));
        defaults.set("whatsNewSeen", base::Value(std::string("1.6")));
        defaults.set("permissionsSnoozedUntil", base::Value(mac->clock().now() + base::seconds(86'400)));
    }
    void launch()
    {
        make();
        app->launch();
        mac->runUntilIdle();
    }
    AppDelegate& delegate() { return app->delegate(); }

    // The app's titled windows on screen.
    std::vector<ui::Window*> shownTitledWindows() const
    {
        std::vector<ui::Window*> shown;
        for (ui::Window* w : application.windows())
            if (w->isTitled() && w->isVisible())
                shown.push_back(w);
        return shown;
    }
    platform::ActivationPolicy policy() const { return application.activationPolicy(); }

    // What "Irvo.log" holds once every queued line is written.
    std::string log()
    {
        (void)SupportLog::tail(1);
        auto path = home.path() / "Library/Logs/Irvo/Irvo.log";
        return std::filesystem::exists(path) ? readFile(path) : std::string();
    }

    AppContext::Installation installation {mac->platform()};
    ui::Application application {mac->platform()};
    std::unique_ptr<IrvoApp> app;
    bool freshInstall = false;
};

} // namespace irvo::test
