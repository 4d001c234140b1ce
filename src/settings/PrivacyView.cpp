/*
 * Builds the Privacy settings page: one row per permission kind with its status, a restart row
 * when screen recording needs it, the crash-report policy picker when the update framework is
 * present, and the privacy policy link. Statuses come from the `Permissions` service's `statuses`
 * property, read once per build, so all rows show one snapshot and a change rebuilds the page. A
 * grant button launches the service's `request` on the main loop through a weak pointer, so a
 * press after the service is gone does nothing. The policy picker reads and writes the stored
 * policy text and watches its key for outside writes.
 */
#include "settings/PrivacyView.h"

#include "app/DefaultsWatch.h"
#include "app/Localization.h"
#include "app/Permissions.h"
#include "app/Site.h"
#include "base/Defaults.h"
#include "base/Task.h"
#include "controls/LinkRow.h"
#include "controls/PageFooter.h"
#include "controls/PageHeader.h"
#include "controls/SearchAnchor.h"
#include "maintenance/CrashReporter.h"
#include "maintenance/Updater.h"
#include "platform/Platform.h"
#include "ui/Views.h"

namespace irvo {

namespace privacy_view_detail {

    using namespace ui;

    // Fixed texts of one permission row: the name, which is also its search key, the explanation
    // and the symbol name; the first two are passed through `L` when drawn.
    struct KindRow {
        const char* name;
        const char* explanation;
        const char* symbol;
    };

    KindRow kindRow(PermissionKind kind)
    {
        switch (kind) {
        case PermissionKind::audioCapture:
            return {
                "Sistem Sesi Kaydı",
                "Uygulama başına ses, ses yükseltme, ekolayzer ve HDMI ses denetimi. Ses kaydedilmez.", "waveform"};
        case PermissionKind::microphone:
            return {"Mikrofon", "Giriş sayfasındaki mikrofon seviye testi.", "mic.fill"};
        case PermissionKind::accessibility:
            return {
                "Erişilebilirlik",
                "Kısayollar, fare tuşları ve kaydırma, orta tık, parlaklık tuşları, pencereleri öne getirme.",
                "accessibility"};
        case PermissionKind::screenRecording:
            return {
                "Ekran Kaydı",
                "Alt-Tab ve Dock pencere önizlemeleri. İzin verildikten sonra Irvo yeniden başlatılmalıdır.",
                "rectangle.dashed.badge.record"};
        }
        // Reached only for a value outside the listed kinds; all three texts are then empty.
        return {"", "", ""};
    }

    View caption(std::string text)
    {
        return Text(std::move(text)).font(Font::caption()).foregroundColor(Color::secondary());
    }

    std::string policyLabel(CrashReporter::Policy policy)
    {
        switch (policy) {
        case CrashReporter::Policy::ask:
            return L("Göndermeden önce sor");
        case CrashReporter::Policy::always:
            return L("Otomatik gönder");
        case CrashReporter::Policy::never:
            return L("Gönderme");
        }
        // A policy outside the listed cases gets an empty label.
        return {};
    }

    View permissionRow(
        platform::Platform* platform, Permissions& permissions, PermissionKind kind,
        const Permissions::Statuses& statuses)
    {
        const KindRow row = kindRow(kind);
        const auto found = statuses.find(kind);
        // A kind missing from the map counts as not granted, like any status other than `granted`,
        // so its row shows the grant button.
        const bool granted = found != statuses.end() && found->second == PermissionStatus::granted;
        View trailing = granted ? Label(L("Verildi"), "checkmark.circle.fill").foregroundColor(Color::green())
                                : Button(L("İzin Ver"), [weak = permissions.weak_from_this(), kind, platform] {
                                      // Each press asks again, even while an earlier request runs.
                                      if (auto strong = weak.lock(); strong && platform)
                                          (void)base::launch(platform->mainLoop, strong->request(kind));
                                  });
        View label = Label(
            VStack({.alignment = HAlign::leading, .spacing = 2}, {Text(L(row.name)), caption(L(row.explanation))}),
            SystemImage(row.symbol).foregroundColor(Color::accent()));
        // The anchor key is the untranslated name, so search finds the row by the same key in
        // every language.
        return searchAnchor(HStack({std::move(label), Spacer(), std::move(trailing)}), std::string(row.name));
    }

} // namespace privacy_view_detail

ui::View PrivacyView::body(ui::Context& cx) const
{
    using namespace ui;
    using namespace privacy_view_detail;
    platform::Platform* platform = cx.envIf<platform::Platform>();
    Permissions* permissions = cx.envIf<Permissions>();
    Updater* updater = cx.envIf<Updater>();

    Children rows;
    // Without the service the permissions section keeps its header and caption but has no rows.
    if (permissions) {
        const Permissions::Statuses statuses = permissions->statuses.get();
        for (PermissionKind kind : allPermissionKinds)
            rows.push_back(permissionRow(platform, *permissions, kind, statuses));
        if (permissions->screenRecordingNeedsRestart.get())
            rows.push_back(HStack(
                {Text(L("Ekran Kaydı için Irvo yeniden başlatılmalı.")), Spacer(),
                 Button(L("Yeniden Başlat"), [permissions] { permissions->relaunch(); })}));
    }

    Children shared;
    // The picker needs both the update controller and the platform; without either, the section
    // holds only the policy link.
    if (updater && updater->controller && platform) {
        base::Defaults& defaults = platform->defaults;
        if (DefaultsWatch* watch = DefaultsWatch::shared())
            watch->track(CrashReporter::policyKey);
        // Any other stored text leaves the picker without a selection.
        Children options;
        for (CrashReporter::Policy policy : CrashReporter::allPolicies)
            options.push_back(Text(policyLabel(policy)).tag(std::string(CrashReporter::rawValue(policy))));
        // An unset policy shows as "ask"; a pick stores the chosen option's raw text unchanged.
        shared.push_back(searchAnchor(
            Picker(
                L("Çökme raporları"),
                Binding<std::string>(
                    defaults.string(CrashReporter::policyKey).value_or("ask"),
                    [&defaults](std::string raw) { defaults.set(CrashReporter::policyKey, raw); }),
                std::move(options)),
            "Çökme raporları"));
    }
    // Added in every case, so the shared-data section is never empty.
    shared.push_back(View(LinkRow(L("Gizlilik Politikası"), "hand.raised", Site::url("/privacy/"))));

    return Form({
        Section({View(PageHeader(Page::privacy))}),
        Section(
            Text(L("İzinler")), std::move(rows),
            caption(L("İzinler yalnızca bu Mac'te kullanılır; Sistem Ayarları › Gizlilik ve Güvenlik'ten "
                      "değiştirebilirsiniz."))),
        Section(
            Text(L("Paylaşılan Veriler")), std::move(shared),
            caption(L("Güncelleme denetimi yalnızca sürüm, Mac modeli, dil, görünüm ve anonim bir numara gönderir."))),
        PageFooter(),
    });
}

} // namespace irvo
