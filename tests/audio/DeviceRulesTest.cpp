/*
 * Tests DeviceRules. The rules learn an ordered list of known devices for each direction, choose
 * the first present, unblocked device as a switching target, and save both rule sets as JSON in
 * the defaults. Plain device records are passed straight to evaluate with the current default, so
 * no hardware is involved. A target comes back only when the present set changed since the last
 * call or the current default is blocked; the first call after construction only records. The load
 * tests show which parts of a stored value survive decoding and that only a user's change writes
 * it back.
 */
#include "audio/DeviceRules.h"
#include "AudioFixture.h"
#include "app/AppContext.h"
#include "app/SupportLog.h"
#include "base/Json.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace irvo;
namespace transport = platform::hal::transport;

namespace {

class DeviceRulesTest : public test::AudioFixture {
protected:
    AppContext::Installation installation {mac->platform()};

    // Plain device records: the rules never talk to the hardware.
    AudioDevice A {10, "A", "AirPods Pro", transport::bluetooth, 2, 1};
    // The three devices have distinct transports (Bluetooth, built-in, HDMI), so the learned
    // transport labels and symbols differ per device.
    AudioDevice B {11, "B", "MacBook Pro Speakers", transport::builtIn, 2, 0};
    AudioDevice C {12, "C", "4K Monitor", transport::hdmi, 2, 0};

    // Reduces the chosen target to its UID, so expectations compare strings or std::nullopt.
    std::optional<std::string>
    evaluate(DeviceRules& rules, std::vector<AudioDevice> devices, std::optional<AudioDevice> current)
    {
        auto target = rules.evaluate(AudioScope::output, devices, current);
        return target ? std::optional(target->uid) : std::nullopt;
    }

    // Reads the learned order of one direction as a list of UIDs, in preference order.
    std::vector<std::string> order(const DeviceRules& rules, AudioScope scope = AudioScope::output)
    {
        std::vector<std::string> uids;
        for (const auto& known : rules.ruleSet(scope).peek().order)
            uids.push_back(known.uid);
        return uids;
    }

    // Returns the stored settings data as text, or an empty string when the key holds no data.
    std::string storedText()
    {
        auto data = mac->defaults().data(DeviceRules::settingsKey);
        return data ? base::toString(*data) : "";
    }

