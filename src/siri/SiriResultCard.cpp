/*
 * Renders Siri's answer parts as a card, choosing the layout by scanning the parts. The first
 * temperature part makes a weather row, with the part before it as the place and the parts after
 * it as condition and details. Without one, the first time part makes a clock row, with every
 * other part as a label. Otherwise all parts are joined into one centred text. Digits are
 * recognised through ICU character types, so digits of any script count, and the weather symbol
 * depends on the local hour taken from the loop's clock.
 */
#include "siri/SiriResultCard.h"

#include "base/RunLoop.h"
#include "base/Text.h"
#include "ui/Views.h"

#include <algorithm>
#include <ctime>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace irvo {

namespace siriresultcard_detail {
    // The decimal digits `text` starts with, of any script ("18", "١٨",
    // "０５"), as a pattern's \d takes them: how many, and their bytes.
    struct Digits {
        size_t count = 0;
        size_t bytes = 0;
    };
    Digits leadingDigits(std::string_view text)
    {
        const auto* s = reinterpret_cast<const uint8_t*>(text.data());
        // The ICU macros take int32_t offsets, so the scanned length is capped at INT32_MAX.
        const int32_t length = int32_t(std::min(text.size(), size_t(INT32_MAX)));
        Digits out;
        int32_t at = 0;
        while (at < length) {
            UChar32 c;
            // A malformed UTF-8 sequence yields a negative code point and ends the scan like any
            // non-digit.
            U8_NEXT(s, at, length, c);
            if (c < 0 || u_charType(c) != U_DECIMAL_DIGIT_NUMBER)
                break;
            ++out.count;
            // `bytes` is the offset just past the last digit, so `substr(bytes)` is the rest:
            // "١٨°" gives count 2 and bytes 4.
            out.bytes = size_t(at);
        }
        return out;
    }

    std::string joined(const std::vector<std::string>& parts, std::string_view separator)
    {
        std::string out;
        for (const auto& p : parts)
            out += (out.empty() ? "" : std::string(separator)) + p;
        return out;
    }

    ui::View secondary(std::string text, int lines = 1)
    {
        return ui::Text(std::move(text))
            .font(ui::Font::system(10.5, ui::FontWeight::medium))
            .foregroundColor(ui::Color::white().opacity(0.7))
            .lineLimit(lines);
    }

    const ui::Color clockAccent {1.0, 0.62, 0.04, 1};
    const ui::Color alarmSwitch {0.2, 0.84, 0.29, 1};
}

using namespace siriresultcard_detail;

bool SiriResultCard::isTemperature(std::string_view part)
{
    // One hyphen-minus is stripped at most, so "--3°" fails at the second '-'.
    if (part.starts_with('-'))
        part.remove_prefix(1);
    const Digits n = leadingDigits(part);
    // The rest must be exactly the degree sign, so "18°C" and "18 °" are rejected.
    return n.count > 0 && part.substr(n.bytes) == "\u00B0";
}

bool SiriResultCard::isTime(std::string_view part)
{
    const Digits hours = leadingDigits(part);
    // One or two hour digits followed directly by ':'. The size check keeps `part[hours.bytes]` in
    // range, and `bytes` may exceed the digit count for digits outside ASCII.
    if (hours.count < 1 || hours.count > 2 || part.size() <= hours.bytes || part[hours.bytes] != ':')
        return false;
    part.remove_prefix(hours.bytes + 1);
    const Digits minutes = leadingDigits(part);
    // Exactly two minute digits: "7:055" counts three and fails.
    if (minutes.count != 2)
        return false;
    part.remove_prefix(minutes.bytes);
    if (part.empty())
        return true;
    if (part[0] != ':')
        return false;
    const Digits seconds = leadingDigits(part.substr(1));
    // The seconds must be two digits that end the text: "07:05:30" passes, while "07:05:3" and
    // "07:05:30x" fail.
    return seconds.count == 2 && seconds.bytes + 1 == part.size();
}

std::optional<size_t> SiriResultCard::temperatureIndex() const
{
    auto it = std::ranges::find_if(parts, [](const auto& p) { return isTemperature(p); });
    return it == parts.end() ? std::nullopt : std::optional<size_t>(size_t(it - parts.begin()));
}

std::optional<size_t> SiriResultCard::timeIndex() const
{
    auto it = std::ranges::find_if(parts, [](const auto& p) { return isTime(p); });
    return it == parts.end() ? std::nullopt : std::optional<size_t>(size_t(it - parts.begin()));
}

std::string SiriResultCard::symbol(const std::string& condition, int hour)
{
    const std::string text = base::lowercased(condition);
    // Day runs from hour 6 through hour 18 inclusive.
    const bool day = hour >= 6 && hour <= 18;
    struct Rule {
        std::vector<std::string_view> words;
        const char* day;
        const char* night;
    };
    static const Rule rules[] = {
        {{"yağmur", "rain"}, "cloud.rain.fill", "cloud.rain.fill"},
        {{"kar", "snow"}, "cloud.snow.fill", "cloud.snow.fill"},
        {{"fırtına", "storm", "thunder"}, "cloud.bolt.rain.fill", "cloud.bolt.rain.fill"},
        {{"sis", "fog"}, "cloud.fog.fill", "cloud.fog.fill"},
        {{"parçalı", "partly"}, "cloud.sun.fill", "cloud.moon.fill"},
        {{"bulut", "cloud"}, "cloud.fill", "cloud.fill"},
    };
    // Rules are tried in order and the first substring match wins, so "partly cloudy" takes the
    // partly rule before the cloud rule.
    for (const auto& rule : rules)
        if (std::ranges::any_of(rule.words, [&](std::string_view w) { return text.find(w) != std::string::npos; }))
            return day ? rule.day : rule.night;
    return day ? "sun.max.fill" : "moon.fill";
}

