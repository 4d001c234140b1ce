/*
 * Checks PointerAcceleration on a simulated HID event system: which devices get written, with what
 * values, and how the originals come back. apply(true, speed) writes an acceleration value and a
 * resolution derived from the speed to each eligible external mouse, and remembers what it
 * replaced. apply(false, ...) and restore put the remembered values back, using standard values
 * where a mouse reported none. touched tells whether written values are still outstanding, and
 * refresh reaches mice connected since the last apply.
 */
#include "input/PointerAcceleration.h"
#include "base/Defaults.h"
#include "support/MacFixture.h"

#include <gtest/gtest.h>

namespace irvo::test {

using platform::HIDValue;
using Write = sim::SimHIDEventSystem::Write;
using Device = sim::SimHIDEventSystem::Device;

// An external mouse of its own settings beside the devices that are never
// touched: the built-in trackpad, an external trackpad that calls itself a
// mouse, and a keyboard.
class PointerAccelerationTest : public MacFixture {
protected:
    PointerAccelerationTest()
    {
        auto& hid = mac->hidEventSystem();
        // The PointerAcceleration member is constructed before this body runs, so it sees none of
        // these devices then; they are found when apply or refresh looks.
        hid.disconnectAll();
        mouse = hid.connect(mouseNamed("Office Mouse", 90000, 52428800));
        // The built-in trackpad, the external trackpad that reports mouse usage and the keyboard
        // are the devices no write may reach.
        hid.connect(
            {.product = "Apple Internal Keyboard / Trackpad",
             .builtIn = true,
             .mouseUsage = true,
             .properties = {},
             .readOnly = {}});
        hid.connect(mouseNamed("Magic TrackPad 2", 45056, 26214400));
        hid.connect({.product = "Keyboard", .builtIn = false, .mouseUsage = false, .properties = {}, .readOnly = {}});
    }

    static Device mouseNamed(std::string product, int64_t acceleration, int64_t resolution)
    {
        return {
            .product = std::move(product),
            .builtIn = false,
            .mouseUsage = true,
            .properties
            = {{"HIDMouseAcceleration", HIDValue(acceleration)}, {"HIDPointerResolution", HIDValue(resolution)}},
            .readOnly = {}};
    }

    HIDValue value(uint64_t service, const std::string& key) const
    {
        // A missing property reads as the string "absent", which never equals an integer value, so
        // a missing key fails the comparisons visibly.
        return mac->hidEventSystem().property(service, key).value_or(HIDValue(std::string("absent")));
    }