    // Writes raw text as data under the settings key, so a following DeviceRules construction
    // loads it.
    void store(const std::string& text) { mac->defaults().set(DeviceRules::settingsKey, base::toData(text)); }
};

TEST_F(DeviceRulesTest, SwitchesToTheMostPreferredDeviceOnlyWhenThePresentSetChanges)
{
    DeviceRules rules(mac->defaults());
    rules.setEnabled(true, AudioScope::output);

    // The first evaluation after launch only records, even with a better device present.
    EXPECT_EQ(evaluate(rules, {B, A}, B), std::nullopt);
    // Devices are learned in the order they are passed, B then A. Moving A up by one then makes
    // the order [A, B].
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

// In this sequence, a blocked device leaves the switch to the next present device in the order; a
// blocked current default forces a switch even without a change; a manual selection holds only
// until the present set changes.
TEST_F(DeviceRulesTest, BlockedDevicesAreNeverChosenAndAreLeftUnlessTheUserPickedThem)
{
    DeviceRules rules(mac->defaults());
    rules.setEnabled(true, AudioScope::output);
    // Presence order [A, B] becomes the learned order, and A is blocked after that.
    evaluate(rules, {A, B}, B); // learns [A, B]
    rules.setBlocked(true, "A", AudioScope::output);

    // A plugged in again: B is chosen, never A.
    evaluate(rules, {B}, B);
    // C is the current default, A is skipped as blocked, so B is the first eligible entry of [A,
    // B, C].
    EXPECT_EQ(evaluate(rules, {A, B, C}, C), "B");

    // The system's own controls make A the default while nothing is plugged: switch away.
    EXPECT_EQ(evaluate(rules, {A, B, C}, A), "B");

    // The user picks A in the app: respected while the present set stays...
    rules.manualSelection[AudioScope::output] = "A";
    // A is blocked and is the default, but the manual selection equals A and nothing came or went,
    // so there is no switch. The repeat shows the selection is not consumed by a call.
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
        // This inner scope saves the enabled flag, the order and the block, then destroys the
        // instance, so the next instance loads them as if after a relaunch.
        DeviceRules rules(mac->defaults());
        rules.setEnabled(true, AudioScope::output);
        evaluate(rules, {A, B}, B);
        rules.setBlocked(true, "A", AudioScope::output);
    }
    DeviceRules relaunched(mac->defaults());
    // The first evaluation after loading only records, even though the default A is blocked. The
    // second sees the same set, and the blocked default triggers a switch to B.
    EXPECT_EQ(evaluate(relaunched, {A, B}, A), std::nullopt);
    EXPECT_EQ(evaluate(relaunched, {A, B}, A), "B");
}

TEST_F(DeviceRulesTest, LearnsDevicesWhileSwitchingIsOffAndUpdatesThemInPlace)
{
    DeviceRules rules(mac->defaults());
    // Switching is off, so evaluate still learns devices but never returns a target.
    EXPECT_EQ(evaluate(rules, {B, A}, B), std::nullopt);
    EXPECT_EQ(evaluate(rules, {C}, C), std::nullopt); // a change, but switching is off
    EXPECT_EQ(order(rules), (std::vector<std::string> {"B", "A", "C"}));
    // Each known device keeps its UID, name, a symbol and the transport label. The symbol follows
    // the name: the rename below changes it along with the name.
    EXPECT_EQ(rules.output.peek().order[1], (KnownDevice {"A", "AirPods Pro", "airpodspro", "Bluetooth"}));

    auto renamed = A;
    renamed.name = "Kulaklık";
    // The renamed A is updated where it stands in the order rather than moved or appended.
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
    // The subscription counts each notification of a new output rule set.
    auto subscription = rules.output.observe([&](const DeviceRuleSet&) { ++changes; });
    // The same present set and default learns nothing new, so observers are not called.
    evaluate(rules, {A, B}, A);
    EXPECT_EQ(changes, 0);
    evaluate(rules, {A, B, C}, A);
    EXPECT_EQ(changes, 1);
}

// The table shows that offsets clamp to the ends of the order, that a move past an end changes
// nothing, and that an unknown UID is ignored.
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
        // The order is reset to [A, B, C] before each case, so every case starts alike.
        rules.output.set({false, {{"A", "", "", ""}, {"B", "", "", ""}, {"C", "", "", ""}}, {}});
        rules.move(c.uid, c.offset, AudioScope::output);
        EXPECT_EQ(order(rules), c.expected);
    }

    rules.setBlocked(true, "B", AudioScope::output);
    rules.manualSelection[AudioScope::output] = "B";
    // Forgetting B removes it from the order and from the blocked set. The manual selection of B
    // is left as it was.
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
    // Keys come out in a fixed order: output before input, then isEnabled, order and blocked. The
    // blocked list is sorted, so ["A","B"] appears although B was blocked first. The built-in
    // transport label is written as "Dahili".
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
    // The manual selection and the last present set are not saved, so a fresh load starts with
    // both empty.
    EXPECT_TRUE(loaded.manualSelection.empty());
    EXPECT_TRUE(loaded.lastPresent.empty());
}

