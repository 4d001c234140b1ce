#pragma once

#include "island/NotchIsland.h"
#include "ui/View.h"

namespace irvo {

// The expanded call: the caller app's icon and name, the running duration,
// and a row with the microphone button, its level bars and a button that
// brings the app to the front. Without a call the pill stays, empty.
struct CallView : ui::Component {
    explicit CallView(NotchIsland& island)
        : island(&island)
    {
    }
    NotchIsland* island;

    // The microphone button's action: flips the mute; nothing without a device store.
    static void toggleMute(NotchIsland& island);
    // Brings the caller app to the front; nothing without a call or a running app.
    static void goToApp(NotchIsland& island);

    bool operator==(const CallView&) const = default;
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
