/*
 * Builds the battery settings page. On its first build, body creates a MacBattery model when a
 * platform object is in the environment, then reads the model's info. It lays out a header, then
 * either a no-battery notice or the summary, health and power sections, then a footer. The static
 * helpers status, duration, capacityMeter, cycleMeter and gaugeFill turn raw info into text,
 * meters and colours, which the detail functions assemble into views. onAppear calls startUpdating
 * and onDisappear invalidates the model's timer, each through a weak pointer.
 */
#include "island-views/BatteryView.h"

#include "app/Localization.h"
#include "app/Page.h"
#include "app/SystemLocale.h"
#include "base/Text.h"
#include "controls/PageFooter.h"
#include "controls/PageHeader.h"
#include "ui/Views.h"

#include <algorithm>

namespace irvo {

using namespace ui;

namespace batteryview_detail {

    constexpr double gaugeWidth = 76;
    constexpr double gaugeHeight = 38;
    constexpr double fillSpan = 66; // the fill's width at 100 %

    // A battery shape with its fill, a bolt while charging, and the nub.
    View gauge(int percent, bool isCharging)
    {
        const Color fill = BatteryView::gaugeFill(percent, isCharging);
        // The fill is the percent's share of 66 points, never below 4: 50 % gives 33 and 3 % gives
        // 4. The 5-point padding on each side keeps a full fill inside the 76-wide outline, since
        // 66 + 2 × 5 = 76.
        Children layers {
            RoundedRectangle(9).strokeBorder(Color::primary().opacity(0.35), 2),
            RoundedRectangle(5)
                .fill(fill.opacity(0.85))
                .frame(Frame {.width = std::max(4.0, percent / 100.0 * fillSpan), .maxHeight = ui::infinity})
                .padding(5)
                .id("fill"),
        };
        // The bolt is only added while charging, and it is centred across the full gauge width.
        if (isCharging)
            layers.push_back(SystemImage("bolt.fill")
                                 .font(Font::system(16, FontWeight::bold))
                                 .foregroundColor(Color::white())
                                 .shadow(Color::black().opacity(0.33), 2)
                                 .frame(Frame {.maxWidth = ui::infinity}));
        // The nub is a 4 by 14 capsule set on the trailing edge and pushed 6 points outward.
        return ZStack(Alignment::leading(), std::move(layers))
            .frame(gaugeWidth, gaugeHeight)
            .overlay(Capsule().fill(Color::primary().opacity(0.35)).frame(4, 14).offset(6, 0), Alignment::trailing())
            .id("gauge");
    }

    View meterRow(const BatteryView::Meter& meter)
    {
        // The bar's value is clamped to 0–1, but the text beside it is shown unchanged. This
        // matters for a cycle count above the design count.
        return VStack(
                   {.alignment = HAlign::leading, .spacing = 6},
                   {
                       HStack({
                           Text(meter.title),
                           Spacer(),
                           Text(meter.text).monospacedDigit().foregroundStyle(Color::secondary()),
                       }),
                       ProgressView(std::clamp(meter.value, 0.0, 1.0), 1).tint(meter.color),
                   })
            .padding(Edges::vertical, 2);
    }

    View summary(const MacBattery::Info& info)
    {
        return HStack(
                   {.alignment = VAlign::center, .spacing = 16},
                   {
                       gauge(info.percent, info.isCharging),
                       VStack(
                           {.alignment = HAlign::leading, .spacing = 3},
                           {
                               Text(base::format(L("%%%d"), {base::arg(info.percent)}))
                                   .font(Font::system(30, FontWeight::semibold, FontDesign::rounded))
                                   .monospacedDigit()
                                   .contentTransition(ContentTransition::numericText)
                                   .id("charge"),
                               Text(BatteryView::status(info)).foregroundStyle(Color::secondary()).id("status"),
                           }),
                       Spacer(),
                   })
            .padding(Edges::vertical, 6);
    }

    Children health(const MacBattery::Info& info)
    {
        Children rows;
        if (auto meter = BatteryView::capacityMeter(info))
            rows.push_back(meterRow(*meter).id("capacity"));
        if (auto meter = BatteryView::cycleMeter(info))
            rows.push_back(meterRow(*meter).id("cycles"));
        // The mAh rows need both capacities to be known. The capacity meter also needs a design
        // capacity of at least 1.
        if (info.designCapacity && info.fullCapacity) {
            rows.push_back(LabeledContent(L("Tam kapasite"), std::to_string(*info.fullCapacity) + " mAh"));
            rows.push_back(LabeledContent(L("Tasarım kapasitesi"), std::to_string(*info.designCapacity) + " mAh"));
        }
        return rows;
    }

