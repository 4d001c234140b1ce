/*
 * Builds the island's root view and the rules behind it. body reads the island's mode, size and
 * secondary activity once per render, picks an Outline for the black IslandShape, and stacks the
 * shape, the LiquidBubble, and the clipped content with MediaLayer, with the Siri overlay on top.
 * Layout changes are detected through LayoutKey: onChange calls layoutChanged, which may bulge the
 * shape and records the area that layoutAnimation compares against next time. Secondary-activity
 * changes go through secondaryChanged, which drives shownSecondary and split so the bubble pours
 * out and flows back, and onAppear seeds both without animation.
 */
#include "island-views/IslandView.h"

#include "island-views/AppsRow.h"
#include "island-views/BannerView.h"
#include "island-views/CallView.h"
#include "island-views/CompactRow.h"
#include "island-views/IslandShape.h"
#include "island-views/LiquidBubble.h"
#include "island-views/MediaLayer.h"
#include "island-views/PlayerView.h"
#include "island-views/TimerView.h"
#include "island-views/TransferView.h"
#include "siri/DropView.h"
#include "siri/SiriResultCard.h"
#include "ui/Views.h"

#include <algorithm>

namespace irvo {

namespace island_view_detail {
    // One construction for both content transitions: in with a spring from
    // the modifier fully away, out easing in over `removal` seconds.
    template <class M> ui::Transition islandTransition(double removal)
    {
        // The effect is M's at each amount, so 1 is the fully-away look and 0 is at rest.
        auto effect = ui::Transition::modifier([](double amount) { return M {amount}.effect(); });
        // Insertion and removal differ: insertion springs, removal eases in over `removal`
        // seconds.
        return ui::Transition::asymmetric(
            effect.animation(ui::Animation::spring(0.46, 0.82)), effect.animation(ui::Animation::easeIn(removal)));
    }

