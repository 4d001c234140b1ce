#include "audio/DeviceRules.h"
#include "AudioFixture.h"
#include "app/AppContext.h"
#include "base/Json.h"

#include <gtest/gtest.h>

using namespace irvo;
namespace transport = platform::hal::transport;

namespace {

class DeviceRulesTest : public test::AudioFixture {
protected:
    AppContext::Installation installation {mac->platform()};

    // Plain device records: the rules never talk to the hardware.
    AudioDevice A {10, "A", "AirPods Pro", transport::bluetooth, 2, 1};
    AudioDevice B {11, "B", "MacBook Pro Speakers", transport::builtIn, 2, 0};
    AudioDevice C {12, "C", "4K Monitor", transport::hdmi, 2, 0};

    std::optional<std::string>
    evaluate(DeviceRules& rules, std::vector<AudioDevice> devices, std::optional<AudioDevice> current)
    {
        auto target = rules.evaluate(AudioScope::output, devices, current);
        return target ? std::optional(target->uid) : std::nullopt;
    }

    std::vector<std::string> order(const DeviceRules& rules, AudioScope scope = AudioScope::output)
    {
        std::vector<std::string> uids;
        for (const auto& known : rules.ruleSet(scope).peek().order)
            uids.push_back(known.uid);
        return uids;
    }

    std::string storedText()
    {
        auto data = mac->defaults().data(DeviceRules::settingsKey);
        return data ? base::toString(*data) : "";
    }

