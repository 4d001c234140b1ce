/*
 * Collects multitouch frames and publishes finger counts for trackpads. The framework's callback
 * carries no context, so a global pointer guarded by a shared mutex leads frames to the monitor.
 * The constructor sets that pointer, and the destructor clears it under the exclusive lock. `scan`
 * registers each device id once and classifies it as a trackpad or a mouse. `handleFrame` drops
 * mouse frames, optionally runs the three-finger tap recogniser, and stores the count and time in
 * atomics. The tap state is touched only on the framework's thread; `m_lock` guards what the main
 * thread also writes.
 */
#include "input/MultitouchMonitor.h"

#include "app/AppContext.h"
#include "base/Clock.h"
#include "platform/Platform.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <shared_mutex>

namespace irvo {

using platform::Multitouch;

namespace multitouch_detail {

    // Families of the multitouch mice; every other family is a trackpad.
    constexpr int32_t mouseFamilies[] = {112, 113, 114};

    // The framework calls a plain function, without a context: it reaches
    // the monitor alive now through this pointer, which the monitor clears
    // (waiting for frames in progress) before it goes.
    std::shared_mutex g_monitorLock;
    MultitouchMonitor* g_monitor = nullptr;

    int32_t multitouchFrameCallback(Multitouch::DeviceRef device, const void* touches, int32_t count, double, int32_t)
    {
        // Frames take the lock shared. Only construction and destruction take it exclusively, so
        // they wait for any frame still inside `handleFrame`.
        std::shared_lock lock(g_monitorLock);
        if (g_monitor && device)
            g_monitor->handleFrame(device, touches, count);
        return 0;
    }

