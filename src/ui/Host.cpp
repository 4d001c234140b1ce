/*
 * Drives a tree of Nodes built from a root View: the constructor and setRoot reconcile the tree,
 * markDirty queues nodes, and scheduleUpdate posts one update() to the run loop. update() rebuilds
 * the dirty nodes shallowest first, lays out, applies scroll requests, runs appearance, syncs
 * focus with bindings, runs after-update callbacks and posts needsDisplay. Drawing either paints
 * the whole tree (draw, render) or keeps a record (drawRecorded) against which damage() and
 * uncovered() report the areas that changed. All state lives in Impl, and its shared alive flag
 * lets tasks posted to the loop notice that the host is gone.
 */
#include "ui/Host.h"

#include "ui/Backdrop.h"
#include "ui/Node.h"
#include "ui/TextEngine.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace irvo::ui {

namespace {
    // The loop in the options comes first, then the main loop; with neither, the process aborts,
    // so a Host always has a loop.
    base::RunLoop& loopFor(const HostOptions& options)
    {
        if (options.loop)
            return *options.loop;
        if (base::RunLoop* main = base::RunLoop::mainIfAny())
            return *main;
        std::fprintf(stderr, "irvo ui: a Host needs a run loop (HostOptions::loop, or a main loop)\n");
        std::abort();
    }
}

Host::Impl::Impl(Host& o, View rootView, HostOptions options)
    : owner(o)
    , loop(loopFor(options))
    , rootView(std::move(rootView))
    , size(options.size)
    , scheme(options.colorScheme)
    , visible(options.visible)
    , baseEnv(std::move(options.environment))
{
}

// Clears the alive flag first, so update and display tasks already posted find it false and do
// nothing.
Host::Impl::~Impl()
{
    *alive = false;
    if (root && visible)
        runDisappear(*root);
    root.reset();
}

void Host::Impl::scheduleUpdate()
{
    // Only one update is posted at a time; changes made during update() are taken up by its own
    // loop over dirtyNodes.
    if (updateScheduled || inUpdate)
        return;
    updateScheduled = true;
    std::weak_ptr<bool> weak = alive;
    // The lambda holds this only together with the weak alive flag, and it returns early if the
    // Impl was destroyed.
    loop.post([weak, this] {
        auto a = weak.lock();
        if (!a || !*a)
            return;
        // Off screen, what changed waits: showing the host, drawing it,
        // sizing it or an explicit update brings it up to date.
        if (!visible) {
            // Clears the flag so a later change can post again; the pending changes stay in
            // dirtyNodes until the host is shown or updated.
            updateScheduled = false;
            return;
        }
        owner.update();
    });
}

void Host::Impl::markDirty(Node* node, std::optional<Animation> animation)
{
    // The dirty flag keeps a node in dirtyNodes only once, however often it is marked.
    if (!node->dirty) {
        node->dirty = true;
        dirtyNodes.push_back(node);
    }
    // The first animation given since the last rebuild is kept; later ones do not replace it.
    if (animation && !node->dirtyAnimation)
        node->dirtyAnimation = animation;
    scheduleUpdate();
}

// Removes the node from every list that holds it by raw pointer (dirty, damaged, focused,
// hovered), so none of them points at a destroyed node.
void Host::Impl::forget(Node* node)
{
    if (node->dirty)
        std::erase(dirtyNodes, node);
    // What it drew stays in the kept picture until drawn over.
    if (recordValid && node->painted.valid && !node->painted.bounds.isEmpty())
        lostBounds.push_back(node->painted.bounds);
    std::erase(damaged, node);
    if (focused == node)
        focused = nullptr;
    std::erase(hovered, node);
}

void Host::Impl::postDisplay()
{
    if (displayPosted)
        return;
    // Several display requests before the loop runs emit needsDisplay once.
    displayPosted = true;
    std::weak_ptr<bool> weak = alive;
    loop.post([weak, this] {
        auto a = weak.lock();
        if (!a || !*a)
            return;
        displayPosted = false;
        needsDisplaySignal.emit();
    });
}

namespace {
    // The root sees the host's base environment with its current colour scheme laid over it.
    Environment rootEnvironment(const Host::Impl& h) { return h.baseEnv.with(keys::colorScheme, h.scheme); }