// A stored value is the user's: what decodes is kept, what does not is left
// out alone, and nothing is written back until the user changes a rule.
TEST_F(DeviceRulesTest, LoadingKeepsEveryPartThatDecodesAndWritesNothingBack)
{
    // One valid device and one valid rule set, from which each case derives its text by replacing
    // the output part or the whole value.
    const std::string device = R"({"uid":"A","name":"n","symbol":"s","transport":"t"})";
    const std::string good = R"({"isEnabled":true,"order":[)" + device + R"(],"blocked":["A"]})";
    const DeviceRuleSet goodSet {true, {{"A", "n", "s", "t"}}, {"A"}};
    auto withOutput = [&](const std::string& output) { return R"({"output":)" + output + R"(,"input":)" + good + "}"; };
    struct Case {
        const char* name;
        std::string text;
        DeviceRuleSet output;
        DeviceRuleSet input;
        bool complete;
    };
    // Decoding works field by field. A device without transport keeps "", a device without a UID
    // or a non-object entry is dropped, a non-boolean isEnabled becomes false, non-string blocked
    // entries and a non-array order are dropped. A value that is malformed or not an object yields
    // empty rule sets.
    for (const auto& c : std::vector<Case> {
             {"well formed", withOutput(good), goodSet, goodSet, true},
             {"keys in another order, unknown keys",
              R"({"extra":1,"input":{"blocked":[],"order":[],"isEnabled":false,"x":[]},"output":)" + good + "}",
              goodSet,
              {},
              true},
             {"a device lacks transport",
              withOutput(
                  R"({"isEnabled":true,"order":[{"uid":"B","name":"m","symbol":"z"},)" + device
                  + R"(],"blocked":["A","B"]})"),
              {true, {{"B", "m", "z", ""}, {"A", "n", "s", "t"}}, {"A", "B"}},
              goodSet,
              false},
             {"a device without a UID",
              withOutput(R"({"isEnabled":true,"order":[{"name":"m"},)" + device + R"(,7],"blocked":["A"]})"), goodSet,
              goodSet, false},
             {"input lacks blocked",
              R"({"output":)" + good + R"(,"input":{"isEnabled":true,"order":[]}})",
              goodSet,
              {true, {}, {}},
              false},
             {"input missing", R"({"output":)" + good + "}", goodSet, {}, false},
             {"isEnabled a number",
              withOutput(R"({"isEnabled":1,"order":[)" + device + R"(],"blocked":["A"]})"),
              {false, {{"A", "n", "s", "t"}}, {"A"}},
              goodSet,
              false},
             {"blocked holds a number",
              withOutput(R"({"isEnabled":true,"order":[)" + device + R"(],"blocked":[1,"A"]})"), goodSet, goodSet,
              false},
             {"order an object",
              withOutput(R"({"isEnabled":true,"order":{},"blocked":["A"]})"),
              {true, {}, {"A"}},
              goodSet,
              false},
             {"malformed", R"({"output":)", {}, {}, false},
             {"not an object", "[]", {}, {}, false},
         }) {
        SCOPED_TRACE(c.name);
        store(c.text);
        DeviceRules rules(mac->defaults());
        EXPECT_EQ(rules.output.peek(), c.output);
        EXPECT_EQ(rules.input.peek(), c.input);
        // A complete value would be written back unchanged anyway, so the write-back checks are
        // only meaningful for values that lost parts.
        if (c.complete)
            continue;

        // Learning devices changes the rules in memory only.
        rules.evaluate(AudioScope::output, {C}, C);
        rules.evaluate(AudioScope::output, {C}, C);
        EXPECT_EQ(storedText(), c.text);
        // The user's change writes what was kept, with what it learned.
        rules.move("C", -5, AudioScope::output);
        DeviceRules again(mac->defaults());
        auto expected = c.output;
        expected.order.insert(expected.order.begin(), {"C", "4K Monitor", "display", "HDMI"});
        EXPECT_EQ(again.output.peek(), expected);
        EXPECT_EQ(again.input.peek(), c.input);
    }

    // A stored value of another kind than data is not read, and not overwritten.
    mac->defaults().set(DeviceRules::settingsKey, "text");
    DeviceRules rules(mac->defaults());
    EXPECT_EQ(rules.output.peek(), DeviceRuleSet {});
    rules.evaluate(AudioScope::output, {A}, A);
    EXPECT_EQ(mac->defaults().string(DeviceRules::settingsKey), "text");
}

TEST_F(DeviceRulesTest, WhatLoadingLeavesOutIsLoggedOnce)
{
    // Two parts fail to decode: the device lacks transport, and input is an array. Later
    // evaluations must not log the skipped parts again.
    store(R"({"output":{"isEnabled":true,"order":[{"uid":"A","name":"n","symbol":"s"}],"blocked":[]},"input":[]})");
    DeviceRules rules(mac->defaults());
    rules.evaluate(AudioScope::output, {A}, A);
    rules.evaluate(AudioScope::output, {A, B}, A);
    auto log = SupportLog::tail(10);
    // Zero newlines in the tail means a single log line, with no repeat from either evaluation.
    // That line lists both skipped paths, separated by "; ".
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 0) << log;
    EXPECT_NE(
        log.find("[ses] Ayarın okunamayan kısmı atlandı (deviceRules): output.order[0].transport: missing key "
                 "\"transport\"; input: not an object"),
        std::string::npos)
        << log;
}

} // namespace
