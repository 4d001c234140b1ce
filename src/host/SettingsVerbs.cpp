/*
 * Registers two script verbs. "settings" checks its arguments, builds a SettingsBackup over the
 * platform for each call, and then makes a backup, stages a reset, or restores one. "diagnostics
 * ask" brings the app forward and shows the consent alert modally. The verb returns at once,
 * without waiting for the answer.
 */
#include "host/SettingsVerbs.h"

#include "app/SupportLog.h"
#include "appkit/Alert.h"
#include "maintenance/Diagnostics.h"
#include "maintenance/SettingsBackup.h"
#include "platform/Application.h"
#include "platform/Platform.h"
#include "sim/Script.h"

namespace irvo::host {

namespace settings_verbs_detail {
    using Args = std::vector<std::string>;

    // Accepts two arguments for backup and restore and one for reset. For example, "settings
    // restore" with no ID fails here with the usage message.
    base::Result<void> check(const Args& a)
    {
        if ((a.size() == 2 && (a[0] == "backup" || a[0] == "restore")) || (a.size() == 1 && a[0] == "reset"))
            return {};
        return base::fail("script.argument", "settings takes backup \"REASON\", restore ID|newest or reset");
    }
}

void addSettingsVerbs(sim::ScriptCommands& verbs, platform::Platform& platform)
{
    namespace d = settings_verbs_detail;
    verbs.add("settings", d::check, [&platform](const d::Args& a) -> base::Result<void> {
        // Checked again before a[1] is read, so an action called without its checker cannot index
        // past the arguments.
        if (auto checked = d::check(a); !checked)
            return checked;
        SettingsBackup backups(platform);
        if (a[0] == "backup") {
            if (!backups.make(a[1]))
                return base::fail("script.settings", "the backup could not be written");
            return {};
        }
        if (a[0] == "reset") {
            // Termination follows only a successful staging. A failed staging is returned as the
            // verb's error, and the app keeps running.
            auto staged = backups.stageReset();
            if (staged)
                backups.terminate();
            return staged;
        }
        std::string id = a[1];
        // "newest" takes the front entry of the backup list. With no backups the verb fails
        // instead of restoring.
        if (id == "newest") {
            auto items = backups.list();
            if (items.empty())
                return base::fail("script.settings", "there is no backup");
            id = items.front().id;
        }
        return backups.restoreAndRelaunch(id);
    });
    verbs.add(
        "diagnostics",
        [](const d::Args& a) {
            return a.size() == 1 && a[0] == "ask" ? base::Result<void>()
                                                  : base::fail("script.argument", "diagnostics takes ask");
        },
        [&platform](const d::Args&) -> base::Result<void> {
            platform.application.activate();
            std::shared_ptr<ui::Alert> alert = Diagnostics::consentAlert(platform);
            // The completion lambda holds its own copy of the shared pointer, which keeps the
            // alert alive while it is shown. "mutable" lets it reset that copy after logging which
            // button was chosen.
            alert->beginModal([alert](ui::AlertResult result) mutable {
                SupportLog::log("destek", result.isFirstButton() ? "Tanılama onaylandı" : "Tanılama reddedildi");
                alert.reset();
            });
            return {};
        });
}

} // namespace irvo::host