    // Pre-order and depth first, with attached nodes before children; nodes without an element or
    // being removed are skipped, and the first match wins.
    Node* findInSubtree(Node& n, const std::function<bool(const Node&)>& test)
    {
        if (n.el && !n.removing && test(n))
            return &n;
        for (auto& [i, a] : n.attached)
            if (Node* f = findInSubtree(*a, test))
                return f;
        for (auto& c : n.children)
            if (Node* f = findInSubtree(*c, test))
                return f;
        return nullptr;
    }

    void applyScrollRequests(Host::Impl& h)
    {
        // Moved out first, so requests queued while these run wait for the next update.
        auto requests = std::move(h.scrollRequests);
        h.scrollRequests.clear();
        bool moved = false;
        for (auto& req : requests) {
            // The shared handle may have been cleared when the reader's node went away; such
            // requests are dropped.
            Node* reader = req.reader ? *req.reader : nullptr;
            if (!reader)
                continue;
            // A request with a tag matches the element's id; otherwise it matches a searchAnchor
            // string.
            Node* target = findInSubtree(*reader, [&](const Node& n) {
                if (req.id)
                    return bool(n.el->id) && n.el->id == req.id;
                auto* m = n.el->first<StringMod>(Mod::searchAnchor);
                return m && m->value == req.anchorKey;
            });
            if (!target)
                continue;
            // The nearest enclosing scroll node does the moving; a target outside any scroll view
            // is skipped.
            Node* scroll = target->parent;
            while (scroll && scroll->kind != Kind::scroll)
                scroll = scroll->parent;
            if (!scroll || scroll->children.empty())
                continue;
            bool vertical = scroll->el->as<ScrollProps>().axis == Axis::vertical;
            Rect viewport = scroll->core();
            double viewLen = vertical ? viewport.height : viewport.width;
            double contentLen = vertical ? scroll->contentSize.height : scroll->contentSize.width;
            double start = vertical ? viewport.y : viewport.x;
            Rect tf = target->idFrame();
            // The target's position within the content. With the viewport at y 100, offset 50 and
            // the target at y 300, pos is 300 − (100 − 50) = 250.
            double pos = (vertical ? tf.y : tf.x) - (start - scroll->scrollOffset);
            double len = vertical ? tf.height : tf.width;
            double desired = pos;
            // With pos 250, len 40 and viewLen 200, center gives 250 + 20 − 100 = 170, and bottom
            // gives 250 + 40 − 200 = 90.
            if (req.anchor == ScrollAnchor::center)
                desired = pos + len / 2 - viewLen / 2;
            else if (req.anchor == ScrollAnchor::bottom)
                desired = pos + len - viewLen;
            // Kept between 0 and the furthest offset; content shorter than the viewport always
            // scrolls to 0.
            desired = std::clamp(desired, 0.0, std::max(0.0, contentLen - viewLen));
            if (desired == scroll->scrollOffset)
                continue;
            auto now = h.now();
            // The current scroll value is read before the old scroll tracks are dropped, so an
            // animated jump starts from it.
            double shown = trackValue(*scroll, Track::Prop::scroll, 0, scroll->scrollOffset, now);
            std::erase_if(scroll->tracks, [](const Track& t) { return t.prop == Track::Prop::scroll; });
            if (req.animated) {
                Track t {Track::Prop::scroll, 0, Animation::easeInOut(0.35), now};
                t.from = shown;
                t.to = desired;
                scroll->tracks.push_back(t);
            }
            // The offset jumps to its final value at once; the track only animates what is drawn.
            scroll->scrollOffset = desired;
            invalidatePlacement(*scroll);
            moved = true;
        }
        // One layout covers every scroll view moved in this pass.
        if (moved)
            layoutRoot(h);
    }

