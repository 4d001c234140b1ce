#include "RunIrvo.h"
#include "base/Json.h"

#include <cairo.h>
#include <gtest/gtest.h>

using namespace irvo;
using test::readJson;

namespace {

// The mean of a PNG's red, green and blue, 0 to 255.
double meanLevel(const std::filesystem::path& path)
{
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        ADD_FAILURE() << "cannot read " << path;
        return -1;
    }
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    double sum = 0;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < width; ++x)
            sum += ((row[x] >> 16 & 0xFF) + (row[x] >> 8 & 0xFF) + (row[x] & 0xFF)) / 3.0;
    }
    cairo_surface_destroy(image);
    return sum / (double(width) * height);
}

// Two displays are plugged in beside the default ones: one whose monitor
// answers over DDC/CI and one without. On the Displays page, dragging the
// first one's slider changes the monitor's own level; dragging the second's
// darkens its screen.
TEST(DisplaysScriptTest, TheSlidersDriveTheMonitorAndDimTheOtherScreen)
{
    test::TempHome dir;
    const auto p = [&](const char* name) { return dir.path() / name; };
    auto run = test::runScript(
        dir,
        "wait 1.0\n"
        "sim display plug 3 ddc \"DDC Monitör\"\n"
        "sim display plug 4 plain \"Düz Ekran\"\n"
        "wait 0.5\n"
        "click 320 453\n" // Ekranlar in the sidebar
        "wait 0.5\n"
        "expect text \"Donanımsal (DDC)\"\n"
        "sim display monitor 3 "
            + p("before.json").string() + "\nscreenshot " + p("plain-before.png").string()
            + " 3\n"
              "drag 1144 337 1050 337\n" // the DDC monitor's knob
              "drag 1144 387 1000 387\n" // the plain display's
              "wait 0.5\n"
              "sim display monitor 3 "
            + p("after.json").string() + "\nscreenshot " + p("plain-after.png").string() + " 3\nquit\n");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto before = readJson(p("before.json"));
    const auto after = readJson(p("after.json"));
    EXPECT_EQ(before["current"], 100);
    EXPECT_LT(after["current"].get<int>(), 70);
    EXPECT_GT(after["current"].get<int>(), 30);
    EXPECT_LT(meanLevel(p("plain-after.png")), meanLevel(p("plain-before.png")) * 0.6);
}

} // namespace
