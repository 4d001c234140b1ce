/*
 * Reconciles a tree of Node objects against new Element descriptions and runs the life cycle of
 * the views they hold. reconcile compares a node's old element with the new one: sameLook decides
 * whether to bump the node's generation, and sameLayout decides whether to invalidate layout. It
 * then starts animation tracks for numbers that changed, updates handlers and attached views, and
 * descends by kind. Components rebuild their body, builder kinds (geometry, timeline, scroll
 * reader) rerun their closure, and every other kind reconciles its children, matched by id or by
 * position. Observation tokens set by arm mark a node dirty when something its build read changes.
 * runAppear and runDisappear walk the tree to start and stop tasks, subscriptions, timers and
 * actions.
 */
#include "ui/Node.h"

#include <algorithm>

namespace irvo::ui {

// ---- Node -----------------------------------------------------------------------

Node::Node(Host::Impl& h, Node* p)
    : host(h)
    , parent(p)
    , depth(p ? p->depth + 1 : 0)
{
}

Node::~Node()
{
    // Children go first, so that every descendant is forgotten before this node.
    children.clear();
    // Attached views and fading ghosts are also owned by this node, so they are destroyed before
    // the host forgets it.
    attached.clear();
    ghosts.clear();
    host.forget(this);
    // The shared handle can outlive the node; clearing its pointee lets anyone holding the handle
    // see that the node is gone.
    if (handle)
        *handle = nullptr;
}

// The handle is created on the first call and the same one is returned afterwards, so every holder
// shares the pointer the destructor clears.
std::shared_ptr<Node*> Node::ensureHandle()
{
    if (!handle)
        handle = std::make_shared<Node*>(this);
    return handle;
}

// Linear search of the (modifier index, node) pairs; the result is a non-owning pointer, or null
// when no attached view sits at that index.
Node* Node::attachedFor(size_t modIndex) const
{
    for (auto& [index, node] : attached)
        if (index == modIndex)
            return node.get();
    return nullptr;
}

namespace {
    // A node can take an element only if it already has one of the same kind, and for components
    // only one of the same component type; a node with no element never matches.
    bool compatible(const Node& node, const Element& el)
    {
        if (!node.el || node.el->kind != el.kind)
            return false;
        if (el.kind == Kind::component)
            return node.el->as<ComponentProps>().type == el.as<ComponentProps>().type;
        return true;
    }

    // With no env modifiers, the parent's environment instance itself is returned; otherwise every
    // env and envObject modifier is applied in modifier order to a copy.
    Environment contentEnvironment(const Element& el, const Environment& parentEnv)
    {
        if (!el.has(Mod::env) && !el.has(Mod::envObject))
            return parentEnv;
        Environment env = parentEnv;
        for (auto& m : el.mods) {
            if (m->kind == Mod::env) {
                auto& e = static_cast<const EnvMod&>(*m);
                env = env.withValue(e.key, e.value);
            } else if (m->kind == Mod::envObject) {
                auto& e = static_cast<const EnvObjectMod&>(*m);
                env = env.withObjectPointer(e.type, e.object);
            }
        }
        return env;
    }

    bool sameFrame(const Frame& a, const Frame& b)
    {
        // Every size bound and the alignment must be equal.
        return a.width == b.width && a.height == b.height && a.minWidth == b.minWidth && a.idealWidth == b.idealWidth
            && a.maxWidth == b.maxWidth && a.minHeight == b.minHeight && a.idealHeight == b.idealHeight
            && a.maxHeight == b.maxHeight && a.alignment == b.alignment;
    }

    // Whether a modifier sizes or places the same under both descriptions
    // (drawing, input and life-cycle modifiers never do).
    bool sameLayoutModifier(const Modifier& a, const Modifier& b)
    {
        // Different kinds never match; a kind the switch does not list counts as not affecting
        // layout, so it falls to the default and compares equal.
        if (a.kind != b.kind)
            return false;
        switch (a.kind) {
        case Mod::padding:
            return static_cast<const PaddingMod&>(a).insets == static_cast<const PaddingMod&>(b).insets;
        case Mod::frame:
        case Mod::flexFrame:
            return sameFrame(static_cast<const FrameMod&>(a).f, static_cast<const FrameMod&>(b).f);
        case Mod::fixedSize: {
            auto& x = static_cast<const FixedSizeMod&>(a);
            auto& y = static_cast<const FixedSizeMod&>(b);
            return x.horizontal == y.horizontal && x.vertical == y.vertical;
        }
        case Mod::layoutPriority:
            return static_cast<const NumberMod&>(a).value == static_cast<const NumberMod&>(b).value;
        case Mod::aspectRatio: {
            auto& x = static_cast<const AspectMod&>(a);
            auto& y = static_cast<const AspectMod&>(b);
            return x.ratio == y.ratio && x.mode == y.mode;
        }
        case Mod::background:
        case Mod::overlay:
        case Mod::mask:
            // The attached view is a node of its own; only where it sits counts here.
            return static_cast<const AttachMod&>(a).alignment == static_cast<const AttachMod&>(b).alignment;
        case Mod::env: {
            auto& x = static_cast<const EnvMod&>(a);
            auto& y = static_cast<const EnvMod&>(b);
            // A shared value pointer is the quick case; otherwise the values are compared through
            // equals.
            return x.key == y.key && (x.value == y.value || x.value->equals(*y.value));
        }
        case Mod::envObject: {
            auto& x = static_cast<const EnvObjectMod&>(a);
            auto& y = static_cast<const EnvObjectMod&>(b);
            // Environment objects compare by type and object pointer, not by content.
            return x.type == y.type && x.object == y.object;
        }
        default:
            return true;
        }
    }

