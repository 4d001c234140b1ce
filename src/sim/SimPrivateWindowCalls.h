#pragma once

#include "platform/PrivateWindowCalls.h"

namespace irvo::sim {

class SimAccessibility;
class SimAppWindows;

// The private window calls over the simulated window server; each can be made
// absent, as on a system that lacks it.
class SimPrivateWindowCalls final : public platform::PrivateWindowCalls {
public:
    SimPrivateWindowCalls(SimAccessibility& accessibility, SimAppWindows& appWindows);

    GetWindow lookUpGetWindow(const char* image) override;
    MainConnectionID lookUpMainConnectionID() override;
    CopySpacesForWindows lookUpCopySpacesForWindows() override;

    // Drivers.
    enum class Symbol { getWindow, mainConnectionID, copySpacesForWindows };
    void setAvailable(Symbol symbol, bool available);
    // How many times each symbol was looked up.
    int lookups() const { return m_lookups; }

    static constexpr int32_t connection = 0x5A03;

private:
    SimAccessibility& m_accessibility;
    SimAppWindows& m_appWindows;
    bool m_available[3] = {true, true, true};
    int m_lookups = 0;
};

} // namespace irvo::sim