    void syncFocus(Host::Impl& h, Node& n)
    {
        // The binding is read inside an observation tracker, and the token schedules an update
        // when any value it read changes.
        if (auto* fm = n.el->first<FocusedMod>(Mod::focused); fm && fm->binding) {
            bool want = false;
            {
                // A change of the binding's source moves focus at the next update.
                base::ObservationTracker tracker;
                want = fm->binding.get();
                Host::Impl* host = &h;
                n.focusToken = base::ObservationToken(tracker.reads(), [host] { host->scheduleUpdate(); });
            }
            // True when the focused node is n or one of its descendants, found by walking up from
            // the focused node.
            bool within = false;
            for (Node* f = h.focused; f; f = f->parent)
                if (f == &n)
                    within = true;
            if (want && !within) {
                // Focus goes to the first node in the subtree that takes text input or is flagged
                // focusable; with none, focus stays unchanged.
                Node* target = findInSubtree(n, [](const Node& x) {
                    auto* fl = x.el->last<FlagMod>(Mod::focusable);
                    return x.el->has(Mod::textInput) || (fl && fl->value);
                });
                if (target)
                    h.focused = target;
            } else if (!want && within) {
                // A false binding clears focus entirely, but only if focus is inside this node.
                h.focused = nullptr;
            }
        }
        // Toolbar items and overlays hold fields too.
        for (auto& [i, a] : n.attached)
            syncFocus(h, *a);
        for (auto& c : n.children)
            syncFocus(h, *c);
    }

    // Drops finished animations and removed views whose transition ended.
    bool prune(Node& n, base::Duration now)
    {
        // Returns whether anything in the subtree is still running, which includes any ghost that
        // remains.
        bool running = false;
        std::erase_if(n.tracks, [&](const Track& t) {
            bool done = t.animation.isFinished(base::toSeconds(now - t.start));
            running = running || !done;
            return done;
        });
        if (n.tracks.empty() && !n.previousText.empty())
            n.previousText.clear();
        // A ghost is dropped once none of its appear tracks is still running, including a ghost
        // that has none.
        std::erase_if(n.ghosts, [&](const std::unique_ptr<Node>& g) {
            for (auto& t : g->tracks)
                if (t.prop == Track::Prop::appear && !t.animation.isFinished(base::toSeconds(now - t.start)))
                    return false;
            return true;
        });
        if (!n.ghosts.empty())
            running = true;
        for (auto& c : n.children)
            running = prune(*c, now) || running;
        for (auto& [i, a] : n.attached)
            running = prune(*a, now) || running;
        for (auto& g : n.ghosts)
            running = prune(*g, now) || running;
        return running;
    }
}

// Impl is built first because the root Node refers to it; the first update runs here, so the host
// is laid out before first use.
Host::Host(View root, HostOptions options)
    : m_impl(std::make_unique<Impl>(*this, std::move(root), std::move(options)))
{
    interFontAvailable();
    m_impl->root = std::make_unique<Node>(*m_impl, nullptr);
    reconcile(*m_impl->root, m_impl->rootView.element(), rootEnvironment(*m_impl), std::nullopt);
    update();
}

Host::~Host() = default;

void Host::setRoot(View root)
{
    auto& h = *m_impl;
    h.rootView = std::move(root);
    // The root node is replaced when either element is missing or its kind changed; otherwise
    // reconciling in place keeps the tree's state.
    if (!h.root->el || !h.rootView.element() || h.root->el->kind != h.rootView.element()->kind) {
        if (h.root->appeared)
            runDisappear(*h.root);
        h.root = std::make_unique<Node>(h, nullptr);
    }
    // Unlike the other root reconciles, this passes the current transaction's animation, so a root
    // change can animate.
    reconcile(*h.root, h.rootView.element(), rootEnvironment(h), currentTransactionAnimation());
    update();
}

void Host::setSize(Size size)
{
    if (m_impl->size == size)
        return;
    m_impl->size = size;
    // A new size drops the kept picture, so the next damage() asks for a full redraw.
    m_impl->invalidateRecord();
    m_impl->requestLayout();
    update();
}

Size Host::size() const { return m_impl->size; }

void Host::setColorScheme(ColorScheme scheme)
{
    auto& h = *m_impl;
    if (h.scheme == scheme)
        return;
    h.scheme = scheme;
    h.invalidateRecord();
    reconcile(*h.root, h.rootView.element(), rootEnvironment(h), std::nullopt);
    update();
}

ColorScheme Host::colorScheme() const { return m_impl->scheme; }

void Host::setVisible(bool visible)
{
    auto& h = *m_impl;
    if (h.visible == visible)
        return;
    h.visible = visible;
    // Hiding runs disappear now; showing lets the update below run appear.
    if (!visible)
        runDisappear(*h.root);
    update();
}