    // Whether a view described by `b` measures and places exactly as one
    // described by `a` did, in the same environment (its children apart:
    // they are reconciled, and judged, on their own).
    bool sameLayout(const Element& a, const Element& b)
    {
        // The same element object is trivially the same.
        if (&a == &b)
            return true;
        // Any difference in kind, modifier count, id level or modifier mask is taken as a possible
        // change of layout.
        if (a.kind != b.kind || a.mods.size() != b.mods.size() || a.idLevel != b.idLevel || a.modMask != b.modMask)
            return false;
        // Modifiers are paired by position; a modifier object shared by both descriptions skips
        // the detailed check.
        for (size_t i = 0; i < a.mods.size(); ++i)
            if (a.mods[i] != b.mods[i] && !sameLayoutModifier(*a.mods[i], *b.mods[i]))
                return false;
        // Shared props (or both null) mean the same; exactly one null means different.
        if (a.props == b.props)
            return true;
        if (!a.props || !b.props)
            return false;
        // The kinds returning true here have no props that this check reads for their own
        // measuring.
        switch (a.kind) {
        case Kind::empty:
        case Kind::group:
        case Kind::component:
        case Kind::divider:
        case Kind::shape:
        case Kind::geometry:
        case Kind::timeline:
        case Kind::scrollReader:
            return true;
        case Kind::hstack:
        case Kind::vstack:
        case Kind::zstack: {
            auto& x = a.as<StackProps>();
            auto& y = b.as<StackProps>();
            return x.hAlign == y.hAlign && x.vAlign == y.vAlign && x.spacing == y.spacing;
        }
        case Kind::grid: {
            auto& x = a.as<GridProps>();
            auto& y = b.as<GridProps>();
            return x.rowSpacing == y.rowSpacing && x.alignment == y.alignment
                && std::ranges::equal(x.columns, y.columns, [](const GridItem& c, const GridItem& d) {
                       return c.kind == d.kind && c.size == d.size && c.spacing == d.spacing;
                   });
        }
        case Kind::spacer:
            return a.as<SpacerProps>().minLength == b.as<SpacerProps>().minLength;
        case Kind::text:
            return a.as<TextProps>().text == b.as<TextProps>().text;
        case Kind::image: {
            auto& x = a.as<ImageProps>();
            auto& y = b.as<ImageProps>();
            return x.symbol == y.symbol && x.bitmap == y.bitmap && x.resizable == y.resizable;
        }
        case Kind::scroll:
            return a.as<ScrollProps>().axis == b.as<ScrollProps>().axis;
        case Kind::widget: {
            // A control measures by what its description says of its size.
            auto& x = a.as<WidgetProps>();
            auto& y = b.as<WidgetProps>();
            // Both descriptions must carry a size key, so a widget without one is always treated
            // as changed.
            return x.sizeKey && y.sizeKey && x.name == y.name && *x.sizeKey == *y.sizeKey;
        }
        }
        // Reached only for a kind the switch above does not list.
        return false;
    }

    bool sameShape(const Shape& a, const Shape& b)
    {
        // A custom shape never compares equal, since its closures cannot be compared; built-in
        // shapes compare by kind, radius, corner style and radii.
        return a.kind == b.kind && a.kind != Shape::Kind::custom && a.cornerRadius == b.cornerRadius
            && a.continuous == b.continuous && a.radii == b.radii;
    }

    // Whether a view described by `b` draws exactly as one described by `a`
    // did, in the same environment and frame (its children and attached views
    // apart: they are judged on their own). Unsure: false.
    bool sameLook(const Element& a, const Element& b)
    {
        if (&a == &b)
            return true;
        // Unlike sameLayout, the id level is not part of this comparison.
        if (a.kind != b.kind || a.mods.size() != b.mods.size() || a.modMask != b.modMask)
            return false;
        for (size_t i = 0; i < a.mods.size(); ++i) {
            const Modifier& x = *a.mods[i];
            const Modifier& y = *b.mods[i];
            // A modifier object shared by both descriptions is the same by identity.
            if (&x == &y)
                continue;
            if (x.kind != y.kind)
                return false;
            // Layout modifiers reuse sameLayoutModifier, drawing modifiers compare their values,
            // and modifiers that do not draw are skipped.
            switch (x.kind) {
            case Mod::padding:
            case Mod::frame:
            case Mod::flexFrame:
            case Mod::fixedSize:
            case Mod::layoutPriority:
            case Mod::aspectRatio:
            case Mod::background:
            case Mod::overlay:
            case Mod::mask:
            case Mod::env:
            case Mod::envObject:
                if (!sameLayoutModifier(x, y))
                    return false;
                break;
            case Mod::offset:
                if (static_cast<const PointMod&>(x).value != static_cast<const PointMod&>(y).value)
                    return false;
                break;
            case Mod::zIndex:
            case Mod::opacity:
            case Mod::blur:
            case Mod::saturation:
                if (static_cast<const NumberMod&>(x).value != static_cast<const NumberMod&>(y).value)
                    return false;
                break;
            case Mod::scale: {
                auto& p = static_cast<const ScaleMod&>(x);
                auto& q = static_cast<const ScaleMod&>(y);
                if (p.sx != q.sx || p.sy != q.sy || !(p.anchor == q.anchor))
                    return false;
                break;
            }
            case Mod::rotation: {
                auto& p = static_cast<const RotationMod&>(x);
                auto& q = static_cast<const RotationMod&>(y);
                if (p.degrees != q.degrees || !(p.anchor == q.anchor))
                    return false;
                break;
            }
            // Clip shapes go through sameShape, so any custom clip counts as a change of look.
            case Mod::clip:
                if (!sameShape(static_cast<const ShapeMod&>(x).shape, static_cast<const ShapeMod&>(y).shape))
                    return false;
                break;
            case Mod::shadow: {
                auto& p = static_cast<const ShadowMod&>(x).shadow;
                auto& q = static_cast<const ShadowMod&>(y).shadow;
                if (!(p.color == q.color) || p.radius != q.radius || p.x != q.x || p.y != q.y)
                    return false;
                break;
            }
            // What only input, accessibility, lifecycle or animations between
            // looks read: the picture does not change with them.
            case Mod::hidden:
            case Mod::help:
            case Mod::a11yLabel:
            case Mod::a11yValue:
            case Mod::a11yHidden:
            case Mod::a11yElement:
            case Mod::a11yAdjust:
            case Mod::searchAnchor:
            case Mod::contentShape:
            case Mod::hitTesting:
            case Mod::transition:
            case Mod::contentTransition:
            case Mod::animation:
            case Mod::toolbar:
            case Mod::navigationTitle:
            case Mod::contextMenu:
            case Mod::shortcut:
            case Mod::control:
            case Mod::tap:
            case Mod::hover:
            case Mod::continuousHover:
            case Mod::drag:
            case Mod::press:
            case Mod::keyPress:
            case Mod::focusable:
            case Mod::focused:
            case Mod::textInput:
            case Mod::appear:
            case Mod::disappear:
            case Mod::change:
            case Mod::task:
            case Mod::receive:
            case Mod::geometryChange:
                break;
            // A kind not listed here, such as symbolEffect, always counts as a different look.
            default:
                return false;
            }
        }
        if (a.props == b.props)
            return true;
        if (!a.props || !b.props)
            return false;
        // These kinds draw nothing from their props themselves; their children are judged
        // separately.
        switch (a.kind) {
        case Kind::empty:
        case Kind::group:
        case Kind::component:
        case Kind::hstack:
        case Kind::vstack:
        case Kind::zstack:
        case Kind::grid:
        case Kind::spacer:
        case Kind::divider:
        case Kind::geometry:
        case Kind::timeline:
        case Kind::scrollReader:
            return true;
        case Kind::scroll: {
            auto& x = a.as<ScrollProps>();
            auto& y = b.as<ScrollProps>();
            return x.axis == y.axis && x.showsIndicators == y.showsIndicators;
        }
        case Kind::text:
            return a.as<TextProps>().text == b.as<TextProps>().text;
        case Kind::image: {
            auto& x = a.as<ImageProps>();
            auto& y = b.as<ImageProps>();
            return x.symbol == y.symbol && x.bitmap == y.bitmap && x.resizable == y.resizable
                && x.renderingMode == y.renderingMode;
        }
        case Kind::shape: {
            auto& x = a.as<ShapeProps>();
            auto& y = b.as<ShapeProps>();
            // The outline, fill, stroke paint and style, inside stroking and trim range must all
            // match.
            return sameShape(x.shape, y.shape) && x.fill == y.fill && x.stroke == y.stroke
                && x.strokeStyle == y.strokeStyle && x.strokeInside == y.strokeInside && x.trimFrom == y.trimFrom
                && x.trimTo == y.trimTo;
        }
        case Kind::widget:
            return false; // draws through a closure of its own
        }
        return false;
    }

