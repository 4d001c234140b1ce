/*
 * Builds the settings page for the window features from objects in the environment: the permission
 * store, the shortcut centre, Dock previews, the window snapper and the close-button quitter. Each
 * switch shows the value read while the body is built and writes changes through that object's
 * setter. Sections are disabled until the permissions they need are granted, and a notice with
 * request and restart buttons appears when either permission is missing. `WindowsPage` wraps the
 * view so the thumbnails switch comes from stored defaults, and `snapZone` maps snap shortcuts to
 * snap zones.
 */
#include "windows/pages/WindowsView.h"

#include "app/DefaultsWatch.h"
#include "app/Localization.h"
#include "app/Page.h"
#include "app/Permissions.h"
#include "base/Defaults.h"
#include "base/Text.h"
#include "controls/PageFooter.h"
#include "controls/PageHeader.h"
#include "controls/SearchAnchor.h"
#include "input/ShortcutCenter.h"
#include "platform/Platform.h"
#include "windows/CloseButtonQuitter.h"
#include "windows/DockPreviews.h"
#include "windows/WindowSnapper.h"
#include "windows/WindowSwitcher.h"

namespace irvo {

using namespace ui;

namespace windows_view_detail {

    bool granted(const Permissions::Statuses& statuses, PermissionKind kind)
    {
        // A kind absent from the map counts as not granted, as does any status other than granted.
        auto it = statuses.find(kind);
        return it != statuses.end() && it->second == PermissionStatus::granted;
    }

    // A switch with its title and, when given, a detail line below it; the
    // search finds it by its untranslated title.
    View toggleRow(const char* title, const char* detail, bool value, std::function<void(bool)> set)
    {
        // With a detail line, title and caption stack in a column; otherwise the label is the
        // translated title alone.
        View label = detail ? VStack(
                         {.alignment = HAlign::leading, .spacing = 2},
                         {
                             Text(L(title)).font(Font::body()),
                             Text(L(detail)).font(Font::caption()).foregroundStyle(Color::secondary()),
                         })
                            : Text(L(title));
        return searchAnchor(Toggle(std::move(label), Binding<bool>(value, std::move(set))), title);
    }

    View notice(Permissions& permissions, base::RunLoop& loop, bool screenGranted, bool accessibilityGranted)
    {
        const bool needsRestart = permissions.screenRecordingNeedsRestart.get();
        // The buttons hold the store weakly, so a click after the store is gone does nothing.
        std::weak_ptr<Permissions> weak = permissions.weak_from_this();
        Children buttons;
        const std::pair<PermissionKind, const char*> kinds[] {
            {PermissionKind::screenRecording, "Ekran Kaydı"},
            {PermissionKind::accessibility, "Erişilebilirlik"},
        };
        // One request button per missing permission, with an id built from the untranslated title;
        // granted kinds are skipped.
        for (const auto& [kind, title] : kinds) {
            if (kind == PermissionKind::screenRecording ? screenGranted : accessibilityGranted)
                continue;
            buttons.push_back(Button(base::format(L("%@ İzni Ver…"), {L(title)}), [&loop, weak, kind] {
                                  // The request runs as a task launched on the page's run loop.
                                  if (auto store = weak.lock())
                                      base::launch(loop, store->request(kind));
                              }).id(std::string("allow.") + title));
        }
        // The spacer separates the request buttons from the restart button when that one is
        // present.
        buttons.push_back(Spacer());
        if (needsRestart)
            buttons.push_back(Button(
                                  L("Irvo'yu Yeniden Başlat"),
                                  [weak] {
                                      if (auto store = weak.lock())
                                          store->relaunch();
                                  })
                                  .buttonStyle(ButtonStyle::borderedProminent)
                                  .id("restart"));
        Children rows {
            HStack(
                {.alignment = VAlign::center, .spacing = 10},
                {
                    SystemImage("rectangle.dashed.badge.record").font(Font::title2()).foregroundStyle(Color::orange()),
                    VStack(
                        {.alignment = HAlign::leading, .spacing = 2},
                        {
                            Text(L("Pencere özellikleri için izin gerekiyor")).font(Font::headline()),
                            Text(L("Alt-Tab ve Dock önizlemesi, Ekran Kaydı ve Erişilebilirlik izni verilmeden "
                                   "çalışmaz."))
                                .font(Font::callout())
                                .foregroundStyle(Color::secondary()),
                        }),
                }),
            HStack({.alignment = VAlign::center}, std::move(buttons)),
        };
        // The explanatory note appears only together with the restart button, under the same
        // condition.
        if (needsRestart)
            rows.push_back(Text(L("Ekran Kaydı izni, verildikten sonra Irvo yeniden başlatılınca etkinleşir."))
                               .font(Font::caption())
                               .foregroundStyle(Color::secondary())
                               .id("restartNote"));
        return Section({VStack({.alignment = HAlign::leading, .spacing = 10}, std::move(rows))
                            .padding(Edges::vertical, 4)
                            .id("notice")});
    }

