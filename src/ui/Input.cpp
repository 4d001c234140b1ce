/*
 * Routes pointer, wheel and key input from the host into the view tree. Hit testing starts at a
 * node's outermost modifier and undoes each one in turn (offsets, scales and rotations read at the
 * host's clock, clips, overlays), down to the node's own content and its children. pointerDown
 * picks the focus, press, drag and tap targets along the hit node's ancestors and keeps them as
 * handles in the host's press state; pointerMoved and pointerUp read that state to drive drag,
 * press and hover callbacks and to fire taps. A single tap may be delayed on the run loop when a
 * double tap could follow. While a menu is open, pointer and key input go to the menu instead of
 * the tree.
 */
#include "ui/Host.h"

#include "ui/Node.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace irvo::ui {

namespace {
    // A press that moves farther than this many points from where it started is no longer a tap,
    // even if it comes back.
    constexpr double tapSlop = 4;
    // Seconds within which a second tap on the same node, less than 6 points from the first,
    // raises the tap count; also how long a single tap waits when the node has a double-tap
    // handler too.
    constexpr double doubleTapInterval = 0.3;

    Node* hitLevel(Node& n, size_t level, Point p);

    // Children are tried from last to first, so where siblings overlap the later one takes the
    // point.
    Node* hitChildren(Node& n, Point p)
    {
        for (auto it = n.children.rbegin(); it != n.children.rend(); ++it)
            if (Node* h = hitTestNode(**it, p))
                return h;
        return nullptr;
    }

    Node* hitCore(Node& n, Point p)
    {
        // Level 0 is the node's own content, in the rect recorded for it, else its frame.
        Rect r = n.levels.empty() ? n.frame : n.levels[0];
        switch (n.kind) {
        case Kind::text:
        case Kind::image:
        case Kind::shape:
        case Kind::widget:
            return r.contains(p) ? &n : nullptr;
        case Kind::scroll: {
            if (!r.contains(p))
                return nullptr;
            // Children are placed for the target offset, but an animated scroll may still show an
            // earlier one. With target 100 and shown 60, content appears 40 points lower than its
            // frames, so a point at y 240 is tested at 200.
            double shown = trackValue(n, Track::Prop::scroll, 0, n.scrollOffset, n.host.now());
            double delta = n.scrollOffset - shown;
            bool vertical = n.el->as<ScrollProps>().axis == Axis::vertical;
            Point q = vertical ? Point {p.x, p.y - delta} : Point {p.x - delta, p.y};
            return hitChildren(n, q);
        }
        default:
            return hitChildren(n, p);
        }
    }

    // Levels beyond those recorded fall back to the frame.
    Rect levelRectOf(const Node& n, size_t level) { return level < n.levels.size() ? n.levels[level] : n.frame; }

