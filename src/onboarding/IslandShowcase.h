#pragma once

#include "base/Clock.h"
#include "base/Observation.h"
#include "base/Task.h"
#include "ui/Canvas.h"
#include "ui/State.h"
#include "ui/View.h"

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace irvo {

namespace platform {
    struct Platform;
}

// The self-running miniature of the notch island on the what's-new page: a
// small screen with the user's desktop picture and a black island that opens
// into six sample layouts on a ten-step loop, with four tabs to jump to a
// topic. It draws everything itself and reads no island model. Main thread only.
struct IslandShowcase : ui::Component {
    enum class Scene { notch, music, player, call, callCard, timer, download };

    struct SceneInfo {
        ui::Size size;
        double radius;
        double hold; // seconds
        int tab; // -1 for the notch, which lights the next step's tab
    };
    static SceneInfo info(Scene scene, ui::Size notch);
    static constexpr std::array<Scene, 10> sequence {Scene::notch, Scene::music,    Scene::player, Scene::notch,
                                                     Scene::call,  Scene::callCard, Scene::notch,  Scene::timer,
                                                     Scene::notch, Scene::download};
    struct Tab {
        const char* symbol;
        const char* title;
        Scene scene;
    };
    static const std::array<Tab, 4> tabList;
    // The step a scene's topic starts from: the notch step before it.
    static int startStep(Scene scene);

    // The state the view keeps while it lives; the script writes it.
    struct Runner : std::enable_shared_from_this<Runner> {
        base::Property<Scene> scene {Scene::notch};
        base::Property<int> tab {0};
        // The tab labels' widths as last laid out: the one highlight slides to
        // the lit one's place, so it must know where each tab lies.
        base::Property<std::array<double, 4>> tabWidths {std::array<double, 4> {}};
        std::optional<base::Date> start;
        std::optional<ui::Bitmap> wallpaper; // loaded once
        bool wallpaperLoaded = false;
        base::TaskHandle cycle;

        // (Re)starts the script at step `from` (raised to 0), cancelling the running one.
        void run(base::RunLoop& loop, int from);
        void cancel() { cycle.cancel(); }
    };

    explicit IslandShowcase(ui::Size notch)
        : notch(notch)
    {
    }
    ui::Size notch;
    ui::State<std::shared_ptr<Runner>> runner {std::make_shared<Runner>()};
    ui::View body(ui::Context& cx) const override;

    static constexpr ui::Size screenSize {600, 196};
    static constexpr double tabSpacing = 6;
    // Where the highlight lies in the tab row: its leading offset and width.
    static std::pair<double, double> highlightSpan(const std::array<double, 4>& widths, int tab);

    // The sample values at `t` seconds since the showcase appeared.
    static std::string callTime(double t);
    static std::string timeLeft(double t);
    static double ringProgress(double t);
    static double playerProgress(double t);
    static double barHeight(int n, double t);

    // The island's inner layout for `scene` at `t`.
    static ui::View content(Scene scene, ui::Size notch, double t);
};

// The desktop picture of the main screen (else the first), if it has one
// that is a readable image file.
namespace DesktopPicture {
    std::optional<ui::Bitmap> load(platform::Platform& platform);
}

} // namespace irvo
