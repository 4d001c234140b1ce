#include "menu/KeepAwake.h"

#include "app/Localization.h"
#include "base/RunLoop.h"
#include "platform/Platform.h"

namespace irvo {

std::vector<KeepAwake::Duration> KeepAwake::durations()
{
    return {
        {L("Süresiz"), std::nullopt}, {L("30 dakika"), 30}, {L("1 saat"), 60}, {L("2 saat"), 120}, {L("4 saat"), 240},
    };
}

KeepAwake::KeepAwake(platform::Platform& platform)
    : m_power(platform.powerManagement)
    , m_loop(platform.mainLoop)
    , m_clock(platform.clock)
{
}

KeepAwake::~KeepAwake() { stop(); }

void KeepAwake::start(std::optional<int> duration)
{
    // The old assertion goes before a new one is made, so there is never more than one.
    stop();
    platform::PowerManagement::AssertionID id = 0;
    if (m_power.createAssertion(
            platform::PowerManagement::preventUserIdleDisplaySleep, platform::PowerManagement::levelOn, assertionName,
            id)
        != 0)
        return;
    m_assertion = id;
    isActive = true;
    minutes = duration;
    if (!duration)
        return;
    const auto length = std::chrono::minutes(*duration);
    endsAt = std::optional<base::Date>(m_clock.now() + length);
    // The work item dies with this object, and a cancelled one never runs.
    m_timer = base::WorkItem::make([this] { stop(); });
    m_loop.postAfter(std::chrono::duration_cast<base::Duration>(length), m_timer);
}

void KeepAwake::stop()
{
    if (m_timer) {
        m_timer->cancel();
        m_timer.reset();
    }
    endsAt = std::nullopt;
    minutes = std::nullopt;
    if (isActive.peek()) {
        m_power.releaseAssertion(m_assertion);
        m_assertion = 0;
        isActive = false;
    }
}

} // namespace irvo