    Children power(const MacBattery::Info& info)
    {
        Children rows {LabeledContent(L("Güç kaynağı"), info.isPluggedIn ? L("Güç adaptörü") : L("Pil"))};
        // Adapter watts appear only while plugged in, and only when a value was reported.
        if (info.isPluggedIn && info.adapterWatts)
            rows.push_back(LabeledContent(L("Adaptör gücü"), std::to_string(*info.adapterWatts) + " W"));
        return rows;
    }

} // namespace batteryview_detail

std::string BatteryView::status(const MacBattery::Info& info)
{
    // The order of checks matters. A full battery on power reads as full even if it is still
    // flagged as charging. Plugged in and not charging comes next, then charging, then on battery.
    // The last two include a time only when minutesRemaining is present.
    if (info.isPluggedIn && (info.isFullyCharged || info.percent >= 100))
        return L("Tam dolu");
    if (info.isPluggedIn && !info.isCharging)
        return L("Adaptöre bağlı, şarj olmuyor");
    if (info.isCharging)
        return info.minutesRemaining
            ? base::format(L("Şarj oluyor · tam dolmasına %@"), {base::arg(duration(*info.minutesRemaining))})
            : L("Şarj oluyor");
    return info.minutesRemaining
        ? base::format(L("Pilde · yaklaşık %@ kaldı"), {base::arg(duration(*info.minutesRemaining))})
        : L("Pilde · süre hesaplanıyor");
}

std::string BatteryView::duration(int minutes)
{
    // Under an hour, only minutes are shown. Otherwise hours are shown, with minutes only when
    // they are not zero: 45 gives minutes only, 90 gives 1 hour 30, and 120 gives 2 hours.
    const int h = minutes / 60;
    const int m = minutes % 60;
    if (minutes < 60)
        return base::format(L("%d dk"), {base::arg(minutes)});
    if (m != 0)
        return base::format(L("%d sa %d dk"), {base::arg(h), base::arg(m)});
    return base::format(L("%d sa"), {base::arg(h)});
}

std::optional<BatteryView::Meter> BatteryView::capacityMeter(const MacBattery::Info& info)
{
    if (!info.designCapacity || !info.fullCapacity || *info.designCapacity < 1)
        return std::nullopt;
    // The ratio is capped at 1, so a battery above its design capacity shows 100 %. The
    // design-capacity check above rules out dividing by zero. 4500 of 5000 mAh gives 0.9, which is
    // green, since 0.8 and above is green.
    const double v = std::min(1.0, double(*info.fullCapacity) / double(*info.designCapacity));
    return Meter {
        L("Azami kapasite"), v, base::formatPercent(v, systemLocale()), v >= 0.8 ? Color::green() : Color::orange()};
}

std::optional<BatteryView::Meter> BatteryView::cycleMeter(const MacBattery::Info& info)
{
    if (!info.cycleCount)
        return std::nullopt;
    const int cycles = *info.cycleCount;
    // Without a design count, 1000 is assumed, and std::max guards against a zero design. The
    // colour turns orange at 80 % of design: with 1000, 799 cycles is blue and 800 is orange.
    const int design = info.designCycleCount.value_or(1000);
    return Meter {
        L("Şarj döngüsü"),
        double(cycles) / double(std::max(design, 1)),
        std::to_string(cycles) + " / " + std::to_string(design),
        cycles < design * 8 / 10 ? Color::blue() : Color::orange(),
    };
}

Color BatteryView::gaugeFill(int percent, bool isCharging)
{
    if (isCharging)
        return Color::green();
    // While charging the fill is always green. Otherwise it is red at 20 % and below.
    return percent > 20 ? Color::primary() : Color::red();
}

View BatteryView::body(Context& cx) const
{
    namespace detail = batteryview_detail;
    // Made on the first build, before anything reads the state, so making it
    // asks for no rebuild.
    if (!battery.property().peek())
        if (platform::Platform* platform = cx.envIf<platform::Platform>())
            battery.property().set(std::make_shared<MacBattery>(*platform));
    // model stays null when no platform object was found. info is then empty, and the page shows
    // the no-battery notice, just as for a Mac without a battery.
    const std::shared_ptr<MacBattery> model = battery.get();
    const std::optional<MacBattery::Info> info = model ? model->info.get() : std::nullopt;

    Children sections {Section({View(PageHeader(Page::battery))})};
    if (!info) {
        sections.push_back(Section({Text(L("Bu Mac'te pil yok.")).foregroundStyle(Color::secondary()).id("none")}));
    } else {
        sections.push_back(Section({detail::summary(*info)}));
        sections.push_back(Section(L("Pil Sağlığı"), detail::health(*info)));
        sections.push_back(Section(L("Güç"), detail::power(*info)));
    }
    sections.push_back(PageFooter());

    // The weak pointers keep the appear and disappear closures from holding the model alive. Once
    // the model is gone, both closures do nothing.
    std::weak_ptr<MacBattery> weak = model;
    // The spring animation is keyed on info, so changed readings animate the gauge, the numbers
    // and the rows.
    return Form(std::move(sections))
        .animation(Animation::spring(0.5, 0.85), info)
        .onAppear([weak] {
            if (auto m = weak.lock())
                m->startUpdating();
        })
        .onDisappear([weak] {
            if (auto m = weak.lock())
                m->timer.invalidate();
        });
}

} // namespace irvo
