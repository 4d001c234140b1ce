#pragma once

#include "platform/PrivateWindowCalls.h"

namespace irvo::sim {

class SimAccessibility;
class SimAppWindows;
class SimCursor;
class SimDock;

// The private window calls over the simulated window server; each can be made
// absent, as on a system that lacks it.
class SimPrivateWindowCalls final : public platform::PrivateWindowCalls {
public:
    SimPrivateWindowCalls(SimAccessibility& accessibility, SimAppWindows& appWindows);

    GetWindow lookUpGetWindow(const char* image) override;
    MainConnectionID lookUpMainConnectionID() override;
    CopySpacesForWindows lookUpCopySpacesForWindows() override;
    // The connection property and the Dock's auto-hide (SimPrivateDockCalls.cpp).
    DefaultConnection lookUpDefaultConnection() override;
    SetConnectionProperty lookUpSetConnectionProperty() override;
    SetDockAutoHide lookUpDockAutoHide(const char* image) override;
    void attachDock(SimDock& dock, SimCursor& cursor);

    // Drivers.
    enum class Symbol {
        getWindow,
        mainConnectionID,
        copySpacesForWindows,
        defaultConnection,
        setConnectionProperty,
        dockAutoHide,
    };
    void setAvailable(Symbol symbol, bool available);
    // How many times each symbol was looked up.
    int lookups() const { return m_lookups; }

    static constexpr int32_t connection = 0x5A03;

private:
    SimAccessibility& m_accessibility;
    SimAppWindows& m_appWindows;
    bool m_available[6] = {true, true, true, true, true, true};
    SimDock* m_dock = nullptr;
    SimCursor* m_cursor = nullptr;
    int m_lookups = 0;
};

} // namespace irvo::sim
