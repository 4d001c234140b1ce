/*
 * Checks the size functions in fit. Banners keep their design sizes for short texts, and for long
 * texts grow wider up to widestBanner and then taller with a body below the notch. Short texts
 * report no detail, name or extra lines below. A compact call's wing must hold a phone symbol, a
 * 5-point gap and an hour-long duration.
 */
#include "island/IslandFit.h"
#include "ui/Symbols.h"
#include "ui/TextEngine.h"

#include <gtest/gtest.h>

using namespace irvo;
using namespace irvo::island;

namespace {

// The notch every fit function here measures against.
constexpr platform::Size notch {185, 32};

// What the island grows to for long texts: wider up to its widest, then a
// taller body below the notch; short texts keep the design's sizes.
TEST(IslandFitTest, BannersGrowForLongTextsWithinTheWidest)
{
    const std::string longDetail = "Hasta que termine la descarga del archivo";
    const std::string longName = "Kablosuz Gürültü Önleyici Kulaklık Pro 2";
    struct Row {
        const char* name;
        platform::Size size;
        platform::Size design;
        bool taller;
    };
    const std::vector<Row> rows {
        {"keep-awake, short", fit::keepAwakeSize({true, "1 saat"}, notch), {385, 32}, false},
        {"keep-awake, long", fit::keepAwakeSize({true, longDetail}, notch), {385, 32}, true},
        {"alarm, short", fit::alarmSize({"Zamanlayıcı", true}, notch), {377, 70}, false},
        {"alarm, too long for one line",
         fit::alarmSize({longDetail + " y " + longDetail, true}, notch),
         {377, 70},
         true},
        {"pill, short name", fit::pillSize({"AirPods", "airpodspro", {}}, notch), {405, 72}, false},
        {"pill, long name", fit::pillSize({longName, "airpodspro", {}}, notch), {405, 72}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_GE(row.size.width, row.design.width);
        // std::max keeps a design that is already wider than widestBanner within the bound.
        EXPECT_LE(row.size.width, std::max(row.design.width, fit::widestBanner));
        if (row.taller)
            EXPECT_GT(row.size.height, row.design.height);
        else
            EXPECT_EQ(row.size, row.design);
    }
    EXPECT_TRUE(fit::keepAwakeDetailBelow({true, longDetail}, notch));
    EXPECT_FALSE(fit::keepAwakeDetailBelow({true, "1 saat"}, notch));
    // A long alarm text uses the full number of body lines.
    EXPECT_EQ(fit::alarmTextLines({longDetail + " y " + longDetail, true}, notch), fit::bodyLines);
    EXPECT_TRUE(fit::pillNameBelow(longName, "airpodspro", notch));
}

TEST(IslandFitTest, ACompactCallsWingHoldsAnHourLongDuration)
{
    const double duration = ui::measureLine("0:00:00", fit::compactClockFont()).width;
    const double phone = ui::symbolSize("phone.fill", 12).width;
    // The wing less its inset must hold the symbol, the 5-point gap and "0:00:00" in the compact
    // clock font.
    EXPECT_GE(fit::compactWing() - fit::wingInset, phone + 5 + duration);
}

} // namespace
