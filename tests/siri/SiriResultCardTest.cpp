/*
 * Tests SiriResultCard: its temperature and time recognisers, its weather symbol choice from a
 * condition word and an hour, and which layout (weather, clock or text) a list of parts renders,
 * found by text and id queries. `card` hosts one card at a width inside 10 pt padding on a grey
 * background in dark mode, shown and updated once. A final test writes a PNG of each layout.
 */
#include "siri/SiriResultCard.h"

#include "support/MacFixture.h"
#include "ui/Host.h"
#include "ui/Inspect.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

using namespace irvo;
using ui::Query;

namespace {

class SiriResultCardTest : public test::MacFixture {
protected:
    using Parts = std::vector<std::string>;

    std::unique_ptr<ui::Host> card(Parts parts, double width = 240)
    {
        // The host is the card width plus 20 so the 10 pt padding on both sides fits.
        auto h = std::make_unique<ui::Host>(
            ui::View(SiriResultCard(std::move(parts)))
                .frame({.width = width})
                .padding(10)
                .background(ui::Color::white(0.5)),
            ui::HostOptions {.loop = &loop(), .colorScheme = ui::ColorScheme::dark, .size = {width + 20, 90}});
        h->setVisible(true);
        h->update();
        return h;
    }
    // Today at a local time.
    static base::Date at(int hour, int minute)
    {
        std::time_t now = std::time(nullptr);
        std::tm parts {};
        // Starts from today's local fields and replaces only the time of day; `tm_isdst = -1` lets
        // mktime settle daylight saving itself.
        localtime_r(&now, &parts);
        parts.tm_hour = hour, parts.tm_min = minute, parts.tm_sec = 0, parts.tm_isdst = -1;
        return std::chrono::system_clock::from_time_t(std::mktime(&parts));
    }
};

TEST_F(SiriResultCardTest, RecognisesWholeTemperaturesAndTimes)
{
    // Any decimal digit counts, as the platform's \d takes it.
    for (const char* yes : {"18°", "-3°", "0°", "105°", "١٨°", "-３°"})
        EXPECT_TRUE(SiriResultCard::isTemperature(yes)) << yes;
    // Rejected: a space before the sign, a unit letter, U+2212 minus, no digits, no degree sign, a
    // lookalike ordinal sign, and a leading letter.
    for (const char* no : {"18 °", "18°C", "\u221218°", "°", "-°", "18", "18º", "x18°"})
        EXPECT_FALSE(SiriResultCard::isTemperature(no)) << no;
    // Full-width and Devanagari digits count as digits.
    for (const char* yes : {"7:05", "07:05:30", "23:59", "７:０５", "१२:००"})
        EXPECT_TRUE(SiriResultCard::isTime(yes)) << yes;
    // Minutes and seconds need exactly two digits, hours at most two, and nothing may follow.
    for (const char* no : {"7:5", "7:05 PM", "123:05", ":05", "7:05:3", "7:05:", "7.05", "７:０", "7:05:301"})
        EXPECT_FALSE(SiriResultCard::isTime(no)) << no;
}

TEST_F(SiriResultCardTest, WeatherSymbolsByWordAndHour)
{
    struct Case {
        const char* condition;
        int hour;
        const char* symbol;
    };
    // Words match in Turkish or English and regardless of case ("BULUTLU"); "Rain and snow" gives
    // rain; partly cloudy and the empty condition switch between day and night by hour, while snow
    // does not at 3.
    const Case cases[] = {
        {"Hafif yağmur", 12, "cloud.rain.fill"},
        {"Snow", 23, "cloud.snow.fill"},
        {"Karlı", 3, "cloud.snow.fill"},
        {"Thunderstorms", 12, "cloud.bolt.rain.fill"},
        {"Sisli", 12, "cloud.fog.fill"},
        {"Parçalı bulutlu", 12, "cloud.sun.fill"},
        {"Partly cloudy", 22, "cloud.moon.fill"},
        {"BULUTLU", 12, "cloud.fill"},
        {"Rain and snow", 12, "cloud.rain.fill"},
        {"", 12, "sun.max.fill"},
        {"", 22, "moon.fill"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SiriResultCard::symbol(c.condition, c.hour), c.symbol) << c.condition << " at " << c.hour;

    // Day runs from 06:00 to 18:59 by the local clock.
    const std::pair<base::Date, const char*> times[] = {
        {at(5, 59), "moon.fill"}, {at(6, 0), "sun.max.fill"}, {at(18, 59), "sun.max.fill"}, {at(19, 0), "moon.fill"}};
    for (const auto& [date, symbol] : times) {
        // The manual clock is moved to each boundary time, and the hour is taken from the host
        // clock's `now`.
        mac->manualClock()->setNow(date);
        EXPECT_EQ(SiriResultCard::symbol("Sunny", SiriResultCard::hour(mac->clock().now())), symbol);
    }
}

TEST_F(SiriResultCardTest, ChoosesWeatherClockOrText)
{
    // Condition and details are joined with " · " into one line beside place, temperature and a
    // symbol.
    auto weather = card({"Ankara", "18°", "Sunny", "Y:21° D:9°"});
    EXPECT_TRUE(weather->find(Query::text("Ankara")));
    EXPECT_TRUE(weather->find(Query::text("Sunny · Y:21° D:9°")));
    EXPECT_TRUE(weather->find(Query::text("18°")));
    EXPECT_TRUE(weather->find(Query::id("symbol")));
    EXPECT_FALSE(weather->find(Query::id("time")));

    // A leading temperature leaves the place empty; a trailing one the details.
    auto leading = card({"18°", "Sunny"});
    EXPECT_TRUE(leading->find(Query::text("")));
    EXPECT_TRUE(leading->find(Query::text("Sunny")));
    auto trailing = card({"Ankara", "18°"});
    EXPECT_TRUE(trailing->find(Query::text("Ankara")));
    EXPECT_TRUE(trailing->find(Query::text("")));

    // A time first does not make a clock when a temperature is present.
    auto both = card({"7:05", "Ankara", "18°"});
    EXPECT_TRUE(both->find(Query::id("symbol"))) << "a temperature wins over a time";

    // A title and then a time give a counting-down clock with a pause button and no switch.
    auto timer = card({"Zamanlayıcı", "4:59"});
    auto time = timer->find(Query::id("time"));
    ASSERT_TRUE(time);
    EXPECT_EQ(time.contentTransition(), ui::ContentTransition::numericTextCountsDown);
    EXPECT_TRUE(timer->find(Query::text("Zamanlayıcı")));
    EXPECT_TRUE(timer->find(Query::id("pause")));
    EXPECT_FALSE(timer->find(Query::id("switch")));

    // A time first with two more parts gives a plain numeric clock with a switch, and the
    // remaining parts are joined with " · ".
    auto alarm = card({"7:00", "Uyanış", "ALARM kuruldu"});
    EXPECT_EQ(alarm->find(Query::id("time")).contentTransition(), ui::ContentTransition::numericText);
    EXPECT_TRUE(alarm->find(Query::text("Uyanış · ALARM kuruldu")));
    EXPECT_TRUE(alarm->find(Query::id("switch")));
    EXPECT_FALSE(alarm->find(Query::id("pause")));

    // Parts that match no pattern are joined by a space into a single line with id "text".
    auto text = card({"Türkiye'nin başkenti", "Ankara'dır."});
    auto line = text->find(Query::id("text"));
    ASSERT_TRUE(line);
    EXPECT_TRUE(text->find(Query::text("Türkiye'nin başkenti Ankara'dır.")));
    EXPECT_FALSE(text->find(Query::id("symbol")));
}

TEST_F(SiriResultCardTest, PicturesOfTheThreeLayouts)
{
    auto dir = std::filesystem::path(::testing::TempDir()) / "irvo-siri";
    // IRVO_UI_PNG_DIR overrides the gtest temp directory as the place the pictures are written.
    if (const char* env = std::getenv("IRVO_UI_PNG_DIR"))
        dir = env;
    std::filesystem::create_directories(dir);
    const std::pair<const char*, Parts> layouts[] = {
        {"weather", {"Ankara", "18°", "Parçalı bulutlu", "Y:21° D:9°"}},
        {"clock", {"Zamanlayıcı", "4:59"}},
        {"text", {"Türkiye'nin başkenti Ankara'dır. Nüfusu yaklaşık 5,8 milyondur ve ülkenin ikinci büyük şehridir."}},
    };
    for (const auto& [name, parts] : layouts) {
        SCOPED_TRACE(name);
        auto host = card(parts);
        // Half a second of simulated time passes before the second update, so the picture shows
        // the card after that time.
        advance(0.5);
        host->update();
        const auto file = dir / (std::string("siri-card-") + name + ".png");
        ASSERT_TRUE(host->writePNG(file, 2));
        EXPECT_GT(std::filesystem::file_size(file), 0u);
    }
}

} // namespace