    // The expanded views of calls, timers, transfers and now playing.
    ui::View expandedSlot(NotchIsland& island, const NotchIsland::Live& live)
    {
        using LK = NotchIsland::Live::Kind;
        switch (live.kind) {
        case LK::call:
            return CallView(island);
        case LK::timer:
            return TimerView(island);
        case LK::transfer:
            return TransferView(island);
        case LK::media:
            // A media activity without a player breaks out of the switch and gets the EmptyView
            // below.
            if (auto* player = island.mediaPlayer(live.bundleID))
                return PlayerView(island, *player);
            break;
        }
        return ui::EmptyView();
    }
}

ui::Transition::Effect Spread::effect() const
{
    // At amount 1 the view is 55 % wide, 75 % tall, invisible and blurred by 2 around its centre.
    // At 0.5 it is 77.5 % by 87.5 % at half opacity.
    return {
        .scaleX = 1 - 0.45 * amount,
        .scaleY = 1 - 0.25 * amount,
        .anchor = ui::UnitPoint::center(),
        .opacity = 1 - amount,
        .blur = 2 * amount};
}

ui::Transition::Effect Reveal::effect() const
{
    // At amount 1 the view is 90 % in both directions, anchored at its top edge, invisible and
    // blurred by 3.
    return {
        .scaleX = 1 - 0.1 * amount,
        .scaleY = 1 - 0.1 * amount,
        .anchor = ui::UnitPoint::top(),
        .opacity = 1 - amount,
        .blur = 3 * amount};
}

ui::Transition islandWide() { return island_view_detail::islandTransition<Spread>(0.12); }
ui::Transition islandTall() { return island_view_detail::islandTransition<Reveal>(0.1); }

SiriLayout SiriLayout::of(platform::Size notch, bool showsCard, double answerHeight, double answerWidth, double room)
{
    SiriLayout l;
    // A notch 150 wide gives scale (150 + 20) / 170 = 1. With height 32, dropLength is 32 - 12 +
    // 126 = 146 and cardOrigin is 20 + 67.41 = 87.41.
    l.scale = (notch.width + 20) / 170;
    l.dropLength = notch.height - 12 + 126 * l.scale;
    l.cardOrigin = notch.height - 12 + 0.535 * 126 * l.scale;
    if (showsCard) {
        // The card is 0.42 points wider for each point of stretch: the drop
        // stretches until the card is as wide as its texts, and long enough
        // to hold it, but never past the bottom of the panel.
        const double forWidth = (answerWidth - 119 * l.scale) / 0.42;
        // With the notch above and an answer 100 high: 87.41 - 146 + 100 + 56 ≈ 97.4.
        const double forHeight = l.cardOrigin - l.dropLength + answerHeight + 56;
        // The floor of 40 keeps clamp's upper bound at or above its lower one. With room 300 the
        // bound is 300 - 146 - 36 = 118, so the 192.9 above is clamped to 118.
        const double most = std::max(40.0, room - l.dropLength - dropMargin);
        l.stretch = std::clamp(std::max(forWidth, forHeight), 40.0, most);
    }
    // This expands to 0.42 × stretch + 119 × scale. Stretch 118 at scale 1 gives about 168.6, and
    // with no card (stretch 0) it is 119 × scale.
    l.cardWidth = 0.7 * l.scale * (0.6 * l.stretch / l.scale + 170);
    // The card sits answerHeight above the drop's stretched end, but never higher than 26 below
    // cardOrigin. With the numbers above: max(146 + 118 - 30 - 100, 113.41) = 134.
    l.cardTop = std::max(l.dropLength + l.stretch - 30 - answerHeight, l.cardOrigin + 26);
    return l;
}

// ---- Rules ----------------------------------------------------------------------------

const ui::Animation& IslandView::expand()
{
    // Built once, on the first call, and shared by every later call.
    static const ui::Animation a = ui::Animation::spring(0.5, 0.74);
    return a;
}

const ui::Animation& IslandView::collapse()
{
    static const ui::Animation a = ui::Animation::spring(0.42, 0.92);
    return a;
}

const ui::Animation& IslandView::layoutAnimation(double lastArea, double area)
{
    // An unchanged area counts as growth and uses the expand spring.
    return lastArea <= area ? expand() : collapse();
}

bool IslandView::bulges(double lastArea, platform::Size size, double notchHeight)
{
    // Going from 150 × 32 (area 4800) to 200 × 32 (6400) bulges: 6400 > 5040, and 32 is under a
    // notch height of 32 plus 10. A taller island never bulges.
    return size.width * size.height > lastArea * 1.05 && size.height < notchHeight + 10;
}

IslandView::Outline IslandView::outline(const Mode& mode, bool hovering, platform::Size size)
{
    // Half the height, but at most 14: a height of 20 gives 10.
    const double small = std::min(size.height / 2, 14.0);
    using K = Mode::Kind;
    switch (mode.kind) {
    case K::idle:
        // Idle has no ears and a fixed radius of 9.
        return {0, 9, false};
    case K::compact:
    case K::apps:
    case K::siri:
        return {8, small, false};
    case K::expanded:
        // Expanded outlines are the only ones with a shadow here, apart from the tall banners
        // below. Media uses a corner of 32, and every other kind uses 28.
        return {8, mode.live && mode.live->isMedia() ? 32.0 : 28.0, true};
    case K::banner:
        // A banner mode without banner data falls through to the default outline after the switch.
        if (!mode.banner)
            break;
        // Alarms are always tall. AirPods banners are tall only while the pointer hovers.
        if (std::holds_alternative<island::Banner::Alarm>(mode.banner->kind)
            || (hovering && std::holds_alternative<island::Banner::Airpods>(mode.banner->kind)))
            return {8, 28, true};
        return {8, small, false};
    }
    return {8, small, false};
}

void IslandView::tapIsland(NotchIsland& island, const Mode& mode)
{
    using K = Mode::Kind;
    // Only compact and expanded modes with a live activity toggle expansion, and a banner mode
    // always forwards the tap. Idle, apps and Siri ignore it.
    switch (mode.kind) {
    case K::compact:
    case K::expanded:
        if (mode.live)
            island.toggleExpanded(*mode.live);
        break;
    case K::banner:
        island.tapBanner();
        break;
    case K::idle:
    case K::apps:
    case K::siri:
        break;
    }
}

void IslandView::tapBubble(NotchIsland& island, const Live& live)
{
    // The bubble's activity becomes primary. If something is expanded, the expanded view switches
    // to it as well.
    island.primary = live;
    if (island.expanded.peek())
        island.expanded = live;
}

// ---- Content --------------------------------------------------------------------------

ui::View IslandView::content(const Mode& mode) const
{
    using K = Mode::Kind;
    using LK = Live::Kind;
    // The tap closure holds the island's pointer rather than this view.
    NotchIsland* owner = island;
    switch (mode.kind) {
    case K::idle:
    case K::siri:
        // Siri mode draws nothing here, because its drop and card come from siriOverlay.
        return ui::Color::clear();
    case K::apps:
        return ui::View(AppsRow(*island)).transition(islandWide());
    case K::compact: {
        const Live live = *mode.live;
        auto toggle = [owner, live] { owner->toggleExpanded(live); };
        // Compact media shows no row of its own: MediaLayer draws its artwork and wave. The clear
        // view, given a rectangular content shape, still takes taps across the whole island.
        if (live.kind == LK::media)
            return ui::View(ui::Color::clear()).contentShape(ui::Rectangle()).onTapGesture(toggle);
        return ui::View(CompactRow(*island, live))
            .contentShape(ui::Rectangle())
            .onTapGesture(toggle)
            .transition(islandWide());
    }
    case K::expanded:
        // A media activity whose player is gone leaves the island empty.
        return island_view_detail::expandedSlot(*island, *mode.live).transition(islandTall());
    case K::banner: {
        // An alarm banner sinks in with the tall transition, matching its tall outline from
        // outline().
        const bool alarm = std::holds_alternative<island::Banner::Alarm>(mode.banner->kind);
        return ui::View(BannerView(*island, *mode.banner)).transition(alarm ? islandTall() : islandWide());
    }
    }
    // Reached only by kinds the switch does not list.
    return ui::Color::clear();
}

// ---- Reactions ------------------------------------------------------------------------

void IslandView::layoutChanged(base::RunLoop& loop) const
{
    const auto size = island->size();
    const double area = size.width * size.height;
    // bulges must read the previous area before lastArea is overwritten at the end.
    if (bulges(lastArea.property().peek(), size, island->notch().height)) {
        // The state handle is copied so the delayed closure below can still set the bulge.
        auto b = bulge;
        ui::withAnimation(ui::Animation::easeOut(bulgeRise), [&] { b.set(bulgePeak); });
        // The shape rises to 1.14 of its height in 0.16 s and then springs back to 0.
        loop.postAfter(
            base::seconds(bulgeRise), [b] { ui::withAnimation(ui::Animation::spring(0.4, 0.55), [&] { b.set(0); }); });
    }
    // Every layout change records its area, whether or not it bulged.
    lastArea.set(area);
}

void IslandView::secondaryChanged(const std::optional<Live>& now, base::RunLoop& loop) const
{
    // There are four cases. Nothing now and nothing shown: done. Nothing now but shown: merge
    // back. Something now and shown: swap in place. Something now, nothing shown: pour out.
    const auto& shown = shownSecondary.property().peek();
    auto s = split;
    const auto& bubble = shownSecondary;
    if (!now) {
        if (!shown)
            return;
        NotchIsland* owner = island;
        // The bubble stays drawn while it flows back in; a secondary that
        // came back meanwhile keeps it. A view gone by then (and with it,
        // perhaps, its island) has nothing left to clear.
        std::weak_ptr<void> view = bubble.storage();
        ui::withAnimation(
            ui::Animation::spring(0.42, 0.9), [&] { s.set(0); },
            [owner, view] {
                auto box = view.lock();
                // A secondary that returned during the merge keeps the bubble instead of being
                // cleared.
                if (box && !owner->secondary())
                    static_cast<base::Property<std::optional<Live>>*>(box.get())->set(std::nullopt);
            });
        return;
    }
    if (shown) {
        // The bubble is already split off, so only its activity changes, with no animation.
        ui::withoutAnimation([&] { bubble.set(now); });
        return;
    }
    ui::withoutAnimation([&] {
        // Starting merged (split 0) without animation puts the bubble inside the island before it
        // moves.
        bubble.set(now);
        s.set(0);
    });
    // Split once the merged bubble has been drawn, so it pours out.
    loop.post([s] { ui::withAnimation(ui::Animation::spring(0.85, 0.7), [&] { s.set(1); }); });
}

// ---- Siri -----------------------------------------------------------------------------

ui::View IslandView::siriOverlay(ui::Context& cx, const Mode& mode) const
{
    // The drop needs the app's drop services; a view without them shows no drop.
    auto* services = cx.envIf<DropServices>();
    // Outside Siri mode, or without DropServices in the environment, the overlay is empty.
    if (mode.kind != Mode::Kind::siri || !services)
        return ui::EmptyView();
    const auto notch = island->notch();
    const bool listening = island->siriActive.get() || island->siriPreview.get();
    const bool showsCard = island->siriActive.get() && island->siriAnswer.get().has_value();
    const auto parts = island->siriAnswerParts.get();
    const auto layout
        = SiriLayout::of(notch, showsCard, answerHeight.get(), answerWidth.get(), NotchIsland::panelHeight);
    const auto feed = island->siriFeed;
    // Copies of the state handles let the geometry closures write measurements back.
    auto height = answerHeight;
    auto width = answerWidth;
    return ui::GeometryReader([=](const ui::GeometryProxy& geometry) {
               DropView drop;
               // The notch's rect is centred horizontally in the overlay's width.
               drop.placement = DropView::Notch {
                   platform::Rect((geometry.size.width - notch.width) / 2, 0, notch.width, notch.height), layout.scale,
                   -12};
               drop.fixed = listening ? SiriGlassState::listening : SiriGlassState::idle;
               drop.audio = SiriGlassAudio::feed(feed);
               drop.stretch = layout.stretch;
               ui::Children layers;
               layers.push_back(ui::View(std::move(drop)).id("drop"));
               if (showsCard) {
                   const auto appear = ui::Transition::scaled(0.9, ui::UnitPoint::top())
                                           .combined(ui::Transition::opacity())
                                           .animation(ui::Animation::easeOut(0.3).delay(0.15));
                   // Measured on its own, so the height is the card's, not its place's.
                   ui::View card = ui::View(SiriResultCard(parts))
                                       .frame({.width = layout.cardWidth})
                                       .onGeometryChange([height](platform::Size size) { height.set(size.height); })
                                       .id("card");
                   // The width the card's texts ask for, from a copy laid out
                   // at its own size, never drawn: the drop stretches to it.
                   layers.push_back(ui::View(SiriResultCard(parts))
                                        .fixedSize()
                                        .hidden()
                                        .onGeometryChange([width](platform::Size size) { width.set(size.width); })
                                        .id("card-measure"));
                   // The card fills the overlay, aligned to the top and pushed down by cardTop. It
                   // scales and fades in after a 0.15 s delay.
                   layers.push_back(
                       ui::ZStack(ui::Alignment::top(), {std::move(card)})
                           .frame(
                               {.maxWidth = ui::infinity, .maxHeight = ui::infinity, .alignment = ui::Alignment::top()})
                           .padding(ui::Edges::top, layout.cardTop)
                           .transition(appear)
                           .id("answer"));
               }
               return ui::ZStack(ui::Alignment::topLeading(), std::move(layers));
           })
        .allowsHitTesting(false)
        .environmentObject(*services);
}

// ---- Body -----------------------------------------------------------------------------

ui::View IslandView::body(ui::Context& cx) const
{
    NotchIsland* owner = island;
    const Mode mode = island->mode();
    const auto size = island->size();
    const auto notch = island->notch();
    const bool hovering = island->hovering();
    const LayoutKey key {mode, hovering, island->pinned().size()};
    const auto secondary = island->secondary();
    // Negative sizes are clamped to zero before they are used for frames.
    const double w = std::max(0.0, size.width), h = std::max(0.0, size.height);
    const auto look = outline(mode, hovering, size);
    const IslandShape shape {look.flare, look.radius};

    ui::Children layers;
    // The shape's frame is 2 × flare wider than the island so that the ears reach out on both
    // sides. The bulge stretches it downwards from its top.
    layers.push_back(ui::ShapeView(shape.shape())
                         .fill(ui::Paint(ui::Color::black()))
                         .frame(w + 2 * look.flare, h)
                         .scaleEffect(1, 1 + bulge.get(), ui::UnitPoint::top())
                         .contentShape(shape.shape())
                         .onTapGesture([owner, mode] { tapIsland(*owner, mode); })
                         .shadow(ui::Color(0, 0, 0, look.shadow ? 0.35 : 0), 14, 0, 8)
                         .id("island"));
    // The bubble follows shownSecondary rather than the island's secondary, so it stays drawn
    // while it merges back.
    if (const auto& bubble = shownSecondary.get()) {
        const Live live = *bubble;
        // The bubble is as wide as the notch is tall and is placed from the island's half width
        // and corner radius.
        layers.push_back(ui::View(LiquidBubble(
                                      *island, live, split.get(), w / 2, look.radius, notch.height,
                                      [owner, live] { tapBubble(*owner, live); }, bubbleOverlap))
                             .id("bubble"));
    }
    layers.push_back(
        ui::ZStack(
            ui::Alignment::topLeading(),
            {
                content(mode).frame(w, h, ui::Alignment::topLeading()).id(mode.contentID()),
                ui::View(MediaLayer(*island, mode, {w, h})).id("media"),
            })
            .frame(w, h, ui::Alignment::topLeading())
            .clipShape(ui::UnevenRoundedRectangle({.bottomLeading = look.radius, .bottomTrailing = look.radius}))
            .id("content"));

    base::RunLoop* loop = &cx.loop();
    const auto self = *this;
    ui::View siri = siriOverlay(cx, mode);
    return ui::ZStack(ui::Alignment::top(), std::move(layers))
        .frame({.maxWidth = ui::infinity, .maxHeight = ui::infinity, .alignment = ui::Alignment::top()})
        .overlay(std::move(siri))
        .animation(layoutAnimation(lastArea.get(), w * h), key)
        .preferredColorScheme(ui::ColorScheme::dark)
        .onChange(key, [self, loop] { self.layoutChanged(*loop); })
        .onChange(
            secondary,
            [self, loop](const std::optional<Live>&, const std::optional<Live>& now) {
                self.secondaryChanged(now, *loop);
            })
        .onAppear([self] {
            const auto now = self.island->secondary();
            auto bubble = self.shownSecondary;
            auto s = self.split;
            ui::withoutAnimation([&] {
                bubble.set(now);
                s.set(now ? 1 : 0);
            });
        });
}

} // namespace irvo
