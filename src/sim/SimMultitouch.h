#pragma once

#include "platform/Multitouch.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace irvo::base {
class Clock;
}

namespace irvo::sim {

// The simulated private multitouch framework: multitouch devices (the built-in
// trackpad, external trackpads, multitouch mice) and the framework's own
// thread, on which pushed finger frames reach the registered callbacks.
// Drivers may be called from any thread.
class SimMultitouch final : public platform::Multitouch {
public:
    static constexpr const char* imagePath
        = "/System/Library/PrivateFrameworks/MultitouchSupport.framework/MultitouchSupport";
    // Families of the multitouch mice.
    static constexpr int32_t magicMouseFamily = 112;
    static constexpr int32_t builtInTrackpadFamily = 105;
    static constexpr int32_t externalTrackpadFamily = 128;

    struct DeviceSpec {
        uint64_t id = 0;
        bool builtIn = false;
        int32_t family = externalTrackpadFamily;
    };
    struct Touch {
        float x = 0.5f;
        float y = 0.5f;
    };
    using Frame = std::vector<Touch>;

    explicit SimMultitouch(base::Clock& clock);
    ~SimMultitouch() override;

    std::optional<Functions> load(const std::string& image) override;

    // Drivers.
    DeviceRef connect(DeviceSpec spec);
    // Leaves later device lists; the reference stays valid.
    void disconnect(DeviceRef device);
    // The built-in trackpad (id 1).
    DeviceRef connectDefaultDevices();
    DeviceRef builtInTrackpad() const;
    // Whether the framework loads, and which of its functions it has (by
    // symbol name, "MTDeviceStart", …).
    void setLoadable(bool loadable);
    void removeFunction(const std::string& symbol);
    // Hands `frames` to the device's callbacks on the framework's thread, one
    // frame after another, and returns once all are delivered. A device not
    // started receives nothing.
    void deliver(DeviceRef device, const std::vector<Frame>& frames);
    // Callbacks registered on the device, and whether it was started.
    int registrations(DeviceRef device) const;
    bool isStarted(DeviceRef device) const;
    // Device lists made and not yet released.
    int liveLists() const;

    // The touch records of a frame, as the framework lays them out.
    static std::vector<unsigned char> records(const Frame& frame);

private:
    struct Device {
        DeviceSpec spec;
        bool connected = true;
        bool started = false;
        std::vector<ContactFrameCallback> callbacks;
        int32_t frameNumber = 0;
    };
    struct TrackedList;
    Device* device(DeviceRef ref) const;
    void run();

    base::Clock& m_clock;
    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Device>> m_devices;
    bool m_loadable = true;
    std::set<std::string> m_missing;
    std::shared_ptr<int> m_liveLists = std::make_shared<int>(0);

    // The framework's thread, started on the first delivery.
    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::deque<std::function<void()>> m_queue;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace irvo::sim
