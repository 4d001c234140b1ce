/*
 * Checks that the SDL window host really puts the compositor's picture on an X server's screen.
 * The outer test looks for xvfb-run on PATH and runs this same test binary again under it, with
 * IRVO_XVFB_INSIDE set and a filter for XvfbInside.*. It passes only when that child exits with
 * status 0 and reports two passed tests. In the child, the environment variable makes a static
 * initializer register two tests. One reads the window's pixels back through Xlib and compares a
 * sample grid with the compositor's own rendering. The other runs the main-loop wait check from
 * WindowHostTest.cpp.
 */
#include "appkit/Compositor.h"
#include "host/HardwareInput.h"
#include "host/WindowHost.h"
#include "sim/Mac.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace irvo;

namespace irvo::test {
// In WindowHostTest.cpp.
void expectTheMainLoopWaitsInSDL();
}

namespace {

// Inside an X server made by xvfb-run: the window host draws, and what the
// server shows in the window must be the compositor's picture of each screen.
class XvfbInside : public ::testing::Test {
public:
    void TestBody() override
    {
        test::TempHome home;
        sim::Mac mac(sim::Mac::Options {home.path(), true, sim::Scenario::makeDefault()});
        ui::Compositor compositor(mac.platform());
        host::HardwareInput input(mac.events(), mac.inputSources());
        auto window = host::WindowHost::open(mac, compositor, input);
        ASSERT_TRUE(window) << window.error().message;
        (*window)->draw();

        // The window's position and size let XGetImage read just the window's rectangle from the
        // root window, so the offsets in place.inWindow index straight into that image.
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition((*window)->window(), &x, &y);
        SDL_GetWindowSize((*window)->window(), &w, &h);
        Display* display = XOpenDisplay(nullptr);
        ASSERT_TRUE(display);
        XImage* shown
            = XGetImage(display, DefaultRootWindow(display), x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        ASSERT_TRUE(shown);

        const auto& layout = (*window)->layout();
        // The built-in screen alone, its 13-point menu-bar text at least 10 pixels high.
        ASSERT_EQ(layout.placements.size(), 1u);
        // The scale must make 13-point text at least 10 pixels high: a scale of 1.0 gives 13 and
        // passes, while 0.75 gives 9.75 and fails.
        EXPECT_GE(layout.scale * 13, 10.0);
        size_t compared = 0, equal = 0;
        std::set<unsigned long> colours;
        for (const auto& place : layout.placements) {
            ui::Bitmap expected = compositor.renderScreen(place.number, layout.scale);
            // Flushing puts any pending cairo drawing into the surface before its bytes are read
            // directly.
            cairo_surface_flush(expected.surface());
            const unsigned char* data = cairo_image_surface_get_data(expected.surface());
            const int stride = cairo_image_surface_get_stride(expected.surface());
            // Every 7th pixel is sampled in both directions. An area of 1400 by 700 gives 200 ×
            // 100 = 20000 samples, well above the 5000 the test demands.
            for (int py = 0; py < int(place.inWindow.height); py += 7) {
                for (int px = 0; px < int(place.inWindow.width); px += 7) {
                    uint32_t want = 0;
                    // Each pixel is 4 bytes, found at row offset py × stride plus px × 4. memcpy
                    // reads it without an alignment requirement. The top byte is masked off on
                    // both sides, so only the low 24 bits that the 24-bit screen holds are
                    // compared.
                    std::memcpy(&want, data + py * stride + px * 4, 4);
                    const unsigned long got
                        = XGetPixel(shown, int(place.inWindow.x) + px, int(place.inWindow.y) + py) & 0xFFFFFF;
                    colours.insert(got);
                    ++compared;
                    equal += got == (want & 0xFFFFFF);
                }
            }
        }
        XDestroyImage(shown);
        XCloseDisplay(display);
        window->reset();
        EXPECT_GT(compared, 5000u);
        EXPECT_EQ(equal, compared);
        // More than three distinct colours rules out a blank window that would match an equally
        // blank rendering.
        EXPECT_GT(colours.size(), 3u) << "the window shows a blank picture";
    }
};

// Registered only in the run that xvfb-run starts, so the ordinary run lists it not.
const bool insideRegistered = [] {
    // The registration runs during static initialization, so the tests exist before gtest lists or
    // runs anything. Without the variable, the parent run never sees them.
    if (std::getenv("IRVO_XVFB_INSIDE"))
        ::testing::RegisterTest(
            "XvfbInside", "TheServerShowsTheCompositorsScreens", nullptr, nullptr, __FILE__, __LINE__,
            []() -> ::testing::Test* { return new XvfbInside; });
    if (std::getenv("IRVO_XVFB_INSIDE"))
        ::testing::RegisterTest(
            "XvfbInside", "TheMainLoopSleepsInTheServersEventWait", nullptr, nullptr, __FILE__, __LINE__,
            []() -> ::testing::Test* {
                // A local test type wraps the free function from WindowHostTest.cpp as a test
                // body.
                struct Body : ::testing::Test {
                    void TestBody() override { test::expectTheMainLoopWaitsInSDL(); }
                };
                return new Body;
            });
    return true;
}();

// Splits PATH on ':' and returns true at the first directory that holds an executable file of that
// name. Empty entries are skipped, so "/a::/b" tries "/a", then "/b". An unset PATH falls back to
// "/usr/bin:/bin".
bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t start = 0; start <= dirs.size();) {
        size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!dir.empty() && access((std::filesystem::path(dir) / program).c_str(), X_OK) == 0)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

TEST(XvfbTest, TheWindowShowsTheSimulatedScreen)
{
    if (!onPath("xvfb-run"))
        GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): the window under X is not checked";
    // /proc/self/exe names the running binary, so the child run is this same test program.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // -a lets xvfb-run pick a free display number. The server screen is 1600x1000 at depth 24. SDL
    // is told to use x11. 2>&1 puts the child's error output into the captured text shown on
    // failure.
    const std::string command
        = "xvfb-run -a -s '-screen 0 1600x1000x24' env IRVO_XVFB_INSIDE=1 SDL_VIDEODRIVER=x11 SDL_FRAMEBUFFER_ACCELERATION=0 '"
        + self + "' --gtest_filter='XvfbInside.*' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_TRUE(pipe);
    std::string output;
    char buffer[512];
    // The child's output is read until end of file before pclose, so the whole log is available
    // for the failure messages.
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        output.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    // The exit status alone is not enough, because a filter that matches no tests still exits 0.
    // The line counting two passed tests proves that both inside tests ran.
    EXPECT_NE(output.find("[  PASSED  ] 2 tests."), std::string::npos) << output;
}

} // namespace