    // The mean position of the touches; none when any lies off the surface
    // (beyond a margin of 0.1) or is not a number.
    std::optional<std::pair<float, float>> centroid(const void* touches, int32_t count)
    {
        // Zero touches has no centroid, which also keeps the division below from dividing by zero.
        if (count <= 0)
            return std::nullopt;
        const auto* bytes = static_cast<const unsigned char*>(touches);
        float sumX = 0, sumY = 0;
        for (int32_t i = 0; i < count; ++i) {
            float x = 0, y = 0;
            // Records are `touchRecordSize` bytes apart; `memcpy` reads each float at its offset
            // without relying on the record's alignment.
            std::memcpy(&x, bytes + i * Multitouch::touchRecordSize + Multitouch::touchXOffset, sizeof x);
            std::memcpy(&y, bytes + i * Multitouch::touchRecordSize + Multitouch::touchYOffset, sizeof y);
            // One bad touch rejects the whole frame: x = 1.05 passes, but x = 1.2 or NaN gives
            // none.
            if (!std::isfinite(x) || !std::isfinite(y) || x < -0.1f || x > 1.1f || y < -0.1f || y > 1.1f)
                return std::nullopt;
            sumX += x;
            sumY += y;
        }
        // Touches at (0.2, 0.5), (0.4, 0.5) and (0.6, 0.5) give (0.4, 0.5).
        return std::pair {sumX / float(count), sumY / float(count)};
    }

} // namespace multitouch_detail

MultitouchMonitor::MultitouchMonitor(platform::Platform& platform)
    : m_clock(platform.clock)
    , m_framework(platform.multitouch.load(frameworkPath))
{
    std::unique_lock lock(multitouch_detail::g_monitorLock);
    multitouch_detail::g_monitor = this;
}

MultitouchMonitor::~MultitouchMonitor()
{
    std::unique_lock lock(multitouch_detail::g_monitorLock);
    // The pointer is cleared only while it still names this monitor, so a newer monitor that
    // replaced it stays reachable.
    if (multitouch_detail::g_monitor == this)
        multitouch_detail::g_monitor = nullptr;
}

MultitouchMonitor* MultitouchMonitor::shared()
{
    return AppContext::instance<MultitouchMonitor>(
        [](platform::Platform& p) { return std::make_shared<MultitouchMonitor>(p); });
}

void MultitouchMonitor::setOnMiddleClick(std::function<void()> handler)
{
    std::lock_guard lock(m_lock);
    m_onMiddleClick = std::move(handler);
}

bool MultitouchMonitor::isTrackpad(Multitouch::DeviceRef device) const
{
    std::lock_guard lock(m_lock);
    auto it = m_kinds.find(device);
    // A device missing from the map counts as a trackpad.
    return it == m_kinds.end() || it->second;
}

void MultitouchMonitor::scan()
{
    // Each framework function may be absent; without any of these four, no device is registered.
    if (!m_framework || !m_framework->createList || !m_framework->registerContactFrameCallback || !m_framework->start)
        return;
    auto list = m_framework->createList();
    if (!list || list->devices.empty())
        return;
    bool registered = false;
    for (Multitouch::DeviceRef device : list->devices) {
        uint64_t id = 0;
        // Without `getDeviceID` the id stays 0 for every device, so only the first such device is
        // registered.
        if (m_framework->getDeviceID)
            m_framework->getDeviceID(device, id);
        {
            std::lock_guard lock(m_lock);
            // An id seen before is skipped, so a rescan registers only new devices and never adds
            // a second callback.
            if (!m_knownIDs.insert(id).second)
                continue;
            bool trackpad = true;
            // A built-in device is a trackpad whatever its family. Without a family lookup, the
            // device also stays a trackpad.
            if (m_framework->isBuiltIn && m_framework->isBuiltIn(device)) {
                trackpad = true;
            } else if (m_framework->getFamilyID) {
                int32_t family = 0;
                m_framework->getFamilyID(device, family);
                trackpad = std::ranges::find(multitouch_detail::mouseFamilies, family)
                    == std::end(multitouch_detail::mouseFamilies);
            }
            // Keyed by device handle, the value `handleFrame` receives with each frame.
            m_kinds[device] = trackpad;
        }
        // The framework is called outside `m_lock`.
        m_framework->registerContactFrameCallback(device, &multitouch_detail::multitouchFrameCallback);
        m_framework->start(device, 0);
        registered = true;
    }
    // A list that yielded a device is kept for the life of the monitor.
    if (registered)
        m_lists.push_back(std::move(list));
}

void MultitouchMonitor::handleFrame(Multitouch::DeviceRef device, const void* touches, int32_t count)
{
    if (!isTrackpad(device))
        return;
    const double now = base::toSeconds(m_clock.uptime());
    // A relaxed load is enough: the flag only gates recognition and publishes no other data.
    if (middleClickEnabled.load(std::memory_order_relaxed))
        recognize(touches, count, now);
    // Stored after `recognize`, which reads the previous frame's count from `trackpadFingers`.
    trackpadFingers.store(count, std::memory_order_relaxed);
    trackpadTime.store(now, std::memory_order_relaxed);
}

void MultitouchMonitor::recognize(const void* touches, int32_t count, double now)
{
    // Three cases: the first frame with fingers after none starts a new touch, a frame with no
    // fingers ends it, and any other frame continues it.
    const int32_t previous = trackpadFingers.load(std::memory_order_relaxed);
    int32_t most = 0;
    if (previous == 0 && count >= 1) {
        m_tapStart = now;
        m_tapOrigin.reset();
        m_tapMoved = false;
    } else if (count < 1) {
        // Example: three fingers down at t = 1.00 and all lifted at 1.20 with no movement gives a
        // click. If a fourth finger touched at any point, the maximum is 4 and nothing fires.
        if (previous >= 1 && m_tapMaxFingers == 3 && !m_tapMoved && now - m_tapStart < tapDuration) {
            std::function<void()> handler;
            {
                // The handler is copied under the lock and called outside it, so it can call
                // `setOnMiddleClick` without locking `m_lock` twice.
                std::lock_guard lock(m_lock);
                handler = m_onMiddleClick;
            }
            if (handler)
                handler();
        }
        return;
    } else {
        most = m_tapMaxFingers;
    }
    // On a new touch `most` is 0, so the maximum restarts at this frame's count.
    m_tapMaxFingers = std::max(most, count);
    // Movement is measured only in frames with exactly three touches.
    if (count != 3)
        return;
    auto center = multitouch_detail::centroid(touches, count);
    if (!center)
        return;
    // The origin is the first valid three-finger centroid. A later centroid 0.05 away exceeds the
    // 0.04 slop and marks the touch as moved.
    if (!m_tapOrigin)
        m_tapOrigin = center;
    else if (std::hypot(center->first - m_tapOrigin->first, center->second - m_tapOrigin->second) > tapSlop)
        m_tapMoved = true;
}

} // namespace irvo