    // Level k is the node wrapped in its first k modifiers; each case maps the point through
    // modifier k-1 and recurses to level k-1. `slot` picks that modifier's animation track.
    Node* hitLevel(Node& n, size_t level, Point p)
    {
        if (level == 0)
            return hitCore(n, p);
        const Modifier& m = *n.el->mods[level - 1];
        auto now = n.host.now();
        auto slot = uint8_t(level - 1);
        switch (m.kind) {
        case Mod::offset: {
            auto& o = static_cast<const PointMod&>(m).value;
            double x = trackValue(n, Track::Prop::offsetX, slot, o.x, now),
                   y = trackValue(n, Track::Prop::offsetY, slot, o.y, now);
            return hitLevel(n, level - 1, {p.x - x, p.y - y});
        }
        case Mod::scale: {
            auto& s = static_cast<const ScaleMod&>(m);
            double sx = trackValue(n, Track::Prop::scaleX, slot, s.sx, now),
                   sy = trackValue(n, Track::Prop::scaleY, slot, s.sy, now);
            // A zero scale shrinks the level to nothing, so nothing is hit, and the division below
            // would divide by zero.
            if (std::abs(sx) < 1e-6 || std::abs(sy) < 1e-6)
                return nullptr;
            Point a = s.anchor.in(levelRectOf(n, level - 1));
            // Undoes the scale about the anchor: with anchor x 50, sx 2 and p.x 90, the inner
            // level is tested at 50 + 40 / 2 = 70.
            return hitLevel(n, level - 1, {a.x + (p.x - a.x) / sx, a.y + (p.y - a.y) / sy});
        }
        case Mod::rotation: {
            auto& r = static_cast<const RotationMod&>(m);
            // The negated angle rotates the point back by the inverse of the view's rotation.
            double rad = -trackValue(n, Track::Prop::rotation, slot, r.degrees, now) * std::numbers::pi / 180;
            Point a = r.anchor.in(levelRectOf(n, level - 1));
            double dx = p.x - a.x, dy = p.y - a.y;
            return hitLevel(
                n, level - 1,
                {a.x + dx * std::cos(rad) - dy * std::sin(rad), a.y + dx * std::sin(rad) + dy * std::cos(rad)});
        }
        case Mod::clip: {
            auto& shape = static_cast<const ShapeMod&>(m).shape;
            Rect r = levelRectOf(n, level - 1);
            // A rectangle is tested on the rect directly; other shapes go through their path.
            bool inside = shape.kind == Shape::Kind::rectangle ? r.contains(p) : shape.path(r).contains(p);
            return inside ? hitLevel(n, level - 1, p) : nullptr;
        }
        // The overlay is tried before the content it covers.
        case Mod::overlay: {
            if (Node* a = n.attachedFor(level - 1))
                if (Node* h = hitTestNode(*a, p))
                    return h;
            return hitLevel(n, level - 1, p);
        }
        // The background only gets points that the content does not take.
        case Mod::background: {
            if (Node* h = hitLevel(n, level - 1, p))
                return h;
            if (Node* a = n.attachedFor(level - 1))
                return hitTestNode(*a, p);
            return nullptr;
        }
        // Content inside still wins; otherwise the shape makes the node itself hit where it has no
        // content of its own.
        case Mod::contentShape: {
            if (Node* h = hitLevel(n, level - 1, p))
                return h;
            auto& shape = static_cast<const ShapeMod&>(m).shape;
            Rect r = levelRectOf(n, level - 1);
            bool inside = shape.kind == Shape::Kind::rectangle ? r.contains(p) : shape.path(r).contains(p);
            return inside ? &n : nullptr;
        }
        case Mod::hidden:
            return nullptr;
        default:
            return hitLevel(n, level - 1, p);
        }
    }

    template <class M> const M* modOf(const Node& n, Mod kind, size_t* index = nullptr)
    {
        if (!n.el->has(kind))
            return nullptr;
        for (size_t i = 0; i < n.el->mods.size(); ++i)
            if (n.el->mods[i]->kind == kind) {
                if (index)
                    *index = i;
                return static_cast<const M*>(n.el->mods[i].get());
            }
        return nullptr;
    }

    // The rect of the level just inside the first modifier of `kind`, so gesture points are
    // relative to what that modifier wraps. It is the frame when the node lacks the modifier.
    Rect gestureRect(const Node& n, Mod kind)
    {
        size_t index = 0;
        if (!n.el->has(kind))
            return n.frame;
        for (size_t i = 0; i < n.el->mods.size(); ++i)
            if (n.el->mods[i]->kind == kind) {
                index = i;
                break;
            }
        return levelRectOf(n, index);
    }

    // With rect origin (10, 20), start (15, 25) and now (40, 25), the value holds start (5, 5),
    // location (30, 5) and translation (25, 0).
    DragValue dragValue(const Node& n, Point start, Point now)
    {
        Rect r = gestureRect(n, Mod::drag);
        return DragValue {start - r.origin(), now - r.origin(), now - start, r.size()};
    }

    // Text input is always focusable; otherwise the last focusable flag decides.
    bool isFocusable(const Node& n)
    {
        if (n.el->has(Mod::textInput))
            return true;
        auto* f = n.el->last<FlagMod>(Mod::focusable);
        return f && f->value;
    }

    Node* nodeOf(const std::shared_ptr<Node*>& h) { return h ? *h : nullptr; }

