/*
 * Reads battery levels of connected Bluetooth audio devices. It runs the system profiler on a
 * serial background queue and publishes the parsed list to devices on the main loop. refresh
 * allows one read at a time, throttled unless forced, and arms a timeout on the main loop. The
 * timeout or the finished read, whichever reaches finish first with the current generation, takes
 * effect; finish then bumps the generation so the other is dropped. A weak pointer to m_alive lets
 * work posted later see that the object is gone.
 */
#include "menu/HeadphoneBattery.h"

#include "app/Localization.h"
#include "base/Json.h"
#include "base/RunLoop.h"
#include "base/SerialQueue.h"
#include "platform/Platform.h"
#include "platform/Processes.h"

#include <algorithm>
#include <charconv>
#include <mutex>

namespace irvo {

namespace headphonebattery_detail {
    struct Part {
        const char* key;
        const char* label; // Turkish source text; empty: not looked up
    };
    // Levels come out in this order: left, right, case, whole device. The whole device has no
    // label to look up.
    constexpr Part parts[] = {{"Left", "Sol"}, {"Right", "Sağ"}, {"Case", "Kutu"}, {"Main", ""}};

    // "85%" → 85: the digits alone, as a decimal number; none when there
    // are none or they do not fit.
    std::optional<int> percentIn(const std::string& text)
    {
        // Every digit is kept wherever it sits: "85%" gives 85 and "1a2" gives 12. No digits gives
        // none. A run too long for an int, such as "99999999999", fails from_chars and gives none.
        std::string digits;
        for (char c : text)
            if (c >= '0' && c <= '9')
                digits.push_back(c);
        int value = 0;
        const auto end = digits.data() + digits.size();
        auto [p, error] = std::from_chars(digits.data(), end, value);
        if (digits.empty() || error != std::errc() || p != end)
            return std::nullopt;
        return value;
    }

    std::optional<HeadphoneBattery::Device> device(const std::string& name, const base::Json& properties)
    {
        if (!properties.is_object())
            return std::nullopt;
        HeadphoneBattery::Device device;
        device.name = name;
        for (const auto& part : parts) {
            // The property key is the prefix plus the part, for example "device_batteryLevelLeft".
            auto it = properties.find(std::string("device_batteryLevel") + part.key);
            if (it == properties.end() || !it->is_string())
                continue;
            if (auto percent = percentIn(it->get<std::string>()))
                device.levels.push_back({*part.label ? L(part.label) : std::string(), *percent});
        }
        std::string minorType;
        if (auto it = properties.find("device_minorType"); it != properties.end() && it->is_string())
            minorType = it->get<std::string>();
        // A device is kept only with at least one readable level and a minor type containing
        // "Head", "Speaker" or "Audio". A missing minor type is an empty string and drops the
        // device.
        if (device.levels.empty())
            return std::nullopt;
        const bool headphones = minorType.find("Head") != std::string::npos;
        if (!headphones && minorType.find("Speaker") == std::string::npos
            && minorType.find("Audio") == std::string::npos)
            return std::nullopt;
        device.isHeadphones = headphones;
        return device;
    }
}

using namespace headphonebattery_detail;

// The running read, shared with its background thread: the timeout on the
// main loop ends its program through it.
struct HeadphoneBattery::Read {
    std::mutex mutex;
    std::shared_ptr<platform::ProcessRun> run;
    bool cancelled = false;

