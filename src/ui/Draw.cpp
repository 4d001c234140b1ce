/*
 * Draws a tree of UI nodes with cairo, including per-node transitions, offscreen effects and the
 * host's popup menu. drawNode is the entry for each node: it handles culling, appear transitions
 * and painted-bounds recording, then calls drawLevel at the outermost modifier. drawLevel applies
 * the element's modifiers one level at a time down to level 0, where drawCore draws the node's own
 * content or its children. Shadows, blurs, saturation, shaders and out-of-focus content
 * transitions rasterize a level into a Bitmap, filter it and paste it back through the current
 * matrix. Animated values are read with trackValue from the node's tracks, keyed by property and
 * slot. While the context records, beginPainted, paints and endPainted collect in host coordinates
 * the area each node and its subtree drew.
 */
#include "ui/Node.h"
#include "ui/Symbols.h"
#include "ui/TextEngine.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <optional>
#include <span>

namespace irvo::ui {

// An accent colour takes the environment's tint when one is set, keeping the accent's own alpha
// through opacity(c.a). Every other colour, and an accent with no tint, resolves in the node's
// scheme.
Color resolveColor(const Color& c, const Node& node)
{
    if (c.sys == Color::System::accent) {
        if (auto tint = node.env.get(keys::tint))
            return tint->resolved(node.scheme()).opacity(c.a);
    }
    return c.resolved(node.scheme());
}

Color resolveForeground(const Node& node)
{
    // A plain colour keeps the paint's alpha. A gradient gives its first stop's colour. Any other
    // paint kind, or no foreground at all, falls back to primary in the node's scheme.
    if (auto fg = node.env.get(keys::foreground)) {
        switch (fg->kind()) {
        case Paint::Kind::color:
            return resolveColor(fg->color(), node).opacity(fg->alpha());
        case Paint::Kind::linear:
        case Paint::Kind::radial:
        case Paint::Kind::angular:
            // A gradient with no stops breaks out and falls through to the primary colour below.
            if (!fg->gradient().stops.empty())
                return resolveColor(fg->gradient().stops.front().color, node);
            break;
        default:
            break;
        }
    }
    return Color::primary().resolved(node.scheme());
}

Font resolveFont(const Node& node) { return effectiveFont(node.env); }

// Keeps the last target of each slot in widgetTargets. When the target changes, it starts a track
// from the value shown now to the new target, and returns the animated value at this moment. The
// first call for a slot only records the target, because NaN marks a slot that has not been seen
// yet.
double widgetValue(Node& node, uint8_t slot, double target, const Animation& animation)
{
    // New slots are filled with NaN, so a slot's first call never starts an animation.
    if (node.widgetTargets.size() <= slot)
        node.widgetTargets.resize(slot + 1, std::nan(""));
    double& last = node.widgetTargets[slot];
    auto now = node.host.now();
    if (!std::isnan(last) && last != target) {
        // Reads the value shown now, with any running track included. A retarget in mid-animation
        // therefore continues from where the value currently is instead of jumping back.
        double from = trackValue(node, Track::Prop::widget, slot, last, now);
        // Drops the slot's earlier widget track, so each slot has at most one. When animation is
        // disabled this removal alone makes the value jump straight to the target.
        std::erase_if(node.tracks, [&](const Track& t) { return t.prop == Track::Prop::widget && t.slot == slot; });
        if (!currentTransactionDisablesAnimation()) {
            Track t {Track::Prop::widget, slot, animation, now};
            t.from = from;
            t.to = target;
            node.tracks.push_back(t);
            // Asks for a frame so the new track starts moving.
            node.host.postDisplay();
        }
    }
    last = target;
    return trackValue(node, Track::Prop::widget, slot, target, now);
}

namespace {
    // Declared ahead because the offscreen helpers below call back into drawLevel, and drawLevel
    // in turn uses them.
    void drawLevel(Node& n, size_t level, GraphicsContext& g, const Rect& clip);
    // What an offscreen pass draws, in a context at full opacity, in the
    // coordinates of the context it was called from.
    using Content = std::function<void(GraphicsContext&)>;
    void drawBlurred(GraphicsContext& g, const Rect& area, double radius, double alpha, const Content& content);

    // Maps a level's rect, which is stored relative to the laid-out frame, onto the presented
    // frame: offsets and size scale by presented/frame. For example, frame {0,0,100,50}, presented
    // {10,0,200,50} and level {10,5,80,40} give sx 2, sy 1 and the result {30,5,160,40}. A
    // zero-size frame uses scale 1, and a missing level uses the frame itself.
    Rect levelRect(const Node& n, size_t level, const Rect& presented)
    {
        const Rect& l = level < n.levels.size() ? n.levels[level] : n.frame;
        const Rect& f = n.frame;
        if (presented == f)
            return l;
        double sx = f.width > 0 ? presented.width / f.width : 1;
        double sy = f.height > 0 ? presented.height / f.height : 1;
        return {presented.x + (l.x - f.x) * sx, presented.y + (l.y - f.y) * sy, l.width * sx, l.height * sy};
    }

    struct DrawState {
        Rect presented;
    };

