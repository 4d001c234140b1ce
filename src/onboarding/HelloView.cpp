#include "onboarding/HelloView.h"

#include "base/RunLoop.h"
#include "base/Task.h"
#include "onboarding/HelloScript.h"
#include "onboarding/OnboardingBackground.h"
#include "ui/Views.h"

#include <algorithm>
#include <chrono>

namespace irvo {

namespace hello_view_detail {

    // One coordinate of a cubic Bézier from (0, 0) to (1, 1) with control values a and b.
    double bezier(double s, double a, double b)
    {
        const double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    }

    // The curve's y where its x is `x`, found by bisection: x grows with s.
    double timingCurve(double x, double x1, double y1, double x2, double y2)
    {
        if (x <= 0)
            return 0;
        if (x >= 1)
            return 1;
        double lo = 0, hi = 1;
        for (int i = 0; i < 40; ++i) {
            const double mid = (lo + hi) / 2;
            (bezier(mid, x1, x2) < x ? lo : hi) = mid;
        }
        return bezier((lo + hi) / 2, y1, y2);
    }

    double seconds(base::Duration d) { return std::chrono::duration<double>(d).count(); }

    base::Task<void>
    sequence(base::RunLoop* loop, ui::State<std::optional<base::Date>> start, std::function<void()> done)
    {
        // A cut-short wait (the window went away) does not stop the sequence:
        // the host always hears the end.
        co_await base::sleepFor(base::seconds(HelloView::pause));
        start.set(loop->clock().now());
        co_await base::sleepFor(base::seconds(HelloView::strokeDuration));
        co_await base::sleepFor(base::seconds(HelloView::hold));
        if (done)
            done();
    }

} // namespace hello_view_detail

double HelloView::drawnFraction(double elapsed)
{
    return hello_view_detail::timingCurve(elapsed / strokeDuration, 0.45, 0.05, 0.35, 1.0);
}

ui::View HelloView::body(ui::Context& cx) const
{
    using namespace ui;
    const std::optional<base::Date> started = strokeStart.get();
    const StrokeStyle style {.lineWidth = lineWidth, .cap = LineCap::round, .join = LineJoin::round};
    auto stroke = [style](double drawn) -> View {
        return PathShape([](const Rect& r) { return HelloScript::path(r); })
            .trim(0, drawn)
            .stroke(Color::white(), style)
            .frame(width, height);
    };
    View greeting = !started
        ? stroke(0)
        : TimelineView(TimelineSchedule::animation(), [stroke, from = *started](const TimelineContext& time) {
              return stroke(drawnFraction(hello_view_detail::seconds(time.date - from)));
          });
    base::RunLoop* loop = &cx.loop();
    return ZStack({View(HelloBackground()), std::move(greeting)}).task([loop, start = strokeStart, done = onFinish] {
        return hello_view_detail::sequence(loop, start, done);
    });
}

} // namespace irvo
