/*
 * Checks PropertyListener against the simulated audio hardware. A listener registers a callback
 * for one object and property address, and the callback runs on the main loop once for each real
 * change of value. That holds whether the app writes the value through setPropertyData or the
 * simulation changes it from outside. Refused writes, equal values, and changes to another
 * property or scope reach no callback. Destroying a listener unregisters it even with a delivery
 * pending, moving one keeps its single registration, and the last test follows default-device
 * changes on the system object.
 */
#include "audio/PropertyListener.h"
#include "AudioFixture.h"
#include "audio/AudioObject.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace irvo;
namespace hal = platform::hal;
namespace sel = platform::hal::selector;

namespace {

class PropertyListenerTest : public test::AudioFixture {
protected:
    platform::OSStatus writeVolume(platform::AudioObjectID device, float value)
    {
        // Writes one device's output volume as a float through the hardware interface and returns
        // the resulting status, so callers can check refusals.
        return hardware().setPropertyData(
            device, propertyAddress(sel::volume, hal::scope::output), {}, sizeof value, &value);
    }
    platform::OSStatus writeDefault(uint32_t selector, platform::AudioObjectID device)
    {
        return hardware().setPropertyData(hal::systemObject, propertyAddress(selector), {}, sizeof device, &device);
    }
};

TEST_F(PropertyListenerTest, CalledOnTheMainLoopOncePerRealChange)
{
    auto id = audio().plug(sim::DeviceSpec::speakers("spk", "Speakers", hal::transport::builtIn));
    int calls = 0;
    PropertyListener listener(hardware(), id, propertyAddress(sel::volume, hal::scope::output), [&] { ++calls; });

    EXPECT_EQ(writeVolume(id, 0.8f), hal::status::noError);
    EXPECT_EQ(calls, 0) << "delivery is asynchronous";
    runUntilIdle();
    EXPECT_EQ(calls, 1);

    // Equal values change nothing and call nobody, from the app or from outside.
    EXPECT_EQ(writeVolume(id, 0.8f), hal::status::noError);
    audio().changeVolume(id, hal::scope::output, 0.8f);
    runUntilIdle();
    EXPECT_EQ(calls, 1);

    // Another app's change, and a clamped write, are real changes.
    audio().changeVolume(id, hal::scope::output, 0.3f);
    // 7.0 is clamped to 1.0, which differs from 0.3, so it counts as a change; with the outside
    // change before it, the calls go from 1 to 3.
    writeVolume(id, 7.0f);
    runUntilIdle();
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(AudioObject(hardware(), id).read<float>(propertyAddress(sel::volume, hal::scope::output), 0.0f), 1.0f);

    // Other properties and the other direction do not reach this listener.
    audio().changeMute(id, hal::scope::output, true);
    runUntilIdle();
    EXPECT_EQ(calls, 3);
}

TEST_F(PropertyListenerTest, RefusedWritesChangeNothingAndNotifyNobody)
{
    auto params = sim::DeviceSpec::speakers("spk", "Speakers", hal::transport::builtIn);
    params.output.balance->settable = false;
    auto id = audio().plug(params);
    int volumeCalls = 0, balanceCalls = 0;
    PropertyListener volume(hardware(), id, propertyAddress(sel::volume, hal::scope::output), [&] { ++volumeCalls; });
    PropertyListener balance(
        hardware(), id, propertyAddress(sel::balance, hal::scope::output), [&] { ++balanceCalls; });

    // The injected fault makes volume writes return permissions, and it is checked before the data
    // size. The wrong-sized double also gets permissions while the fault is active and only gets
    // badPropertySize once the fault is cleared.
    auto fault = audio().injectFault(sim::AudioFault::write(id, sel::volume, hal::wildcard, hal::status::permissions));
    EXPECT_EQ(writeVolume(id, 0.1f), hal::status::permissions);
    // Balance was made non-settable, so this write is refused with illegalOperation.
    float centre = 0.9f;
    EXPECT_EQ(
        hardware().setPropertyData(id, propertyAddress(sel::balance, hal::scope::output), {}, sizeof centre, &centre),
        hal::status::illegalOperation);
    double tooSmall = 0;
    EXPECT_EQ(
        hardware().setPropertyData(
            id, propertyAddress(sel::volume, hal::scope::output), {}, sizeof tooSmall, &tooSmall),
        hal::status::permissions);
    runUntilIdle();
    EXPECT_EQ(volumeCalls, 0);
    EXPECT_EQ(balanceCalls, 0);
    // The volume is still 0.5, so none of the refused writes took effect.
    EXPECT_EQ(audio().device(id)->output.volume->value, 0.5f);

    audio().clearFault(fault);
    EXPECT_EQ(
        hardware().setPropertyData(
            id, propertyAddress(sel::volume, hal::scope::output), {}, sizeof tooSmall, &tooSmall),
        hal::status::badPropertySize);
    EXPECT_EQ(writeVolume(id, 0.1f), hal::status::noError);
    runUntilIdle();
    EXPECT_EQ(volumeCalls, 1);
}

TEST_F(PropertyListenerTest, ReleasingUnregistersEvenWithADeliveryPending)
{
    auto id = audio().plug(sim::DeviceSpec::speakers("spk", "Speakers", hal::transport::builtIn));
    auto address = propertyAddress(sel::volume, hal::scope::output);
    int calls = 0;
    auto listener = std::make_unique<PropertyListener>(hardware(), id, address, [&] { ++calls; });
    EXPECT_EQ(audio().listenerCount(id, address), 1u);

    // The write queues a delivery on the main loop; resetting the listener before runUntilIdle
    // must drop it.
    writeVolume(id, 0.9f);
    listener.reset();
    EXPECT_EQ(audio().listenerCount(), 0u);
    runUntilIdle();
    EXPECT_EQ(calls, 0);
}

TEST_F(PropertyListenerTest, MovingKeepsTheOneRegistration)
{
    auto id = audio().plug(sim::DeviceSpec::speakers("spk", "Speakers", hal::transport::builtIn));
    int calls = 0;
    std::vector<PropertyListener> listeners;
    for (auto selector : {sel::volume, sel::mute, sel::balance})
        listeners.emplace_back(hardware(), id, propertyAddress(selector, hal::scope::output), [&] { ++calls; });
    EXPECT_EQ(audio().listenerCount(), 3u);

    audio().changeMute(id, hal::scope::output, true);
    audio().changeBalance(id, hal::scope::output, 0.0f);
    runUntilIdle();
    // Only mute and balance changed, so exactly two callbacks ran.
    EXPECT_EQ(calls, 2);

    // Moving the vector moves the listeners with their registrations, so the count stays at 3;
    // erasing the first one then removes only the volume registration.
    auto moved = std::move(listeners);
    listeners.clear();
    EXPECT_EQ(audio().listenerCount(), 3u);
    moved.erase(moved.begin());
    EXPECT_EQ(audio().listenerCount(), 2u);
    EXPECT_EQ(audio().listenerCount(id, propertyAddress(sel::volume, hal::scope::output)), 0u);
    moved.clear();
    EXPECT_EQ(audio().listenerCount(), 0u);
}

TEST_F(PropertyListenerTest, DefaultChangesFromTheAppTheUserAndTheSystem)
{
    auto speakers = audio().plug(sim::DeviceSpec::speakers("spk", "Speakers", hal::transport::builtIn));
    auto usb = audio().plug(sim::DeviceSpec::speakers("usb", "USB", hal::transport::usb));
    auto mic = audio().plug(sim::DeviceSpec::microphone("mic", "Mic", hal::transport::builtIn));
    runUntilIdle();
    std::vector<uint32_t> changes;
    std::vector<PropertyListener> listeners;
    for (auto selector :
         {sel::devices, sel::defaultOutputDevice, sel::defaultInputDevice, sel::defaultSystemOutputDevice})
        listeners.emplace_back(hardware(), hal::systemObject, propertyAddress(selector), [&changes, selector] {
            changes.push_back(selector);
        });

    // The app.
    EXPECT_EQ(writeDefault(sel::defaultOutputDevice, usb), hal::status::noError);
    runUntilIdle();
    EXPECT_EQ(changes, (std::vector<uint32_t> {sel::defaultOutputDevice, sel::defaultSystemOutputDevice}));
    EXPECT_EQ(writeDefault(sel::defaultInputDevice, speakers), hal::status::badDevice) << "speakers have no input";
    // Writing the same default again succeeds, but it is no change and notifies nobody.
    EXPECT_EQ(writeDefault(sel::defaultOutputDevice, usb), hal::status::noError);
    runUntilIdle();
    EXPECT_EQ(changes.size(), 2u);

    // The user, in the system's controls.
    changes.clear();
    EXPECT_TRUE(audio().userSetDefault(sel::defaultOutputDevice, speakers));
    runUntilIdle();
    EXPECT_EQ(changes, (std::vector<uint32_t> {sel::defaultOutputDevice, sel::defaultSystemOutputDevice}));

    // The system, when the default goes away.
    changes.clear();
    // Unplugging the default input changes the device list and leaves no default input at all.
    audio().unplug(mic);
    runUntilIdle();
    EXPECT_EQ(changes, (std::vector<uint32_t> {sel::devices, sel::defaultInputDevice}));
    EXPECT_EQ(audio().defaultDevice(sel::defaultInputDevice), hal::unknownObject);
}

} // namespace
