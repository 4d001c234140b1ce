/*
 * Builds the support settings page from the SupportSession found in the UI environment. It shows
 * the install ID with a copy button, and a support-mode section that either opens the code sheet
 * or shows a countdown refreshed every second with an end button. Below come the newest 30
 * activity lines and the notices for verbose logging and a pinned version. Without a session only
 * the header and footer appear. CopyLabel marks a copy and schedules its own reset through the
 * main loop. clock formats the countdown.
 */
#include "support/SupportView.h"

#include "app/Localization.h"
#include "app/SupportLog.h"
#include "appkit/Sheet.h"
#include "base/Defaults.h"
#include "base/RunLoop.h"
#include "base/Text.h"
#include "controls/NoticeRow.h"
#include "controls/PageFooter.h"
#include "controls/PageHeader.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "support/SupportCodeSheet.h"
#include "support/SupportSession.h"
#include "ui/Animation.h"
#include "ui/Views.h"

#include <cmath>
#include <ctime>
#include <functional>

namespace irvo {

namespace support_view_detail {
    using namespace ui;

    // Activity is newest first, so these are the 30 latest lines.
    constexpr size_t activityShown = 30;
    // The defaults key the close-now button removes.
    constexpr const char* verboseKey = "supportVerboseUntil";

    View caption(const std::string& text)
    {
        return Text(text).font(Font::caption()).foregroundColor(Color::secondary());
    }

    // A row with a label column on the leading side and its value trailing.
    View row(View label, View value) { return HStack({std::move(label), Spacer(), std::move(value)}); }

    View titled(const std::string& title, View subtitle)
    {
        return VStack({.alignment = HAlign::leading, .spacing = 2}, {Text(title), std::move(subtitle)});
    }

    // Local "HH:MM" of the verbose end, shown in its notice.
    std::string timeOfDay(base::Date date)
    {
        const std::time_t t = std::chrono::system_clock::to_time_t(date);
        std::tm local {};
        localtime_r(&t, &local);
        char buffer[16];
        std::strftime(buffer, sizeof buffer, "%H:%M", &local);
        return buffer;
    }

    // Presents the code sheet over the page's window; closing it clears `showCode`.
    std::function<void()>
    openCodeSheet(const SupportView& view, SupportSession& session, ui::Window* window, Binding<bool> showCode)
    {
        // The session is captured by reference and must outlive the button. showCode is set even
        // without a window. The sheet is made once and reused, and dismissing it clears showCode.
        return [sheet = view.codeSheet, &session, window, showCode] {
            showCode.set(true);
            if (!window)
                return;
            if (!sheet.get())
                sheet.set(std::make_shared<ui::Sheet>(*window));
            sheet.get()->present(
                View(SupportCodeSheet()).environmentObject(session), [showCode] { showCode.set(false); });
        };
    }

