/*
 * Switches pointer acceleration off on external mice, and back on, through an HID event system
 * client. apply turns the disable flag and speed into either a write (refresh) or a give-back
 * (restore). Before a mouse's first write, refresh records its acceleration key, curve and
 * resolution in m_saved. restore writes those back, falling back to the system's scaling setting
 * and the standard resolution, then empties m_saved. m_touched links the two: refresh sets it and
 * restore clears it, so a restore with nothing written does nothing.
 */
#include "input/PointerAcceleration.h"

#include "base/Defaults.h"
#include "base/Text.h"
#include "platform/Platform.h"
#include "platform/Preferences.h"

#include <cmath>
#include <limits>

namespace irvo {

using platform::HIDService;
using platform::HIDValue;

namespace pointer_acceleration_detail {

    constexpr const char* resolutionKey = "HIDPointerResolution";
    constexpr const char* mouseAccelerationKey = "HIDMouseAcceleration";
    constexpr const char* scalingKey = "com.apple.mouse.scaling";
    constexpr double fixedOne = 65536.0;

    // A value truncated to a 64-bit integer, or none when it does not fit.
    std::optional<int64_t> truncated(double value)
    {
        // Just under the largest int64 (about 9.22e18), so the cast below stays defined; NaN and
        // infinities also give none.
        constexpr double limit = 9.2e18;
        if (!std::isfinite(value) || value >= limit || value <= -limit)
            return std::nullopt;
        return static_cast<int64_t>(value);
    }

} // namespace pointer_acceleration_detail

PointerAcceleration::PointerAcceleration(platform::Platform& platform)
    : m_preferences(platform.preferences)
    , m_client(platform.hidEventSystem.createClient())
{
}

int64_t PointerAcceleration::resolution(double speed)
{
    // A speed that is not a number counts as the standard one.
    const double s = std::isfinite(speed) ? std::max(speed, 0.1) : 1.0;
    // Speed 2 gives 26214400 / 2 = 13107200, a lower reported resolution. Speeds below 0.1 are
    // held at 0.1, so the largest result is 262144000 and the divisor is never zero or negative.
    return static_cast<int64_t>(double(standardResolution) / s);
}

void PointerAcceleration::apply(bool disable, double speed)
{
    // Same state as before. Disabled again rewrites only when the speed changed or nothing was
    // written yet. Enabled again falls through to restore, which does nothing unless touched.
    if (disable == m_disabled) {
        const double old = m_speed;
        m_speed = speed;
        if (disable) {
            if (speed == old && m_touched)
                return;
            refresh();
            return;
        }
    } else {
        // A change of state: disabling writes at once, and enabling falls through to give the mice
        // their values back.
        m_disabled = disable;
        m_speed = speed;
        if (disable) {
            refresh();
            return;
        }
    }
    if (m_touched)
        restore();
}

void PointerAcceleration::refresh()
{
    using namespace pointer_acceleration_detail;
    if (!m_disabled || !m_client)
        return;
    const int64_t written = resolution(m_speed);
    for (HIDService mouse : mice()) {
        const std::string key = accelerationKey(mouse);
        // The first write to a mouse remembers what it had, to give it back.
        if (!m_saved.contains(mouse.id))
            m_saved[mouse.id] = {key, integerProperty(mouse, key), integerProperty(mouse, resolutionKey)};
        m_client->setProperty(mouse, key, HIDValue(noAcceleration));
        m_client->setProperty(mouse, resolutionKey, HIDValue(written));
    }
    // Set even when no mouse was found, so a later restore still writes the fallback values to
    // mice connected by then.
    m_touched = true;
}

void PointerAcceleration::restore()
{
    using namespace pointer_acceleration_detail;
    if (!m_touched)
        return;
    if (m_client) {
        const int64_t fallback = systemAcceleration();
        for (HIDService mouse : mice()) {
            const std::string key = accelerationKey(mouse);
            auto saved = m_saved.find(mouse.id);
            const Saved* was = saved == m_saved.end() ? nullptr : &saved->second;
            // The saved curve goes back only under the key it was read from. If the device now
            // reports another acceleration type, or the curve was unreadable, the system's
            // acceleration is written instead.
            const bool sameKey = was && was->accelerationKey == key;
            m_client->setProperty(mouse, key, HIDValue(sameKey && was->acceleration ? *was->acceleration : fallback));
            m_client->setProperty(
                mouse, resolutionKey, HIDValue(was && was->resolution ? *was->resolution : standardResolution));
        }
    }
    // Cleared even without a client, so the next refresh records fresh values.
    m_saved.clear();
    m_touched = false;
}

std::vector<HIDService> PointerAcceleration::mice()
{
    std::vector<HIDService> out;
    // Keeps only services that conform to the page and usage passed here (1, 2). It then drops any
    // marked Built-In and any whose Product name contains "trackpad" in any case; a missing name
    // counts as empty and is kept.
    for (HIDService service : m_client->copyServices()) {
        if (!m_client->conformsTo(service, 1, 2))
            continue;
        auto builtIn = m_client->copyProperty(service, "Built-In");
        if (builtIn && std::holds_alternative<bool>(*builtIn) && std::get<bool>(*builtIn))
            continue;
        auto product = m_client->copyProperty(service, "Product");
        const std::string name
            = product && std::holds_alternative<std::string>(*product) ? std::get<std::string>(*product) : "";
        if (base::lowercased(name).find("trackpad") != std::string::npos)
            continue;
        out.push_back(service);
    }
    return out;
}

std::string PointerAcceleration::accelerationKey(HIDService service)
{
    auto type = m_client->copyProperty(service, "HIDPointerAccelerationType");
    if (type && std::holds_alternative<std::string>(*type))
        return std::get<std::string>(*type);
    return pointer_acceleration_detail::mouseAccelerationKey;
}

std::optional<int64_t> PointerAcceleration::integerProperty(HIDService service, const std::string& key)
{
    auto value = m_client->copyProperty(service, key);
    if (!value)
        return std::nullopt;
    if (auto* i = std::get_if<int64_t>(&*value))
        return *i;
    if (auto* d = std::get_if<double>(&*value))
        return pointer_acceleration_detail::truncated(*d);
    return std::nullopt;
}

int64_t PointerAcceleration::systemAcceleration() const
{
    using namespace pointer_acceleration_detail;
    auto value = m_preferences.domain(platform::Preferences::globalDomain).object(scalingKey);
    std::optional<double> scaling;
    if (value) {
        if (auto* d = std::get_if<double>(&value->v))
            scaling = *d;
        else if (auto* i = std::get_if<int64_t>(&value->v))
            scaling = double(*i);
    }
    if (!scaling)
        return defaultAcceleration;
    // The global scaling preference is a plain number turned into 16.16 fixed point: 0.6875 gives
    // 45056 and 1.5 gives 98304. A missing, non-numeric or too large value falls back to
    // defaultAcceleration.
    return truncated(*scaling * fixedOne).value_or(defaultAcceleration);
}

} // namespace irvo