    void fireTap(Host::Impl& h, Node& n, Point p)
    {
        auto now = h.now();
        Point local = p - gestureRect(n, Mod::tap).origin();
        auto& memory = h.lastTap;
        // The count grows only for the same node, within the interval and within 6 points of the
        // previous tap.
        bool again = memory.node && *memory.node == &n && base::toSeconds(now - memory.at) <= doubleTapInterval
            && std::hypot(p.x - memory.where.x, p.y - memory.where.y) < 6;
        int count = again ? memory.count + 1 : 1;
        memory = {n.ensureHandle(), now, p, count};
        const TapMod* single = nullptr;
        const TapMod* twice = nullptr;
        for (auto& m : n.el->mods) {
            if (m->kind != Mod::tap)
                continue;
            auto* t = static_cast<const TapMod*>(m.get());
            if (t->count == 1 && !single)
                single = t;
            if (t->count == 2 && !twice)
                twice = t;
        }
        // The count is reset to 0, so a third quick tap counts as 1 again rather than firing
        // another double tap.
        if (twice && count >= 2) {
            if (h.pendingSingleTap)
                h.pendingSingleTap->cancel();
            h.pendingSingleTap.reset();
            memory.count = 0;
            twice->action(local);
            return;
        }
        if (!single)
            return;
        // The single tap is posted to run after the interval; a second tap in time cancels it and
        // fires the double tap instead.
        if (twice) {
            // Wait to see whether a second tap follows.
            auto action = single->action;
            if (h.pendingSingleTap)
                h.pendingSingleTap->cancel();
            h.pendingSingleTap = base::WorkItem::make([action, local] { action(local); });
            h.loop.postAfter(base::seconds(doubleTapInterval), h.pendingSingleTap);
            return;
        }
        single->action(local);
    }

    // Hover targets are the hit node and its ancestors that have hover modifiers, innermost first.
    // Nodes that dropped out are told false, new ones true; continuous hover gets every move with
    // a point relative to its gesture rect. With `inside` false the list is empty, so every
    // hovered node is told it was left.
    void updateHover(Host::Impl& h, Point p, bool inside)
    {
        std::vector<Node*> now;
        if (inside && h.root) {
            for (Node* n = hitTestNode(*h.root, p); n; n = n->parent)
                if (n->el->has(Mod::hover) || n->el->has(Mod::continuousHover))
                    now.push_back(n);
        }
        auto old = h.hovered;
        h.hovered = now;
        for (Node* n : old) {
            if (std::find(now.begin(), now.end(), n) != now.end())
                continue;
            for (auto& m : n->el->mods) {
                if (m->kind == Mod::hover)
                    static_cast<const HoverMod&>(*m).action(false);
                else if (m->kind == Mod::continuousHover)
                    static_cast<const ContinuousHoverMod&>(*m).action(HoverPhase {false, {}});
            }
        }
        for (Node* n : now) {
            bool entered = std::find(old.begin(), old.end(), n) == old.end();
            for (auto& m : n->el->mods) {
                if (m->kind == Mod::hover && entered)
                    static_cast<const HoverMod&>(*m).action(true);
                else if (m->kind == Mod::continuousHover)
                    static_cast<const ContinuousHoverMod&>(*m).action(
                        HoverPhase {true, p - gestureRect(*n, Mod::continuousHover).origin()});
            }
        }
    }

    // Rows start 5 points below the menu's top, 22 tall for items and 11 for separators. With the
    // top at 100 and items [item, separator, item], rows span 105–127, 127–138 and 138–160, so y
    // 140 gives row 2; a separator gives -1.
    int menuRowAt(const Host::Impl::OpenMenu& menu, Point p)
    {
        if (!menu.frame.contains(p))
            return -1;
        double y = menu.frame.y + 5;
        for (size_t i = 0; i < menu.items.size(); ++i) {
            double hgt = menu.items[i].separator ? 11 : 22;
            if (p.y >= y && p.y < y + hgt)
                return menu.items[i].separator ? -1 : int(i);
            y += hgt;
        }
        return -1;
    }

    // Depth first, children in order: the first enabled node whose last shortcut modifier matches.
    Node* findShortcut(Node& n, KeyboardShortcut s)
    {
        if (auto* m = n.el->last<NumberMod>(Mod::shortcut); m && int(m->value) == int(s) && n.isEnabled())
            return &n;
        for (auto& c : n.children)
            if (Node* f = findShortcut(*c, s))
                return f;
        return nullptr;
    }

    bool fireControlAction(Node& n)
    {
        // The shortcut sits on a button component; its press action is inside.
        if (auto* info = n.control(); info && info->action) {
            info->action();
            return true;
        }
        return false;
    }
}