    // The transaction's animation is dropped when the current transaction disables animation;
    // otherwise it passes through unchanged.
    std::optional<Animation> effective(const std::optional<Animation>& tx)
    {
        if (currentTransactionDisablesAnimation())
            return std::nullopt;
        return tx;
    }

    // The value a modifier animates, by property; false when the kind has none.
    bool animatedValues(const Modifier& m, double out[2])
    {
        // Opacity and rotation fill only out[0]; offset and scale fill out[0] and out[1], x then
        // y.
        switch (m.kind) {
        case Mod::opacity:
            out[0] = static_cast<const NumberMod&>(m).value;
            return true;
        case Mod::offset:
            out[0] = static_cast<const PointMod&>(m).value.x;
            out[1] = static_cast<const PointMod&>(m).value.y;
            return true;
        case Mod::scale:
            out[0] = static_cast<const ScaleMod&>(m).sx;
            out[1] = static_cast<const ScaleMod&>(m).sy;
            return true;
        case Mod::rotation:
            out[0] = static_cast<const RotationMod&>(m).degrees;
            return true;
        default:
            return false;
        }
    }

    void startTrack(
        Node& node, Track::Prop prop, uint8_t slot, double from, double to, const Animation& anim, uint8_t part = 0)
    {
        // The track starts from whatever trackValue gives now for this prop, slot and part, with
        // `from` as the fallback. A change made mid-animation therefore carries on from the value
        // on screen. For example, if an opacity track reports 0.75 and the new target is 0.2, the
        // replacement track runs from 0.75 to 0.2.
        auto now = node.host.now();
        double current = trackValue(node, prop, slot, from, now, part);
        // The old track is erased before the equality check, so a target already reached also
        // leaves no stale track.
        std::erase_if(node.tracks, [&](const Track& t) { return t.prop == prop && t.slot == slot && t.part == part; });
        if (current == to)
            return;
        Track t {prop, slot, anim, now};
        t.part = part;
        t.from = current;
        t.to = to;
        node.tracks.push_back(t);
        // Asks for a display, so the new track gets drawn.
        node.host.postDisplay();
    }

    // Moves each of a slot's numbers that changed from `before` to `after`; a
    // different count of numbers (another kind of shape) does not animate.
    void startTracks(
        Node& node, Track::Prop prop, uint8_t slot, const std::vector<double>& before, const std::vector<double>& after,
        const Animation& anim)
    {
        // The counts must match, and there must be no more than 255 numbers so that every index
        // fits the uint8_t part (0 to 254).
        if (before.size() != after.size() || after.size() > 255)
            return;
        // Each changed number gets its own track, with its index as the part; an unchanged number
        // leaves any running track alone.
        for (size_t i = 0; i < after.size(); ++i)
            if (before[i] != after[i])
                startTrack(node, prop, slot, before[i], after[i], anim, uint8_t(i));
    }

    // A shape view's numbers: its trim, then its outline's.
    std::vector<double> shapeViewValues(const ShapeProps& p)
    {
        // The trim numbers take parts 0 and 1, so the outline numbers start at part 2. For
        // example, trim 0 to 1 with corner radius 8 gives {0, 1, 8}.
        std::vector<double> values {p.trimFrom, p.trimTo};
        auto outline = shapeValues(p.shape);
        values.insert(values.end(), outline.begin(), outline.end());
        return values;
    }