    View modeRows(const SupportView& view, SupportSession& session, ui::Window* window, Binding<bool> showCode)
    {
        Children rows;
        if (!session.isActive.get()) {
            rows.push_back(
                row(titled(L("Destek modu"), caption(L("Kapalı"))),
                    Button(L("Destek Modunu Aç…"), openCodeSheet(view, session, window, showCode))));
        } else {
            auto expires = session.expires.get();
            // expires is captured when the rows are built; the timeline recomputes the rest each
            // second. With no expiry the rest is 0, and a past expiry shows as 00:00 through the
            // max below.
            rows.push_back(TimelineView(TimelineSchedule::periodic(1), [expires, &session](const TimelineContext& now) {
                double remaining = expires ? std::chrono::duration<double>(*expires - now.date).count() : 0;
                return row(
                    VStack(
                        {.alignment = HAlign::leading, .spacing = 2},
                        {HStack(
                             {.spacing = 6},
                             {Circle().fill(Color::green()).frame(Frame {.width = 7, .height = 7}),
                              Text(L("Destek modu açık"))}),
                         caption(base::format(
                                     L("Kalan süre %@"), {base::arg(SupportView::clock(std::max(0.0, remaining)))}))
                             .monospacedDigit()}),
                    Button(L("Oturumu Sonlandır"), ButtonRole::destructive, [&session] { session.end(); }));
            }));
            // The busy row appears only while a session is active.
            if (auto busy = session.busy.get())
                rows.push_back(HStack(
                    {.spacing = 8},
                    {ProgressView().controlSize(ControlSize::small), Text(*busy).foregroundColor(Color::secondary())}));
        }
        // The notice shows in either state, such as the closing text after finish.
        if (auto notice = session.notice.get())
            rows.push_back(View(NoticeRow("info.circle.fill", Color::secondary(), *notice)));
        return Section(
            Text(L("Destek Modu")), std::move(rows),
            caption(L("Destek modu yalnızca Irvo Destek'in verdiği kodla açılır ve 30 dakika sürer. Önemli işlemler "
                      "önce sana sorulur; sonlandırınca bağlantı kesilir.")));
    }
}

// Each click schedules its own reset. With clicks at 0 s and 1.5 s, the first reset clears the
// label at 2 s.
void CopyLabel::copy(platform::Platform& platform, const std::string& text)
{
    platform.pasteboard.clearContents();
    platform.pasteboard.writeString(text);
    ui::withAnimation([&] { copied = true; });
    // The weak pointer keeps a pending reset from holding the label alive. shared_from_this
    // requires the label to be owned by a shared_ptr, as the copyLabel state does.
    platform.mainLoop.postAfter(base::seconds(2), [weak = std::weak_ptr<CopyLabel>(shared_from_this())] {
        if (auto self = weak.lock())
            ui::withAnimation([&] { self->copied = false; });
    });
}

std::string SupportView::clock(double seconds)
{
    // 59.5 rounds to 60 and shows "01:00"; 3725 shows "62:05".
    const double rounded = std::round(seconds); // halves away from zero
    // Caps at 9e15 so the conversion stays inside int64. The minutes then fit the 48-byte buffer.
    const int64_t n = rounded > 9e15 ? int64_t(9e15) : int64_t(rounded);
    char buffer[48];
    std::snprintf(
        buffer, sizeof buffer, "%02lld:%02lld", static_cast<long long>(n / 60), static_cast<long long>(n % 60));
    return buffer;
}

ui::View SupportView::body(ui::Context& cx) const
{
    using namespace ui;
    using namespace support_view_detail;
    // The platform may be absent. The copy button then does nothing.
    platform::Platform* platform = cx.envIf<platform::Platform>();
    SupportSession* found = cx.envIf<SupportSession>();
    // Without a session only the header and footer are built.
    if (!found) // a window without the app's session: the page's frame alone
        return Form({Section({View(PageHeader(Page::support))}), PageFooter()});
    SupportSession& session = *found;
    auto label = copyLabel.get();
    // Copied so the button's closure keeps its own ID.
    const std::string id = supportID;
    Children sections {Section({View(PageHeader(Page::support))})};
    sections.push_back(Section(
        EmptyView(),
        {row(
            titled(L("Irvo Kullanıcı ID'si"), caption(L("Destek ekibi sorduğunda bu numarayı ilet."))),
            HStack(
                {.spacing = 10},
                {Text(id).font(Font::body().design(FontDesign::monospaced)).fontWeight(FontWeight::medium),
                 Button(
                     label->copied.get() ? L("Kopyalandı") : L("Kopyala"),
                     [label, id, platform] {
                         if (platform)
                             label->copy(*platform, id);
                     })}))},
        caption(L("Bu numara yalnızca bu kurulumu tanımlar; kişisel bilgi içermez."))));
    sections.push_back(modeRows(*this, session, cx.envIf<ui::Window>(), showCode.binding()));
    const auto& activity = session.activity.get();
    if (!activity.empty()) {
        Children lines;
        for (size_t i = 0; i < activity.size() && i < activityShown; ++i)
            lines.push_back(Text(activity[i]).font(Font::callout()).foregroundColor(Color::secondary()).id(int(i)));
        sections.push_back(Section(L("Bu Oturumda Yapılanlar"), std::move(lines)));
    }
    // Shown only while the end lies ahead on the platform clock. A passed end hides the section
    // without clearing anything. platform is checked here, so the button below can dereference it.
    if (auto until = session.verboseUntil.get(); until && platform && *until > platform->clock.now()) {
        sections.push_back(Section(
            L("Günlük"),
            {View(NoticeRow(
                 "doc.text.magnifyingglass", Color::blue(),
                 base::format(
                     L("Irvo Destek ayrıntılı günlüğü açtı; %@ saatinde kendiliğinden kapanır. Günlük bu Mac'te "
                       "kalır, yalnızca onayladığın tanılama paketiyle gönderilir."),
                     {base::arg(timeOfDay(*until))}))),
             LabeledContent(L("Ayrıntılı günlük"), Button(L("Şimdi Kapat"), [&session, platform] {
                                // Removes the stored end and clears the session property, so the
                                // section disappears on the next render.
                                platform->defaults.remove(verboseKey);
                                SupportLog::log("destek", "Ayrıntılı günlük kapatıldı");
                                session.verboseUntil = std::nullopt;
                            }))}));
    }
    // The pin section offers unpin, which also starts the update check.
    if (auto pinned = session.pinnedVersion.get()) {
        sections.push_back(Section(
            L("Sürüm"),
            {View(NoticeRow(
                 "pin.fill", Color::orange(),
                 base::format(
                     L("Irvo Destek bu Mac'i %@ sürümünde tutuyor; otomatik güncellemeler bekletiliyor."),
                     {base::arg(*pinned)}))),
             LabeledContent(
                 L("Güncellemeler"), Button(L("Normal Güncellemelere Dön"), [&session] { session.unpin(); }))}));
    }
    sections.push_back(PageFooter());
    return Form(std::move(sections));
}

} // namespace irvo
