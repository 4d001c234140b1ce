#pragma once

#include "base/Clock.h"
#include "base/RunLoop.h"
#include "ui/Host.h"
#include "ui/Views.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>

namespace irvo::ui {
// Readable geometry in test failures.
inline void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "[" << r.x << " " << r.y << " " << r.width << " " << r.height << "]";
}
inline void PrintTo(const Size& s, std::ostream* os) { *os << "(" << s.width << " x " << s.height << ")"; }
inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
}

namespace irvo::test {

// A manual clock and a main loop for hosting views; `advance` moves time.
class UiFixture : public ::testing::Test {
protected:
    UiFixture()
        : loop(clock)
    {
        base::RunLoop::setMain(&loop);
    }
    ~UiFixture() override { base::RunLoop::setMain(nullptr); }

    std::unique_ptr<ui::Host>
    host(ui::View view, ui::Size size = {400, 300}, ui::ColorScheme scheme = ui::ColorScheme::light)
    {
        return std::make_unique<ui::Host>(
            std::move(view), ui::HostOptions {.loop = &loop, .colorScheme = scheme, .size = size});
    }
    void advance(double seconds) { loop.advance(base::seconds(seconds)); }
    void settle() { loop.runUntilIdle(); }
    // Where tests write the pictures they render, for a person to look at.
    static std::filesystem::path outputDir()
    {
        auto dir = std::filesystem::path(::testing::TempDir()) / "irvo-ui";
        if (const char* env = std::getenv("IRVO_UI_PNG_DIR"))
            dir = env;
        std::filesystem::create_directories(dir);
        return dir;
    }

    base::ManualClock clock;
    base::RunLoop loop;
};

} // namespace irvo::test