    void animateModifiers(Node& node, const Element& old, const Element& el, const Animation& anim)
    {
        // Only positions present in both descriptions are compared. Modifiers are paired by index,
        // so inserting one shifts which pairs are compared.
        size_t n = std::min(old.mods.size(), el.mods.size());
        for (size_t i = 0; i < n; ++i) {
            if (old.mods[i]->kind != el.mods[i]->kind)
                continue;
            // Both arrays start at zero, and kinds with a single number leave the second entry
            // unused.
            double a[2] = {0, 0}, b[2] = {0, 0};
            if (!animatedValues(*old.mods[i], a) || !animatedValues(*el.mods[i], b))
                continue;
            // The modifier's index is the track slot, so two opacity modifiers on one view animate
            // separately.
            auto slot = uint8_t(i);
            switch (el.mods[i]->kind) {
            case Mod::opacity:
                if (a[0] != b[0])
                    startTrack(node, Track::Prop::opacity, slot, a[0], b[0], anim);
                break;
            case Mod::offset:
                if (a[0] != b[0])
                    startTrack(node, Track::Prop::offsetX, slot, a[0], b[0], anim);
                if (a[1] != b[1])
                    startTrack(node, Track::Prop::offsetY, slot, a[1], b[1], anim);
                break;
            case Mod::scale:
                if (a[0] != b[0])
                    startTrack(node, Track::Prop::scaleX, slot, a[0], b[0], anim);
                if (a[1] != b[1])
                    startTrack(node, Track::Prop::scaleY, slot, a[1], b[1], anim);
                break;
            case Mod::rotation:
                if (a[0] != b[0])
                    startTrack(node, Track::Prop::rotation, slot, a[0], b[0], anim);
                break;
            default:
                break;
            }
        }
        // A clip shape's corner radii move with the frame they cut.
        for (size_t i = 0; i < n; ++i)
            if (old.mods[i]->kind == Mod::clip && el.mods[i]->kind == Mod::clip)
                startTracks(
                    node, Track::Prop::shape, uint8_t(i), shapeValues(static_cast<const ShapeMod&>(*old.mods[i]).shape),
                    shapeValues(static_cast<const ShapeMod&>(*el.mods[i]).shape), anim);
    }

    // True when any track on the node moves component data.
    bool hasDataTracks(const Node& node)
    {
        return std::ranges::any_of(node.tracks, [](const Track& t) { return t.prop == Track::Prop::data; });
    }

    // While an animatable component's numbers move, its body is built again on
    // every frame; once they have arrived, once more at their end values.
    void followData(Node& node)
    {
        // One timer follows every data track of the node, so a running timer is left as it is;
        // only the component case of reconcile calls this.
        if (node.timer.isValid())
            return;
        Node* n = &node;
        // The timer repeats every 1/60 s and captures the raw node pointer; runDisappear
        // invalidates node.timer.
        node.timer = base::Timer::schedule(node.host.loop, base::seconds(1.0 / 60), true, [n] {
            const auto now = n->host.now();
            const bool moving = std::ranges::any_of(n->tracks, [&](const Track& t) {
                return t.prop == Track::Prop::data && !t.animation.isFinished(base::toSeconds(now - t.start));
            });
            // Once no data track is still running they are all removed and the timer stops; the
            // dirty mark below still fires on this tick, giving the final rebuild.
            if (!moving) {
                std::erase_if(n->tracks, [](const Track& t) { return t.prop == Track::Prop::data; });
                n->timer.invalidate();
            }
            n->host.markDirty(n, std::nullopt);
        });
    }

    // Starts the symbol effects that turned active (or all active ones, for a
    // view that appears) and stops the indefinite ones that no longer are.
    void syncSymbolEffects(Node& node, const Element* old)
    {
        const Element& el = *node.el;
        // Quick exit when neither description has a symbol effect and no effect track runs.
        if (!el.has(Mod::symbolEffect) && !(old && old->has(Mod::symbolEffect))
            && std::ranges::none_of(node.tracks, [](const Track& t) { return t.prop == Track::Prop::effect; }))
            return;
        // Drops effect tracks whose slot no longer holds a symbolEffect modifier, for example
        // after modifiers were removed or reordered.
        std::erase_if(node.tracks, [&](const Track& t) {
            return t.prop == Track::Prop::effect
                && (t.slot >= el.mods.size() || el.mods[t.slot]->kind != Mod::symbolEffect);
        });
        // Slots are uint8_t, so only the first 255 modifiers are considered.
        for (size_t i = 0; i < el.mods.size() && i < 255; ++i) {
            if (el.mods[i]->kind != Mod::symbolEffect)
                continue;
            const auto& m = static_cast<const StringMod&>(*el.mods[i]);
            const SymbolEffect effect = SymbolEffect::parse(m.value);
            const auto slot = uint8_t(i);
            auto running = std::ranges::find_if(
                node.tracks, [&](const Track& t) { return t.prop == Track::Prop::effect && t.slot == slot; });
            bool wasActive = false;
            // An effect counts as already active only when the same slot held the same effect
            // string and was on. A changed effect string also stops the slot's running track.
            if (old && i < old->mods.size() && old->mods[i]->kind == Mod::symbolEffect) {
                const auto& before = static_cast<const StringMod&>(*old->mods[i]);
                wasActive = before.flag && before.value == m.value;
                if (before.value != m.value && running != node.tracks.end()) {
                    node.tracks.erase(running);
                    running = node.tracks.end();
                }
            }
            // An effect without timing needs no track.
            if (!effect.isTimed())
                continue;
            // A track starts when the effect turns on after being off or different, or when an
            // indefinite effect is on with no running track (as after runDisappear erased it). Any
            // running track for the slot is replaced by one starting now.
            if (m.flag && (!wasActive || (effect.isIndefinite() && running == node.tracks.end()))) {
                if (running != node.tracks.end())
                    node.tracks.erase(running);
                node.tracks.emplace_back(Track::Prop::effect, slot, effect.timing(), node.host.now());
                node.host.postDisplay();
            } else if (!m.flag && effect.isIndefinite() && running != node.tracks.end()) {
                node.tracks.erase(running);
                node.host.postDisplay();
            }
        }
    }

