/*
 * Tests how pointer and scroll preferences are encoded to JSON and read back. decodePointer and
 * decodeScroll parse stored text and decode it through a Salvage, which records whether every key
 * read cleanly. A damaged record is read key by key, keeping what parses and giving the rest their
 * defaults. Other tests check the numeric ranges, value equality and the name conversions for
 * buttons, actions and devices. With a simulated Mac, they also check the localized titles and the
 * system effects of each button action.
 */
#include "input/PointerPreferences.h"
#include "app/AppContext.h"
#include "app/LanguageStore.h"
#include "app/StoredJson.h"
#include "app/SyntheticEvent.h"
#include "base/Json.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

namespace irvo::test {
namespace {

    std::string text(const base::Json& json) { return *base::encodeJson(json); }

    PointerPreferences decodePointer(std::string_view stored, bool* complete = nullptr)
    {
        Salvage salvage("pointerPreferences");
        // Callers pass valid JSON, since the parse result is dereferenced directly.
        auto record = decodePointerPreferences(*base::parseJson(stored), salvage);
        // complete is written only when asked for; it turns false as soon as any key had to be
        // salvaged.
        if (complete)
            *complete = salvage.complete();
        return record;
    }

    ScrollMap decodeScroll(std::string_view stored)
    {
        Salvage salvage("scrollPreferences");
        return decodeScrollMap(*base::parseJson(stored), salvage);
    }

} // namespace

TEST(PointerPreferences, StoredShapesRoundTrip)
{
    PointerPreferences record;
    record.smoothScrolling = true;
    record.scrollSpeed = 1.5;
    record.disableAcceleration = true;
    record.pointerSpeed = 0.7;
    record.buttons = {{"3", ButtonAction::back}, {"4", ButtonAction::forward}, {"2", ButtonAction::middleClick}};
    record.trackpadMiddleClick = true;
    const std::string stored = text(encode(record));
    // Keys come out in a fixed order, buttons sorted by number, and scrollSmoothness is written
    // with its default 0.5 though it was never set.
    EXPECT_EQ(
        stored,
        R"({"smoothScrolling":true,"scrollSpeed":1.5,"scrollSmoothness":0.5,"disableAcceleration":true,)"
        R"("pointerSpeed":0.7,"buttons":{"2":"middleClick","3":"back","4":"forward"},"trackpadMiddleClick":true})");
    bool complete = false;
    EXPECT_EQ(decodePointer(stored, &complete), record);
    EXPECT_TRUE(complete);
    // The default record still writes every key, with an empty buttons object.
    EXPECT_EQ(
        text(encode(PointerPreferences {})),
        R"({"smoothScrolling":false,"scrollSpeed":1,"scrollSmoothness":0.5,"disableAcceleration":false,)"
        R"("pointerSpeed":1,"buttons":{},"trackpadMiddleClick":false})");

    // Unset fields are left out; an empty entry and an unknown device survive.
    const ScrollMap map {
        {"mouse", {.verticalNatural = false, .horizontalNatural = std::nullopt}},
        {"trackpad", {}},
        {"tablet", {.verticalNatural = true, .horizontalNatural = true}},
    };
    const std::string scroll = text(encode(map));
    // Devices come out sorted by name, and unset fields are left out rather than written as null.
    EXPECT_EQ(
        scroll,
        R"({"mouse":{"verticalNatural":false},"tablet":{"verticalNatural":true,"horizontalNatural":true},"trackpad":{}})");
    EXPECT_EQ(decodeScroll(scroll), map);
}

// A damaged record keeps every key that reads; the others take their defaults.
TEST(PointerPreferences, DamagedRecordsReadKeyByKey)
{
    struct Case {
        const char* name;
        const char* stored;
        PointerPreferences expected;
    };
    const std::map<std::string, ButtonAction> mapped {{"3", ButtonAction::back}, {"2", ButtonAction::middleClick}};
    PointerPreferences withButtons;
    withButtons.buttons = mapped;
    PointerPreferences fast;
    fast.scrollSpeed = 2;
    fast.buttons = mapped;
    // Every case leaves complete false: even a single missing key, as in the first case, counts as
    // damage. Strings where a boolean or number belongs take the defaults, and the numeric action
    // for button 4 drops only that button.
    const Case cases[] = {
        {"missing trackpadMiddleClick keeps the buttons and speed",
         R"({"smoothScrolling":false,"scrollSpeed":2,"scrollSmoothness":0.5,"disableAcceleration":false,)"
         R"("pointerSpeed":1,"buttons":{"3":"back","2":"middleClick"}})",
         fast},
        {"an unknown action drops only its button",
         R"({"smoothScrolling":false,"scrollSpeed":1,"scrollSmoothness":0.5,"disableAcceleration":false,)"
         R"("pointerSpeed":1,"buttons":{"3":"back","4":"teleport","2":"middleClick"},"trackpadMiddleClick":false})",
         withButtons},
        {"a wrong kind takes that key's default",
         R"({"smoothScrolling":"yes","scrollSpeed":"fast","buttons":{"3":"back","2":"middleClick","4":7}})",
         withButtons},
        {"buttons that are not an object", R"({"buttons":["back"],"scrollSpeed":2})",
         [] {
             // Buttons given as an array read as no buttons, while the scrollSpeed beside them
             // still reads.
             PointerPreferences r;
             r.scrollSpeed = 2;
             return r;
         }()},
        {"not an object at all", R"([1,2])", PointerPreferences {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool complete = true;
        EXPECT_EQ(decodePointer(c.stored, &complete), c.expected);
        EXPECT_FALSE(complete);
    }

    // A button number nothing uses still reads, and is written back.
    auto seven = decodePointer(R"({"buttons":{"7":"back","3":"system"}})");
    // Button 7 is kept though no MouseButton uses it, while action(back) looks up "3" and finds
    // system.
    EXPECT_EQ(seven.buttons.at("7"), ButtonAction::back);
    EXPECT_EQ(seven.action(MouseButton::back), ButtonAction::system);
    // The encoded buttons are sorted, so "3" comes before "7" and both are written back.
    EXPECT_EQ(text(encode(seven)).find(R"("buttons":{"3":"system","7":"back"})") != std::string::npos, true);
}

TEST(PointerPreferences, StoredNumbersAreHeldToThePageRanges)
{
    struct Case {
        const char* stored;
        double scrollSpeed, scrollSmoothness, pointerSpeed;
    };
    // The ranges are 0.5 to 3 for scrollSpeed, 0 to 1 for scrollSmoothness and 0.3 to 3 for
    // pointerSpeed: 1e300 becomes 3, -4 becomes 0 and 0 becomes 0.3. The last two cases show that
    // values on a bound are kept as they are.
    const Case cases[] = {
        {R"({"scrollSpeed":1e300,"scrollSmoothness":-4,"pointerSpeed":0})", 3, 0, 0.3},
        {R"({"scrollSpeed":0.1,"scrollSmoothness":9,"pointerSpeed":-1e308})", 0.5, 1, 0.3},
        {R"({"scrollSpeed":3,"scrollSmoothness":0,"pointerSpeed":3})", 3, 0, 3},
        {R"({"scrollSpeed":0.5,"scrollSmoothness":1,"pointerSpeed":0.3})", 0.5, 1, 0.3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        auto r = decodePointer(c.stored);
        EXPECT_EQ(r.scrollSpeed, c.scrollSpeed);
        EXPECT_EQ(r.scrollSmoothness, c.scrollSmoothness);
        EXPECT_EQ(r.pointerSpeed, c.pointerSpeed);
    }
}

TEST(PointerPreferences, ScrollEntriesKeepWhatReads)
{
    // An empty entry survives as an entry with both fields unset.
    EXPECT_EQ(decodeScroll(R"({"mouse":{}})"), (ScrollMap {{"mouse", {}}}));
    // A field of the wrong kind is left unset while its neighbour still reads, and an entry that
    // is not an object is dropped.
    EXPECT_EQ(
        decodeScroll(R"({"mouse":{"verticalNatural":"no","horizontalNatural":false},"trackpad":3})"),
        (ScrollMap {{"mouse", {.verticalNatural = std::nullopt, .horizontalNatural = false}}}));
    // A stored value that is not an object gives an empty map.
    EXPECT_EQ(decodeScroll(R"("mouse")"), ScrollMap {});
}

TEST(PointerPreferences, ValuesAndTitles)
{
    PointerPreferences a, b;
    b.scrollSpeed = 1.0000001;
    // Equality compares doubles exactly, so a difference of 1e-7 in scrollSpeed makes the records
    // unequal.
    EXPECT_NE(a, b);
    a.buttons["2"] = ButtonAction::middleClick;
    // action looks the middle button up under "2"; a record without that entry answers system.
    EXPECT_EQ(a.action(MouseButton::middle), ButtonAction::middleClick);
    EXPECT_EQ(b.action(MouseButton::middle), ButtonAction::system);

    EXPECT_EQ(mouseButton(3), MouseButton::back);
    EXPECT_EQ(mouseButton(5), std::nullopt);
    EXPECT_EQ(buttonAction("nextSpace"), ButtonAction::nextSpace);
    // Action names are matched exactly, so a capitalized "System" is not recognized.
    EXPECT_EQ(buttonAction("System"), std::nullopt);
    // Every action's raw value reads back as the same action.
    for (auto action : allButtonActions)
        EXPECT_EQ(buttonAction(rawValue(action)), action);
    EXPECT_EQ(rawValue(PointingDevice::trackpad), "trackpad");
}

class ButtonActionTest : public MacFixture {
protected:
    ButtonActionTest() { mac->privacy().setTrusted(true); }
    AppContext::Installation context {mac->platform()};
};

TEST_F(ButtonActionTest, TitlesFollowTheLanguage)
{
    // With no language set, the titles are Turkish.
    EXPECT_EQ(title(ButtonAction::forward), "İleri");
    EXPECT_EQ(title(ButtonAction::appWindows), "Uygulama pencereleri");
    // Setting English through LanguageStore changes what title returns at once, with no new object
    // needed.
    LanguageStore(mac->platform()).set(AppLanguage::en);
    EXPECT_EQ(title(ButtonAction::forward), "Forward"); // the mouse's forward, not "Next"
    EXPECT_EQ(title(ButtonAction::system), "Default");
}

TEST_F(ButtonActionTest, EffectsReachTheSystem)
{
    // missionControl opens Mission Control with no arguments, appWindows with "2" and showDesktop
    // with "1"; system opens nothing, so three opens are recorded.
    perform(mac->platform(), ButtonAction::missionControl);
    perform(mac->platform(), ButtonAction::appWindows);
    perform(mac->platform(), ButtonAction::showDesktop);
    perform(mac->platform(), ButtonAction::system);
    using Open = sim::SimWorkspace::ConfiguredOpen;
    const std::string app = "/System/Applications/Mission Control.app";
    EXPECT_EQ(
        mac->workspace().configuredOpens(),
        (std::vector<Open> {{app, {}, false}, {app, {"2"}, false}, {app, {"1"}, false}}));

    // Clearing the records leaves only the events of the next three actions.
    mac->events().clearRecords();
    perform(mac->platform(), ButtonAction::previousSpace);
    perform(mac->platform(), ButtonAction::nextSpace);
    perform(mac->platform(), ButtonAction::middleClick);
    mac->runUntilIdle();
    using platform::EventType;
    namespace Field = platform::EventField;
    std::vector<std::tuple<EventType, int64_t, uint64_t>> posted;
    for (const auto& e : mac->events().posted()) {
        EXPECT_EQ(e.integerField(Field::eventSourceUserData), SyntheticEvent::marker);
        const bool key = e.type == EventType::keyDown || e.type == EventType::keyUp;
        // Key events are identified by key code and mouse events by button number, so one tuple
        // shape covers both kinds.
        posted.emplace_back(e.type, key ? e.keyCode() : e.integerField(Field::mouseEventButtonNumber), e.flags);
    }
    const uint64_t control = platform::EventFlags::control;
    // previousSpace posts key code 123 and nextSpace posts 124, each down and up with the control
    // flag; middleClick posts button 2 down and up with no flags.
    EXPECT_EQ(
        posted,
        (std::vector<std::tuple<EventType, int64_t, uint64_t>> {
            {EventType::keyDown, 123, control},
            {EventType::keyUp, 123, control},
            {EventType::keyDown, 124, control},
            {EventType::keyUp, 124, control},
            {EventType::otherMouseDown, 2, 0},
            {EventType::otherMouseUp, 2, 0},
        }));
}

} // namespace irvo::test