    // The box around `r` through `m`.
    Rect boxThrough(const cairo_matrix_t& m, const Rect& r)
    {
        // Infinite starting bounds let the first corner set them.
        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        // All four corners are transformed, because under rotation any of them can become the
        // extreme in x or y.
        for (const Point& c :
             {Point {r.x, r.y}, Point {r.maxX(), r.y}, Point {r.x, r.maxY()}, Point {r.maxX(), r.maxY()}}) {
            double x = c.x, y = c.y;
            cairo_matrix_transform_point(&m, &x, &y);
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
        return {x0, y0, x1 - x0, y1 - y0};
    }

    // `r` in the current drawing's coordinates, as the host's own: the box
    // around it through any scale, rotation or offset on the way.
    Rect inHost(const Node& n, GraphicsContext& g, const Rect& r)
    {
        // Composes the context's matrix followed by the host's recordBase, so the result is in the
        // host's own coordinates.
        cairo_matrix_t m;
        cairo_get_matrix(g.cairo(), &m);
        cairo_matrix_multiply(&m, &m, &n.host.recordBase);
        return boxThrough(m, r);
    }

    // Notes that the view draws in `r` (widened by `margin` for antialiasing,
    // focus rings and the like).
    void paints(Node& n, GraphicsContext& g, const Rect& r, double margin)
    {
        // Only recording contexts collect bounds; plain drawing skips the matrix work.
        if (!g.recording())
            return;
        const Rect b = inHost(n, g, r).insetBy(-margin, -margin);
        // The bounds grow by union across calls in one drawing, and beginPainted resets them to
        // empty first.
        n.painted.bounds = n.painted.bounds.isEmpty() ? b : n.painted.bounds.united(b);
    }

    // Snapshots the state the painted record is taken with (generation, frame, presented frame,
    // scroll offset, focus) and clears the bounds so that paints can grow them again.
    void beginPainted(Node& n, const Rect& presented)
    {
        auto& p = n.painted;
        p.valid = true;
        p.generation = n.generation;
        p.frame = n.frame;
        p.presented = presented;
        p.scrollOffset = n.scrollOffset;
        p.focused = n.host.focused == &n;
        p.bounds = {};
    }

    // Folds the painted bounds of children, ghosts and attached nodes into this node's own bounds.
    // A child whose record is invalid or empty adds nothing.
    void endPainted(Node& n, GraphicsContext& g, const Rect& presented)
    {
        Rect under;
        auto add = [&](const Node& c) {
            if (c.painted.valid && !c.painted.bounds.isEmpty())
                under = under.isEmpty() ? c.painted.bounds : under.united(c.painted.bounds);
        };
        for (auto& c : n.children)
            add(*c);
        for (auto& gh : n.ghosts)
            add(*gh);
        // A scroll view shows its content within itself only.
        if (n.kind == Kind::scroll && !under.isEmpty())
            under = under.intersection(inHost(n, g, presented).insetBy(-4, -4));
        for (auto& [i, a] : n.attached)
            add(*a);
        if (!under.isEmpty())
            n.painted.bounds = n.painted.bounds.isEmpty() ? under : n.painted.bounds.united(under);
    }

    // Children draw in order unless any of them has a zIndex. In that case they are stably sorted
    // by their last zIndex value, with 0 as the default, and ties keep their child order: A(z 1),
    // B(none), C(z -1) draw as C, B, A. Ghosts always draw after all children, unsorted, and so
    // end up on top.
    void drawChildren(Node& n, GraphicsContext& g, const Rect& clip)
    {
        bool z = false;
        for (auto& c : n.children)
            if (c->el->has(Mod::zIndex))
                z = true;
        if (!z) {
            for (auto& c : n.children)
                drawNode(*c, g, clip);
        } else {
            std::vector<Node*> order;
            for (auto& c : n.children)
                order.push_back(c.get());
            auto zOf = [](Node* x) {
                auto* m = x->el->last<NumberMod>(Mod::zIndex);
                return m ? m->value : 0.0;
            };
            std::stable_sort(order.begin(), order.end(), [&](Node* a, Node* b) { return zOf(a) < zOf(b); });
            for (Node* c : order)
                drawNode(*c, g, clip);
        }
        for (auto& gh : n.ghosts)
            drawNode(*gh, g, clip);
    }

    const Transition* transitionOf(const Node& n)
    {
        // The last transition modifier on the element wins.
        auto* m = n.el->last<TransitionMod>(Mod::transition);
        return m ? &m->transition : nullptr;
    }

    // Applies a transition at progress p (1 = in place); returns the opacity
    // factor and raises `blur` to the radius it blurs the view by.
    double applyTransition(const Transition& t, double p, bool removing, const Rect& r, cairo_t* cr, double& blur)
    {
        // p runs from 0 (fully out) to 1 (in place). Transforms go straight onto cr and are not
        // undone here, so the caller must save and restore around the call.
        switch (t.kind) {
        case Transition::Kind::identity:
            return 1;
        case Transition::Kind::opacity:
            return std::clamp(p, 0.0, 1.0);
        case Transition::Kind::scale: {
            // Interpolates from t.scale at p 0 to 1 at p 1 around the anchor. The clamp to 1e-4
            // keeps the matrix invertible.
            double s = t.scale + (1 - t.scale) * p;
            Point a = t.anchor.in(r);
            cairo_translate(cr, a.x, a.y);
            cairo_scale(cr, std::max(s, 1e-4), std::max(s, 1e-4));
            cairo_translate(cr, -a.x, -a.y);
            return 1;
        }
        case Transition::Kind::move: {
            double dx = 0, dy = 0;
            // Only the first matching edge counts, checked top, bottom, leading, then trailing.
            // For example, top with a height of 40 at p 0.25 translates by dy −30.
            if (has(t.edge, Edges::top))
                dy = -r.height;
            else if (has(t.edge, Edges::bottom))
                dy = r.height;
            else if (has(t.edge, Edges::leading))
                dx = -r.width;
            else if (has(t.edge, Edges::trailing))
                dx = r.width;
            cairo_translate(cr, dx * (1 - p), dy * (1 - p));
            return 1;
        }
        case Transition::Kind::offset:
            cairo_translate(cr, t.offset.x * (1 - p), t.offset.y * (1 - p));
            return 1;
        case Transition::Kind::combined: {
            // The parts compose their transforms in order and multiply their opacities. Blur keeps
            // the largest radius among them.
            double o = 1;
            for (auto& part : t.parts)
                o *= applyTransition(part, p, removing, r, cr, blur);
            return o;
        }
        case Transition::Kind::asymmetric:
            // parts[0] applies while inserting and parts[1] while removing. Any other part count
            // behaves as identity.
            if (t.parts.size() == 2)
                return applyTransition(t.parts[removing ? 1 : 0], p, removing, r, cr, blur);
            return 1;
        case Transition::Kind::modifier: {
            if (!t.effect)
                return 1;
            // The effect is called with 1 − p, so 0 means in place. Scale is clamped as in the
            // scale case.
            const auto e = t.effect(1 - p);
            Point a = e.anchor.in(r);
            cairo_translate(cr, a.x, a.y);
            cairo_scale(cr, std::max(e.scaleX, 1e-4), std::max(e.scaleY, 1e-4));
            cairo_translate(cr, -a.x, -a.y);
            blur = std::max(blur, e.blur);
            return std::clamp(e.opacity, 0.0, 1.0);
        }
        }
        return 1;
    }

    // How far content out of focus is blurred, for a font size: a few points.
    double contentBlur(double pointSize) { return std::clamp(pointSize * 0.22, 1.0, 8.0); }

    ContentTransition contentTransitionOf(const Node& n)
    {
        // Walks up from the node through its parents. A component's own modifier still counts, but
        // the walk stops there, so settings above a component never reach inside it. The default
        // is opacity.
        for (const Node* x = &n; x && x->el; x = x->parent) {
            if (auto* m = x->el->last<ContentTransitionMod>(Mod::contentTransition))
                return m->transition;
            if (x->kind == Kind::component)
                break;
        }
        return ContentTransition::opacity;
    }

    void drawText(Node& n, GraphicsContext& g, const Rect& r)
    {
        // p is the content track's progress, from 0 to 1. Without a previous string, or once the
        // track is done, only the current layout is drawn.
        if (!n.textLayout)
            return;
        cairo_t* cr = g.cairo();
        Color c = resolveForeground(n).opacity(g.opacity());
        auto now = n.host.now();
        double p = trackValue(n, Track::Prop::content, 0, 1, now);
        if (p >= 1 || n.previousText.empty()) {
            n.textLayout->draw(cr, r.origin(), c);
            return;
        }
        ContentTransition kind = contentTransitionOf(n);
        if (kind == ContentTransition::identity) {
            n.textLayout->draw(cr, r.origin(), c);
            return;
        }
        TextStyle style;
        style.font = effectiveFont(n.env);
        style.lineLimit = 1;
        // The old text is laid out on one line at unlimited width, in the node's current font.
        auto before = TextLayout::make(n.previousText, style, infinity);
        const bool numeric = kind == ContentTransition::numericText || kind == ContentTransition::numericTextCountsDown;
        double shift = 0;
        if (numeric)
            shift = r.height * 0.5 * (kind == ContentTransition::numericTextCountsDown ? -1 : 1);
        // Numbers and interpolated text go out of focus as they leave and come
        // into it as they arrive; a plain cross-fade stays sharp.
        const double blur = numeric || kind == ContentTransition::interpolate ? contentBlur(style.font.pointSize) : 0;
        // Covers the wider of the two strings so that neither is cut horizontally.
        const double width = std::max(r.width, before->size().width);
        cairo_save(cr);
        // Horizontally the clip is widened by the blur's spread so that soft edges show.
        // Vertically it stays within a point of the line, so rolling digits are cut there.
        cairo_rectangle(cr, r.x - 2 - blur * 2, r.y - 1, width + 4 + blur * 4, r.height + 2);
        cairo_clip(cr);
        auto layer = [&](const TextLayout& text, Point at, double amount, double alpha) {
            const Rect area {at.x - 1, at.y, text.size().width + 2, text.size().height};
            drawBlurred(g, area, blur * amount, alpha, [&](GraphicsContext& sub) { text.draw(sub.cairo(), at, c); });
        };
        // Rolling numbers leave a little ahead of the new ones, so that none
        // is left to be cut by the line's edge as it rolls out.
        layer(*before, {r.x, r.y - shift * p}, p, numeric ? std::max(0.0, 1 - 1.4 * p) : 1 - p);
        layer(*n.textLayout, {r.x, r.y + shift * (1 - p)}, 1 - p, p);
        cairo_restore(cr);
    }

    // What the running symbol effects of an image do to its glyph now.
    struct SymbolLook {
        double scale = 1;
        double opacity = 1;
        std::vector<double> layers; // variable colour's, by layer
        bool replaces = false; // a "replace" effect is active
    };
    // replaces is set by any flagged symbolEffect modifier whose parsed kind is replace. Then
    // every unfinished effect track whose slot indexes a symbolEffect modifier multiplies in its
    // scale and opacity. A variableColor effect sets one opacity per symbol layer, and a later
    // such track overwrites the values of an earlier one.
    SymbolLook symbolLook(const Node& n, const std::string& symbol, base::Duration now)
    {
        SymbolLook look;
        if (!n.el->has(Mod::symbolEffect))
            return look;
        for (auto& m : n.el->mods)
            if (m->kind == Mod::symbolEffect && static_cast<const StringMod&>(*m).flag
                && SymbolEffect::parse(static_cast<const StringMod&>(*m).value).kind == SymbolEffect::Kind::replace)
                look.replaces = true;
        for (auto& t : n.tracks) {
            // A track's slot is an index into the element's modifiers; slots past the end are
            // ignored.
            if (t.prop != Track::Prop::effect || t.slot >= n.el->mods.size())
                continue;
            const Modifier& m = *n.el->mods[t.slot];
            if (m.kind != Mod::symbolEffect)
                continue;
            const double elapsed = base::toSeconds(now - t.start);
            if (t.animation.isFinished(elapsed))
                continue;
            const SymbolEffect effect = SymbolEffect::parse(static_cast<const StringMod&>(m).value);
            look.scale *= effect.scale(elapsed);
            look.opacity *= effect.opacity(elapsed);
            if (effect.kind == SymbolEffect::Kind::variableColor) {
                const int count = symbolLayerCount(symbol);
                look.layers.assign(size_t(count), 1.0);
                for (int i = 0; i < count; ++i)
                    look.layers[size_t(i)] = effect.layerOpacity(elapsed, i, count);
            }
        }
        return look;
    }

    void drawImage(Node& n, GraphicsContext& g, const Rect& r)
    {
        // Symbols take the first branch. Bitmaps are drawn either as a template mask or as they
        // are.
        auto& img = n.el->as<ImageProps>();
        Color fg = resolveForeground(n).opacity(g.opacity());
        if (!img.symbol.empty()) {
            Color primary = fg, secondary = fg;
            auto mode = n.env.get(keys::symbolRenderingMode);
            // The palette is used only when the mode is palette and a palette is set. In
            // hierarchical mode the secondary colour is the foreground at half opacity.
            if (auto palette = n.env.get(keys::symbolPalette); palette && mode == SymbolRenderingMode::palette) {
                primary = resolveColor(palette->first, n).opacity(g.opacity());
                secondary = resolveColor(palette->second, n).opacity(g.opacity());
            } else if (mode == SymbolRenderingMode::hierarchical) {
                secondary = fg.opacity(0.5);
            }
            FontWeight weight = effectiveFont(n.env).fontWeight;
            const auto now = n.host.now();
            const SymbolLook look = symbolLook(n, img.symbol, now);
            primary = primary.opacity(look.opacity);
            secondary = secondary.opacity(look.opacity);
            // Scales r about its centre, so effect scaling never moves the glyph.
            auto scaled = [&](double s) {
                double w = r.width * s, h = r.height * s;
                return Rect {r.midX() - w / 2, r.midY() - h / 2, w, h};
            };
            const Rect box = scaled(look.scale);
            // Without a previous symbol the content track is not read at all, and p counts as
            // done.
            double p = n.previousText.empty() ? 1 : trackValue(n, Track::Prop::content, 0, 1, now);
            const ContentTransition kind = p < 1 ? contentTransitionOf(n) : ContentTransition::identity;
            if (p >= 1 || kind == ContentTransition::identity) {
                drawSymbolInto(g.cairo(), img.symbol, box, primary, secondary, weight, look.layers);
                return;
            }
            // A change of symbol: the old glyph fades out as the new one fades in;
            // replacing, the old one also shrinks and blurs away as the new one
            // grows into focus.
            const bool replace = kind == ContentTransition::symbolReplace || look.replaces;
            const double blur = replace ? contentBlur(r.height * 0.8) : 0;
            const std::string before = n.previousText;
            auto glyph = [&](const std::string& name, double s, double amount, std::span<const double> layers) {
                const Rect at = replace ? scaled(look.scale * s) : box;
                drawBlurred(g, at, blur * amount, 1 - amount, [&](GraphicsContext& sub) {
                    drawSymbolInto(sub.cairo(), name, at, primary, secondary, weight, layers);
                });
            };
            // The old glyph shrinks from 1 to 0.6 of the box and blurs out while its alpha falls
            // to 1 − p. The new glyph grows from 0.6 to 1 and sharpens as its alpha rises to p.
            // Sizes change only for a replace, and the old glyph is drawn without layer opacities.
            glyph(before, 1 - 0.4 * p, p, {});
            glyph(img.symbol, 0.6 + 0.4 * p, 1 - p, look.layers);
            return;
        }
        if (!img.bitmap)
            return;
        // In template mode the bitmap's alpha masks a fill of the foreground colour, scaled from
        // pixels to r.
        if (img.renderingMode == ImageRenderingMode::templateMode) {
            cairo_t* cr = g.cairo();
            cairo_save(cr);
            cairo_set_source_rgba(cr, fg.r, fg.g, fg.b, fg.a);
            cairo_translate(cr, r.x, r.y);
            cairo_scale(cr, r.width / img.bitmap.pixelWidth(), r.height / img.bitmap.pixelHeight());
            cairo_mask_surface(cr, img.bitmap.surface(), 0, 0);
            cairo_restore(cr);
            return;
        }
        g.drawImage(img.bitmap, r);
    }

    // A shape as it shows now: its animatable numbers (tracks `first` on of
    // `slot`) where their tracks have them.
    Shape presentedShape(const Node& n, const Shape& shape, uint8_t slot, size_t first, base::Duration now)
    {
        auto values = shapeValues(shape);
        bool moving = false;
        for (const auto& t : n.tracks)
            moving = moving || (t.prop == Track::Prop::shape && t.slot == slot);
        if (values.empty() || !moving)
            return shape;
        for (size_t i = 0; i < values.size() && first + i < 256; ++i)
            values[i] = trackValue(n, Track::Prop::shape, slot, values[i], now, uint8_t(first + i));
        return shapeWithValues(shape, values);
    }

    void drawShape(Node& n, GraphicsContext& outer, const Rect& r)
    {
        // A view may set its own appearance (the island is always dark): its
        // fills, materials above all, resolve in that appearance, not the window's.
        std::optional<GraphicsContext> own;
        // A context of its own keeps the outer cairo and opacity but changes the scheme that fills
        // resolve in.
        if (n.scheme() != outer.colorScheme()) {
            own.emplace(outer.cairo(), n.scheme(), outer.displayScale());
            own->setOpacity(outer.opacity());
        }
        GraphicsContext& g = own ? *own : outer;
        auto& sp = n.el->as<ShapeProps>();
        g.setForeground(resolveForeground(n));
        g.setTint(n.env.get(keys::tint));
        const auto now = n.host.now();
        const double trimFrom = trackValue(n, Track::Prop::shape, ownShapeSlot, sp.trimFrom, now, 0);
        const double trimTo = trackValue(n, Track::Prop::shape, ownShapeSlot, sp.trimTo, now, 1);
        const Shape shape = presentedShape(n, sp.shape, ownShapeSlot, 2, now);
        // A shape with neither fill nor stroke is filled with the foreground.
        if (sp.fill || !sp.stroke) {
            Path path = shape.path(r);
            // Trimming happens only when the range is narrower than 0 to 1.
            if (trimFrom > 0 || trimTo < 1)
                path = path.trimmed(trimFrom, trimTo);
            g.fill(path, sp.fill.value_or(Paint::foreground()));
        }
        if (sp.stroke) {
            // An inside stroke is inset by half its width, so the whole line stays within r.
            double inset = sp.strokeInside ? sp.strokeStyle.lineWidth / 2 : 0;
            Path path = shape.path(r.insetBy(inset, inset));
            if (trimFrom > 0 || trimTo < 1)
                path = path.trimmed(trimFrom, trimTo);
            g.stroke(path, *sp.stroke, sp.strokeStyle);
        }
    }

    // An overlay scroller over the trailing (or bottom) edge of a scroll view
    // whose content runs past it: how much there is, and where it shows.
    void drawScrollIndicator(const Node& n, GraphicsContext& g, const Rect& r, bool vertical, double offset)
    {
        const double content = vertical ? n.contentSize.height : n.contentSize.width;
        const double view = vertical ? r.height : r.width;
        // Nothing is drawn when the content fits within half a point or the view is under 24
        // points. For example, with a view of 200, content of 800 and an offset of 300, the track
        // is 195 and the knob is 48.75 long at 2.5 + 146.25 × 0.5 = 75.625.
        if (content <= view + 0.5 || view < 24)
            return;
        constexpr double thickness = 6, inset = 2.5, least = 24;
        const double track = view - 2 * inset;
        // The knob is at least 24 points long unless the track itself is shorter.
        const double length = std::clamp(track * view / content, std::min(least, track), track);
        const double at = inset + (track - length) * std::clamp(offset / (content - view), 0.0, 1.0);
        const Rect knob = vertical ? Rect(r.maxX() - inset - thickness, r.y + at, thickness, length)
                                   : Rect(r.x + at, r.maxY() - inset - thickness, length, thickness);
        const Color c = n.scheme() == ColorScheme::dark ? Color(1, 1, 1, 0.38) : Color(0, 0, 0, 0.32);
        g.fill(Path().addCapsule(knob), Paint(c));
    }

    void drawScroll(Node& n, GraphicsContext& g, const Rect& clip, const Rect& r)
    {
        cairo_t* cr = g.cairo();
        cairo_save(cr);
        cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        cairo_clip(cr);
        auto& sp = n.el->as<ScrollProps>();
        // delta is the gap between the target offset and the one shown, and it is zero once the
        // scroll track has settled.
        double shown = trackValue(n, Track::Prop::scroll, 0, n.scrollOffset, n.host.now());
        double delta = n.scrollOffset - shown;
        if (sp.axis == Axis::vertical)
            cairo_translate(cr, 0, delta);
        else
            cairo_translate(cr, delta, 0);
        // Intersects the incoming clip with the scroll view's rect. Without an overlap, width or
        // height comes out negative.
        Rect inner {std::max(clip.x, r.x), std::max(clip.y, r.y), 0, 0};
        inner.width = std::min(clip.maxX(), r.maxX()) - inner.x;
        inner.height = std::min(clip.maxY(), r.maxY()) - inner.y;
        // The clip is moved back by the translation, into the children's coordinates.
        inner = sp.axis == Axis::vertical ? inner.offsetBy(0, -delta) : inner.offsetBy(-delta, 0);
        drawChildren(n, g, inner);
        cairo_restore(cr);
        // Drawn after the restore, so the indicator is neither clipped by the translation nor
        // moved by it, and it follows the shown offset.
        if (sp.showsIndicators)
            drawScrollIndicator(n, g, r, sp.axis == Axis::vertical, shown);
    }

    void drawCore(Node& n, GraphicsContext& g, const Rect& clip, const Rect& r)
    {
        // Dispatches on the node's kind. Container kinds fall to default and draw their children.
        switch (n.kind) {
        case Kind::text:
            drawText(n, g, r);
            break;
        case Kind::image:
            drawImage(n, g, r);
            break;
        case Kind::shape:
            drawShape(n, g, r);
            break;
        case Kind::widget: {
            auto& w = n.el->as<WidgetProps>();
            if (w.draw) {
                // The widget's callback gets the foreground and tint set, and its cairo state
                // changes are undone after it returns.
                cairo_save(g.cairo());
                g.setForeground(resolveForeground(n));
                g.setTint(n.env.get(keys::tint));
                w.draw(g, r, n);
                cairo_restore(g.cairo());
            }
            break;
        }
        case Kind::divider: {
            Color c = Color::separator().resolved(n.scheme());
            // A divider fills its whole rect with the separator colour at the context's opacity.
            cairo_set_source_rgba(g.cairo(), c.r, c.g, c.b, c.a * g.opacity());
            cairo_rectangle(g.cairo(), r.x, r.y, r.width, r.height);
            cairo_fill(g.cairo());
            break;
        }
        case Kind::scroll:
            drawScroll(n, g, clip, r);
            break;
        default:
            drawChildren(n, g, clip);
            break;
        }
    }

    uint64_t subtreeKey(const Node& n, bool& animating)
    {
        // Mixes generation and truncated frame size (not position) for the node, its children and
        // its attached nodes, recursively. Any node with running tracks sets animating, so callers
        // can skip caching.
        uint64_t k = n.generation * 1099511628211ull + uint64_t(n.frame.width * 7 + n.frame.height * 13);
        if (!n.tracks.empty() && hasRunningTracks(n, n.host.now()))
            animating = true;
        for (auto& c : n.children)
            k = k * 31 + subtreeKey(*c, animating);
        for (auto& [i, a] : n.attached)
            k = k * 37 + subtreeKey(*a, animating);
        return k;
    }

    // Renders `content` into an offscreen bitmap covering `area`.
    Bitmap rasterize(GraphicsContext& g, const Rect& area, const Content& content)
    {
        // The bitmap is area times the display scale, rounded up: 100.3 × 50 at scale 2 gives 201
        // × 100 pixels. Its origin is the area's top-left corner, and the current matrix of g is
        // not carried over. An empty or oversized area gives an empty Bitmap, which callers test
        // as false.
        double scale = g.displayScale();
        int w = int(std::ceil(area.width * scale)), h = int(std::ceil(area.height * scale));
        if (w <= 0 || h <= 0 || w > 8192 || h > 8192)
            return {};
        Bitmap b = Bitmap::create(w, h, scale);
        cairo_t* cr = cairo_create(b.surface());
        cairo_scale(cr, scale, scale);
        cairo_translate(cr, -area.x, -area.y);
        GraphicsContext sub(cr, g.colorScheme(), scale);
        content(sub);
        cairo_destroy(cr);
        return b;
    }

    Bitmap rasterize(Node& n, size_t level, GraphicsContext& g, const Rect& area)
    {
        // Draws one level of the node into the bitmap, with the area as its clip.
        return rasterize(g, area, [&](GraphicsContext& sub) { drawLevel(n, level, sub, area); });
    }

    // Renders `content` straight into device pixels: `device` maps its
    // coordinates into a `w` × `h` bitmap.
    Bitmap rasterizeDevice(GraphicsContext& g, const cairo_matrix_t& device, int w, int h, const Content& content)
    {
        // Here the caller supplies the whole matrix, turn and offset included, so pixels come out
        // already in device space.
        if (w <= 0 || h <= 0 || w > 8192 || h > 8192)
            return {};
        Bitmap b = Bitmap::create(w, h, g.displayScale());
        cairo_t* cr = cairo_create(b.surface());
        cairo_set_matrix(cr, &device);
        GraphicsContext sub(cr, g.colorScheme(), g.displayScale());
        content(sub);
        cairo_destroy(cr);
        return b;
    }

    Bitmap rasterizeDevice(
        Node& n, size_t level, GraphicsContext& g, const Rect& area, const cairo_matrix_t& device, int w, int h)
    {
        return rasterizeDevice(g, device, w, h, [&](GraphicsContext& sub) { drawLevel(n, level, sub, area); });
    }

    // The whole device pixels that `area` covers under `m`.
    struct PixelBox {
        int x = 0, y = 0, width = 0, height = 0;
    };
    PixelBox pixelBox(const cairo_matrix_t& m, const Rect& area)
    {
        // Rounds the transformed box out to whole pixels. For x from 10.0 to 20.5, that gives x 10
        // and width 11. Non-finite corners give an empty box, which rasterizeDevice then rejects.
        const Rect box = boxThrough(m, area);
        const double x0 = box.x, y0 = box.y, x1 = box.maxX(), y1 = box.maxY();
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
            return {};
        // A hair of tolerance so that exact pixel edges do not grow a column.
        const double ex = std::floor(x0 + 1e-6), ey = std::floor(y0 + 1e-6);
        return {int(ex), int(ey), int(std::ceil(x1 - 1e-6) - ex), int(std::ceil(y1 - 1e-6) - ey)};
    }

    void paintDevice(GraphicsContext& g, const Bitmap& b, double x, double y, double alpha)
    {
        cairo_t* cr = g.cairo();
        cairo_save(cr);
        // With the identity matrix, x and y are device pixels, so whole-pixel positions need no
        // resampling.
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, b.surface(), x, y);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    }