int SiriResultCard::hour(base::Date now)
{
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm parts {};
    // If local time cannot be computed, noon is used, which counts as day.
    if (!localtime_r(&t, &parts))
        return 12;
    return parts.tm_hour;
}

ui::View SiriResultCard::weather(size_t i, int hour) const
{
    // The place is the part just before the temperature, or empty when the temperature comes
    // first.
    const std::string place = i >= 1 ? parts[i - 1] : std::string();
    const std::vector<std::string> rest(parts.begin() + long(i) + 1, parts.end());
    // The condition is the first part after the temperature, even if empty. The details are every
    // non-empty part after it, the condition included: {"Paris", "18°", "Cloudy", "H:20"} gives
    // details "Cloudy · H:20".
    const std::string condition = rest.empty() ? std::string() : rest.front();
    std::vector<std::string> details;
    for (const auto& r : rest)
        if (!r.empty())
            details.push_back(r);
    return ui::HStack(
        {.alignment = ui::VAlign::center, .spacing = 9},
        {
            ui::View(ui::SystemImage(symbol(condition, hour)))
                .symbolRenderingMode(ui::SymbolRenderingMode::multicolor)
                .font(ui::Font::system(19))
                .id("symbol"),
            ui::VStack(
                {.alignment = ui::HAlign::leading, .spacing = 0},
                {
                    ui::HStack(
                        {.alignment = ui::VAlign::center, .spacing = 3},
                        {
                            ui::Text(place).font(ui::Font::system(12, ui::FontWeight::semibold)).lineLimit(1),
                            ui::View(ui::SystemImage("location.fill")).font(ui::Font::system(8)),
                        }),
                    // Where the drop cannot widen the card enough, the details
                    // take a second line rather than lose their end.
                    secondary(joined(details, " · "), 2).minimumScaleFactor(0.75),
                })
                .layoutPriority(1), // the texts before the flexible space
            ui::Spacer(4),
            ui::Text(parts[i]).font(ui::Font::system(24, ui::FontWeight::light)).lineLimit(1).fixedSize(),
        });
}

ui::View SiriResultCard::clock(const std::string& time, const std::vector<std::string>& labels) const
{
    // A label containing "alarm" in lowercase selects the switch mark and the rising numeric
    // transition; otherwise the card gets the pause mark and the countdown transition.
    const bool alarm = std::ranges::any_of(
        labels, [](const auto& l) { return base::lowercased(l).find("alarm") != std::string::npos; });
    ui::View mark;
    if (alarm)
        mark = ui::ZStack(
                   ui::Alignment::trailing(),
                   {
                       ui::Capsule().fill(ui::Paint(alarmSwitch)),
                       ui::Circle().fill(ui::Paint(ui::Color::white())).frame(15, 15).padding(2),
                   })
                   .frame(32, 19)
                   .id("switch");
    else
        mark = ui::ZStack({
                              ui::Circle().stroke(ui::Paint(clockAccent), 2),
                              ui::View(ui::SystemImage("pause.fill"))
                                  .font(ui::Font::system(9, ui::FontWeight::bold))
                                  .foregroundColor(clockAccent),
                          })
                   .frame(24, 24)
                   .id("pause");
    return ui::HStack(
        {.alignment = ui::VAlign::center, .spacing = 8},
        {
            ui::Text(time)
                .font(ui::Font::system(22, ui::FontWeight::light))
                .monospacedDigit()
                .lineLimit(1)
                .fixedSize()
                .contentTransition(
                    alarm ? ui::ContentTransition::numericText : ui::ContentTransition::numericTextCountsDown)
                .animation(ui::Animation::easeOut(0.25), time)
                .id("time"),
            secondary(joined(labels, " · ")).layoutPriority(1),
            ui::Spacer(4),
            std::move(mark),
        });
}

ui::View SiriResultCard::body(ui::Context& cx) const
{
    ui::View content;
    // Temperature is checked first, so a card with both "18°" and "7:05" is a weather row.
    if (auto t = temperatureIndex()) {
        content = weather(*t, hour(cx.loop().clock().now()));
    } else if (auto c = timeIndex()) {
        std::vector<std::string> labels;
        // The labels keep every other part in order, including parts that come before the time.
        for (size_t i = 0; i < parts.size(); ++i)
            if (i != *c)
                labels.push_back(parts[i]);
        content = clock(parts[*c], labels);
    } else {
        content = ui::Text(joined(parts, " "))
                      .font(ui::Font::system(12.5, ui::FontWeight::medium))
                      .lineLimit(3)
                      .multilineTextAlignment(ui::TextAlignment::center)
                      .frame({.maxWidth = ui::infinity})
                      .id("text");
    }
    // All three layouts share the white foreground, the padding and the translucent rounded
    // background with its thin outline.
    return std::move(content)
        .foregroundColor(ui::Color::white())
        .padding(ui::EdgeInsets {8, 12, 8, 12})
        .background(ui::RoundedRectangle(14).fill(ui::Paint(ui::Color::black().opacity(0.38))))
        .overlay(ui::RoundedRectangle(14).stroke(ui::Paint(ui::Color::white().opacity(0.12)), 0.5));
}

} // namespace irvo
