#pragma once

#include "base/Observation.h"
#include "ui/View.h"

#include <memory>
#include <string>

namespace irvo::platform {
struct Platform;
}
namespace irvo::ui {
class Sheet;
}

namespace irvo {

class SupportSession;

// The copy button's label state: each click schedules its own reset 2 s
// later, and a reset is never moved. Main loop.
class CopyLabel : public std::enable_shared_from_this<CopyLabel> {
public:
    base::Property<bool> copied {false};
    void copy(platform::Platform& platform, const std::string& text);
};

// The settings page "support": the user's support ID, the support mode with
// its code sheet and remaining time, what the last session did, and the
// verbose log and pinned version notices. Reads the session from the
// environment; the code sheet goes over the window that shows the page.
struct SupportView : ui::Component {
    std::string supportID;
    ui::State<bool> showCode {false};
    ui::State<std::shared_ptr<CopyLabel>> copyLabel {std::make_shared<CopyLabel>()};
    ui::State<std::shared_ptr<ui::Sheet>> codeSheet;

    // Seconds as "mm:ss", rounded half away from zero; minutes are not limited.
    static std::string clock(double seconds);

    bool operator==(const SupportView& other) const { return supportID == other.supportID; }
    ui::View body(ui::Context& cx) const override;
};

} // namespace irvo