    // The alpha of an ARGB bitmap, as an alpha-only one of the same size.
    Bitmap alphaOf(const Bitmap& b)
    {
        const int w = b.pixelWidth(), h = b.pixelHeight();
        cairo_surface_t* a = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        // Pending drawing is flushed before the pixels are read directly. Each ARGB32 pixel is
        // read as a native 32-bit word whose top byte is its alpha.
        cairo_surface_flush(b.surface());
        const unsigned char* from = cairo_image_surface_get_data(b.surface());
        unsigned char* to = cairo_image_surface_get_data(a);
        const size_t fs = size_t(cairo_image_surface_get_stride(b.surface()));
        const size_t ts = size_t(cairo_image_surface_get_stride(a));
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(from + size_t(y) * fs);
            unsigned char* out = to + size_t(y) * ts;
            for (int x = 0; x < w; ++x)
                out[x] = static_cast<unsigned char>(row[x] >> 24);
        }
        cairo_surface_mark_dirty(a);
        Bitmap out(a, b.scale());
        cairo_surface_destroy(a);
        return out;
    }

    void drawShadow(Node& n, size_t level, GraphicsContext& g, const Shadow& s, const Rect& content)
    {
        // The padding of 2 × radius + 2 leaves room for the blur to spread outside the content.
        double pad = std::ceil(s.radius * 2 + 2);
        Rect area = content.insetBy(-pad, -pad);
        cairo_matrix_t m;
        cairo_get_matrix(g.cairo(), &m);
        const double scale = g.displayScale();
        // Turned but not resized (a rotation, or none): the shadow is cached as
        // device pixels, turned already, and pasted at the nearest whole pixel.
        // Resampling a turned bitmap on every frame costs far more than the
        // half pixel this may shift a soft shadow.
        const bool devicePixels = std::abs(m.xx * m.yy - m.xy * m.yx - scale * scale) < 1e-6 * scale * scale;
        bool animating = false;
        // The key covers the subtree, display scale, scheme, shadow radius, alpha and offset, and
        // content size, but not the colour's RGB, which is only applied when painting.
        uint64_t key = subtreeKey(n, animating) ^ (uint64_t(scale * 8) << 56) ^ (uint64_t(g.colorScheme()) << 60)
            ^ uint64_t(std::hash<double> {}(
                s.radius * 3 + s.color.a + s.x * 5 + s.y * 7 + content.width * 11 + content.height * 17));
        PixelBox box;
        if (devicePixels) {
            // The translation is left out here: it is added back at paste time, rounded, so moving
            // the view reuses the cache.
            cairo_matrix_t turn = m;
            turn.x0 = turn.y0 = 0;
            box = pixelBox(turn, area.offsetBy(s.x, s.y));
            key = key * 1099511628211ull ^ uint64_t(std::hash<double> {}(m.xx * 3 + m.yx * 5 + m.xy * 7 + m.yy * 11));
        }
        // Rebuilt on every frame while anything in the subtree animates, and whenever the key
        // changes.
        if (animating || !n.shadowCache || n.shadowKey != key) {
            Bitmap b;
            if (devicePixels) {
                double dx = s.x, dy = s.y;
                // The shadow offset is turned into device space, and the device origin is shifted
                // so that the box's top-left lands on pixel (0, 0).
                cairo_matrix_transform_distance(&m, &dx, &dy);
                cairo_matrix_t device = m;
                device.x0 = dx - box.x;
                device.y0 = dy - box.y;
                b = rasterizeDevice(n, level, g, area, device, box.width, box.height);
            } else
                b = rasterize(n, level, g, area);
            if (!b)
                return;
            // Keep the alpha, paint it in the shadow colour, then blur.
            Color c = s.color.resolved(g.colorScheme());
            cairo_t* cr = cairo_create(b.surface());
            // The IN operator keeps each pixel's alpha and replaces its colour with the shadow
            // colour's.
            cairo_set_operator(cr, CAIRO_OPERATOR_IN);
            cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
            cairo_paint(cr);
            cairo_destroy(cr);
            blurImageSurface(b.surface(), s.radius * scale);
            // One colour throughout: its alpha is all that is kept (a quarter
            // of the bytes, and a quarter to read each time it is painted).
            n.shadowCache = alphaOf(b);
            n.shadowKey = key;
        }
        const Color c = s.color.resolved(g.colorScheme());
        // A transparent shadow colour paints at alpha 0. Otherwise the context's opacity applies,
        // while the colour's own alpha is already baked into the cached mask.
        const double alpha = c.a > 0 ? g.opacity() : 0;
        cairo_t* cr = g.cairo();
        cairo_save(cr);
        if (devicePixels) {
            cairo_identity_matrix(cr);
            // pixelBox was taken without translation, so the rounded translation is added to place
            // it.
            cairo_translate(cr, std::round(m.x0) + box.x, std::round(m.y0) + box.y);
        } else {
            // On the point path, the bitmap's pixels are scaled back to points at the padded area
            // plus the shadow offset.
            cairo_translate(cr, area.x + s.x, area.y + s.y);
            cairo_scale(cr, 1 / scale, 1 / scale);
        }
        cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
        cairo_mask_surface(cr, n.shadowCache.surface(), 0, 0);
        cairo_restore(cr);
    }

