/*
 * Draws the permissions page from the `Permissions` store's statuses: an orbit header whose icons
 * are tinted by status, a two-by-two grid of rows whose control follows each status, and a restart
 * notice while the store reports that screen recording needs a restart. Each view reads the store
 * from the environment on every body run and keeps no state of its own. Button taps reach the
 * store through weak pointers, so a tap after the store is gone does nothing. `shownStatus` turns
 * a kind with no entry into `notDetermined` for both the orbit and the rows.
 */
#include "onboarding/PermissionsStep.h"

#include "app/LanguageRefresh.h"
#include "app/Localization.h"
#include "base/Task.h"
#include "controls/IrvoIcon.h"
#include "controls/SettingsIcon.h"
#include "onboarding/OnboardingBackground.h"
#include "onboarding/OnboardingControls.h"
#include "platform/Platform.h"
#include "ui/Views.h"

#include <cmath>
#include <numbers>

namespace irvo {

namespace permissions_step_detail {

    // The SF Symbol name and the untranslated name and description of one permission kind; the
    // texts are passed through `L` where they are shown.
    struct KindText {
        const char* symbol;
        const char* name;
        const char* description;
    };

    // The switch has one case for each of the four kinds, each returning literal text.
    KindText kindText(PermissionKind kind)
    {
        switch (kind) {
        case PermissionKind::audioCapture:
            return {
                "waveform", "Sistem Sesi Kaydı",
                "Uygulama başına ses, ses yükseltme, ekolayzer ve HDMI ses denetimi. Ses kaydedilmez."};
        case PermissionKind::microphone:
            return {"mic.fill", "Mikrofon", "Giriş sayfasındaki mikrofon seviye testi."};
        case PermissionKind::accessibility:
            return {
                "accessibility", "Erişilebilirlik",
                "Kısayollar, fare tuşları ve kaydırma, orta tık, parlaklık tuşları, pencereleri öne getirme."};
        case PermissionKind::screenRecording:
            return {
                "rectangle.dashed.badge.record", "Ekran Kaydı",
                "Alt-Tab ve Dock pencere önizlemeleri. İzin verildikten sonra Irvo yeniden başlatılmalıdır."};
        }
        // Reached only for a value outside the four cases; the empty strings give a blank icon and
        // blank texts.
        return {"", "", ""};
    }

    // Only `granted` is green; `notDetermined` and `denied` both take the accent colour.
    ui::Color tint(PermissionStatus status)
    {
        return status == PermissionStatus::granted ? ui::Color::green() : ui::Color::accent();
    }

