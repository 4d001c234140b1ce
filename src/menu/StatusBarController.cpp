/*
 * Puts an icon in the menu bar and shows a dropdown panel under it, sized to its content and
 * animated in and out. The hosted content measures itself in DropdownRoot. Its height travels
 * through the shared HeightSink, on a later loop turn, to contentHeightChanged, which starts a
 * display link that calls stepHeight each frame until the panel reaches the new height. open and
 * close flip m_isOpen and the shared PanelState together, and install or remove the event monitors
 * that close the panel on outside clicks. Every callback holds the controller weakly, so start
 * must run after a shared pointer owns it, which make does.
 */
#include "menu/StatusBarController.h"

#include "appkit/Application.h"
#include "appkit/EventMonitor.h"
#include "appkit/StatusItem.h"
#include "base/Defaults.h"
#include "base/NotificationCenter.h"
#include "base/RunLoop.h"
#include "controls/Glass.h"
#include "menu/WindowOpener.h"
#include "platform/Platform.h"
#include "platform/Screens.h"
#include "ui/Views.h"

#include <algorithm>
#include <cmath>

namespace irvo {

namespace statusbar_detail {
    // In points: the gap between the icon's bottom and the panel's top, the panel's margin from
    // the sides of the visible frame, and the space kept free below the panel.
    constexpr double gapBelowItem = 6;
    constexpr double screenInset = 8;
    constexpr double bottomReserve = 12;

    // The content at its own height, full width, with every change of that
    // height handed to the sink.
    struct DropdownRoot : ui::Component {
        DropdownRoot(ui::View content, std::shared_ptr<HeightSink> sink)
            : content(std::move(content))
            , sink(std::move(sink))
        {
        }
        ui::View content;
        std::shared_ptr<HeightSink> sink;

        ui::View body(ui::Context& cx) const override
        {
            using namespace ui;
            // The reader captures only the loop's address and a weak sink, so it keeps the sink
            // alive for no one and needs no Context when it runs.
            auto* loop = &cx.loop();
            std::weak_ptr<HeightSink> weak = sink;
            // fixedSize(false, true) lets the content take its ideal height at the offered width,
            // so the reader behind it measures the height the content wants rather than the
            // panel's height.
            return content.fixedSize(false, true)
                .background(GeometryReader([loop, weak](const GeometryProxy& proxy) {
                    auto sink = weak.lock();
                    const double height = proxy.size.height;
                    // reported starts at -1, so the first measured height always counts, and later
                    // layouts that measure the same height report nothing.
                    if (sink && height != sink->reported) {
                        sink->reported = height;
                        // pending coalesces reports: several changes in one layout post a single
                        // task, which sends whichever height was reported last. For example, 300
                        // then 320 in the same pass yield one onChange(320).
                        if (!std::exchange(sink->pending, true)) {
                            loop->post([weak] {
                                auto sink = weak.lock();
                                if (!sink)
                                    return;
                                // Cleared before the callback, so a height change that the
                                // callback itself causes can post again.
                                sink->pending = false;
                                if (sink->onChange)
                                    sink->onChange(sink->reported);
                            });
                        }
                    }
                    // The reader only measures and draws nothing.
                    return EmptyView();
                }))
                .frame(Frame {.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::top()})
                .background(Paint::material(Material::thick));
        }
    };

    // Rounds half away from zero (std::round does).
    double roundedHeight(double h) { return std::round(h); }