    void updateHandlers(Node& node, const Element& el)
    {
        // onChange: compare with the values of the previous build.
        if (el.has(Mod::change)) {
            // i counts onChange modifiers in order, so stored values are matched by ordinal among
            // them, not by modifier index.
            size_t i = 0;
            for (auto& m : el.mods) {
                if (m->kind != Mod::change)
                    continue;
                auto& c = static_cast<const ChangeMod&>(*m);
                if (i < node.changeValues.size()) {
                    if (!(node.changeValues[i] == c.value)) {
                        Tag oldValue = node.changeValues[i], newValue = c.value;
                        auto action = c.action;
                        // The action is queued on host.afterUpdate with copies of both values
                        // instead of being called during reconciliation.
                        node.host.afterUpdate.push_back([action, oldValue, newValue] { action(oldValue, newValue); });
                        node.changeValues[i] = c.value;
                    }
                } else {
                    // A newly added onChange records its first value without firing.
                    node.changeValues.push_back(c.value);
                }
                ++i;
            }
            // Drops stored values for onChange modifiers that are gone.
            node.changeValues.resize(i);
        } else {
            node.changeValues.clear();
        }
        // Tasks and subscriptions exist only for a view that has appeared, and runAppear creates
        // them; a node not yet shown skips the rest.
        if (!node.appeared)
            return;
        // task(id:): a new id restarts the task.
        size_t t = 0;
        for (auto& m : el.mods) {
            if (m->kind != Mod::task)
                continue;
            auto& tm = static_cast<const TaskMod&>(*m);
            // Tasks are matched by ordinal among task modifiers: added ones get new slots, and the
            // resize below drops the slots of removed ones.
            if (t >= node.tasks.size())
                node.tasks.push_back(std::make_unique<base::TaskSlot<Tag>>());
            node.tasks[t]->restart(node.host.loop, tm.id, tm.start);
            ++t;
        }
        node.tasks.resize(t);
        // onReceive: keep the subscriptions, point them at the newest action.
        size_t r = 0;
        for (auto& m : el.mods) {
            if (m->kind != Mod::receive)
                continue;
            auto& rm = static_cast<const ReceiveMod&>(*m);
            // Subscriptions themselves are made only in runAppear; here only the shared action
            // each one calls is replaced, matched by ordinal.
            if (r < node.receiveActions.size())
                *node.receiveActions[r] = rm.action;
            ++r;
        }
    }

    // The timing of a view entering or leaving: its transition's own, else the change's.
    Animation transitionTiming(const Element& el, bool removing, const Animation& change)
    {
        // The last transition modifier decides. When it gives no timing for this direction, the
        // change's animation applies.
        if (auto* m = el.last<TransitionMod>(Mod::transition))
            if (auto own = m->transition.animationFor(removing))
                return *own;
        return change;
    }

    void destroyOrFade(Node& parent, std::unique_ptr<Node> child, const std::optional<Animation>& tx)
    {
        // Under an animation, a child that has appeared and been placed runs its disappear actions
        // now and is flagged as removing. It then runs an appear track from 1 to 0 with its
        // leaving timing while the parent keeps it in ghosts.
        if (tx && child->appeared && child->placed) {
            runDisappear(*child);
            child->removing = true;
            startTrack(*child, Track::Prop::appear, 0, 1, 0, transitionTiming(*child->el, true, *tx));
            parent.ghosts.push_back(std::move(child));
            return;
        }
        // Without a fade, disappear actions run only for a child that had appeared, and the node
        // is destroyed at once.
        if (child->appeared)
            runDisappear(*child);
        child.reset();
    }

    void
    reconcileChildren(Node& node, const Children& views, const Environment& env, const std::optional<Animation>& tx)
    {
        // The old children are moved out. taken marks the old nodes consumed, and reused records
        // the old index each new child took.
        auto old = std::move(node.children);
        node.children.clear();
        node.children.reserve(views.size());
        std::vector<bool> taken(old.size(), false);
        std::vector<size_t> reused(views.size(), SIZE_MAX); // the old index of each child kept
        for (size_t i = 0; i < views.size(); ++i) {
            const ElementPtr& el = views[i].element();
            std::unique_ptr<Node> match;
            // A keyed child first tries the old node at its own position, then scans for the first
            // untaken old node with the same id and a compatible kind. For example, ids [a, b]
            // becoming [b, a]: b misses old[0] = a, then scans and takes old[1].
            if (el->id) {
                auto tryAt = [&](size_t j) {
                    if (j < old.size() && !taken[j] && old[j]->el->id == el->id && compatible(*old[j], *el)) {
                        taken[j] = true;
                        reused[i] = j;
                        match = std::move(old[j]);
                        return true;
                    }
                    return false;
                };
                if (!tryAt(i))
                    for (size_t j = 0; j < old.size() && !tryAt(j); ++j) { }
            } else if (i < old.size() && !taken[i] && !old[i]->el->id && compatible(*old[i], *el)) {
                taken[i] = true;
                reused[i] = i;
                match = std::move(old[i]);
            }
            bool fresh = !match;
            if (fresh)
                match = std::make_unique<Node>(node.host, &node);
            Node* raw = match.get();
            node.children.push_back(std::move(match));
            // Each child is reconciled with this node's content environment and the same
            // transaction.
            reconcile(*raw, el, env, tx);
            // Only a newly created child, under an animation, of a parent already shown gets an
            // entrance track; children of a view being built for the first time do not.
            if (fresh && tx && node.appeared) {
                // Inserted under an animation: enter with its transition.
                Track t(Track::Prop::appear, 0, transitionTiming(*el, false, *tx), node.host.now());
                t.from = 0;
                t.to = 1;
                raw->tracks.push_back(t);
            }
        }
        // Another set or order of children lays out anew (a child that
        // changed in place said so itself).
        bool sameChildren = old.size() == node.children.size();
        // Taken old slots were moved from, so they are null.
        for (size_t j = 0; sameChildren && j < old.size(); ++j)
            sameChildren = !old[j] && taken[j];
        for (size_t j = 0; sameChildren && j < reused.size(); ++j)
            sameChildren = reused[j] == j;
        if (!sameChildren)
            invalidateLayout(node);
        // Old nodes no new child took are faded out or destroyed.
        for (size_t j = 0; j < old.size(); ++j)
            if (!taken[j] && old[j])
                destroyOrFade(node, std::move(old[j]), tx);
        node.host.layoutNeeded = true;
    }

