/*
 * Measures the island's texts in the fonts its views draw them in, and turns those measures into
 * island sizes for the compact and expanded activities and each banner. Most sizes share one
 * pattern: the notch's width plus two wings of inset and content, never less than the design's
 * least width. When that would pass `widestBanner`, a banner moves its long text below the notch
 * instead, widening up to that limit and wrapping onto at most `bodyLines` lines. Each result is
 * recomputed from scratch on every call; nothing is cached.
 */
#include "island/IslandFit.h"

#include "app/Localization.h"
#include "ui/Symbols.h"
#include "ui/TextEngine.h"

#include <algorithm>
#include <cmath>

namespace irvo::island::fit {

namespace {
    // The widest the duration of a call or a timer reads in its digit font.
    constexpr const char* longestClock = "0:00:00";
    constexpr const char* shortClock = "00:00";
    constexpr double alarmRowSpacing = 8;
    constexpr double pillButtonInset = 11;
    constexpr double pillButtonLeast = 28;
    constexpr double bodyBottom = 6;
}

ui::Font semibold(double size) { return ui::Font::system(size, ui::FontWeight::semibold); }

double width(const std::string& text, const ui::Font& font)
{
    return std::ceil(ui::measureLine(text, font).width - 0.01);
}

int lines(const std::string& text, const ui::Font& font, double width)
{
    ui::TextStyle style;
    style.font = font;
    // The layout width is kept at one point or more, so a zero or negative room still lays out
    // instead of failing; the text then wraps as narrowly as it can.
    return ui::TextLayout::make(text, style, std::max(1.0, width))->lineCount();
}

// Lays out `lines` lines of "X" at unlimited width, so the height includes the font's line
// spacing. A count of one or less gives one line's height.
double height(const ui::Font& font, int lines)
{
    ui::TextStyle style;
    style.font = font;
    std::string text = "X";
    for (int i = 1; i < lines; ++i)
        text += "\nX";
    return std::ceil(ui::TextLayout::make(text, style, INFINITY)->size().height - 0.01);
}

double wingsWidth(double notchWidth, double least, double content)
{
    // For example, a 200-point notch with 60 points of content needs 200 + 2 × (11 + 60) = 342, so
    // a least width of 400 wins.
    return std::max(least, notchWidth + 2 * (wingInset + content));
}

ui::Font compactClockFont() { return semibold(13).monospacedDigit(); }

// The call's wing is a 12-point phone symbol, a 5-point gap and the widest clock. The timer uses
// the same result, so both activities keep one size.
double compactWing()
{
    const double call = ui::symbolSize("phone.fill", 12).width + 5 + width(longestClock, compactClockFont());
    return std::max(58.0, wingInset + call);
}

ui::Font timerLabelFont() { return semibold(12); }
ui::Font timerClockFont()
{
    return ui::Font::system(17, ui::FontWeight::semibold, ui::FontDesign::rounded).monospacedDigit();
}

std::string timerLabel(const Countdown& countdown)
{
    if (countdown.fromClock)
        return L("Saat");
    return countdown.isAlarm ? L("Alarm") : L("Zamanlayıcı");
}

// The wider of two rows: the label row (a 16-point symbol, a 6-point gap and the label) and the
// clock row.
double expandedTimerContent(const Countdown& countdown)
{
    // A countdown of an hour or more (or of an unknown length) shows hours too.
    const double total = countdown.total;
    // Only a known total from just over one second to just under an hour drops the hours. A total
    // of 0 or 3600 measures "0:00:00"; a total of 1800 measures "00:00".
    const char* longest = total > 1 && total < 3600 ? shortClock : longestClock;
    return std::max(16 + 6 + width(timerLabel(countdown), timerLabelFont()), width(longest, timerClockFont()));
}

ui::Font bannerFont() { return semibold(13); }

double keepAwakeTitleContent()
{
    const double symbol = std::max(
        ui::symbolSize("cup.and.heat.waves.fill", 13).width, ui::symbolSize("cup.and.saucer.fill", 13).width);
    return symbol + 5 + width(L("Uyanık tut"), bannerFont());
}

// Compares the width the wings would need with `widestBanner`. With a 200-point notch, any title
// or detail wider than (460 − 200) / 2 − 11 = 119 points sends the detail below.
bool keepAwakeDetailBelow(const Banner::KeepAwake& banner, platform::Size notch)
{
    const double content = std::max(keepAwakeTitleContent(), width(banner.detail, bannerFont()));
    return notch.width + 2 * (wingInset + content) > widestBanner;
}

platform::Size keepAwakeSize(const Banner::KeepAwake& banner, platform::Size notch)
{
    const double least = notch.width + 200;
    const double detail = width(banner.detail, bannerFont());
    if (!keepAwakeDetailBelow(banner, notch))
        return {wingsWidth(notch.width, least, std::max(keepAwakeTitleContent(), detail)), notch.height};
    // Below the notch, the detail's row takes `bodyInset` on each side and may widen the island up
    // to `widestBanner`. It never makes the island narrower than the title's wings need.
    const double w = std::max(
        wingsWidth(notch.width, least, keepAwakeTitleContent()), std::min(widestBanner, 2 * bodyInset + detail));
    // The detail wraps in the row's inner width, and the height counts at most `bodyLines` of its
    // lines; `bodyBottom` adds room under the text.
    const int n = std::min(lines(banner.detail, bannerFont(), w - 2 * bodyInset), bodyLines);
    return {w, notch.height + height(bannerFont(), n) + bodyBottom};
}

ui::Font pillNameFont() { return semibold(12); }

namespace {
    double pillLeft(const std::string& name, const std::string& symbol)
    {
        return ui::symbolSize(symbol, 16).width + 6 + width(name, pillNameFont());
    }
    double pillRight() { return width(L("Bağlandı"), pillNameFont()); }
}

bool pillNameBelow(const std::string& name, const std::string& symbol, platform::Size notch)
{
    // The wings are sized by the wider of the two sides, since both wings share one width.
    return notch.width + 2 * (wingInset + std::max(pillLeft(name, symbol), pillRight())) > widestBanner;
}

platform::Size pillSize(const Banner::Airpods& banner, platform::Size notch)
{
    const double least = notch.width + 220;
    const double tall = notch.height + 40;
    if (!pillNameBelow(banner.name, banner.symbol, notch))
        return {wingsWidth(notch.width, least, std::max(pillLeft(banner.name, banner.symbol), pillRight())), tall};
    const double name = width(banner.name, pillNameFont());
    const double w = std::max(least, std::min(widestBanner, 2 * bodyInset + name));
    // A name moved below always adds the height of one line plus `pillNameGap`, however long the
    // name is.
    return {w, tall + height(pillNameFont(), 1) + pillNameGap};
}

platform::Size receivedSize(const Banner::Received& banner, platform::Size notch)
{
    // The left wing holds an 18-point icon, a 6-point gap and the title, which depends on
    // `airdrop`.
    const double title = 18 + 6 + width(banner.airdrop ? L("Alındı") : L("İndirildi"), bannerFont());
    return {wingsWidth(notch.width, notch.width + 220, title), notch.height};
}

ui::Font alarmTextFont() { return semibold(13); }

namespace {
    double alarmButton(const Banner::Alarm& banner)
    {
        const std::string title = banner.ringing ? L("Durdur") : L("Tamam");
        // The button's title sits inside 11 points of padding on each side, and the button is
        // never narrower than 28 points.
        return std::max(pillButtonLeast, 2 * pillButtonInset + width(title, semibold(12)));
    }
    double alarmWidth(const Banner::Alarm& banner, platform::Size notch)
    {
        const double row = 2 * bodyInset + width(banner.text, alarmTextFont()) + alarmRowSpacing + alarmButton(banner);
        // The row's full width is clamped to `widestBanner`, but the notch's width plus 192 still
        // wins when it is larger.
        return std::max(notch.width + 192, std::min(widestBanner, row));
    }
}

int alarmTextLines(const Banner::Alarm& banner, platform::Size notch)
{
    // The text gets whatever the clamped width leaves after both insets, the spacing and the
    // button. A row that fit unclamped therefore keeps one line.
    const double room = alarmWidth(banner, notch) - 2 * bodyInset - alarmRowSpacing - alarmButton(banner);
    return std::clamp(lines(banner.text, alarmTextFont(), room), 1, bodyLines);
}

platform::Size alarmSize(const Banner::Alarm& banner, platform::Size notch)
{
    const int n = alarmTextLines(banner, notch);
    // A single line adds nothing to the notch height plus 38. A second line adds one line's
    // height.
    return {alarmWidth(banner, notch), notch.height + 38 + (height(alarmTextFont(), n) - height(alarmTextFont(), 1))};
}

} // namespace irvo::island::fit