bool Host::isVisible() const { return m_impl->visible; }
base::RunLoop& Host::loop() const { return m_impl->loop; }

void Host::update()
{
    auto& h = *m_impl;
    if (h.inUpdate)
        return;
    h.inUpdate = true;
    h.updateScheduled = false;
    ++h.updateSerial;
    int rebuilds = 0;
    // Shallowest first, so a parent is rebuilt before its children; an entry whose flag was
    // already cleared is skipped.
    while (!h.dirtyNodes.empty()) {
        auto it = std::min_element(
            h.dirtyNodes.begin(), h.dirtyNodes.end(), [](Node* a, Node* b) { return a->depth < b->depth; });
        Node* n = *it;
        h.dirtyNodes.erase(it);
        if (!n->dirty)
            continue;
        auto anim = n->dirtyAnimation;
        n->dirtyAnimation.reset();
        if (anim)
            h.passAnimation = anim;
        if (n->kind == Kind::component)
            rebuildComponent(*n, anim);
        else
            rebuildBuilder(*n, anim);
        n->dirty = false;
        // Stops after 10000 rebuilds, leaving the remaining nodes queued.
        if (++rebuilds > 10000)
            break; // a body that keeps changing what it reads
    }
    if (h.layoutNeeded)
        layoutRoot(h);
    if (!h.scrollRequests.empty())
        applyScrollRequests(h);
    if (h.visible)
        runAppear(*h.root);
    syncFocus(h, *h.root);
    // A second layout covers changes made by appearance and focus.
    if (h.layoutNeeded)
        layoutRoot(h);
    // The callbacks run after inUpdate is cleared, so they may mark nodes or call update() again.
    auto callbacks = std::move(h.afterUpdate);
    h.afterUpdate.clear();
    h.passAnimation.reset();
    h.inUpdate = false;
    for (auto& cb : callbacks)
        cb();
    h.postDisplay();
}

bool Host::needsUpdate() const
{
    return !m_impl->dirtyNodes.empty() || m_impl->layoutNeeded || !m_impl->scrollRequests.empty();
}

Size Host::sizeThatFits(const Proposal& proposal)
{
    if (needsUpdate())
        update();
    auto& h = *m_impl;
    // Measures the root against the caller's proposal, then lays it out again at the host's own
    // size.
    ++h.measurePass;
    Size s = measure(*h.root, proposal, Flow::none);
    h.layoutNeeded = true;
    layoutRoot(h);
    return s;
}

void Host::draw(cairo_t* cr, double scale)
{
    if (needsUpdate())
        update();
    auto& h = *m_impl;
    // A new picture: its material fills are recorded afresh for the compositor.
    beginMaterialRecord(cairo_get_target(cr));
    // Curves flattened to a quarter of a device pixel: indistinguishable, and
    // cheaper to fill and stroke than cairo's default tenth.
    cairo_set_tolerance(cr, 0.25);
    // A view whose leaving ended since the last frame is not drawn again.
    prune(*h.root, h.now());
    GraphicsContext g(cr, h.scheme, scale);
    drawNode(*h.root, g, Rect {0, 0, h.size.width, h.size.height});
    drawMenu(h, g);
    prune(*h.root, h.now());
}

void Host::drawRecorded(cairo_t* cr, double scale, std::optional<Rect> area)
{
    if (needsUpdate())
        update();
    auto& h = *m_impl;
    // The inverse of the current matrix is kept; if it cannot be inverted, the record is marked
    // invalid and a plain draw is done.
    cairo_get_matrix(cr, &h.recordBase);
    if (cairo_matrix_invert(&h.recordBase) != CAIRO_STATUS_SUCCESS) {
        h.recordValid = false;
        draw(cr, scale);
        return;
    }
    // A partial drawing adds to the picture's material record rather than starting it afresh.
    if (!area)
        beginMaterialRecord(cairo_get_target(cr));
    cairo_set_tolerance(cr, 0.25);
    prune(*h.root, h.now());
    GraphicsContext g(cr, h.scheme, scale);
    g.setRecording(true);
    h.recording = true;
    // With an area, only that part of the tree is drawn into the record.
    drawNode(*h.root, g, area ? *area : Rect {0, 0, h.size.width, h.size.height});
    h.recording = false;
    drawMenu(h, g);
    // A menu in this picture makes the next damage() ask for a full redraw, even after the menu
    // closes.
    h.menuRecorded = h.menu.has_value();
    prune(*h.root, h.now());
    // Areas of forgotten nodes have now been drawn over.
    h.lostBounds.clear();
    h.recordValid = true;
}

