/*
 * Builds a Window from PanelOptions and adds a fade helper. Every option is copied across to
 * WindowOptions, with the title bar style fixed to standard. fade passes an alpha target, duration
 * and curve to the window's animate.
 */
#include "appkit/Panel.h"

namespace irvo::ui {

namespace {
    // titlebar is not part of PanelOptions and is always standard here.
    WindowOptions windowOptions(const PanelOptions& p)
    {
        WindowOptions w;
        w.contentSize = p.contentSize;
        w.origin = p.origin;
        w.styleMask = p.styleMask;
        w.titlebar = TitlebarStyle::standard;
        w.level = p.level;
        w.canBecomeKey = p.canBecomeKey;
        w.canBecomeMain = p.canBecomeMain;
        w.opaque = p.opaque;
        w.hasShadow = p.hasShadow;
        w.backgroundColor = p.backgroundColor;
        w.ignoresMouseEvents = p.ignoresMouseEvents;
        w.movable = p.movable;
        w.acceptsFirstMouse = p.acceptsFirstMouse;
        w.collectionBehavior = p.collectionBehavior;
        w.colorScheme = p.colorScheme;
        return w;
    }

    // easeInOut and spring both fall through to the easeInOut animation after the switch.
    Animation curveAnimation(Animation::Curve curve, double duration)
    {
        switch (curve) {
        case Animation::Curve::linear:
            return Animation::linear(duration);
        case Animation::Curve::easeIn:
            return Animation::easeIn(duration);
        case Animation::Curve::easeOut:
            return Animation::easeOut(duration);
        case Animation::Curve::easeInOut:
        case Animation::Curve::spring:
            break;
        }
        return Animation::easeInOut(duration);
    }
}

Panel::Panel(platform::Platform& platform, PanelOptions options)
    : Window(platform, windowOptions(options))
{
}

void Panel::fade(double alpha, double duration, std::function<void()> completion, Animation::Curve curve)
{
    animate({.alpha = alpha}, curveAnimation(curve, duration), std::move(completion));
}

} // namespace irvo::ui