    ui::View restartNotice(Permissions& permissions)
    {
        using namespace ui;
        // The fixed id together with the top-edge and opacity transition lets the notice slide in
        // and out as a whole when the page adds or drops it.
        return HStack(
                   {.alignment = VAlign::center, .spacing = 10},
                   {SystemImage("arrow.clockwise.circle.fill").font(Font::title2()).foregroundColor(Color::orange()),
                    VStack(
                        {.alignment = HAlign::leading, .spacing = 2},
                        {Text(L("Ekran Kaydı iznini verdiyseniz Irvo'yu yeniden başlatın"))
                             .font(Font::callout().weight(FontWeight::medium)),
                         Text(L("Yeniden açıldığında eksik kalan diğer izinler de burada gösterilir."))
                             .font(Font::caption())
                             .foregroundStyle(Color::secondary())}),
                    Spacer(),
                    Button(
                        L("Yeniden Başlat"),
                        [weak = permissions.weak_from_this()] {
                            // The weak capture means the button does not keep the store alive; if
                            // the store is gone, the tap is ignored.
                            if (auto strong = weak.lock())
                                strong->relaunch();
                        })
                        .buttonStyle(ButtonStyle::borderedProminent)})
            .padding(12)
            .frame(Frame {.width = PermissionsStep::gridWidth})
            .background(RoundedRectangle(12).fill(Color::orange().opacity(0.12)))
            .transition(Transition::move(Edges::top).combined(Transition::opacity()))
            .id("restartNotice");
    }

} // namespace permissions_step_detail

// With no entry the kind counts as not yet asked, so its row offers the grant button and its orbit
// icon takes the accent tint.
PermissionStatus shownStatus(const Permissions::Statuses& statuses, PermissionKind kind)
{
    const auto found = statuses.find(kind);
    return found == statuses.end() ? PermissionStatus::notDetermined : found->second;
}

// At 0.35 rad/s one full turn takes 2π / 0.35 ≈ 17.95 s, and each index adds a quarter turn; for
// example, index 1 at t = 0 gives π/2 ≈ 1.571 rad.
double PermissionOrbit::angle(int index, double seconds) { return 0.35 * seconds + index * std::numbers::pi / 2; }

ui::Point PermissionOrbit::position(int index, double seconds)
{
    const double theta = angle(index, seconds);
    // With radius 66 this puts index 1 at t = 0 at (0, 66); every icon stays 66 points from the
    // centre.
    return {radius * std::cos(theta), radius * std::sin(theta)};
}

ui::View PermissionOrbit::body(ui::Context& cx) const
{
    using namespace ui;
    using namespace permissions_step_detail;
    Permissions* permissions = cx.envIf<Permissions>();
    // Without a store the statuses are empty, so every icon falls back to `notDetermined` and the
    // accent tint.
    const Permissions::Statuses statuses = permissions ? permissions->statuses.get() : Permissions::Statuses {};
    // The closure captures this copy of the statuses, so each frame at 30 per second only changes
    // positions; new tints arrive when this body runs again.
    return TimelineView(
               TimelineSchedule::animation(1.0 / 30),
               [statuses](const TimelineContext& time) -> View {
                   const double t = referenceSeconds(time.date);
                   Children layers {
                       Circle().strokeBorder(Color::primary().opacity(0.08), 1).frame(side, side),
                       View(IrvoIcon(62)).shadow(Color(0, 0, 0, 0.25), 10, 0, 4),
                   };
                   // The index follows the order of `allPermissionKinds`, which decides which
                   // quarter of the ring each kind starts in.
                   int index = 0;
                   for (PermissionKind kind : allPermissionKinds) {
                       const Point at = position(index++, t);
                       layers.push_back(View(SettingsIcon(kindText(kind).symbol, tint(shownStatus(statuses, kind)), 30))
                                            .shadow(Color(0, 0, 0, 0.15), 6, 0, 3)
                                            .offset(at.x, at.y)
                                            .id(std::string(rawValue(kind))));
                   }
                   return ZStack(std::move(layers));
               })
        .frame(Frame {.height = side, .maxWidth = infinity});
}

ui::View PermissionRow::body(ui::Context& cx) const
{
    followLanguage(cx);
    using namespace ui;
    using namespace permissions_step_detail;
    Permissions* permissions = cx.envIf<Permissions>();
    // A row has nothing to show or act on without a store, so it renders empty.
    if (!permissions)
        return EmptyView();
    const PermissionStatus status = shownStatus(permissions->statuses.get(), kind);
    const KindText text = kindText(kind);

    View control;
    // The switch covers exactly the three statuses, each with its own control: a checkmark, a
    // grant button, or a button that opens the settings.
    switch (status) {
    case PermissionStatus::granted:
        control = SystemImage("checkmark.circle.fill")
                      .font(Font::title2())
                      .foregroundColor(Color::green())
                      .transition(Transition::scaled(0.00001).combined(Transition::opacity()));
        break;
    case PermissionStatus::notDetermined:
        control = Button(
                      L("İzin Ver"),
                      [weak = permissions->weak_from_this(), kind = kind, platform = cx.envIf<platform::Platform>()] {
                          if (auto strong = weak.lock(); strong && platform)
                              (void)base::launch(platform->mainLoop, strong->request(kind));
                      })
                      .controlSize(ControlSize::small)
                      .disabled(permissions->isRequestingAll.get());
        break;
    case PermissionStatus::denied:
        // A denied kind cannot be asked for again from here, so the button opens the settings pane
        // for that kind instead.
        control = Button(L("Ayarları Aç"), [weak = permissions->weak_from_this(), kind = kind] {
                      if (auto strong = weak.lock())
                          strong->openSettings(kind);
                  }).controlSize(ControlSize::small);
        break;
    }

    const bool granted = status == PermissionStatus::granted;
    // The control's id carries the status, so a status change replaces the control and runs its
    // transition instead of updating it in place. The spring animation is keyed to the same
    // status.
    return HStack(
               {.alignment = VAlign::center, .spacing = 12},
               {View(SettingsIcon(text.symbol, tint(status), 34)),
                VStack(
                    {.alignment = HAlign::leading, .spacing = 2},
                    {Text(L(text.name)).font(Font::body().weight(FontWeight::semibold)),
                     Text(L(text.description))
                         .font(Font::caption())
                         .foregroundStyle(Color::secondary())
                         .lineLimit(3)
                         .fixedSize(false, true)})
                    // The texts take the row up to the control, not a share of it.
                    .layoutPriority(1),
                // The texts give way, never the control's title.
                Spacer(6), std::move(control).fixedSize().id(std::string(rawValue(status)))})
        .padding(12)
        .frame(Frame {.width = PermissionsStep::columnWidth, .height = 74})
        .background(RoundedRectangle(14).fill(Paint::material(Material::regular)))
        .overlay(RoundedRectangle(14).strokeBorder(
            granted ? Color::green().opacity(0.5) : Color::primary().opacity(0.08), 1))
        .animation(Animation::spring(0.35, 0.7), status)
        .id(std::string(rawValue(kind)));
}

ui::View PermissionsStep::body(ui::Context& cx) const
{
    followLanguage(cx);
    using namespace ui;
    using namespace permissions_step_detail;
    Permissions* permissions = cx.envIf<Permissions>();
    // This is true only when a store exists, so the `*permissions` below always refers to a real
    // store.
    const bool needsRestart = permissions && permissions->screenRecordingNeedsRestart.get();

    Children rows;
    // The grid is two rows of two: i = pair * 2 + column runs from 0 to 3 and indexes
    // `allPermissionKinds`. Each cell appears 0.06 s after the previous one, so cell 3 appears at
    // 0.1 + 0.18 = 0.28 s.
    for (size_t pair = 0; pair < 2; ++pair) {
        Children cells;
        for (size_t column = 0; column < 2; ++column) {
            const size_t i = pair * 2 + column;
            cells.push_back(appearIn(View(PermissionRow(allPermissionKinds[i])), 0.1 + 0.06 * double(i)));
        }
        rows.push_back(HStack({.alignment = VAlign::top, .spacing = 12}, std::move(cells)));
    }

    Children page {
        View(PermissionOrbit()).padding(Edges::top, 12),
        View(OnboardingTitle(
            L("Irvo'yu hazırlayalım"),
            L("Tüm özelliklerin çalışması için macOS'un birkaç izne ihtiyacı var. İzinler yalnızca bu Mac'te "
              "kullanılır; hiçbir veri gönderilmez."))),
        VStack({.spacing = 12}, std::move(rows)),
    };
    if (needsRestart)
        page.push_back(restartNotice(*permissions));
    // The animation is keyed to `needsRestart`, so the rest of the page springs into place when
    // the notice comes or goes.
    return VStack({.spacing = 20}, std::move(page))
        .animation(Animation::spring(0.25, 0.85), needsRestart)
        .frame(Frame {.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top()});
}

} // namespace irvo
