/*
 * Simulates a multitouch framework for tests. load hands out a table of function objects, each
 * left unset if its symbol was removed, and all of them look up devices in one shared list under
 * m_mutex. Drivers connect and disconnect devices and read back registrations, started state and
 * live device lists. deliver queues a job on a worker thread that is started when first needed;
 * the job turns each frame into touch records and calls each registered callback, and deliver
 * blocks the caller until that job ends. The destructor stops and joins the thread only after the
 * queue has drained.
 */
#include "sim/SimMultitouch.h"

#include "base/Clock.h"
#include "base/ThreadName.h"

#include <algorithm>
#include <cstring>
#include <future>

namespace irvo::sim {

using platform::Multitouch;

// A device list that counts itself, so tests see what the app keeps and releases.
struct SimMultitouch::TrackedList : Multitouch::DeviceList {
    // The counter is shared with the simulator, so liveLists sees every list, and a list that
    // outlives the simulator still has a counter to decrement.
    explicit TrackedList(std::shared_ptr<int> live)
        : m_live(std::move(live))
    {
        ++*m_live;
    }
    ~TrackedList() { --*m_live; }
    std::shared_ptr<int> m_live;
};

SimMultitouch::SimMultitouch(base::Clock& clock)
    : m_clock(clock)
{
}

SimMultitouch::~SimMultitouch()
{
    {
        // The flag is set under the queue mutex so that run's wait predicate cannot check it, miss
        // it and then sleep forever.
        std::lock_guard lock(m_queueMutex);
        m_stopping = true;
    }
    m_queueChanged.notify_all();
    // The thread exists only if deliver was called at least once.
    if (m_thread.joinable())
        m_thread.join();
}

std::optional<Multitouch::Functions> SimMultitouch::load(const std::string& image)
{
    std::lock_guard lock(m_mutex);
    // An unloadable framework, or any image path but imagePath, answers like a failed load.
    if (!m_loadable || image != imagePath)
        return std::nullopt;
    Functions f;
    // Each function below is filled only if its symbol was not removed. Removal therefore shows up
    // as an unset function, and only in tables made by later loads.
    auto has = [this](const char* symbol) { return !m_missing.contains(symbol); };
    if (has("MTDeviceCreateList"))
        f.createList = [this]() -> std::unique_ptr<DeviceList> {
            std::lock_guard lock(m_mutex);
            // Only connected devices are listed. Disconnected ones stay in m_devices, so
            // references held by the app stay valid.
            auto list = std::make_unique<TrackedList>(m_liveLists);
            for (const auto& d : m_devices)
                if (d->connected)
                    list->devices.push_back(d.get());
            return list;
        };
    if (has("MTDeviceIsBuiltIn"))
        f.isBuiltIn = [this](DeviceRef ref) {
            std::lock_guard lock(m_mutex);
            // device() searches without locking, so every caller holds m_mutex first.
            auto* d = device(ref);
            return d && d->spec.builtIn;
        };
    if (has("MTDeviceGetFamilyID"))
        f.getFamilyID = [this](DeviceRef ref, int32_t& family) -> int32_t {
            std::lock_guard lock(m_mutex);
            auto* d = device(ref);
            // An unknown reference returns -1 and leaves the output untouched.
            if (!d)
                return -1;
            family = d->spec.family;
            return 0;
        };
    if (has("MTDeviceGetDeviceID"))
        f.getDeviceID = [this](DeviceRef ref, uint64_t& id) -> int32_t {
            std::lock_guard lock(m_mutex);
            auto* d = device(ref);
            if (!d)
                return -1;
            id = d->spec.id;
            return 0;
        };
    if (has("MTRegisterContactFrameCallback"))
        f.registerContactFrameCallback = [this](DeviceRef ref, ContactFrameCallback callback) {
            std::lock_guard lock(m_mutex);
            // Null callbacks are dropped. Registering the same callback twice keeps both, so it
            // runs twice per frame.
            if (auto* d = device(ref); d && callback)
                d->callbacks.push_back(callback);
        };
    if (has("MTDeviceStart"))
        f.start = [this](DeviceRef ref, int32_t) -> int32_t {
            std::lock_guard lock(m_mutex);
            auto* d = device(ref);
            if (!d)
                return -1;
            d->started = true;
            return 0;
        };
    return f;
}

Multitouch::DeviceRef SimMultitouch::connect(DeviceSpec spec)
{
    std::lock_guard lock(m_mutex);
    auto device = std::make_unique<Device>();
    device->spec = spec;
    // Each Device sits behind a unique_ptr, so its address, which is the DeviceRef, survives the
    // vector growing.
    m_devices.push_back(std::move(device));
    return m_devices.back().get();
}

void SimMultitouch::disconnect(DeviceRef ref)
{
    std::lock_guard lock(m_mutex);
    if (auto* d = device(ref))
        d->connected = false;
}

Multitouch::DeviceRef SimMultitouch::connectDefaultDevices()
{
    return connect({.id = 1, .builtIn = true, .family = builtInTrackpadFamily});
}

Multitouch::DeviceRef SimMultitouch::builtInTrackpad() const
{
    std::lock_guard lock(m_mutex);
    // Returns the first connected built-in device in connection order, or nullptr if there is
    // none.
    for (const auto& d : m_devices)
        if (d->spec.builtIn && d->connected)
            return d.get();
    return nullptr;
}

void SimMultitouch::setLoadable(bool loadable)
{
    std::lock_guard lock(m_mutex);
    m_loadable = loadable;
}

void SimMultitouch::removeFunction(const std::string& symbol)
{
    std::lock_guard lock(m_mutex);
    m_missing.insert(symbol);
}

int SimMultitouch::registrations(DeviceRef ref) const
{
    std::lock_guard lock(m_mutex);
    auto* d = device(ref);
    // An unknown reference reads as zero registrations.
    return d ? static_cast<int>(d->callbacks.size()) : 0;
}

bool SimMultitouch::isStarted(DeviceRef ref) const
{
    std::lock_guard lock(m_mutex);
    auto* d = device(ref);
    return d && d->started;
}

int SimMultitouch::liveLists() const
{
    std::lock_guard lock(m_mutex);
    return *m_liveLists;
}

SimMultitouch::Device* SimMultitouch::device(DeviceRef ref) const
{
    // Matching is by pointer identity; devices are never erased, only marked disconnected.
    auto it = std::ranges::find_if(m_devices, [ref](const auto& d) { return d.get() == ref; });
    return it == m_devices.end() ? nullptr : it->get();
}

std::vector<unsigned char> SimMultitouch::records(const Frame& frame)
{
    // The buffer is zero-filled, so every field not written below reads zero. A frame of two
    // touches gives 2 × touchRecordSize bytes, with touch i starting at i × touchRecordSize.
    std::vector<unsigned char> bytes(frame.size() * touchRecordSize, 0);
    for (size_t i = 0; i < frame.size(); ++i) {
        unsigned char* record = bytes.data() + i * touchRecordSize;
        // The identifier first, as the framework numbers the touches of a frame.
        const int32_t identifier = static_cast<int32_t>(i + 1);
        // The identifier goes at byte 4 of each record.
        std::memcpy(record + 4, &identifier, sizeof identifier);
        std::memcpy(record + touchXOffset, &frame[i].x, sizeof(float));
        std::memcpy(record + touchYOffset, &frame[i].y, sizeof(float));
    }
    return bytes;
}

void SimMultitouch::deliver(DeviceRef ref, const std::vector<Frame>& frames)
{
    // The promise is held by a shared_ptr because the job is stored in a std::function, which must
    // be copyable.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    {
        std::lock_guard lock(m_queueMutex);
        // The thread is started under the queue mutex, so two concurrent first deliveries start
        // only one thread.
        if (!m_thread.joinable())
            m_thread = base::namedThread("sim.multitouch", [this] { run(); });
        m_queue.push_back([this, ref, frames, done] {
            for (const auto& frame : frames) {
                std::vector<ContactFrameCallback> callbacks;
                int32_t number = 0;
                {
                    // The callbacks are copied and the frame number is taken under m_mutex. The
                    // callbacks then run without the lock, so they may call the framework's
                    // functions without deadlocking.
                    std::lock_guard lock(m_mutex);
                    auto* d = device(ref);
                    // If the device is unknown or not started, the remaining frames are dropped.
                    // done is still set, so the caller returns.
                    if (!d || !d->started)
                        break;
                    callbacks = d->callbacks;
                    // Frame numbers run per device across deliveries: the first frame ever
                    // delivered to a device is 0, and the next is 1.
                    number = d->frameNumber++;
                }
                const auto bytes = records(frame);
                // The timestamp is read anew for each frame from the simulated clock's uptime.
                const double timestamp = base::toSeconds(m_clock.uptime());
                for (auto callback : callbacks)
                    callback(ref, bytes.data(), static_cast<int32_t>(frame.size()), timestamp, number);
            }
            done->set_value();
        });
    }
    m_queueChanged.notify_all();
    // deliver must not be called from a callback on the framework's thread: that thread would then
    // wait for its own job.
    finished.wait();
}

void SimMultitouch::run()
{
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(m_queueMutex);
            m_queueChanged.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // This is reached empty only when stopping, so jobs queued before destruction still
            // run.
            if (m_queue.empty())
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // The job runs outside the queue lock, so deliver can enqueue more work meanwhile.
        job();
    }
}

} // namespace irvo::sim