namespace {
    // Whether the view's picture may differ from the last one drawn although
    // its description did not change: animations, timelines, spinners.
    bool movesByItself(const Node& n, base::Duration now)
    {
        if (!n.tracks.empty() || !n.ghosts.empty())
            return true;
        if (n.kind == Kind::timeline && n.timer.isValid())
            return true;
        if (n.kind == Kind::widget) {
            auto& w = n.el->as<WidgetProps>();
            // A spinner always counts, and so does any widget whose animating callback says so.
            if (w.name == "spinner" || (w.animating && w.animating(const_cast<Node&>(n))))
                return true;
        }
        (void)now;
        return false;
    }

    // Whether a view draws its content elsewhere than its frame says.
    bool movesItsContent(const Node& n)
    {
        const Element& e = *n.el;
        // Animations and transitions (coming in scaled or moved) too.
        return n.kind == Kind::scroll || !n.tracks.empty() || !n.ghosts.empty() || e.has(Mod::offset)
            || e.has(Mod::scale) || e.has(Mod::rotation) || e.has(Mod::shadow) || e.has(Mod::blur) || e.has(Mod::mask);
    }

    // Where a view that has not drawn yet will draw, in host coordinates: its
    // frame placed as its nearest ancestor that drew was, when nothing
    // between them moves what it draws; else all that ancestor drew.
    std::optional<Rect> unpaintedArea(const Node& n)
    {
        // Not laid out yet, it has no place of its own.
        if (!n.placed || n.frame.isEmpty())
            return std::nullopt;
        // Walks up to the nearest ancestor that painted something, giving up at one that moves its
        // content, since its frame no longer shows where the child lands.
        const Node* at = &n;
        while (at && (!at->painted.valid || at->painted.bounds.isEmpty())) {
            if (!at->el || movesItsContent(*at))
                at = nullptr;
            else
                at = at->parent;
        }
        // The frame is shifted by how far that ancestor's placed rectangle stood from its
        // presented one, then grown by 4 points on each side.
        if (at && at != &n && at->el && !movesItsContent(*at) && at->frame == at->painted.frame
            && !at->painted.placed.isEmpty())
            return n.frame
                .offsetBy(
                    at->painted.placed.x - at->painted.presented.x, at->painted.placed.y - at->painted.presented.y)
                .insetBy(-4, -4);
        return std::nullopt;
    }

    void collectDamage(Host::Impl& h, Node& n, Node* offscreen, std::vector<Rect>& out, base::Duration now)
    {
        if (!n.el)
            return;
        const auto& p = n.painted;
        // A node changed if anything it drew with differs from its snapshot: generation, frame,
        // scroll offset, focus, presented frame, or it moves by itself.
        const bool changed = !p.valid || p.generation != n.generation || p.frame != n.frame
            || p.scrollOffset != n.scrollOffset || p.focused != (h.focused == &n) || movesByItself(n, now)
            || (n.placed && presentedFrame(n, now) != p.presented);
        if (changed) {
            // Below a view drawn offscreen the whole of it changes.
            Node* target = offscreen ? offscreen : &n;
            // Where it drew; a view that drew nothing yet (still transparent,
            // or new) shows within its nearest ancestor that did.
            Node* where = target;
            if (auto area = !target->painted.valid ? unpaintedArea(*target) : std::nullopt) {
                out.push_back(*area);
                where = nullptr;
            }
            while (where && (!where->painted.valid || where->painted.bounds.isEmpty()))
                where = where->parent;
            if (where)
                out.push_back(where->painted.bounds);
            // Only a repeat of the last entry is skipped; a node can still appear twice in the
            // list.
            if (h.damaged.empty() || h.damaged.back() != target)
                h.damaged.push_back(target);
        }
        // Inside an offscreen ancestor, every change damages that ancestor as a whole.
        Node* below = offscreen ? offscreen : (drawsOffscreen(n) ? &n : nullptr);
        for (auto& c : n.children)
            collectDamage(h, *c, below, out, now);
        for (auto& [i, a] : n.attached)
            collectDamage(h, *a, below, out, now);
        for (auto& g : n.ghosts)
            collectDamage(h, *g, below, out, now);
    }
}