    // Draws `content`, which stays within `area`, through `filter`, pasted at `alpha`.
    void drawFilteredContent(
        GraphicsContext& g, const Rect& area, const Content& content, const std::function<void(Bitmap&)>& filter,
        double alpha)
    {
        cairo_matrix_t m;
        cairo_get_matrix(g.cairo(), &m);
        const double scale = g.displayScale();
        // Neither turned nor resized: filter the very device pixels, so that
        // pasting the result back needs no resampling.
        if (m.xy == 0 && m.yx == 0 && m.xx == scale && m.yy == scale) {
            const PixelBox box = pixelBox(m, area);
            cairo_matrix_t device = m;
            // Shifts so that the box's top-left pixel is the bitmap's origin.
            device.x0 -= box.x;
            device.y0 -= box.y;
            Bitmap b = rasterizeDevice(g, device, box.width, box.height, content);
            if (!b)
                return;
            filter(b);
            paintDevice(g, b, box.x, box.y, alpha);
            return;
        }
        // Filters a bitmap in points, then pastes it through the current matrix, scaled by
        // 1/scale.
        Bitmap b = rasterize(g, area, content);
        if (!b)
            return;
        filter(b);
        cairo_t* cr = g.cairo();
        cairo_save(cr);
        cairo_translate(cr, area.x, area.y);
        cairo_scale(cr, 1 / scale, 1 / scale);
        cairo_set_source_surface(cr, b.surface(), 0, 0);
        cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
    }