    uint64_t mouse = 0;
    PointerAcceleration acceleration {mac->platform()};
};

TEST_F(PointerAccelerationTest, ResolutionFollowsTheSpeed)
{
    // The cases fit 26214400 divided by the speed: 2.0 gives 13107200 and 0.5 gives 52428800. Slow
    // speeds stop at 262144000, so 0.05 gives the same as 0.1, and NaN gives 26214400, the value
    // for 1.0.
    const std::pair<double, int64_t> cases[] = {
        {2.0, 13107200}, {0.5, 52428800}, {1.0, 26214400}, {0.1, 262144000}, {0.05, 262144000}, {NAN, 26214400},
    };
    for (auto [speed, expected] : cases) {
        SCOPED_TRACE(speed);
        EXPECT_EQ(PointerAcceleration::resolution(speed), expected);
    }
}

TEST_F(PointerAccelerationTest, OnlyExternalMiceAreWrittenAndOnlyOnce)
{
    acceleration.apply(true, 2.0);
    // Only the Office Mouse is written, acceleration first and then resolution, with -65536
    // replacing its 90000.
    EXPECT_EQ(
        mac->hidEventSystem().writes(),
        (std::vector<Write> {
            {mouse, "HIDMouseAcceleration", HIDValue(int64_t(-65536))},
            {mouse, "HIDPointerResolution", HIDValue(int64_t(13107200))},
        }));
    EXPECT_TRUE(acceleration.touched());

    // Repeating the same speed writes nothing; a new speed writes both keys again, which makes two
    // more writes.
    acceleration.apply(true, 2.0);
    EXPECT_EQ(mac->hidEventSystem().writes().size(), 2u);
    acceleration.apply(true, 0.5);
    EXPECT_EQ(mac->hidEventSystem().writes().size(), 4u);
    EXPECT_EQ(value(mouse, "HIDPointerResolution"), HIDValue(int64_t(52428800)));

    // A mouse plugged in later gets the values at the next refresh.
    const uint64_t later = mac->hidEventSystem().connect(mouseNamed("Travel Mouse", 45056, 26214400));
    // refresh gives the last requested values to the newly connected mouse without another apply.
    acceleration.refresh();
    EXPECT_EQ(value(later, "HIDMouseAcceleration"), HIDValue(int64_t(-65536)));
}

TEST_F(PointerAccelerationTest, RestoreGivesEachMouseItsOwnValues)
{
    // This mouse names HIDGamingAcceleration as its acceleration type, so that key is the one
    // written and later restored.
    const uint64_t gaming = mac->hidEventSystem().connect(
        {.product = "Gaming Mouse",
         .builtIn = false,
         .mouseUsage = true,
         .properties
         = {{"HIDPointerAccelerationType", HIDValue(std::string("HIDGamingAcceleration"))},
            {"HIDGamingAcceleration", HIDValue(int64_t(70000))},
            {"HIDMouseAcceleration", HIDValue(int64_t(12345))}},
         .readOnly = {}});
    // The system scaling is set, but the gaming mouse reported its own values, so restoring uses
    // those instead.
    mac->domain("NSGlobalDomain").set("com.apple.mouse.scaling", 1.5);

    acceleration.apply(true, 3.0);
    EXPECT_EQ(value(gaming, "HIDGamingAcceleration"), HIDValue(int64_t(-65536)));
    EXPECT_EQ(value(gaming, "HIDMouseAcceleration"), HIDValue(int64_t(12345))); // its own key only

    // Turning off gives each mouse back the values read before the first write.
    acceleration.apply(false, 3.0);
    EXPECT_FALSE(acceleration.touched());
    EXPECT_EQ(value(mouse, "HIDMouseAcceleration"), HIDValue(int64_t(90000)));
    EXPECT_EQ(value(mouse, "HIDPointerResolution"), HIDValue(int64_t(52428800)));
    EXPECT_EQ(value(gaming, "HIDGamingAcceleration"), HIDValue(int64_t(70000)));
    // No resolution could be read: the standard one.
    EXPECT_EQ(value(gaming, "HIDPointerResolution"), HIDValue(int64_t(26214400)));

    // Nothing more to give back.
    const size_t writes = mac->hidEventSystem().writes().size();
    // Once everything has been given back, restore performs no writes.
    acceleration.restore();
    EXPECT_EQ(mac->hidEventSystem().writes().size(), writes);
}

TEST_F(PointerAccelerationTest, UnknownValuesFallBackToTheSystemScaling)
{
    struct Case {
        const char* name;
        std::optional<base::Value> scaling;
        int64_t restored;
    };
    const Case cases[] = {
        {"scaling 1.5", base::Value(1.5), 98304},
        {"no scaling", std::nullopt, 45056},
        {"scaling not a number", base::Value(std::string("fast")), 45056},
        {"scaling beyond any integer", base::Value(1e300), 45056},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& global = mac->domain("NSGlobalDomain");
        if (c.scaling)
            global.set("com.apple.mouse.scaling", *c.scaling);
        else
            global.remove("com.apple.mouse.scaling");
        // A mouse that reports no values of its own, plugged in after the first write.
        acceleration.apply(true, 1.0);
        const uint64_t bare = mac->hidEventSystem().connect(
            {.product = "Bare Mouse", .builtIn = false, .mouseUsage = true, .properties = {}, .readOnly = {}});
        // Bare was connected after apply(true) and has no values of its own. Restoring gives it an
        // acceleration from the system scaling: 1.5 yields 98304, which is 1.5 times 65536. With
        // no scaling, a non-numeric one or one too large for an integer, it gets 45056. Its
        // resolution is the standard 26214400 in every case.
        acceleration.apply(false, 1.0);
        EXPECT_EQ(value(bare, "HIDMouseAcceleration"), HIDValue(c.restored));
        EXPECT_EQ(value(bare, "HIDPointerResolution"), HIDValue(int64_t(26214400)));
        EXPECT_EQ(value(mouse, "HIDMouseAcceleration"), HIDValue(int64_t(90000)));
        // Disconnecting keeps the next case's device set the same as this one's; the next
        // apply(true) writes again because apply(false) left nothing touched.
        mac->hidEventSystem().disconnect(bare);
    }
}

} // namespace irvo::test