// Bindings on the old focus's ancestors are set false, then those on the new focus's ancestors
// true, so a binding that is an ancestor of both stays true.
void Host::Impl::focus(Node* target)
{
    if (focused == target)
        return;
    Node* old = focused;
    focused = target;
    auto isAncestor = [](Node* a, Node* of) {
        for (Node* x = of; x; x = x->parent)
            if (x == a)
                return true;
        return false;
    };
    for (Node* x = old; x; x = x->parent)
        if (auto* fm = x->el->first<FocusedMod>(Mod::focused);
            fm && fm->binding && !isAncestor(x, target) && fm->binding.get())
            fm->binding.set(false);
    for (Node* x = target; x; x = x->parent)
        if (auto* fm = x->el->first<FocusedMod>(Mod::focused); fm && fm->binding && !fm->binding.get())
            fm->binding.set(true);
    postDisplay();
}

Node* hitTestNode(Node& n, Point p)
{
    // An unplaced, removing or hidden node, or one with hit testing off, takes no point, and
    // neither does anything inside it.
    if (!n.placed || n.removing || !n.el || n.el->has(Mod::hidden))
        return nullptr;
    if (auto* ht = n.el->last<FlagMod>(Mod::hitTesting); ht && !ht->value)
        return nullptr;
    return hitLevel(n, n.el->mods.size(), p);
}

Point toLocal(const Node& node, Point p) { return p - node.frame.origin(); }

// With a menu open, a press outside it closes the menu; a press inside only highlights a row and
// records a press for pointerUp.
void Host::pointerDown(Point p, bool secondaryButton)
{
    auto& h = *m_impl;
    if (h.menu) {
        int row = menuRowAt(*h.menu, p);
        if (row < 0 && !h.menu->frame.contains(p)) {
            closeMenu();
            return;
        }
        h.menu->highlighted = row;
        h.press = Impl::Press {};
        h.press->start = h.press->last = p;
        return;
    }
    h.press.reset();
    Node* hit = h.root ? hitTestNode(*h.root, p) : nullptr;
    if (!hit)
        return;
    // The nearest context menu at or above the hit opens at the point; no press is recorded.
    if (secondaryButton) {
        for (Node* n = hit; n; n = n->parent)
            if (auto* cm = n->el->first<ViewsMod>(Mod::contextMenu)) {
                openPopupMenu(h, Rect {p.x, p.y, 0, 0}, cm->views);
                return;
            }
        return;
    }
    Impl::Press press;
    press.start = press.last = p;
    Node* focusTarget = nullptr;
    Node *pressNode = nullptr, *dragNode = nullptr, *tapNode = nullptr;
    // Disabled nodes can still take focus but no gestures. A press modifier ends the search only
    // when no drag or tap was found below it, so a drag inside a button leaves the button's press
    // unused.
    for (Node* n = hit; n; n = n->parent) {
        if (!focusTarget && isFocusable(*n))
            focusTarget = n;
        if (!n->isEnabled())
            continue;
        if (n->el->has(Mod::press) && !pressNode && !dragNode && !tapNode) {
            pressNode = n;
            break;
        }
        if (n->el->has(Mod::drag) && !dragNode)
            dragNode = n;
        if (n->el->has(Mod::tap) && !tapNode)
            tapNode = n;
    }
    if (focusTarget)
        h.focus(focusTarget);
    if (focusTarget && focusTarget->el->has(Mod::textInput)) {
        if (auto* ti = focusTarget->el->first<TextInputMod>(Mod::textInput); ti && ti->placeCaret)
            ti->placeCaret(p - focusTarget->frame.origin());
    }
    if (pressNode) {
        press.pressTarget = pressNode->ensureHandle();
        if (auto* pm = pressNode->el->first<PressMod>(Mod::press); pm && pm->onPressed)
            pm->onPressed(true);
    }
    if (dragNode) {
        press.dragTarget = dragNode->ensureHandle();
        auto* dm = dragNode->el->first<DragMod>(Mod::drag);
        // A zero minimum distance starts the drag at once, with zero translation.
        if (dm && dm->gesture.minimumDistance <= 0) {
            press.dragging = true;
            if (dm->gesture.onChanged)
                dm->gesture.onChanged(dragValue(*dragNode, p, p));
        }
    }
    if (tapNode)
        press.target = tapNode->ensureHandle();
    h.press = std::move(press);
}