    void drawFilteredArea(
        Node& n, size_t level, GraphicsContext& g, const Rect& area, const std::function<void(Bitmap&)>& filter)
    {
        // The level draws with the area as its clip. The context's opacity is applied once, when
        // the filtered result is pasted.
        drawFilteredContent(
            g, area, [&](GraphicsContext& sub) { drawLevel(n, level, sub, area); }, filter, g.opacity());
    }

    // Draws `content` (within `area`) blurred by `radius` points, at `alpha`:
    // the in-between of content that fades out of (or into) focus.
    void drawBlurred(GraphicsContext& g, const Rect& area, double radius, double alpha, const Content& content)
    {
        // Nearly invisible content is skipped outright.
        if (alpha <= 0.001)
            return;
        // Too small a blur to matter: the content is drawn into a group and painted at alpha
        // without a bitmap. Opacity is held at 1 meanwhile so that alpha is not applied twice.
        if (radius < 0.05) {
            cairo_t* cr = g.cairo();
            const double saved = g.opacity();
            g.setOpacity(1);
            cairo_push_group(cr);
            content(g);
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, std::min(alpha, 1.0));
            g.setOpacity(saved);
            return;
        }
        // For example, radius 3 pads the area by 7 points on each side, so the blur is not cut at
        // the bitmap's edge.
        const double pad = std::ceil(radius * 2 + 1);
        const double scale = g.displayScale();
        drawFilteredContent(
            g, area.insetBy(-pad, -pad), content, [&](Bitmap& b) { blurImageSurface(b.surface(), radius * scale); },
            std::min(alpha, 1.0));
    }

    void drawFiltered(
        Node& n, size_t level, GraphicsContext& g, const Rect& content, const std::function<void(Bitmap&)>& filter,
        double pad)
    {
        // Widens the content rect by pad on each side before filtering.
        drawFilteredArea(n, level, g, content.insetBy(-pad, -pad), filter);
    }

    namespace shaderdetail {
        Rgba unpremultiplied(uint32_t p)
        {
            // cairo's ARGB32 stores premultiplied channels, so each one is divided by alpha. Zero
            // alpha gives the default Rgba.
            const double a = ((p >> 24) & 255) / 255.0;
            if (a <= 0)
                return {};
            return {((p >> 16) & 255) / 255.0 / a, ((p >> 8) & 255) / 255.0 / a, (p & 255) / 255.0 / a, a};
        }

        uint32_t premultiplied(const Rgba& c)
        {
            // Channels and alpha are clamped to 0–1, and non-finite values count as 0. For
            // example, r 1 with a 0.5 gives alpha and red bytes both 128.
            auto byte = [](double v) { return uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
            const double a = std::isfinite(c.a) ? std::clamp(c.a, 0.0, 1.0) : 0.0;
            auto channel = [&](double v) { return byte(std::isfinite(v) ? std::clamp(v, 0.0, 1.0) * a : 0.0); };
            return (byte(a) << 24) | (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
        }

        // Reads a copy of the rendered layer; `origin` is where the layer's
        // local origin lies in the copy, in points.
        class CopySampler final : public LayerSampler {
        public:
            CopySampler(std::vector<uint32_t> pixels, int width, int height, double scale, Point origin)
                : m_pixels(std::move(pixels))
                , m_width(width)
                , m_height(height)
                , m_scale(scale)
                , m_origin(origin)
            {
            }
            Rgba sample(Point p) const override
            {
                // origin moves view-local points, where the padding lies before 0, into the copy.
                // With a pad of 4 and scale 2, p.x −4 reads column 0.
                const int x = int(std::floor((p.x + m_origin.x) * m_scale));
                const int y = int(std::floor((p.y + m_origin.y) * m_scale));
                if (x < 0 || y < 0 || x >= m_width || y >= m_height)
                    return {};
                return unpremultiplied(m_pixels[size_t(y) * size_t(m_width) + size_t(x)]);
            }

        private:
            std::vector<uint32_t> m_pixels;
            int m_width;
            int m_height;
            double m_scale;
            Point m_origin;
        };
    }

    // Draws the level below through a shader of the default library, pixel by
    // pixel; false when the library has no such function.
    bool runShader(Node& n, size_t level, GraphicsContext& g, const Rect& content, const ShaderMod& sm, bool layer)
    {
        using namespace shaderdetail;
        auto& library = ShaderLibrary::defaultLibrary();
        // A color effect handles each pixel on its own; a layer effect samples the whole layer.
        // Only the function matching the mode is looked up.
        ColorEffectFunction color = layer ? ColorEffectFunction {} : library.colorEffect(sm.shader.function);
        LayerEffectFunction effect = layer ? library.layerEffect(sm.shader.function) : LayerEffectFunction {};
        if (!color && !effect)
            return false;
        // Only a layer effect pads, by its maximum sample offset, so that samples can reach beyond
        // the view.
        const double padX = layer ? std::ceil(sm.maxSampleOffset.width) : 0;
        const double padY = layer ? std::ceil(sm.maxSampleOffset.height) : 0;
        const Rect area(content.x - padX, content.y - padY, content.width + 2 * padX, content.height + 2 * padY);
        const std::span<const ShaderArgument> arguments(sm.shader.arguments);
        // A layer effect samples beyond the view but draws only within it.
        cairo_t* cr = g.cairo();
        cairo_save(cr);
        cairo_rectangle(cr, content.x, content.y, content.width, content.height);
        cairo_clip(cr);
        drawFilteredArea(n, level, g, area, [&](Bitmap& b) {
            cairo_surface_flush(b.surface());
            unsigned char* data = cairo_image_surface_get_data(b.surface());
            const int stride = cairo_image_surface_get_stride(b.surface());
            const int w = b.pixelWidth(), h = b.pixelHeight();
            const double scale = b.scale();
            std::optional<CopySampler> sampler;
            // The sampler copy is made only for layer effects; color effects read each pixel in
            // place.
            if (effect) {
                std::vector<uint32_t> copy(size_t(w) * size_t(h));
                for (int y = 0; y < h; ++y)
                    std::memcpy(&copy[size_t(y) * size_t(w)], data + y * stride, size_t(w) * 4);
                sampler.emplace(std::move(copy), w, h, scale, Point {padX, padY});
            }
            for (int y = 0; y < h; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
                for (int x = 0; x < w; ++x) {
                    // Local to the view: the padding lies before its origin.
                    const Point p {(x + 0.5) / scale - padX, (y + 0.5) / scale - padY};
                    row[x] = premultiplied(
                        effect ? effect(p, *sampler, arguments) : color(p, unpremultiplied(row[x]), arguments));
                }
            }
            cairo_surface_mark_dirty(b.surface());
        });
        cairo_restore(cr);
        return true;
    }

    // Whether what the context may still draw on lies wholly inside `shape`
    // laid in `r`, away from its rounded corners: cutting to it would change
    // no pixel, and drawing through a curved cut costs cairo a mask for each
    // fill where a rectangle costs nothing (a window redrawing only the few
    // points that changed).
    bool clipLiesInside(cairo_t* cr, const Shape& shape, const Rect& r)
    {
        // Works out how far the corners reach from the top, the bottom and the sides. Other shape
        // kinds return false, so they are always clipped.
        double top = 0, bottom = 0, side = 0;
        switch (shape.kind) {
        case Shape::Kind::rectangle:
            break;
        case Shape::Kind::roundedRectangle:
            top = bottom = side = std::max(0.0, shape.cornerRadius);
            break;
        case Shape::Kind::unevenRoundedRectangle: {
            const CornerRadii& c = shape.radii;
            top = std::max({0.0, c.topLeading, c.topTrailing});
            bottom = std::max({0.0, c.bottomLeading, c.bottomTrailing});
            side = std::max(top, bottom);
            break;
        }
        case Shape::Kind::capsule:
            top = bottom = side = std::min(r.width, r.height) / 2;
            break;
        default:
            return false;
        }
        cairo_matrix_t m;
        cairo_get_matrix(cr, &m);
        // Only axis-aligned matrices with positive scale can be inverted here component by
        // component.
        if (m.xy != 0 || m.yx != 0 || m.xx <= 0 || m.yy <= 0)
            return false;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        cairo_restore(cr);
        // The clip extents are taken in device space and mapped back into user space through the
        // axis-aligned matrix.
        const Rect area {(x1 - m.x0) / m.xx, (y1 - m.y0) / m.yy, (x2 - x1) / m.xx, (y2 - y1) / m.yy};
        // A continuous corner's curve starts up to this many radii before the corner.
        constexpr double reach = 1.53;
        // For r {0,0,100,60} with corner radius 10, the reach is 15.3: across is {0,15.3,100,29.4}
        // and down is {15.3,0,69.4,60}. A clip of {20,5,30,10} lies in down, so no curved cut is
        // made.
        const Rect across {r.x, r.y + top * reach, r.width, r.height - (top + bottom) * reach};
        const Rect down {r.x + side * reach, r.y, r.width - 2 * side * reach, r.height};
        const auto holds
            = [&](const Rect& band) { return band.width > 0 && band.height > 0 && band.containsRect(area); };
        return holds(across) || holds(down);
    }

    void drawLevel(Node& n, size_t level, GraphicsContext& g, const Rect& clip)
    {
        // Level k applies mods[k − 1] and recurses to k − 1, while level 0 draws the core. The
        // last modifier in the list is therefore applied outermost. Transforms carry the clip rect
        // into the inner coordinates so that leaf culling below stays correct.
        Rect presented = presentedFrame(n, n.host.now());
        if (level == 0) {
            paints(n, g, levelRect(n, 0, presented), 4);
            drawCore(n, g, clip, levelRect(n, 0, presented));
            return;
        }
        const Modifier& m = *n.el->mods[level - 1];
        cairo_t* cr = g.cairo();
        auto now = n.host.now();
        auto slot = uint8_t(level - 1);
        switch (m.kind) {
        case Mod::opacity: {
            double v = trackValue(n, Track::Prop::opacity, slot, static_cast<const NumberMod&>(m).value, now);
            // A near-zero opacity skips the whole level, children included.
            if (v <= 0.001)
                return;
            double saved = g.opacity();
            g.setOpacity(saved * std::min(v, 1.0));
            drawLevel(n, level - 1, g, clip);
            g.setOpacity(saved);
            return;
        }
        case Mod::offset: {
            auto& p = static_cast<const PointMod&>(m).value;
            double x = trackValue(n, Track::Prop::offsetX, slot, p.x, now),
                   y = trackValue(n, Track::Prop::offsetY, slot, p.y, now);
            cairo_save(cr);
            cairo_translate(cr, x, y);
            drawLevel(n, level - 1, g, clip.offsetBy(-x, -y));
            cairo_restore(cr);
            return;
        }
        case Mod::scale: {
            auto& sm = static_cast<const ScaleMod&>(m);
            double sx = trackValue(n, Track::Prop::scaleX, slot, sm.sx, now),
                   sy = trackValue(n, Track::Prop::scaleY, slot, sm.sy, now);
            // A zero scale would make the matrix singular, so nothing is drawn.
            if (std::abs(sx) < 1e-6 || std::abs(sy) < 1e-6)
                return;
            Point a = sm.anchor.in(levelRect(n, level - 1, presented));
            cairo_save(cr);
            cairo_translate(cr, a.x, a.y);
            cairo_scale(cr, sx, sy);
            cairo_translate(cr, -a.x, -a.y);
            // The clip is inverse-scaled about the anchor. With anchor x 50, sx 2 and clip.x 0,
            // the inner clip starts at 25 and has half the width.
            drawLevel(
                n, level - 1, g,
                Rect {a.x + (clip.x - a.x) / sx, a.y + (clip.y - a.y) / sy, clip.width / sx, clip.height / sy});
            cairo_restore(cr);
            return;
        }
        case Mod::rotation: {
            auto& rm = static_cast<const RotationMod&>(m);
            double deg = trackValue(n, Track::Prop::rotation, slot, rm.degrees, now);
            Point a = rm.anchor.in(levelRect(n, level - 1, presented));
            cairo_save(cr);
            cairo_translate(cr, a.x, a.y);
            cairo_rotate(cr, deg * std::numbers::pi / 180);
            cairo_translate(cr, -a.x, -a.y);
            // A rotated clip is not mapped back; a huge rect disables culling beneath.
            drawLevel(n, level - 1, g, Rect {-1e6, -1e6, 2e6, 2e6});
            cairo_restore(cr);
            return;
        }
        case Mod::clip: {
            Rect r = levelRect(n, level - 1, presented);
            const Shape shape = presentedShape(n, static_cast<const ShapeMod&>(m).shape, slot, 0, now);
            cairo_save(cr);
            // The cut is made only when it could change a pixel.
            if (!clipLiesInside(cr, shape, r)) {
                tracePath(cr, shape.path(r));
                cairo_clip(cr);
            }
            drawLevel(n, level - 1, g, clip);
            cairo_restore(cr);
            return;
        }
        case Mod::background:
            // The background's attached node draws before the content; an overlay's draws after
            // it.
            if (Node* a = n.attachedFor(level - 1))
                drawNode(*a, g, clip);
            drawLevel(n, level - 1, g, clip);
            return;
        case Mod::overlay:
            drawLevel(n, level - 1, g, clip);
            if (Node* a = n.attachedFor(level - 1))
                drawNode(*a, g, clip);
            return;
        case Mod::mask: {
            Node* a = n.attachedFor(level - 1);
            // With no attached mask node, the content draws unmasked.
            if (!a) {
                drawLevel(n, level - 1, g, clip);
                return;
            }
            cairo_push_group(cr);
            drawLevel(n, level - 1, g, clip);
            cairo_pattern_t* content = cairo_pop_group(cr);
            cairo_push_group(cr);
            double saved = g.opacity();
            // The mask draws at full opacity so that only its own alpha shapes the content. The
            // content keeps the context's opacity.
            g.setOpacity(1);
            drawNode(*a, g, clip);
            g.setOpacity(saved);
            cairo_pattern_t* mask = cairo_pop_group(cr);
            cairo_save(cr);
            cairo_set_source(cr, content);
            cairo_mask(cr, mask);
            cairo_restore(cr);
            cairo_pattern_destroy(mask);
            cairo_pattern_destroy(content);
            return;
        }
        case Mod::shadow: {
            auto& s = static_cast<const ShadowMod&>(m).shadow;
            // A shadow with zero radius and no offset draws nothing. Otherwise everything below
            // this modifier is rasterized for it, noted with a margin of 3 × radius + 4, and drawn
            // under the content.
            if (s.radius > 0 || s.x != 0 || s.y != 0) {
                const Rect content = levelRect(n, level - 1, presented);
                paints(n, g, content.offsetBy(s.x, s.y), std::ceil(s.radius * 3) + 4);
                drawShadow(n, level - 1, g, s, content);
            }
            drawLevel(n, level - 1, g, clip);
            return;
        }
        case Mod::blur: {
            double radius = static_cast<const NumberMod&>(m).value;
            if (radius <= 0) {
                drawLevel(n, level - 1, g, clip);
                return;
            }
            double scale = g.displayScale();
            paints(n, g, levelRect(n, level - 1, presented), std::ceil(radius * 3) + 4);
            // Pads by 2 × radius and blurs in device pixels, radius times the display scale.
            drawFiltered(
                n, level - 1, g, levelRect(n, level - 1, presented),
                [&](Bitmap& b) { blurImageSurface(b.surface(), radius * scale); }, std::ceil(radius * 2));
            return;
        }
        case Mod::saturation: {
            double amount = static_cast<const NumberMod&>(m).value;
            if (amount == 1) { // full colour changes nothing
                drawLevel(n, level - 1, g, clip);
                return;
            }
            drawFiltered(
                n, level - 1, g, levelRect(n, level - 1, presented),
                [amount](Bitmap& b) {
                    // Works on premultiplied bytes. Each channel moves from a weighted grey toward
                    // its own value by amount, and is clamped to the pixel's alpha so it stays
                    // valid. For an opaque pixel of 200, 100, 50, the grey is 117.65, so amount 0
                    // makes every channel 117.
                    cairo_surface_flush(b.surface());
                    unsigned char* data = cairo_image_surface_get_data(b.surface());
                    int stride = cairo_image_surface_get_stride(b.surface());
                    for (int y = 0; y < b.pixelHeight(); ++y) {
                        auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
                        for (int x = 0; x < b.pixelWidth(); ++x) {
                            uint32_t p = row[x];
                            double r = (p >> 16) & 255, gg = (p >> 8) & 255, bl = p & 255;
                            double l = 0.2126 * r + 0.7152 * gg + 0.0722 * bl;
                            auto mix = [&](double c) {
                                return uint32_t(std::clamp(l + (c - l) * amount, 0.0, double((p >> 24) & 255)));
                            };
                            row[x] = (p & 0xff000000u) | (mix(r) << 16) | (mix(gg) << 8) | mix(bl);
                        }
                    }
                    cairo_surface_mark_dirty(b.surface());
                },
                0);
            return;
        }
        case Mod::colorEffect:
        case Mod::layerEffect: {
            auto& sm = static_cast<const ShaderMod&>(m);
            const Rect content = levelRect(n, level - 1, presented);
            const bool layer = m.kind == Mod::layerEffect;
            // A disabled effect, or one with no function in the library, draws the level
            // unchanged.
            if (!sm.enabled || !runShader(n, level - 1, g, content, sm, layer))
                drawLevel(n, level - 1, g, clip);
            return;
        }
        case Mod::blendMode: {
            // The subtree is grouped first, so it blends with what lies beneath as one image and
            // not one part at a time.
            cairo_push_group(cr);
            drawLevel(n, level - 1, g, clip);
            cairo_pop_group_to_source(cr);
            cairo_save(cr);
            g.setBlendMode(static_cast<const BlendMod&>(m).mode);
            cairo_paint(cr);
            g.setBlendMode(BlendMode::normal);
            cairo_restore(cr);
            return;
        }
        case Mod::hidden:
            return;
        default:
            // Modifiers that do not draw pass straight through to the level below.
            drawLevel(n, level - 1, g, clip);
            return;
        }
    }

    bool isLeaf(Kind k)
    {
        // Leaf kinds draw their own content and no children, which is what lets drawNode cull them
        // by their frame.
        return k == Kind::text || k == Kind::image || k == Kind::shape || k == Kind::widget || k == Kind::divider;
    }

    bool hasTransforms(const Element& e)
    {
        // Modifiers that move a view or draw beyond its frame. Nodes carrying any of them are
        // never culled by their frame.
        return e.has(Mod::offset) || e.has(Mod::scale) || e.has(Mod::rotation) || e.has(Mod::shadow)
            || e.has(Mod::overlay) || e.has(Mod::background);
    }
}

namespace {
    // Asks for one more display when the last of the node's animations ends.
    void displayAtEnd(Node& n, base::Duration now)
    {
        // Finds the latest finite end among the node's tracks. Only an end later than the one the
        // host already has scheduled posts a new display, so many nodes ending together share one.
        // For example, tracks ending 0.3 s and 0.5 s from now lead to one callback after 0.5 s.
        base::Duration end = now;
        for (const auto& t : n.tracks) {
            const double total = t.animation.totalDuration();
            if (std::isfinite(total))
                end = std::max(end, t.start + base::seconds(total));
        }
        Host::Impl& host = n.host;
        if (end <= now || end <= host.displayEnd)
            return;
        host.displayEnd = end;
        std::weak_ptr<bool> weak = host.alive;
        Host::Impl* h = &host;
        // The weak alive flag lets the callback do nothing if the host is gone by the time it
        // runs.
        host.loop.postAfter(end - now, [weak, h] {
            auto alive = weak.lock();
            if (alive && *alive)
                h->postDisplay();
        });
    }
}

bool drawsOffscreen(const Node& n)
{
    if (!n.el)
        return false;
    // True when a modifier draws through an offscreen bitmap or group. A blur of 0 and a
    // saturation of 1 are skipped, just as drawLevel skips them.
    for (auto& m : n.el->mods) {
        switch (m->kind) {
        case Mod::shadow:
        case Mod::mask:
        case Mod::colorEffect:
        case Mod::layerEffect:
            return true;
        case Mod::blur:
            if (static_cast<const NumberMod&>(*m).value > 0)
                return true;
            break;
        case Mod::saturation:
            if (static_cast<const NumberMod&>(*m).value != 1)
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

void drawNode(Node& n, GraphicsContext& g, const Rect& clip)
{
    // Offscreen copies inside a recorded drawing note what they drew, not where.
    const bool record = g.recording(), noted = record || n.host.recording;
    // An unplaced or hidden node still resets its record, leaving empty bounds, so that nothing
    // stale is kept for it.
    if (!n.placed || !n.el || n.el->has(Mod::hidden)) {
        if (noted)
            beginPainted(n, n.frame);
        return;
    }
    auto now = n.host.now();
    // A node with tracks makes sure a display follows its last animation's end.
    if (!n.tracks.empty())
        displayAtEnd(n, now);
    Rect presented = presentedFrame(n, now);
    if (noted)
        beginPainted(n, presented);
    if (record)
        n.painted.placed = inHost(n, g, presented);
    if (record) {
        // Known before it may be left out here, so that a later change finds it.
        if (isLeaf(n.kind) && !hasTransforms(*n.el))
            paints(n, g, presented, 4);
    }
    // A plain leaf outside the clip, widened by 2, is culled after its bounds are noted.
    if (isLeaf(n.kind) && !hasTransforms(*n.el) && !presented.intersects(clip.insetBy(-2, -2)))
        return;
    cairo_t* cr = g.cairo();
    double appear = 1;
    bool transitioning = false;
    for (auto& t : n.tracks)
        if (t.prop == Track::Prop::appear) {
            // The appear value heads toward 0 while the node is being removed and toward 1
            // otherwise.
            appear = trackValue(n, Track::Prop::appear, 0, n.removing ? 0 : 1, now);
            transitioning = true;
        }
    double saved = g.opacity();
    double blur = 0;
    if (transitioning) {
        cairo_save(cr);
        const Transition* t = transitionOf(n);
        // A node without a transition modifier appears and disappears by opacity.
        Transition fallback = Transition::opacity();
        double o = applyTransition(t ? *t : fallback, appear, n.removing, presented, cr, blur);
        g.setOpacity(saved * o);
    }
    // A transition that blurs draws the whole view once offscreen, then blurs it, with a margin of
    // 3 × blur + 4 noted.
    if (blur >= 0.05) {
        paints(n, g, presented, std::ceil(blur * 3) + 4);
        // Out of focus on its way: the whole view drawn once, then blurred.
        drawBlurred(
            g, presented, blur, g.opacity(), [&](GraphicsContext& sub) { drawLevel(n, n.el->mods.size(), sub, clip); });
    } else {
        drawLevel(n, n.el->mods.size(), g, clip);
    }
    if (transitioning) {
        cairo_restore(cr);
        g.setOpacity(saved);
    }
    // Children's and attached nodes' bounds are folded in only when this context itself records.
    if (record)
        endPainted(n, g, presented);
}

void drawMenu(Host::Impl& host, GraphicsContext& g)
{
    // Draws nothing unless the host has a menu open.
    if (!host.menu)
        return;
    auto& menu = *host.menu;
    cairo_t* cr = g.cairo();
    ColorScheme scheme = host.scheme;
    bool dark = scheme == ColorScheme::dark;
    Rect f = menu.frame;
    // Shadow, panel, border.
    for (int i = 3; i >= 1; --i) {
        Path p;
        p.addRoundedRect(f.insetBy(-i * 1.5, -i * 1.5).offsetBy(0, i), 7 + i, true);
        tracePath(cr, p);
        cairo_set_source_rgba(cr, 0, 0, 0, dark ? 0.12 : 0.05);
        cairo_fill(cr);
    }
    Path panel;
    panel.addRoundedRect(f, 7, true);
    tracePath(cr, panel);
    Color bg = dark ? Color::rgb8(43, 43, 45, 0.98) : Color::rgb8(246, 246, 246, 0.98);
    cairo_set_source_rgba(cr, bg.r, bg.g, bg.b, bg.a);
    // fill_preserve keeps the panel's path, so the border strokes the same outline.
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, dark ? 1 : 0, dark ? 1 : 0, dark ? 1 : 0, dark ? 0.15 : 0.12);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
    // Rows are 22 points and separators 11, starting 5 below the top. A menu at y 100 with items
    // A, separator, B puts A at 105, the line at 132 and B at 138.
    double y = f.y + 5;
    Font font = Font::body();
    for (size_t i = 0; i < menu.items.size(); ++i) {
        auto& item = menu.items[i];
        if (item.separator) {
            Color c = Color::separator().resolved(scheme);
            cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
            cairo_rectangle(cr, f.x + 10, y + 5, f.width - 20, 1);
            cairo_fill(cr);
            y += 11;
            continue;
        }
        Rect row {f.x + 5, y, f.width - 10, 22};
        // Highlight applies only to an enabled item at the highlighted index, and its text turns
        // white.
        bool hi = int(i) == menu.highlighted && item.enabled;
        Color text = Color::primary().resolved(scheme);
        if (!item.enabled)
            text = Color::tertiary().resolved(scheme);
        if (hi) {
            Path p;
            p.addRoundedRect(row, 4, true);
            tracePath(cr, p);
            Color a = Color::accent().resolved(scheme);
            cairo_set_source_rgba(cr, a.r, a.g, a.b, a.a);
            cairo_fill(cr);
            text = Color::white();
        }
        // The checkmark sits in a 12-point box at the row's left, and the title starts 20 points
        // in, centred vertically in the row.
        if (item.checked)
            drawSymbolInto(cr, "checkmark", {row.x + 4, row.y + 5, 12, 12}, text, text, FontWeight::semibold);
        TextStyle style;
        style.font = font;
        style.lineLimit = 1;
        auto layout = TextLayout::make(item.title, style, infinity);
        layout->draw(cr, {row.x + 20, row.y + (22 - layout->size().height) / 2}, text);
        y += 22;
    }
}

} // namespace irvo::ui