    void
    reconcileAttached(Node& node, const Element& el, const Environment& parentEnv, const std::optional<Animation>& tx)
    {
        // With no attaching modifier left, every attached node is dropped at once.
        if (!el.has(Mod::background) && !el.has(Mod::overlay) && !el.has(Mod::mask) && !el.has(Mod::toolbar)) {
            node.attached.clear();
            return;
        }
        // Each attaching modifier is keyed by its index in the modifier list; toolbar views are
        // wrapped in one Group.
        auto old = std::move(node.attached);
        node.attached.clear();
        for (size_t i = 0; i < el.mods.size(); ++i) {
            const Modifier& m = *el.mods[i];
            View view;
            if (m.kind == Mod::background || m.kind == Mod::overlay || m.kind == Mod::mask)
                view = static_cast<const AttachMod&>(m).view;
            else if (m.kind == Mod::toolbar)
                view = Group(static_cast<const ViewsMod&>(m).views);
            else
                continue;
            std::unique_ptr<Node> child;
            // An old node is reused only at the same modifier index and for a compatible element,
            // so moving a background to another index makes a new node.
            for (auto& [index, n] : old) {
                if (n && index == i && compatible(*n, *view.element())) {
                    child = std::move(n);
                    break;
                }
            }
            if (!child)
                child = std::make_unique<Node>(node.host, &node);
            // Environment modifiers outside this level apply to the attached view.
            Environment env = parentEnv;
            // Only env modifiers after this one apply. With mods [background, env] the background
            // sees the env value; with [env, background] it does not.
            for (size_t j = i + 1; j < el.mods.size(); ++j) {
                const Modifier& e = *el.mods[j];
                if (e.kind == Mod::env)
                    env = env.withValue(static_cast<const EnvMod&>(e).key, static_cast<const EnvMod&>(e).value);
                else if (e.kind == Mod::envObject)
                    env = env.withObjectPointer(
                        static_cast<const EnvObjectMod&>(e).type, static_cast<const EnvObjectMod&>(e).object);
            }
            Node* raw = child.get();
            node.attached.emplace_back(uint8_t(i), std::move(child));
            reconcile(*raw, view.element(), env, tx);
        }
        // Old attached nodes no modifier took run their disappear actions and are then destroyed
        // along with `old`.
        for (auto& [index, n] : old)
            if (n && n->appeared)
                runDisappear(*n);
    }

    void adoptStates(Node& node, const ComponentProps& cp)
    {
        // Each state sits at a recorded byte offset inside the component object. The first states
        // adopt the storage the node already holds, so their values survive a new description. A
        // state past the node's count adds its own storage, which the node keeps from then on.
        auto* base = static_cast<const char*>(cp.object.get());
        for (size_t i = 0; i < cp.stateOffsets.size(); ++i) {
            auto* s = reinterpret_cast<const detail::StateBase*>(base + cp.stateOffsets[i]);
            if (i < node.states.size())
                s->adopt(node.states[i]);
            else
                node.states.push_back(s->storage());
        }
    }

    // What an appear action changed (an entrance started with an animation)
    // rebuilds on the next turn: the update that shows the view is past its
    // rebuilds, and would otherwise leave it for whatever updates next.
    void updateAfterThisOne(Host::Impl& host)
    {
        // A follow-up is posted only during an update, only when nodes are already dirty, and at
        // most once while updateScheduled is set.
        if (!host.inUpdate || host.dirtyNodes.empty() || host.updateScheduled)
            return;
        host.updateScheduled = true;
        // The posted closure holds only a weak flag, so it does nothing once the host is gone or
        // no longer alive.
        std::weak_ptr<bool> weak = host.alive;
        Host::Impl* h = &host;
        host.loop.post([weak, h] {
            auto alive = weak.lock();
            if (alive && *alive)
                h->owner.update();
        });
    }