    // Reads the stored thumbnails switch so that the page follows every writer of it.
    struct WindowsPage : Component {
        bool operator==(const WindowsPage&) const = default;
        // With no platform in the environment, a default-constructed view is returned without
        // reading the stored setting.
        View body(Context& cx) const override
        {
            platform::Platform* platform = cx.envIf<platform::Platform>();
            if (!platform)
                return WindowsView();
            // Tracking runs on every build; without a shared watcher the value is still read
            // below.
            if (DefaultsWatch* watch = DefaultsWatch::shared())
                watch->track(WindowSwitcher::thumbnailsKey);
            WindowsView page;
            // Defaults to on, the same default `WindowSwitcher::load` uses.
            page.thumbnails = platform->defaults.boolValue(WindowSwitcher::thumbnailsKey, true);
            return page;
        }
    };

} // namespace windows_view_detail

namespace wvd = windows_view_detail;

View WindowsView::body(Context& cx) const
{
    // The closures below capture these references, so the environment objects must outlive the
    // built view.
    auto& shortcuts = cx.env<ShortcutCenter>();
    auto& dock = cx.env<DockPreviews>();
    auto& permissions = cx.env<Permissions>();
    auto& snapper = cx.env<WindowSnapper>();
    auto& quitter = cx.env<CloseButtonQuitter>();
    // Permissions come from the store's last known statuses; `onAppear` below asks it to refresh.
    const auto& statuses = permissions.statuses.get();
    const bool screenGranted = wvd::granted(statuses, PermissionKind::screenRecording);
    const bool accessibilityGranted = wvd::granted(statuses, PermissionKind::accessibility);
    const bool windowsAllowed = screenGranted && accessibilityGranted;
    // The Alt-Tab switch mirrors the shortcut's enabled state, and the thumbnails switch is
    // disabled while it is off.
    const bool switcherOn = shortcuts.isEnabled(Shortcut::switchWindows);

    Children sections {Section({View(PageHeader(Page::windows))})};
    if (!windowsAllowed)
        sections.push_back(wvd::notice(permissions, cx.loop(), screenGranted, accessibilityGranted));
    // Alt-Tab and Dock need both permissions; placement and closing below need only accessibility.
    sections.push_back(
        Section(
            "Alt-Tab",
            {
                wvd::toggleRow(
                    "Pencereler arasında geçiş (Alt-Tab)",
                    "⌘⇥ ile pencereler arasında gezinin, ⌘'yi bırakınca seçilen öne gelir. Yazarak süzün.", switcherOn,
                    [&shortcuts](bool on) { shortcuts.setEnabled(on, Shortcut::switchWindows); }),
                wvd::toggleRow(
                    "Pencere önizlemelerini göster", nullptr, thumbnails,
                    [platform = cx.envIf<platform::Platform>()](bool on) {
                        // Writes the setting to defaults, which `WindowsPage` tracks to rebuild
                        // with the new `thumbnails`; without a platform the switch changes
                        // nothing.
                        if (platform)
                            platform->defaults.set(WindowSwitcher::thumbnailsKey, on);
                    })
                    .disabled(!switcherOn)
                    .id("thumbnails"),
            })
            .disabled(!windowsAllowed)
            .id("alttab"));
    sections.push_back(
        Section(
            "Dock",
            {wvd::toggleRow(
                "Dock'ta pencere önizlemesi", "Dock'ta bir uygulamanın üzerinde bekleyince pencereleri gösterilir.",
                dock.isEnabled(), [&dock](bool on) { dock.setEnabled(on); })})
            .disabled(!windowsAllowed)
            .id("dock"));
    // Placement has a header, two switches and a caption footer listing keyboard shortcuts.
    sections.push_back(
        Section(
            View(Text(L("Yerleştirme"))),
            {
                wvd::toggleRow(
                    "Kenara sürükleyerek yerleştir",
                    "Kenara sürükleyince yarım, köşeye çeyrek, üste tam ekran yerleşir.", snapper.isEnabled.get(),
                    [&snapper](bool on) { snapper.setEnabled(on); }),
                wvd::toggleRow(
                    "Başlığa çift tıklayınca ekranı kapla", "Tekrar çift tıklayınca pencere eski boyutuna döner.",
                    snapper.doubleClickMaximize.get(), [&snapper](bool on) { snapper.setDoubleClickMaximize(on); }),
            },
            View(Text(L("⌃⌥⌘ ile ← → yarım, ↑ tam ekran, ↓ ortala. Tümü Klavye Kısayolları'nda."))
                     .font(Font::caption())
                     .foregroundStyle(Color::secondary())))
            .disabled(!accessibilityGranted)
            .id("placement"));
    // The closing section is gated on accessibility alone, like placement.
    sections.push_back(
        Section(
            L("Kapatma"),
            {wvd::toggleRow(
                "Son pencere kapanınca uygulamayı kapat", "Son pencere kapanınca uygulama da kapanır (Finder hariç).",
                quitter.isEnabled.get(), [&quitter](bool on) { quitter.setEnabled(on); })})
            .disabled(!accessibilityGranted)
            .id("closing"));
    sections.push_back(PageFooter());
    std::weak_ptr<Permissions> weak = permissions.weak_from_this();
    // Each time the form appears the permission store is refreshed through a weak pointer, so a
    // vanished store is skipped.
    return Form(std::move(sections)).onAppear([weak] {
        if (auto store = weak.lock())
            store->refresh();
    });
}

// The `WindowsPage` wrapper makes the thumbnails value come from defaults instead of from the
// caller.
View windowsPage() { return View(wvd::WindowsPage()); }

SnapGeometry::Zone snapZone(Shortcut shortcut)
{
    using Zone = SnapGeometry::Zone;
    // Each snap shortcut maps to its own zone; any other shortcut falls back to the centre zone.
    switch (shortcut) {
    case Shortcut::snapLeft:
        return Zone::left;
    case Shortcut::snapRight:
        return Zone::right;
    case Shortcut::snapMaximize:
        return Zone::maximize;
    case Shortcut::snapTopHalf:
        return Zone::topHalf;
    case Shortcut::snapBottomHalf:
        return Zone::bottomHalf;
    case Shortcut::snapLeftThird:
        return Zone::leftThird;
    case Shortcut::snapCenterThird:
        return Zone::centerThird;
    case Shortcut::snapRightThird:
        return Zone::rightThird;
    case Shortcut::snapLeftTwoThirds:
        return Zone::leftTwoThirds;
    case Shortcut::snapRightTwoThirds:
        return Zone::rightTwoThirds;
    default:
        return Zone::center;
    }
}

} // namespace irvo
