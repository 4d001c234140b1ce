#pragma once

// How much room the island's texts need, measured in the fonts the island's
// views draw them in. The island's size grows from its design's width to fit
// what it shows in every language, and the views place their texts by the
// same measures, so the two never disagree. Main thread only.

#include "island/IslandTypes.h"
#include "platform/Geometry.h"
#include "ui/Font.h"

#include <string>

namespace irvo::island::fit {

// The wings' inset from the island's sides, and the bottom row's.
constexpr double wingInset = 11;
constexpr double bodyInset = 18;
// A banner grows to fit its texts up to this width; a longer text wraps below
// the notch instead, on at most `bodyLines` lines.
constexpr double widestBanner = 460;
constexpr int bodyLines = 2;

ui::Font semibold(double size);
// One line of `text`, in whole points.
double width(const std::string& text, const ui::Font& font);
// The lines `text` takes in `width`, and the height of `lines` lines.
int lines(const std::string& text, const ui::Font& font, double width);
double height(const ui::Font& font, int lines);

// The width of an island whose wings each hold `content` points beside the
// notch: the design's `least`, or more when the content needs it.
double wingsWidth(double notchWidth, double least, double content);

// The wing of a compact call or timer: at least the design's 58 points, and
// room for the longest duration ("0:00:00") beside the call's phone. Both
// activities keep one size, as in the design.
ui::Font compactClockFont();
double compactWing();

// The expanded timer's label ("Saat", "Alarm" or "Zamanlayıcı") and duration.
std::string timerLabel(const Countdown& countdown);
ui::Font timerLabelFont();
ui::Font timerClockFont();
double expandedTimerContent(const Countdown& countdown);

// The keep-awake banner: the symbol and title in the left wing; the detail in
// the right wing while the island stays within `widestBanner`, else below the
// notch.
ui::Font bannerFont();
double keepAwakeTitleContent();
bool keepAwakeDetailBelow(const Banner::KeepAwake& banner, platform::Size notch);
platform::Size keepAwakeSize(const Banner::KeepAwake& banner, platform::Size notch);

// The headphones' pill while hovered: the symbol and name in the left wing,
// "Bağlandı" in the right; a name too long for a wing of the widest pill
// goes above the battery rings instead.
ui::Font pillNameFont();
constexpr double pillNameGap = 2;
bool pillNameBelow(const std::string& name, const std::string& symbol, platform::Size notch);
platform::Size pillSize(const Banner::Airpods& banner, platform::Size notch);

// The received banner: the icon and "Alındı"/"İndirildi" set the left wing.
platform::Size receivedSize(const Banner::Received& banner, platform::Size notch);

// The alarm banner: its text and button share the bottom row; the island
// widens for them, and past `widestBanner` the text takes a second line.
ui::Font alarmTextFont();
int alarmTextLines(const Banner::Alarm& banner, platform::Size notch);
platform::Size alarmSize(const Banner::Alarm& banner, platform::Size notch);

} // namespace irvo::island::fit