    void arm(Node& node, const std::vector<const base::Observable*>& reads)
    {
        Node* n = &node;
        // The token covers the values read while building; any change to them marks the node dirty
        // with the animation of the transaction making that change.
        node.token = base::ObservationToken(reads, [n] { n->host.markDirty(n, currentTransactionAnimation()); });
    }
}

std::vector<double> shapeValues(const Shape& shape)
{
    // Rounded rectangles give one radius and uneven ones four, in top-leading, bottom-leading,
    // bottom-trailing, top-trailing order. A custom shape gives its animatableData only when it
    // has customAt. Rectangles, capsules, circles and ellipses give none, so their outline does
    // not animate.
    switch (shape.kind) {
    case Shape::Kind::roundedRectangle:
        return {shape.cornerRadius};
    case Shape::Kind::unevenRoundedRectangle:
        return {shape.radii.topLeading, shape.radii.bottomLeading, shape.radii.bottomTrailing, shape.radii.topTrailing};
    case Shape::Kind::custom:
        return shape.customAt ? shape.animatableData : std::vector<double> {};
    default:
        return {};
    }
}

Shape shapeWithValues(const Shape& shape, const std::vector<double>& values)
{
    // The values are written back only when their count fits the kind; otherwise the copy comes
    // back unchanged. For example, {12} gives a rounded rectangle radius 12, while {12, 4} leaves
    // it as it was.
    Shape s = shape;
    switch (shape.kind) {
    case Shape::Kind::roundedRectangle:
        if (values.size() == 1)
            s.cornerRadius = values[0];
        break;
    case Shape::Kind::unevenRoundedRectangle:
        if (values.size() == 4)
            s.radii = {values[0], values[1], values[2], values[3]};
        break;
    case Shape::Kind::custom:
        if (shape.customAt && values.size() == shape.animatableData.size())
            s.animatableData = values;
        break;
    default:
        break;
    }
    return s;
}

Environment environmentAbove(const Node& node, size_t modIndex)
{
    // Follows the same rule as reconcileAttached: the environment the node received plus the env
    // modifiers after modIndex. node.el must be set.
    Environment env = node.parentEnv;
    for (size_t j = modIndex + 1; j < node.el->mods.size(); ++j) {
        const Modifier& e = *node.el->mods[j];
        if (e.kind == Mod::env)
            env = env.withValue(static_cast<const EnvMod&>(e).key, static_cast<const EnvMod&>(e).value);
        else if (e.kind == Mod::envObject)
            env = env.withObjectPointer(
                static_cast<const EnvObjectMod&>(e).type, static_cast<const EnvObjectMod&>(e).object);
    }
    return env;
}

void reconcile(Node& node, const ElementPtr& el, const Environment& parentEnv, const std::optional<Animation>& txIn)
{
    // Nothing is done when the element pointer, the environment and the dirty flag are all
    // unchanged. Elements compare by pointer here, so a new but equal element still goes through.
    ElementPtr old = node.el;
    bool fresh = !old;
    // Environments match by instance first, then by value.
    bool sameEnv = !fresh && (node.parentEnv.isSameAs(parentEnv) || node.parentEnv == parentEnv);
    if (old == el && sameEnv && !node.dirty)
        return;

    // An animation modifier replaces the transaction when the value it watches changed since the
    // last build (never on the first build); the value is recorded each time.
    std::optional<Animation> tx = effective(txIn);
    if (auto* am = el->last<AnimationMod>(Mod::animation)) {
        if (!fresh && !(node.animationValue == am->value))
            tx = am->animation;
        node.animationValue = am->value;
    }
    node.transaction = tx;
    // The transaction is stamped with the host's current update serial.
    node.transactionSerial = node.host.updateSerial;

    // The previous content environment is kept for the identity and equality checks below.
    Environment previousEnv = node.env;
    node.parentEnv = parentEnv;
    node.el = el;
    node.kind = el->kind;
    node.env = contentEnvironment(*el, parentEnv);
    // An equal environment keeps its first instance, and with it the look-up
    // index built for it and the quick identity test of the views below.
    if (!fresh && !node.env.isSameAs(previousEnv) && node.env == previousEnv)
        node.env = previousEnv;
    // A description that draws alike leaves the picture as it was.
    if (fresh || !node.env.isSameAs(previousEnv) || !sameLook(*old, *el))
        ++node.generation;
    // A new description or environment may size and place the view otherwise.
    if (fresh || !sameEnv || !sameLayout(*old, *el)) {
        // The text memo is reset together with layout, as whatever it holds was made for the old
        // description or environment.
        invalidateLayout(node);
        node.textMemoCount = 0;
        node.textMemoNext = 0;
        node.textMemo = {};
    }

    // Modifier tracks start only when the element object changed and a transaction applies.
    if (!fresh && tx && old != el)
        animateModifiers(node, *old, *el, *tx);
    // Text that changed under an animation keeps the old string in previousText and runs a content
    // track from 0 to 1.
    if (!fresh && node.kind == Kind::text && tx) {
        const auto& before = old->as<TextProps>().text;
        if (before != el->as<TextProps>().text) {
            node.previousText = before;
            startTrack(node, Track::Prop::content, 0, 0, 1, *tx);
        }
    }
    // An image whose old symbol was empty starts no content track.
    if (!fresh && node.kind == Kind::image && tx && old->kind == Kind::image) {
        const auto& before = old->as<ImageProps>().symbol;
        if (!before.empty() && before != el->as<ImageProps>().symbol) {
            node.previousText = before;
            startTrack(node, Track::Prop::content, 0, 0, 1, *tx);
        }
    }
    // A shape view's trim and outline numbers animate in ownShapeSlot.
    if (!fresh && tx && node.kind == Kind::shape && old->kind == Kind::shape && old != el)
        startTracks(
            node, Track::Prop::shape, ownShapeSlot, shapeViewValues(old->as<ShapeProps>()),
            shapeViewValues(el->as<ShapeProps>()), *tx);
    // On a first build, symbol effects wait for runAppear.
    if (!fresh && node.appeared)
        syncSymbolEffects(node, old.get());
    // Handlers and attached views are brought up to date before the kind's own content.
    updateHandlers(node, *el);
    reconcileAttached(node, *el, parentEnv, tx);

    switch (node.kind) {
    case Kind::component: {
        auto& cp = el->as<ComponentProps>();
        adoptStates(node, cp);
        // Component data animates only against an earlier build of the same component type. The
        // new values become the next baseline either way.
        if (cp.animatableData) {
            auto values = cp.animatableData(*cp.component);
            if (!fresh && tx && old->kind == Kind::component && old->as<ComponentProps>().type == cp.type) {
                startTracks(node, Track::Prop::data, 0, node.componentData, values, *tx);
                if (hasDataTracks(node))
                    followData(node);
            }
            node.componentData = std::move(values);
        }
        bool skip = false;
        // The body is skipped only when the node is not dirty and the descriptions are equal: the
        // same component object, or equal by cp.equal when the old description had an equal
        // function too. The content environment must also be unchanged.
        if (!fresh && !node.dirty && cp.equal && old->kind == Kind::component) {
            auto& before = old->as<ComponentProps>();
            skip = before.component == cp.component || (before.equal && cp.equal(*before.component, *cp.component));
            skip = skip && (previousEnv.isSameAs(node.env) || previousEnv == node.env);
        }
        if (!skip)
            rebuildComponent(node, tx);
        break;
    }
    case Kind::geometry:
        // A geometry reader builds only once its geometry is known; until then it only asks for
        // layout.
        if (node.lastGeometry)
            rebuildBuilder(node, tx);
        else
            node.host.layoutNeeded = true;
        break;
    case Kind::timeline: {
        // A schedule that pauses, resumes or changes pace takes effect at once.
        const auto& schedule = el->as<TimelineProps>().schedule;
        // The timer is restarted only for a view that has appeared.
        if (!fresh && node.appeared && old->kind == Kind::timeline) {
            const auto& before = old->as<TimelineProps>().schedule;
            if (before.paused != schedule.paused || before.interval != schedule.interval
                || before.kind != schedule.kind)
                restartTimeline(node);
        }
        rebuildBuilder(node, tx);
        break;
    }
    case Kind::scrollReader:
        rebuildBuilder(node, tx);
        break;
    case Kind::widget:
        // A widget's update hook runs before its children are reconciled.
        if (auto& w = el->as<WidgetProps>(); w.update)
            w.update(node);
        reconcileChildren(node, el->children, node.env, tx);
        break;
    default:
        reconcileChildren(node, el->children, node.env, tx);
        break;
    }
    node.host.layoutNeeded = true;
}

void rebuildComponent(Node& node, const std::optional<Animation>& tx)
{
    auto& cp = node.el->as<ComponentProps>();
    // The node's dirty flag and its entry in host.dirtyNodes are cleared before building.
    if (node.dirty) {
        node.dirty = false;
        std::erase(node.host.dirtyNodes, &node);
    }
    // States are adopted here too, as a rebuild can come from a dirty mark without going through
    // reconcile.
    adoptStates(node, cp);
    // While its numbers move, the body shows a copy holding the values in between.
    std::shared_ptr<const Component> moving;
    const Component* shown = cp.component;
    // For example, if the data track currently gives 50 on its way from 0 to 100, the body is
    // built from a copy holding {50}.
    if (cp.animatableData && cp.withAnimatableData && hasDataTracks(node)) {
        const auto target = cp.animatableData(*cp.component);
        auto values = target;
        const auto now = node.host.now();
        // Parts are uint8_t, so at most 256 values are looked up.
        for (size_t i = 0; i < values.size() && i < 256; ++i)
            values[i] = trackValue(node, Track::Prop::data, 0, target[i], now, uint8_t(i));
        // Once every value has arrived, the real component is shown instead of a copy.
        if (values != target) {
            moving = cp.withAnimatableData(*cp.component, values);
            shown = moving.get();
        }
    }
    Context cx(&node);
    View body;
    {
        // Reads made while building the body are collected and armed, replacing the node's token.
        base::ObservationTracker tracker;
        body = shown->body(cx);
        arm(node, tracker.reads());
    }
    // Counted under the component type's name.
    countBody(node.host, cp.type.name());
    // The body becomes the node's single child.
    reconcileChildren(node, Children {std::move(body)}, node.env, tx);
    // What its body built may refer to the copy: it lives until the next build.
    node.movingComponent = std::move(moving);
}

void rebuildBuilder(Node& node, const std::optional<Animation>& tx)
{
    // Clears the dirty state as rebuildComponent does.
    if (node.dirty) {
        node.dirty = false;
        std::erase(node.host.dirtyNodes, &node);
    }
    View content;
    {
        base::ObservationTracker tracker;
        // Geometry gets the last geometry or a default proxy, a timeline gets the loop clock's
        // time and the host time, and a scroll reader gets a proxy holding the node's shared
        // handle.
        switch (node.kind) {
        case Kind::geometry: {
            auto& p = node.el->as<GeometryProps>();
            content = p.content(node.lastGeometry.value_or(GeometryProxy {}));
            break;
        }
        case Kind::timeline: {
            auto& p = node.el->as<TimelineProps>();
            content = p.content(TimelineContext {node.host.loop.clock().now(), node.host.now()});
            break;
        }
        case Kind::scrollReader: {
            auto& p = node.el->as<ScrollReaderProps>();
            content = p.content(ScrollProxy(std::static_pointer_cast<void>(node.ensureHandle())));
            break;
        }
        default:
            break;
        }
        arm(node, tracker.reads());
    }
    countBody(
        node.host,
        node.kind == Kind::geometry       ? "geometry"
            : node.kind == Kind::timeline ? "timeline"
                                          : "scrollReader");
    // The built content becomes the node's single child.
    reconcileChildren(node, Children {std::move(content)}, node.env, tx);
}

void restartTimeline(Node& node)
{
    auto& p = node.el->as<TimelineProps>();
    // A paused schedule only stops the timer.
    if (p.schedule.paused) {
        node.timer.invalidate();
        return;
    }
    Node* n = &node;
    // The interval is at least 1/120 s, so an interval of 0 gives 120 ticks per second; each tick
    // marks the node dirty with no animation.
    double interval = std::max(p.schedule.interval, 1.0 / 120);
    node.timer = base::Timer::schedule(
        node.host.loop, base::seconds(interval), true, [n] { n->host.markDirty(n, std::nullopt); });
}

void runAppear(Node& node)
{
    // A node's own effects start only on a call made while it has not appeared and is not being
    // removed. The recursion below always runs, so descendants added later still appear.
    if (!node.appeared && !node.removing) {
        node.appeared = true;
        const Element& el = *node.el;
        if (node.kind == Kind::widget)
            if (auto& w = el.as<WidgetProps>(); w.shown)
                w.shown(node, true);
        // Appear actions may mark nodes dirty during this update; updateAfterThisOne posts another
        // update for them.
        if (el.has(Mod::appear)) {
            for (auto& m : el.mods)
                if (m->kind == Mod::appear)
                    static_cast<const ActionMod&>(*m).action();
            updateAfterThisOne(node.host);
        }
        if (el.has(Mod::task)) {
            // Tasks and subscriptions are made anew, one per modifier in order, which
            // updateHandlers later matches by ordinal.
            node.tasks.clear();
            for (auto& m : el.mods) {
                if (m->kind != Mod::task)
                    continue;
                auto& tm = static_cast<const TaskMod&>(*m);
                node.tasks.push_back(std::make_unique<base::TaskSlot<Tag>>());
                node.tasks.back()->restart(node.host.loop, tm.id, tm.start);
            }
        }
        if (el.has(Mod::receive)) {
            node.receives.clear();
            node.receiveActions.clear();
            for (auto& m : el.mods) {
                if (m->kind != Mod::receive)
                    continue;
                auto& rm = static_cast<const ReceiveMod&>(*m);
                // The action sits in a shared holder, so updateHandlers can swap it without
                // subscribing again.
                auto action = std::make_shared<std::function<void(const base::Notification&)>>(rm.action);
                node.receiveActions.push_back(action);
                node.receives.push_back(base::NotificationCenter::defaultCenter().addObserver(
                    rm.name, [action](const base::Notification& n) { (*action)(n); }));
            }
        }
        if (node.kind == Kind::timeline)
            restartTimeline(node);
        // With no old description, every effect that is on starts.
        syncSymbolEffects(node, nullptr);
    }
    for (auto& [i, a] : node.attached)
        runAppear(*a);
    for (auto& c : node.children)
        runAppear(*c);
}

void runDisappear(Node& node)
{
    // Children go first, then attached views, then this node, so descendants stop before their
    // ancestors; the recursion runs even when this node never appeared.
    for (auto& c : node.children)
        runDisappear(*c);
    for (auto& [i, a] : node.attached)
        runDisappear(*a);
    if (!node.appeared)
        return;
    node.appeared = false;
    // Symbol effects start again when it shows again.
    std::erase_if(node.tracks, [](const Track& t) { return t.prop == Track::Prop::effect; });
    // Tasks, subscriptions and the timer are dropped; runAppear makes them again.
    node.tasks.clear();
    node.receives.clear();
    node.receiveActions.clear();
    node.timer.invalidate();
    const Element& el = *node.el;
    if (node.kind == Kind::widget)
        if (auto& w = el.as<WidgetProps>(); w.shown)
            w.shown(node, false);
    // Every disappear action runs, in modifier order.
    if (el.has(Mod::disappear))
        for (auto& m : el.mods)
            if (m->kind == Mod::disappear)
                static_cast<const ActionMod&>(*m).action();
}

} // namespace irvo::ui