    // The Mac's spring of mass 1, stiffness 340 and damping 30, as a response
    // and a damping fraction.
    ui::Animation zoomSpring()
    {
        // With mass 1, ω = √340 ≈ 18.44 rad/s. The response is the period 2π/ω ≈ 0.341 s, and the
        // damping fraction is 30/(2ω) ≈ 0.813.
        const double omega = std::sqrt(340.0);
        return ui::Animation::spring(2 * M_PI / omega, 30.0 / (2 * omega));
    }
}

using namespace statusbar_detail;

// The 340 × 10 size and zero origin hold only until open sets the real frame. With the clear
// background and no shadow, the clipped content alone makes the panel's look.
DropdownPanel::DropdownPanel(platform::Platform& platform)
    : ui::Panel(
        platform,
        ui::PanelOptions {
            .contentSize = {StatusBarController::width, 10},
            .origin = platform::Point {0, 0},
            .styleMask = ui::WindowStyle::nonactivatingPanel,
            .level = platform::WindowLevel::status,
            .canBecomeKey = true,
            .opaque = false,
            .hasShadow = false,
            .backgroundColor = ui::Color::clear(),
            .collectionBehavior = ui::CollectionBehavior::canJoinAllSpaces | ui::CollectionBehavior::transient
                | ui::CollectionBehavior::fullScreenAuxiliary,
        })
{
}

StatusBarController::StatusBarController(
    platform::Platform& platform, ui::Application& application, std::function<ui::View()> content)
    : m_platform(platform)
    , m_application(application)
    , m_sink(std::make_shared<HeightSink>())
    , m_statusItem(std::make_unique<ui::StatusItem>(platform))
    , m_panel(std::make_unique<DropdownPanel>(platform))
    , m_content(std::move(content))
{
    Glass::clip(*m_panel, cornerRadius);
    m_statusItem->setImage("waveform", "Irvo");
}

std::shared_ptr<StatusBarController>
StatusBarController::make(platform::Platform& platform, ui::Application& application, std::function<ui::View()> content)
{
    // start cannot run inside the constructor, because weak_from_this is empty until a shared_ptr
    // owns the object.
    auto controller = std::make_shared<StatusBarController>(platform, application, std::move(content));
    controller->start();
    return controller;
}

StatusBarController::~StatusBarController()
{
    // The view tree shares the sink, so its callback is cleared to keep any later report from
    // running it.
    removeMonitors();
    m_sink->onChange = nullptr;
}

// What needs the controller weakly: the panel's environment, the sink, the
// button, Escape and the settings observer.
void StatusBarController::start()
{
    std::weak_ptr<StatusBarController> weak = weak_from_this();
    MenuActions actions {
        .close =
            [weak] {
                if (auto self = weak.lock())
                    self->close();
            },
        .openSettings =
            [weak] {
                if (auto self = weak.lock()) {
                    self->close();
                    WindowOpener::openMain(self->m_application);
                }
            },
    };
    // The content sees PanelState and the application as environment objects, and the close and
    // settings actions under menuActions.
    auto environment
        = ui::Environment().withObject(m_state).withObject(m_application).with(menuActions, std::move(actions));
    m_panel->setContent(
        ui::View(DropdownRoot(m_content ? m_content() : ui::EmptyView(), m_sink)), std::move(environment));
    // The builder is called once, just above; dropping it releases whatever it captured.
    m_content = nullptr;
    m_sink->onChange = [weak](double height) {
        if (auto self = weak.lock())
            self->contentHeightChanged(height);
    };
    m_panel->onCancel = [weak] {
        if (auto self = weak.lock())
            self->close();
    };
    m_statusItem->setAction([weak] {
        if (auto self = weak.lock())
            self->statusItemClicked();
    });
    // Applies the current showMenuBar value now. The observer then reruns this on a change to any
    // default, and updateVisibility ignores the changes that leave its value the same.
    updateVisibility();
    m_defaultsObserver = m_platform.defaults.observeAll([weak](const std::string&) {
        if (auto self = weak.lock())
            self->updateVisibility();
    });
}

std::optional<platform::Rect> StatusBarController::itemFrame() const
{
    // None while the status item has no button window, so open and height changes do nothing until
    // one exists.
    if (!m_statusItem->buttonWindow())
        return std::nullopt;
    return m_statusItem->buttonFrame();
}

std::optional<platform::Rect> StatusBarController::frame(double height, platform::Rect below) const
{
    // The panel goes on the first screen whose frame meets the item's frame, so an icon on a
    // secondary display opens there; otherwise it goes on the main screen.
    std::optional<platform::ScreenInfo> screen;
    for (const auto& s : m_platform.screens.screens()) {
        if (s.frame.intersects(below)) {
            screen = s;
            break;
        }
    }
    if (!screen)
        screen = m_platform.screens.mainScreen();
    // Without any screen there is nowhere to put the panel: a frame measured
    // against nothing would have a negative height.
    if (!screen)
        return std::nullopt;
    const auto visible = screen->visibleFrame;
    // The height is capped to leave 12 pt free below the panel, and floored at 0 for a very short
    // visible frame.
    const double h = std::max(0.0, std::min(height, visible.height - bottomReserve));
    // Centred under the item, then kept 8 pt inside the visible frame. Example: visible frame
    // 0...1440 and item midX 1400 give 1400 − 170 = 1230, then min(max(1230, 8), 1440 − 340 − 8 =
    // 1092), so x = 1092.
    const double x = std::min(
        std::max(below.midX() - width / 2, visible.minX() + screenInset), visible.maxX() - width - screenInset);
    // In bottom-left coordinates, the panel's top sits 6 pt below the item's bottom and the panel
    // extends h below that.
    const double y = below.minY() - gapBelowItem - h;
    return platform::Rect(x, y, width, h);
}

void StatusBarController::open(PanelMode mode)
{
    if (m_isOpen)
        return;
    const auto item = itemFrame();
    if (!item)
        return;
    // Before any height report m_contentHeight is 0, so the host is asked for its fitting height
    // at 340 pt width with the height left open. Either result is raised to at least 120.
    double height = m_contentHeight > 0 ? m_contentHeight
                                        : m_panel->host()->sizeThatFits(ui::Proposal {width, std::nullopt}).height;
    height = std::max(height, minimumOpeningHeight);
    const auto target = frame(height, *item);
    if (!target)
        return;

    // State flips before anything is shown, so the content observes isOpen and mode already set.
    m_isOpen = true;
    m_state.mode.set(mode);
    m_state.isOpen.set(true);
    // The content is live from here on (its observers of the opening too),
    // though the panel is still off screen.
    m_panel->host()->setVisible(true);
    m_panel->host()->update();
    base::NotificationCenter::defaultCenter().post(irvoPanelWillOpen);
    m_statusItem->setHighlighted(true);

    // A height animation left from an earlier opening would move the new frame, so it is dropped
    // first.
    stopHeightAnimation();
    m_panel->setFrame(*target, true);
    // Alpha 0 is set before ordering front, so the panel does not flash at full opacity ahead of
    // the fade.
    m_panel->setAlphaValue(0);
    m_panel->makeKey();
    m_panel->orderFrontRegardless();

    // A close leaves the content held at 0.94. Setting the base scale back to 1 makes the
    // non-filling zoom settle at full size.
    m_panel->setContentScale(1, ui::UnitPoint::top());
    m_panel->addContentAnimation(
        "zoom",
        {.from = 0.88, .to = 1, .timing = zoomSpring(), .anchor = ui::UnitPoint::top(), .fillsForwards = false});
    std::weak_ptr<StatusBarController> weak = weak_from_this();
    // When the fade finishes, the shadow is invalidated, unless the controller is gone by then.
    m_panel->fade(
        1, fadeInDuration,
        [weak] {
            if (auto self = weak.lock())
                self->m_panel->invalidateShadow();
        },
        ui::Animation::Curve::easeOut);
    // The outside-click monitors exist only while the panel is open; close removes them.
    installMonitors();
}

void StatusBarController::close()
{
    if (!m_isOpen)
        return;
    m_isOpen = false;
    m_state.isOpen.set(false);
    // Recorded for statusItemClicked, which ignores icon clicks within reopenGuard (0.4 s) of any
    // close.
    m_lastClose = m_platform.clock.uptime();
    base::NotificationCenter::defaultCenter().post(irvoPanelDidClose);
    m_statusItem->setHighlighted(false);
    removeMonitors();

    // fillsForwards keeps the content at 0.94 after the zoom ends, until the fade's completion
    // removes the animation.
    m_panel->addContentAnimation(
        "zoom",
        {.from = 1,
         .to = 0.94,
         .timing = ui::Animation::easeIn(fadeOutDuration),
         .anchor = ui::UnitPoint::top(),
         .fillsForwards = true});
    std::weak_ptr<StatusBarController> weak = weak_from_this();
    m_panel->fade(
        0, fadeOutDuration,
        [weak] {
            auto self = weak.lock();
            // Reopened during the fade: it stays.
            if (!self || self->m_isOpen)
                return;
            // Only a close that lasts through the whole fade orders the panel out and clears the
            // zoom.
            self->m_panel->orderOut();
            self->m_panel->removeContentAnimation("zoom");
        },
        ui::Animation::Curve::easeIn);
}

void StatusBarController::toggle(PanelMode mode)
{
    if (!m_isOpen) {
        open(mode);
        return;
    }
    if (m_state.mode.peek() == mode) {
        close();
        return;
    }
    // Open in another mode: the mode changes under a spring with a 0.25 s response and 0.85
    // damping, and the open notification is posted again.
    ui::withAnimation(ui::Animation::spring(0.25, 0.85), [&] { m_state.mode.set(mode); });
    base::NotificationCenter::defaultCenter().post(irvoPanelWillOpen);
}

void StatusBarController::statusItemClicked()
{
    if (m_isOpen) {
        close();
        return;
    }
    // Example: after a close at uptime 10.0 s, clicks up to 10.4 s are ignored, and one at 10.5 s
    // opens the panel.
    if (m_lastClose && m_platform.clock.uptime() - *m_lastClose <= base::seconds(reopenGuard))
        return;
    // A click on the icon always opens the panel in mixer mode.
    open(PanelMode::mixer);
}

void StatusBarController::contentHeightChanged(double height)
{
    // Stored even while the panel is closed, so the next open uses it instead of asking the host.
    m_contentHeight = height;
    if (!m_isOpen)
        return;
    const auto item = itemFrame();
    if (!item)
        return;
    const auto target = frame(height, *item);
    if (!target)
        return;
    const auto present = m_panel->frame();
    // Measured against a running animation's target rather than the present frame, so repeated
    // reports of the same height do not restart it. Differences of up to 0.5 pt are ignored.
    const double current = m_heightAnimation ? m_heightAnimation->to : present.height;
    if (std::abs(target->height - current) <= 0.5)
        return;
    // A new target starts from the present height, so retargeting mid-animation continues without
    // a jump. The top edge comes from the target frame.
    m_heightAnimation = HeightAnimation {
        .from = present.height,
        .to = target->height,
        .top = target->maxY(),
        .start = ui::mediaTime(m_platform),
    };
    // One display link serves every retarget, since stepHeight reads m_heightAnimation each frame.
    if (!m_displayLink) {
        std::weak_ptr<StatusBarController> weak = weak_from_this();
        m_displayLink = std::make_unique<ui::DisplayLink>(m_platform, [weak](double now) {
            if (auto self = weak.lock())
                self->stepHeight(now);
        });
    }
}

void StatusBarController::stopHeightAnimation()
{
    m_heightAnimation.reset();
    if (m_displayLink) {
        m_displayLink->invalidate();
        // Dropped on the next turn: this may run inside the link's own callback.
        m_platform.mainLoop.post([link = std::shared_ptr<ui::DisplayLink>(std::move(m_displayLink))] {});
    }
}

void StatusBarController::stepHeight(double now)
{
    // A close during the animation, or a frame arriving after the animation was cleared, stops the
    // link.
    if (!m_heightAnimation || !m_isOpen) {
        stopHeightAnimation();
        return;
    }
    const auto a = *m_heightAnimation;
    // Progress over 0.3 s, capped at 1, then eased with a cubic ease-out. At t = 0.5, eased = 1 −
    // 0.5³ = 0.875, so a change from 200 to 400 gives 375.
    const double t = std::min(1.0, (now - a.start) / heightAnimationDuration);
    const double eased = 1 - std::pow(1 - t, 3);
    const double h = roundedHeight(a.from + (a.to - a.from) * eased);
    auto present = m_panel->frame();
    // Only the height changes, with the top held at a.top, so the panel grows or shrinks at its
    // bottom edge.
    m_panel->setFrame(platform::Rect(present.x, a.top - h, present.width, h), true);
    // At t = 1 eased is 1, so the last frame lands exactly on a.to.
    if (t >= 1) {
        stopHeightAnimation();
        m_panel->invalidateShadow();
    }
}

void StatusBarController::updateVisibility()
{
    // A missing key counts as shown.
    const bool value = m_platform.defaults.boolValue("showMenuBar", true);
    // m_appliedVisibility starts empty, so the first call always applies; later calls act only
    // when the value changes.
    if (m_appliedVisibility == value)
        return;
    m_appliedVisibility = value;
    if (m_statusItem->isVisible() != value)
        m_statusItem->setVisible(value);
    // Hiding the icon also closes an open panel.
    if (!value)
        close();
}

void StatusBarController::installMonitors()
{
    // Cleared first, so a second install never stacks monitors.
    removeMonitors();
    using platform::eventMaskBit;
    using platform::EventType;
    std::weak_ptr<StatusBarController> weak = weak_from_this();
    // The global monitor sees clicks in other apps. A click inside the icon's frame is left to the
    // icon's own action.
    m_monitors.push_back(ui::EventMonitor::global(
        m_platform,
        eventMaskBit(EventType::leftMouseDown) | eventMaskBit(EventType::rightMouseDown)
            | eventMaskBit(EventType::otherMouseDown),
        [weak](const platform::Event&) {
            auto self = weak.lock();
            if (!self)
                return;
            const auto item = self->itemFrame().value_or(platform::Rect());
            if (!item.contains(self->m_platform.screens.mouseLocation()))
                self->close();
        }));
    // The local monitor sees clicks in this app's windows and passes every event on unchanged.
    m_monitors.push_back(ui::EventMonitor::local(
        m_platform, eventMaskBit(EventType::leftMouseDown) | eventMaskBit(EventType::rightMouseDown),
        [weak](const platform::Event& event) -> std::optional<platform::Event> {
            auto self = weak.lock();
            if (!self)
                return event;
            // Only the app's normal windows (the settings window) close it:
            // the island and other floating panels of the app leave it open.
            ui::Window* window = ui::EventMonitor::window(self->m_platform, event);
            if (window && window != self->m_panel.get() && window != self->m_statusItem->buttonWindow()
                && window->level() == platform::WindowLevel::normal)
                self->close();
            return event;
        }));
}

void StatusBarController::removeMonitors() { m_monitors.clear(); }

} // namespace irvo
