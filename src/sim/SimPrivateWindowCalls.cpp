/*
 * Resolves the simulated private window-server calls by symbol. Every lookup bumps one shared
 * counter and returns an empty function when setAvailable switched its symbol off, else a closure
 * that reads the simulated accessibility tree or app windows. The closures capture `this`, so they
 * must not outlive this object.
 */
#include "sim/SimPrivateWindowCalls.h"

#include "sim/SimAccessibility.h"
#include "sim/SimAppWindows.h"

#include <set>
#include <string_view>

namespace irvo::sim {

SimPrivateWindowCalls::SimPrivateWindowCalls(SimAccessibility& accessibility, SimAppWindows& appWindows)
    : m_accessibility(accessibility)
    , m_appWindows(appWindows)
{
}

void SimPrivateWindowCalls::setAvailable(Symbol symbol, bool available) { m_available[int(symbol)] = available; }

platform::PrivateWindowCalls::GetWindow SimPrivateWindowCalls::lookUpGetWindow(const char* image)
{
    // Counted even when the symbol is absent, so lookups() tracks attempts, not successes.
    ++m_lookups;
    if (!m_available[int(Symbol::getWindow)]
        || std::string_view(image) != "/System/Library/Frameworks/ApplicationServices.framework/ApplicationServices")
        return {};
    return [this](platform::AXElement element, uint32_t& number) -> int32_t {
        auto found = m_accessibility.windowNumber(element);
        // An element without a window number reports invalidUIElement and leaves `number`
        // untouched.
        if (!found)
            return int32_t(platform::AXError::invalidUIElement);
        number = *found;
        return 0;
    };
}

platform::PrivateWindowCalls::MainConnectionID SimPrivateWindowCalls::lookUpMainConnectionID()
{
    ++m_lookups;
    if (!m_available[int(Symbol::mainConnectionID)])
        return {};
    return [] { return connection; };
}

platform::PrivateWindowCalls::CopySpacesForWindows SimPrivateWindowCalls::lookUpCopySpacesForWindows()
{
    ++m_lookups;
    if (!m_available[int(Symbol::copySpacesForWindows)])
        return {};
    return
        [this](
            int32_t cid, int32_t mask, const std::vector<uint32_t>& numbers) -> std::optional<std::vector<uint64_t>> {
            // Any connection other than the simulated one, or a mask with none of its low three
            // bits set, gets no answer at all.
            if (cid != connection || (mask & 7) == 0)
                return std::nullopt;
            // The set removes duplicates and sorts, so windows 10 and 11 that are both on space 3
            // yield just {3}.
            std::set<uint64_t> spaces;
            for (uint32_t number : numbers)
                spaces.insert(m_appWindows.space(number));
            return std::vector<uint64_t>(spaces.begin(), spaces.end());
        };
}

} // namespace irvo::sim
