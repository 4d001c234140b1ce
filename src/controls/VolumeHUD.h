#pragma once

#include "ui/Canvas.h"

#include <memory>
#include <optional>
#include <string>

namespace irvo::base {
class WorkItem;
}
namespace irvo::platform {
struct Platform;
}
namespace irvo::ui {
class Panel;
}

namespace irvo {

struct HUDModel;

// The app's heads-up display: a small panel near the top-right corner of the
// main screen with an icon, a title and optionally a level bar with its
// percentage. It fades in, and fades out by itself 1.4 s after the last
// `show`; a `show` while it is up replaces the content in place. The panel is
// made on the first `show` and kept. Main loop only.
class VolumeHUD {
public:
    explicit VolumeHUD(platform::Platform& platform);
    ~VolumeHUD();
    VolumeHUD(const VolumeHUD&) = delete;
    VolumeHUD& operator=(const VolumeHUD&) = delete;

    // The one the app shows, made on first use on the installed app context's
    // platform and destroyed with it. There must be an installation.
    static VolumeHUD& shared();

    // Shows `image` (an app's icon, say) or else the system symbol `symbol`
    // ("speaker.wave.2.fill" when there is neither), the title as given (callers
    // localize it), and with a `value` the level bar and its percentage on a
    // scale up to `maximum` (1 or more). Muted shows an empty bar and the word
    // for muted.
    void show(
        std::optional<ui::Bitmap> image, std::optional<std::string> symbol, std::string title,
        std::optional<float> value, float maximum, bool muted);

    // The panel, absent until the first `show` (for tests and scripts).
    ui::Panel* panel() const { return m_panel.get(); }

    static constexpr double width = 290;
    static constexpr double height = 64;
    static constexpr double cornerRadius = 18;
    static constexpr double hideDelay = 1.4; // seconds after the last show
    static constexpr double fadeInDuration = 0.15;
    static constexpr double fadeOutDuration = 0.3;

private:
    void position(ui::Panel& panel);

    platform::Platform& m_platform;
    std::unique_ptr<HUDModel> m_model; // outlives the panel whose view reads it
    std::shared_ptr<ui::Panel> m_panel;
    std::shared_ptr<base::WorkItem> m_hideWork;
    // Counts the calls, so that a fade-out can tell whether one came since it began.
    std::shared_ptr<uint64_t> m_shows = std::make_shared<uint64_t>(0);
};

// The level bar's fill length in a bar `width` points wide: the value's share
// of `maximum`, at least 6 points for any level above 0, none at 0 or below.
double hudBarFillLength(float value, float maximum, double width);

} // namespace irvo
