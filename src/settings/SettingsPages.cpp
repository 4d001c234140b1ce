/*
 * Maps each settings Page to the function that builds its view, through a constexpr table of
 * sixteen function pointers indexed by the page itself. view() looks the page up and calls the
 * entry with the page. Most entries just wrap their subsystem's view, while the Support entry
 * returns a component that reads the install ID from the environment only when its body is built.
 * setupOverlay wraps the onboarding overlay around the given platform.
 */
#include "settings/SettingsPages.h"

#include "app/InstallID.h"
#include "audio/pages/DeviceView.h"
#include "clipboard/ClipboardSettingsView.h"
#include "controls/PageFooter.h"
#include "controls/PageHeader.h"
#include "displays/DisplaysView.h"
#include "input/FinderView.h"
#include "input/PointerView.h"
#include "input/ShortcutsView.h"
#include "island-views/BatteryView.h"
#include "island-views/IslandSettingsView.h"
#include "mixer/EqualizerView.h"
#include "mixer/MixerView.h"
#include "onboarding/SetupOverlay.h"
#include "platform/Platform.h"
#include "settings/AboutView.h"
#include "settings/GeneralView.h"
#include "settings/PrivacyView.h"
#include "support/SupportID.h"
#include "support/SupportView.h"
#include "ui/Views.h"
#include "windows/pages/WindowsView.h"

#include <array>

namespace irvo::SettingsPages {

namespace settings_pages_detail {

    using PageView = ui::View (*)(Page);

    // The install ID is read, or made and stored, each time the page is
    // built; the page shows the short support ID made from it.
    struct SupportPage : ui::Component {
        bool operator==(const SupportPage&) const = default;
        ui::View body(ui::Context& cx) const override
        {
            SupportView page;
            // Without a Platform in the environment the support ID keeps the SupportView's
            // default, and no install ID is read or stored.
            if (platform::Platform* platform = cx.envIf<platform::Platform>())
                page.supportID = SupportID::make(InstallID::getOrCreate(platform->defaults));
            return ui::View(std::move(page));
        }
    };
    // Returning the component rather than a SupportView delays the install ID read until body runs
    // with a Context.
    ui::View support(Page) { return SupportPage(); }

    ui::View output(Page) { return ui::View(DeviceView(AudioScope::output)); }
    ui::View input(Page) { return ui::View(DeviceView(AudioScope::input)); }
    ui::View general(Page) { return ui::View(GeneralView()); }
    ui::View privacy(Page) { return ui::View(PrivacyView()); }
    ui::View about(Page) { return ui::View(AboutView()); }

    // These views convert to ui::View implicitly, so they need no explicit wrap.
    ui::View mixer(Page) { return MixerView(); }
    ui::View equalizer(Page) { return EqualizerView(); }
    ui::View finder(Page) { return FinderView(); }
    ui::View pointer(Page) { return PointerView(); }
    ui::View displays(Page) { return DisplaysView(); }
    ui::View shortcuts(Page) { return ShortcutsView(); }
    ui::View clipboard(Page) { return ClipboardSettingsView(); }
    ui::View battery(Page) { return BatteryView(); }
    ui::View island(Page) { return IslandSettingsView(); }
    ui::View windows(Page) { return windowsPage(); }

    // One entry per page, in catalogue order.
    constexpr std::array<PageView, 16> pageViews {
        mixer, // mixer
        output, // output
        input, // input
        equalizer, // equalizer
        pointer, // pointer
        shortcuts, // shortcuts
        displays, // displays
        windows, // windows
        island, // island
        finder, // finder
        clipboard, // clipboard
        battery, // battery
        general, // general
        privacy, // privacy
        support, // support
        about, // about
    };

} // namespace settings_pages_detail

// The Page is used as the array index, so the table's order must match the catalogue order and
// every page must fall in 0 to 15. Each entry ignores the page argument it is given.
ui::View view(Page page) { return settings_pages_detail::pageViews[page](page); }

ui::View setupOverlay(platform::Platform& platform) { return ui::View(SetupOverlay(platform)); }

} // namespace irvo::SettingsPages