    void store(const std::string& text) { mac->defaults().set(DeviceRules::settingsKey, base::toData(text)); }
};

TEST_F(DeviceRulesTest, SwitchesToTheMostPreferredDeviceOnlyWhenThePresentSetChanges)
{
    DeviceRules rules(mac->defaults());
    rules.setEnabled(true, AudioScope::output);

    // The first evaluation after launch only records, even with a better device present.
    EXPECT_EQ(evaluate(rules, {B, A}, B), std::nullopt);
    EXPECT_EQ(order(rules), (std::vector<std::string> {"B", "A"}));
    rules.move("A", -1, AudioScope::output);

    // Nothing changed: the user's current default stays.
    EXPECT_EQ(evaluate(rules, {B, A}, B), std::nullopt);
    // A leaves: the system picked C, the rules prefer B.
    EXPECT_EQ(evaluate(rules, {B, C}, C), "B");
    // A returns while B is the default.
    EXPECT_EQ(evaluate(rules, {B, C, A}, B), "A");
    // Already on the candidate: nothing to do.
    EXPECT_EQ(evaluate(rules, {B, C}, B), std::nullopt);
    // No default at all after a change: the candidate.
    EXPECT_EQ(evaluate(rules, {B}, std::nullopt), "B");
    // No device of the order present: none, whatever changed.
    EXPECT_EQ(evaluate(rules, {}, std::nullopt), std::nullopt);
}

TEST_F(DeviceRulesTest, BlockedDevicesAreNeverChosenAndAreLeftUnlessTheUserPickedThem)
{
    DeviceRules rules(mac->defaults());
    rules.setEnabled(true, AudioScope::output);
    evaluate(rules, {A, B}, B); // learns [A, B]
    rules.setBlocked(true, "A", AudioScope::output);

    // A plugged in again: B is chosen, never A.
    evaluate(rules, {B}, B);
    EXPECT_EQ(evaluate(rules, {A, B, C}, C), "B");

    // The system's own controls make A the default while nothing is plugged: switch away.
    EXPECT_EQ(evaluate(rules, {A, B, C}, A), "B");

    // The user picks A in the app: respected while the present set stays...
    rules.manualSelection[AudioScope::output] = "A";
    EXPECT_EQ(evaluate(rules, {A, B, C}, A), std::nullopt);
    EXPECT_EQ(evaluate(rules, {A, B, C}, A), std::nullopt);
    // ...and forgotten once any device comes or goes.
    EXPECT_EQ(evaluate(rules, {A, B}, A), "B");
    EXPECT_FALSE(rules.manualSelection.contains(AudioScope::output));

    // Only the blocked device present: nothing to switch to.
    evaluate(rules, {A}, A);
    EXPECT_EQ(evaluate(rules, {A}, A), std::nullopt);
}

TEST_F(DeviceRulesTest, FirstEvaluationAfterLaunchNeverSwitchesAwayFromABlockedDefault)
{
    {
        DeviceRules rules(mac->defaults());
        rules.setEnabled(true, AudioScope::output);
        evaluate(rules, {A, B}, B);
        rules.setBlocked(true, "A", AudioScope::output);
    }
    DeviceRules relaunched(mac->defaults());
    EXPECT_EQ(evaluate(relaunched, {A, B}, A), std::nullopt);
    EXPECT_EQ(evaluate(relaunched, {A, B}, A), "B");
}

TEST_F(DeviceRulesTest, LearnsDevicesWhileSwitchingIsOffAndUpdatesThemInPlace)
{
    DeviceRules rules(mac->defaults());
    EXPECT_EQ(evaluate(rules, {B, A}, B), std::nullopt);
    EXPECT_EQ(evaluate(rules, {C}, C), std::nullopt); // a change, but switching is off
    EXPECT_EQ(order(rules), (std::vector<std::string> {"B", "A", "C"}));
    EXPECT_EQ(rules.output.peek().order[1], (KnownDevice {"A", "AirPods Pro", "airpodspro", "Bluetooth"}));

    auto renamed = A;
    renamed.name = "Kulaklık";
    evaluate(rules, {renamed}, renamed);
    EXPECT_EQ(order(rules), (std::vector<std::string> {"B", "A", "C"}));
    EXPECT_EQ(rules.output.peek().order[1], (KnownDevice {"A", "Kulaklık", "headphones", "Bluetooth"}));

    // Each direction learns on its own, with that direction's symbol.
    rules.evaluate(AudioScope::input, {A}, A);
    EXPECT_EQ(rules.input.peek().order, (std::vector<KnownDevice> {{"A", "AirPods Pro", "airpodspro", "Bluetooth"}}));
    EXPECT_EQ(order(rules), (std::vector<std::string> {"B", "A", "C"}));
}

TEST_F(DeviceRulesTest, EvaluatingWithoutNewsNotifiesNobody)
{
    DeviceRules rules(mac->defaults());
    evaluate(rules, {A, B}, A);
    int changes = 0;
    auto subscription = rules.output.observe([&](const DeviceRuleSet&) { ++changes; });
    evaluate(rules, {A, B}, A);
    EXPECT_EQ(changes, 0);
    evaluate(rules, {A, B, C}, A);
    EXPECT_EQ(changes, 1);
}

TEST_F(DeviceRulesTest, MovesWithinTheOrderAndForgets)
{
    DeviceRules rules(mac->defaults());
    evaluate(rules, {A, B, C}, A);
    struct Case {
        std::string uid;
        int offset;
        std::vector<std::string> expected;
    };
    for (const auto& c : std::vector<Case> {
             {"B", -5, {"B", "A", "C"}},
             {"B", +5, {"A", "C", "B"}},
             {"B", -1, {"B", "A", "C"}},
             {"B", +1, {"A", "C", "B"}},
             {"A", -1, {"A", "B", "C"}},
             {"C", +1, {"A", "B", "C"}},
             {"X", +1, {"A", "B", "C"}},
         }) {
        SCOPED_TRACE(c.uid + " by " + std::to_string(c.offset));
        rules.output.set({false, {{"A", "", "", ""}, {"B", "", "", ""}, {"C", "", "", ""}}, {}});
        rules.move(c.uid, c.offset, AudioScope::output);
        EXPECT_EQ(order(rules), c.expected);
    }

    rules.setBlocked(true, "B", AudioScope::output);
    rules.manualSelection[AudioScope::output] = "B";
    rules.forget("B", AudioScope::output);
    EXPECT_EQ(order(rules), (std::vector<std::string> {"A", "C"}));
    EXPECT_TRUE(rules.output.peek().blocked.empty());
    EXPECT_EQ(rules.manualSelection[AudioScope::output], "B");
}

TEST_F(DeviceRulesTest, SavesTheExactJSONAfterEveryChangeAndLoadsIt)
{
    {
        DeviceRules rules(mac->defaults());
        rules.evaluate(AudioScope::output, {A, B}, B);
        rules.setEnabled(true, AudioScope::output);
        rules.setBlocked(true, "B", AudioScope::output);
        rules.setBlocked(true, "A", AudioScope::output);
        rules.evaluate(AudioScope::input, {A}, A);
    }
    EXPECT_EQ(
        storedText(),
        R"({"output":{"isEnabled":true,"order":[{"uid":"A","name":"AirPods Pro","symbol":"airpodspro","transport":"Bluetooth"},)"
        R"({"uid":"B","name":"MacBook Pro Speakers","symbol":"laptopcomputer","transport":"Dahili"}],"blocked":["A","B"]},)"
        R"("input":{"isEnabled":false,"order":[{"uid":"A","name":"AirPods Pro","symbol":"airpodspro","transport":"Bluetooth"}],"blocked":[]}})");

    DeviceRules loaded(mac->defaults());
    EXPECT_TRUE(loaded.output.peek().isEnabled);
    EXPECT_EQ(order(loaded), (std::vector<std::string> {"A", "B"}));
    EXPECT_EQ(loaded.output.peek().blocked, (std::set<std::string> {"A", "B"}));
    EXPECT_EQ(order(loaded, AudioScope::input), (std::vector<std::string> {"A"}));
    EXPECT_TRUE(loaded.manualSelection.empty());
    EXPECT_TRUE(loaded.lastPresent.empty());
}

TEST_F(DeviceRulesTest, StrictLoadingFallsBackToDefaultsForBothDirectionsWithoutDeletingTheValue)
{
    const std::string good
        = R"({"isEnabled":true,"order":[{"uid":"A","name":"n","symbol":"s","transport":"t"}],"blocked":["A"]})";
    struct Case {
        const char* name;
        std::string text;
        bool loads;
    };
    for (const auto& c : std::vector<Case> {
             {"well formed", R"({"output":)" + good + R"(,"input":)" + good + "}", true},
             {"keys in another order, unknown keys",
              R"({"extra":1,"input":{"blocked":[],"order":[],"isEnabled":false,"x":[]},"output":)" + good + "}", true},
             {"input lacks blocked", R"({"output":)" + good + R"(,"input":{"isEnabled":true,"order":[]}})", false},
             {"input missing", R"({"output":)" + good + "}", false},
             {"isEnabled a number", R"({"output":{"isEnabled":1,"order":[],"blocked":[]},"input":)" + good + "}",
              false},
             {"device lacks transport",
              R"({"output":{"isEnabled":true,"order":[{"uid":"A","name":"n","symbol":"s"}],"blocked":[]},"input":)"
                  + good + "}",
              false},
             {"blocked holds a number",
              R"({"output":{"isEnabled":true,"order":[],"blocked":[1]},"input":)" + good + "}", false},
             {"order an object", R"({"output":{"isEnabled":true,"order":{},"blocked":[]},"input":)" + good + "}",
              false},
             {"malformed", R"({"output":)", false},
             {"not an object", "[]", false},
         }) {
        SCOPED_TRACE(c.name);
        store(c.text);
        DeviceRules rules(mac->defaults());
        if (c.loads) {
            EXPECT_TRUE(rules.output.peek().isEnabled);
            EXPECT_EQ(order(rules), (std::vector<std::string> {"A"}));
        } else {
            EXPECT_EQ(rules.output.peek(), DeviceRuleSet {});
            EXPECT_EQ(rules.input.peek(), DeviceRuleSet {});
            EXPECT_EQ(storedText(), c.text);
        }
    }

    // A stored value of the wrong kind is no data at all.
    mac->defaults().set(DeviceRules::settingsKey, "text");
    DeviceRules rules(mac->defaults());
    EXPECT_EQ(rules.output.peek(), DeviceRuleSet {});
}

} // namespace