    // The flag and the process pointer change under one lock. A cancel that comes before launch is
    // caught by the background thread's check of cancelled right after it stores run.
    void cancel()
    {
        std::lock_guard lock(mutex);
        cancelled = true;
        if (run)
            run->kill();
    }
};

HeadphoneBattery::HeadphoneBattery(platform::Platform& platform)
    : m_platform(platform)
    , m_queue(std::make_unique<base::SerialQueue>("app.irvo.headphone-battery", base::QualityOfService::utility))
{
}

HeadphoneBattery::~HeadphoneBattery()
{
    // Resetting m_alive first makes every callback posted later return without touching this
    // object. Any running profiler is then killed before the queue is destroyed.
    m_alive.reset();
    if (m_timeout)
        m_timeout->cancel();
    if (m_read)
        m_read->cancel();
    m_queue.reset(); // waits for the background thread
}

std::vector<HeadphoneBattery::Device> HeadphoneBattery::parse(std::string_view output)
{
    // Parsing without exceptions turns malformed text into a discarded value, and so an empty
    // list.
    const auto json = base::Json::parse(output.begin(), output.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return {};
    auto data = json.find("SPBluetoothDataType");
    if (data == json.end() || !data->is_array() || data->empty())
        return {};
    // One non-object element voids the whole result. Only the first element's device_connected
    // array is read.
    for (const auto& element : *data)
        if (!element.is_object())
            return {};
    auto connected = data->front().find("device_connected");
    if (connected == data->front().end() || !connected->is_array())
        return {};
    for (const auto& entry : *connected)
        if (!entry.is_object())
            return {};
    std::vector<Device> devices;
    // Each connected entry maps device names to property objects, and every name in it is tried.
    for (const auto& entry : *connected)
        for (const auto& [name, properties] : entry.items())
            if (auto d = device(name, properties))
                devices.push_back(std::move(*d));
    // Headphones sort before speakers, then names in ascending order. The stable sort keeps equal
    // names in input order.
    std::stable_sort(devices.begin(), devices.end(), [](const Device& a, const Device& b) {
        if (a.isHeadphones != b.isHeadphones)
            return a.isHeadphones;
        return a.name < b.name;
    });
    return devices;
}

void HeadphoneBattery::refresh(bool force)
{
    // A call during a read is ignored. Unforced calls within the throttle of the last finished
    // read are ignored too, and the check uses <=, so a call exactly at the throttle limit still
    // returns.
    if (m_isReading)
        return;
    if (!force && m_lastRead && m_platform.clock.now() - *m_lastRead <= base::seconds(throttle))
        return;
    m_isReading = true;
    // This generation tags both the timeout and the read's reply, so finish can tell which of them
    // is current.
    const uint64_t generation = ++m_generation;
    auto read = std::make_shared<Read>();
    m_read = read;

    std::weak_ptr<bool> alive = m_alive;
    // A timeout that is still current kills the profiler and finishes with an empty list, which
    // clears the shown devices.
    m_timeout = base::WorkItem::make([this, alive, generation] {
        if (alive.expired() || generation != m_generation)
            return;
        m_read->cancel();
        finish(generation, {});
    });
    m_platform.mainLoop.postAfter(base::seconds(readTimeout), m_timeout);

    auto* processes = &m_platform.processes;
    auto* loop = &m_platform.mainLoop;
    // The closure captures this read's own Read, not m_read, which finish or a later refresh may
    // replace.
    m_queue->async([this, alive, generation, read, processes, loop] {
        std::vector<Device> result;
        if (auto launched = processes->launch(profilerPath, {"SPBluetoothDataType", "-json"})) {
            {
                std::lock_guard lock(read->mutex);
                read->run = *launched;
                if (read->cancelled)
                    read->run->kill();
            }
            // A failed launch or wait leaves the result empty.
            if (auto output = (*launched)->wait())
                result = parse(output->standardOutput);
        }
        // Results are handed to the main loop, so finish and devices are only touched there.
        loop->post([this, alive, generation, result = std::move(result)]() mutable {
            if (!alive.expired())
                finish(generation, std::move(result));
        });
    });
}

// A late result of a read that timed out belongs to no generation any more.
void HeadphoneBattery::finish(uint64_t generation, std::vector<Device> result)
{
    // A reply from a timed-out read arrives after the generation was bumped, so it returns here.
    if (generation != m_generation || !m_isReading)
        return;
    ++m_generation;
    m_isReading = false;
    m_lastRead = m_platform.clock.now();
    m_read.reset();
    if (m_timeout)
        m_timeout->cancel();
    m_timeout.reset();
    // Only a changed list is written to devices.
    if (devices.peek() != result)
        devices.set(std::move(result));
}

void HeadphoneBattery::waitForBackgroundWork()
{
    // Because the queue is serial, an empty synchronous block returns only after every job queued
    // before it has run.
    m_queue->sync([] {});
}

} // namespace irvo