std::optional<std::vector<Rect>> Host::damage()
{
    if (needsUpdate())
        update();
    auto& h = *m_impl;
    h.damaged.clear();
    // nullopt tells the caller to redraw everything: no valid record, a menu open or recorded last
    // time, or no root.
    if (!h.recordValid || h.menu || h.menuRecorded || !h.root)
        return std::nullopt;
    // Starts with the areas of nodes forgotten since the last recorded draw.
    std::vector<Rect> out = h.lostBounds;
    collectDamage(h, *h.root, nullptr, out, h.now());
    // Not cut to the content's size: toolbar items draw above it.
    std::erase_if(out, [](const Rect& r) { return r.isEmpty(); });
    return out;
}

std::vector<Rect> Host::uncovered(const std::vector<Rect>& drawn)
{
    auto& h = *m_impl;
    std::vector<Rect> out;
    // Returns the painted bounds of damaged nodes that no drawn rectangle fully contains, then
    // clears the damaged list.
    for (Node* n : h.damaged) {
        if (!n->painted.valid)
            continue;
        const Rect& b = n->painted.bounds;
        if (b.isEmpty())
            continue;
        if (!std::ranges::any_of(drawn, [&](const Rect& d) { return d.containsRect(b); }))
            out.push_back(b);
    }
    h.damaged.clear();
    return out;
}

Bitmap Host::render(double scale, bool opaque)
{
    if (needsUpdate())
        update();
    auto& h = *m_impl;
    // Pixel sizes round up: a width of 100.3 at scale 2 gives 201 pixels.
    Bitmap b = Bitmap::create(int(std::ceil(h.size.width * scale)), int(std::ceil(h.size.height * scale)), scale);
    cairo_t* cr = cairo_create(b.surface());
    // An opaque bitmap is filled with the window background first; scaling afterwards lets draw()
    // work in points.
    if (opaque) {
        Color bg = Color::windowBackground().resolved(h.scheme);
        cairo_set_source_rgba(cr, bg.r, bg.g, bg.b, 1);
        cairo_paint(cr);
    }
    cairo_scale(cr, scale, scale);
    draw(cr, scale);
    cairo_destroy(cr);
    cairo_surface_flush(b.surface());
    return b;
}

bool Host::writePNG(const std::filesystem::path& path, double scale) { return render(scale).writePNG(path); }

bool Host::isAnimating() const
{
    auto& h = *m_impl;
    std::function<bool(const Node&)> running = [&](const Node& n) {
        if (!n.ghosts.empty() || hasRunningTracks(n, h.now()))
            return true;
        // Unlike movesByItself, a timeline counts here only when its schedule is an animation.
        if (n.kind == Kind::timeline && n.timer.isValid()
            && n.el->as<TimelineProps>().schedule.kind == TimelineSchedule::Kind::animation)
            return true;
        if (n.kind == Kind::widget) {
            auto& w = n.el->as<WidgetProps>();
            if (w.name == "spinner" || (w.animating && w.animating(const_cast<Node&>(n))))
                return true;
        }
        for (auto& c : n.children)
            if (running(*c))
                return true;
        for (auto& [i, a] : n.attached)
            if (running(*a))
                return true;
        return false;
    };
    return h.root && running(*h.root);
}

base::Signal<>& Host::needsDisplay() { return m_impl->needsDisplaySignal; }

uint64_t Host::bodyCount() const { return m_impl->bodies; }
uint64_t Host::layoutCount() const { return m_impl->layouts; }

namespace {
    // Totals across every host in the process, while bodies and layouts in Impl count per host.
    KitCounters processCounters;
    std::function<void(std::string_view)> bodyObserver;
}

KitCounters kitCounters() { return processCounters; }
void setBodyObserver(std::function<void(std::string_view)> observer) { bodyObserver = std::move(observer); }

