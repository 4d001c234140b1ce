#pragma once

#include "ui/Color.h"
#include "ui/View.h"

#include <functional>
#include <string>

namespace irvo {

// The title block of an onboarding page: a large bold title over a wrapped,
// secondary subtitle. Both come in localized.
struct OnboardingTitle : ui::Component {
    OnboardingTitle(std::string title, std::string subtitle)
        : title(std::move(title))
        , subtitle(std::move(subtitle))
    {
    }
    std::string title;
    std::string subtitle;
    bool operator==(const OnboardingTitle&) const = default;
    ui::View body(ui::Context& cx) const override;
};

// The primary button of a page: a capsule that answers Return, with a spinner
// before its title and no response while `busy`.
ui::View OnboardingButton(std::string title, bool busy, std::function<void()> action);

// One capsule per page, the current one wide; nothing shows (the row keeps its
// place) when there are fewer than two pages.
struct PageDots : ui::Component {
    PageDots(int count, int current)
        : count(count)
        , current(current)
    {
    }
    int count;
    int current;
    bool operator==(const PageDots&) const = default;
    ui::View body(ui::Context& cx) const override;

    static constexpr double wideWidth = 20;
    static constexpr double dotSize = 7;
};

// Content on a tinted glass plate with a hairline border and a soft shadow.
ui::View GlassCard(const ui::Color& tint, double corner, ui::View content);

// Moves `content` up and down by `amplitude` × sin(`phase` + `speed` × t) × 0.6
// points, t being the reference seconds of the animation timeline.
ui::View floating(ui::View content, double amplitude, double speed, double phase);
double floatingOffset(double amplitude, double speed, double phase, double seconds);

// Brings `content` in when it comes on screen, `delay` seconds later: it rises
// 18 points, grows from 85 % and fades in on a slightly bouncy spring. Each new
// build of the view enters again.
struct AppearIn : ui::Component {
    AppearIn(ui::View content, double delay)
        : content(std::move(content))
        , delay(delay)
    {
    }
    ui::View content;
    double delay;
    ui::State<bool> shown {false};
    ui::View body(ui::Context& cx) const override;
};
ui::View appearIn(ui::View content, double delay);

} // namespace irvo