void Host::pointerMoved(Point p)
{
    auto& h = *m_impl;
    if (h.menu) {
        h.menu->highlighted = menuRowAt(*h.menu, p);
        h.postDisplay();
        return;
    }
    // Without a press in progress a move only updates hover.
    if (!h.press) {
        updateHover(h, p, true);
        return;
    }
    auto& press = *h.press;
    press.last = p;
    double dist = std::hypot(p.x - press.start.x, p.y - press.start.y);
    if (dist > tapSlop)
        press.movedTooFar = true;
    if (Node* d = nodeOf(press.dragTarget)) {
        auto* dm = d->el->first<DragMod>(Mod::drag);
        if (dm && !press.dragging && dist >= dm->gesture.minimumDistance)
            press.dragging = true;
        if (dm && press.dragging && dm->gesture.onChanged)
            dm->gesture.onChanged(dragValue(*d, press.start, p));
    }
    if (Node* pn = nodeOf(press.pressTarget)) {
        // The press stays inside within 8 points beyond the frame; onPressed is called only when
        // that changes.
        bool inside = pn->frame.insetBy(-8, -8).contains(p);
        if (inside != press.pressedInside) {
            press.pressedInside = inside;
            if (auto* pm = pn->el->first<PressMod>(Mod::press); pm && pm->onPressed)
                pm->onPressed(inside);
        }
    }
}

void Host::pointerUp(Point p)
{
    auto& h = *m_impl;
    if (h.menu) {
        int row = menuRowAt(*h.menu, p);
        bool moved = h.press && std::hypot(p.x - h.press->start.x, p.y - h.press->start.y) > tapSlop;
        h.press.reset();
        // Only an enabled item is chosen; releasing on a separator or outside leaves the menu
        // open.
        if (row >= 0 && (moved || h.menu->frame.contains(p))) {
            auto& item = h.menu->items[size_t(row)];
            if (item.enabled)
                chooseMenuItem(item.title);
        }
        return;
    }
    if (!h.press)
        return;
    // The press state is cleared before any callback runs, so callbacks that send more input see
    // no press in progress.
    auto press = std::move(*h.press);
    h.press.reset();
    // Callbacks run in order: the drag ends, then the press, then the tap.
    if (Node* d = nodeOf(press.dragTarget); d && press.dragging) {
        if (auto* dm = d->el->first<DragMod>(Mod::drag); dm && dm->gesture.onEnded)
            dm->gesture.onEnded(dragValue(*d, press.start, p));
    }
    if (Node* pn = nodeOf(press.pressTarget)) {
        auto* pm = pn->el->first<PressMod>(Mod::press);
        if (pm && pm->onPressed && press.pressedInside)
            pm->onPressed(false);
        pn = nodeOf(press.pressTarget); // the press change may have rebuilt it
        if (pn && press.pressedInside) {
            pm = pn->el->first<PressMod>(Mod::press);
            // A node action takes precedence over a plain action.
            if (pm && pm->nodeAction)
                pm->nodeAction(*pn);
            else if (pm && pm->action)
                pm->action();
        }
    }
    // The tap fires only if the pointer never moved beyond the slop.
    if (Node* t = nodeOf(press.target); t && !press.movedTooFar)
        fireTap(h, *t, p);
}

void Host::pointerExited() { updateHover(*m_impl, {}, false); }

namespace {
    // Scroll views under a point, innermost last: the wheel goes to the scroll
    // view under the pointer whether or not content there takes clicks.
    void scrollViewsAt(Node& n, Point p, std::vector<Node*>& out)
    {
        if (!n.placed || n.removing || n.el->has(Mod::hidden))
            return;
        if (n.kind == Kind::scroll) {
            if (!n.core().contains(p))
                return;
            out.push_back(&n);
        }
        for (auto& c : n.children)
            scrollViewsAt(*c, p, out);
        for (auto& [i, a] : n.attached)
            scrollViewsAt(*a, p, out);
    }
}