void countBody(Host::Impl& host, std::string_view what)
{
    ++host.bodies;
    ++processCounters.bodies;
    // The observer, if one is set, sees each body counted, in every host.
    if (bodyObserver)
        bodyObserver(what);
}

void countLayout(Host::Impl& host)
{
    ++host.layouts;
    ++processCounters.layouts;
}

NodeRef Host::root() const { return NodeRef(m_impl->root.get()); }
NodeRef Host::find(const Query& q) const { return root().find(q); }
std::vector<NodeRef> Host::findAll(const Query& q) const { return root().findAll(q); }
NodeRef Host::focused() const { return NodeRef(m_impl->focused); }

std::vector<NodeRef> Host::toolbarItems() const
{
    std::vector<NodeRef> out;
    std::function<void(Node&)> walk = [&](Node& n) {
        for (auto& [i, a] : n.attached) {
            // Only children of attached nodes whose modifier at that index is a toolbar count, but
            // the walk goes into every attached node.
            if (n.el->mods[i]->kind == Mod::toolbar) {
                for (auto& c : a->children)
                    out.push_back(NodeRef(c.get()));
            }
            walk(*a);
        }
        for (auto& c : n.children)
            walk(*c);
    };
    walk(*m_impl->root);
    return out;
}

std::string Host::navigationTitle() const
{
    // The first title in pre-order wins, so an outer title comes before a deeper one.
    Node* n = findInSubtree(*m_impl->root, [](const Node& x) { return x.el->has(Mod::navigationTitle); });
    return n ? n->el->first<StringMod>(Mod::navigationTitle)->value : std::string();
}

bool Host::isMenuOpen() const { return m_impl->menu.has_value(); }

std::vector<std::string> Host::menuTitles() const
{
    std::vector<std::string> out;
    if (m_impl->menu)
        for (auto& item : m_impl->menu->items)
            if (!item.separator)
                out.push_back(item.title);
    return out;
}

bool Host::chooseMenuItem(const std::string& title)
{
    auto& h = *m_impl;
    if (!h.menu)
        return false;
    for (auto& item : h.menu->items) {
        // Separators and disabled items never match; the first enabled title match is used.
        if (!item.separator && item.enabled && item.title == title) {
            auto action = item.action;
            // The menu is closed before the action runs, so the action may open another menu.
            h.menu.reset();
            h.postDisplay();
            if (action)
                action();
            return true;
        }
    }
    return false;
}

void Host::closeMenu()
{
    m_impl->menu.reset();
    m_impl->postDisplay();
}

Bitmap renderView(View view, Size size, ColorScheme scheme, double scale, Environment environment, bool opaque)
{
    base::RunLoop* loop = base::RunLoop::mainIfAny();
    std::unique_ptr<base::RealClock> clock;
    std::unique_ptr<base::RunLoop> own;
    // Without a main loop, a loop on a real clock is made and lives only for this call.
    if (!loop) {
        clock = std::make_unique<base::RealClock>();
        own = std::make_unique<base::RunLoop>(*clock);
        loop = own.get();
    }
    // The host is created visible, so appearance runs before rendering.
    Host host(std::move(view), HostOptions {loop, scheme, size, true, std::move(environment)});
    return host.render(scale, opaque);
}

// ---- Scroll proxy -----------------------------------------------------------------

void ScrollProxy::scrollToTag(const Tag& id, ScrollAnchor anchor, bool animated) const
{
    // The shared handle travels with the request, so it is dropped if the reader's node goes away
    // before the next update applies it.
    auto handle = std::static_pointer_cast<Node*>(m_reader);
    if (!handle || !*handle)
        return;
    Node* reader = *handle;
    reader->host.scrollRequests.push_back({handle, id, {}, anchor, animated});
    reader->host.scheduleUpdate();
}

void ScrollProxy::scrollToAnchor(const std::string& key, ScrollAnchor anchor, bool animated) const
{
    auto handle = std::static_pointer_cast<Node*>(m_reader);
    if (!handle || !*handle)
        return;
    Node* reader = *handle;
    // An empty tag makes the request match by anchor string instead of by id.
    reader->host.scrollRequests.push_back({handle, Tag(), key, anchor, animated});
    reader->host.scheduleUpdate();
}

} // namespace irvo::ui