void Host::scrollWheel(Point p, double dx, double dy)
{
    auto& h = *m_impl;
    std::vector<Node*> scrolls;
    if (h.root)
        scrollViewsAt(*h.root, p, scrolls);
    // Innermost first; a view on the other axis or already at its limit lets the wheel pass to the
    // one outside it.
    for (auto it = scrolls.rbegin(); it != scrolls.rend(); ++it) {
        Node* n = *it;
        if (n->kind != Kind::scroll)
            continue;
        bool vertical = n->el->as<ScrollProps>().axis == Axis::vertical;
        double delta = vertical ? dy : dx;
        if (delta == 0)
            continue;
        Rect viewport = n->core();
        double maxOffset
            = std::max(0.0, vertical ? n->contentSize.height - viewport.height : n->contentSize.width - viewport.width);
        // Content 1000 tall in a 300-point viewport allows offsets up to 700, so offset 680 with
        // dy 50 becomes 700.
        double next = std::clamp(n->scrollOffset + delta, 0.0, maxOffset);
        if (next == n->scrollOffset)
            continue;
        // A wheel step replaces any running scroll animation, and the layout is updated at once
        // rather than on the next turn.
        std::erase_if(n->tracks, [](const Track& t) { return t.prop == Track::Prop::scroll; });
        n->scrollOffset = next;
        invalidatePlacement(*n);
        h.requestLayout();
        update();
        return;
    }
}

bool Host::keyDown(const KeyEvent& key)
{
    auto& h = *m_impl;
    // An open menu takes every key, handled or not.
    if (h.menu) {
        auto& menu = *h.menu;
        if (key.key == "Escape") {
            closeMenu();
        } else if (key.key == "Down" || key.key == "Up") {
            int n = int(menu.items.size()), i = menu.highlighted;
            for (int step = 0; step < n; ++step) {
                // The highlight wraps and skips separators and disabled items; from no highlight
                // (-1), Down goes to row 0.
                i = key.key == "Down" ? (i + 1) % n : (i - 1 + n) % n;
                if (!menu.items[size_t(i)].separator && menu.items[size_t(i)].enabled)
                    break;
            }
            menu.highlighted = i;
            h.postDisplay();
        } else if (key.key == "Return" && menu.highlighted >= 0) {
            chooseMenuItem(menu.items[size_t(menu.highlighted)].title);
        }
        return true;
    }
    // From the focused node (or the root) outward, each node's key handlers are tried latest
    // first; the first that returns true ends the search.
    Node* start = h.focused ? h.focused : h.root.get();
    for (Node* n = start; n; n = n->parent) {
        if (!n->el->has(Mod::keyPress))
            continue;
        auto mods = n->el->mods; // a handler may rebuild the node
        for (auto it = mods.rbegin(); it != mods.rend(); ++it)
            if ((*it)->kind == Mod::keyPress && static_cast<const KeyPressMod&>(**it).handler(key))
                return true;
    }
    // An unhandled Return or Escape falls back to the button marked as default or cancel action.
    if (key.key == "Return" || key.key == "Escape") {
        Node* b = findShortcut(
            *h.root, key.key == "Return" ? KeyboardShortcut::defaultAction : KeyboardShortcut::cancelAction);
        if (b && fireControlAction(*b))
            return true;
    }
    return false;
}

void Host::insertText(const std::string& text)
{
    auto& h = *m_impl;
    // Text goes to the nearest text input at or above the focus; with no focus it is dropped.
    for (Node* n = h.focused; n; n = n->parent)
        if (auto* ti = n->el->first<TextInputMod>(Mod::textInput)) {
            ti->insert(text);
            return;
        }
}

void Host::click(Point p)
{
    pointerDown(p);
    pointerUp(p);
}

void Host::doubleClick(Point p)
{
    // The second click lands within the double-tap interval unless the clock moves on between
    // them, so it counts as a double tap.
    click(p);
    click(p);
}

void Host::drag(Point from, Point to, int steps)
{
    pointerDown(from);
    // From 0 to 100 in 4 steps the pointer moves to 25, 50, 75 and 100, then is released at `to`.
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        double t = double(i) / steps;
        pointerMoved({from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    pointerUp(to);
}

void Host::hover(Point p) { pointerMoved(p); }

bool Host::pressKey(const std::string& key, KeyModifiers modifiers) { return keyDown(KeyEvent {key, modifiers, {}}); }

NodeRef Host::hitTest(Point p) const { return NodeRef(m_impl->root ? hitTestNode(*m_impl->root, p) : nullptr); }

} // namespace irvo::ui
