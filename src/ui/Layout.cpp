/*
 * Lays out a node tree in two phases. `measure` answers a size for a proposal whose width and
 * height are each optional and may be infinite, keeping answers in a per-node cache that is
 * checked once per pass. `place` rounds and stores a frame, then recurses. Both walk a node's
 * modifiers from the outermost inward (`measureLevel`, `placeLevel`) before reaching the node's
 * own kind (`measureCore`, `placeCore`): stacks, grids, texts, images, scroll views, geometry
 * readers and widgets. `layoutRoot` starts a pass by bumping `host.measurePass`, centres the root,
 * then lets `finishTransparent` frame the spliced groups; frame changes under an animation leave
 * tracks that `presentedFrame` interpolates.
 */
#include "ui/Node.h"
#include "ui/Symbols.h"
#include "ui/TextEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace irvo::ui {

namespace {
    // Default gap between stack and block children, and a spacer's default minimum length.
    constexpr double defaultSpacing = 8;

    // An absent value counts as not finite, as do infinity and NaN.
    bool isFinite(const std::optional<double>& v) { return v && std::isfinite(*v); }

    Size measureLevel(Node& n, size_t level, Proposal p, Flow flow);
    void placeLevel(Node& n, size_t level, Rect r, Flow flow);
    Size measureCore(Node& n, const Proposal& p, Flow flow);
    void placeCore(Node& n, const Rect& r, Flow flow);

    // Baseline alignments act as top and bottom here. When `s` is larger than `in` the offset goes
    // negative: a width of 50 centred in 30 gives x = in.x − 10.
    Rect aligned(const Rect& in, Size s, Alignment a)
    {
        double x = in.x, y = in.y;
        switch (a.horizontal) {
        case HAlign::leading:
            break;
        case HAlign::center:
            x += (in.width - s.width) / 2;
            break;
        case HAlign::trailing:
            x += in.width - s.width;
            break;
        }
        switch (a.vertical) {
        case VAlign::top:
        case VAlign::firstTextBaseline:
            break;
        case VAlign::center:
            y += (in.height - s.height) / 2;
            break;
        case VAlign::bottom:
        case VAlign::lastTextBaseline:
            y += in.height - s.height;
            break;
        }
        return {x, y, s.width, s.height};
    }

    Rect rounded(const Rect& r)
    {
        // Non-finite rects pass through unchanged.
        if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) || !std::isfinite(r.height))
            return r;
        // Rounding edges rather than origin and size keeps frames that share an edge touching: x
        // 10.4 with width 20.4 has edges 10 and 30.8, which gives x 10 and width 21.
        double x0 = std::round(r.x), y0 = std::round(r.y);
        double x1 = std::round(r.x + r.width), y1 = std::round(r.y + r.height);
        return {x0, y0, x1 - x0, y1 - y0};
    }

    double priorityOf(const Node& n)
    {
        // The last layoutPriority modifier wins; the default is 0.
        if (auto* m = n.el->last<NumberMod>(Mod::layoutPriority))
            return m->value;
        return 0;
    }

    // ---- Flexible frame (min/ideal/max), as the proposal model defines it ----

    std::optional<double> flexProposal(
        std::optional<double> p, const std::optional<double>& mn, const std::optional<double>& ideal,
        const std::optional<double>& mx)
    {
        // An absent proposal falls back to the ideal, then it is clamped to min and max, with max
        // winning when the two cross. A proposal of 300 with min 100 and max 200 gives 200; with
        // no proposal and no ideal the result stays absent.
        if (!p)
            p = ideal;
        if (p) {
            if (mn && *mn > *p)
                p = *mn;
            if (mx && *mx < *p)
                p = *mx;
        }
        return p;
    }

    double
    flexResult(double child, std::optional<double> p, const std::optional<double>& mn, const std::optional<double>& mx)
    {
        // The frame's own size. A minimum caps the child at the proposal and then raises it to
        // min; a maximum raises it to the proposal and then caps it at max. Child 50 with max 200
        // gives 120 for a proposal of 120 and 200 for one of 300; child 50 with min 80 and
        // proposal 60 gives 80.
        double r = child;
        double prop = p.value_or(child);
        if (mn)
            r = std::max(*mn, std::min(r, prop));
        if (mx)
            r = std::min(*mx, std::max(r, prop));
        return r;
    }

    Size measureLevel(Node& n, size_t level, Proposal p, Flow flow)
    {
        // `level` counts the modifiers still to apply, the next being `mods[level - 1]`. Kinds
        // without a case here skip to the next level, and level 0 measures the node's own kind.
        const auto& mods = n.el->mods;
        while (level > 0) {
            const Modifier& m = *mods[level - 1];
            switch (m.kind) {
            case Mod::padding: {
                auto& in = static_cast<const PaddingMod&>(m).insets;
                // Padding shrinks the proposal, not below zero, and grows the answer. Width 100
                // with 8 + 8 offers 84 inside, and a 40-wide content answers 56.
                double h = in.leading + in.trailing, v = in.top + in.bottom;
                Proposal inner {
                    p.width ? std::optional<double>(std::max(0.0, *p.width - h)) : std::nullopt,
                    p.height ? std::optional<double>(std::max(0.0, *p.height - v)) : std::nullopt};
                Size s = measureLevel(n, level - 1, inner, flow);
                return {s.width + h, s.height + v};
            }
            case Mod::frame: {
                auto& f = static_cast<const FrameMod&>(m).f;
                // With both dimensions fixed, the content is not measured at all here.
                if (f.width && f.height)
                    return {*f.width, *f.height};
                Proposal inner {f.width ? f.width : p.width, f.height ? f.height : p.height};
                Size s = measureLevel(n, level - 1, inner, flow);
                return {f.width.value_or(s.width), f.height.value_or(s.height)};
            }
            case Mod::flexFrame: {
                auto& f = static_cast<const FrameMod&>(m).f;
                Proposal inner {
                    flexProposal(p.width, f.minWidth, f.idealWidth, f.maxWidth),
                    flexProposal(p.height, f.minHeight, f.idealHeight, f.maxHeight)};
                Size s = measureLevel(n, level - 1, inner, flow);
                return {
                    flexResult(s.width, inner.width, f.minWidth, f.maxWidth),
                    flexResult(s.height, inner.height, f.minHeight, f.maxHeight)};
            }
            case Mod::fixedSize: {
                auto& f = static_cast<const FixedSizeMod&>(m);
                Proposal inner = p;
                // A dropped dimension asks the content for its ideal size along it.
                if (f.horizontal)
                    inner.width.reset();
                if (f.vertical)
                    inner.height.reset();
                return measureLevel(n, level - 1, inner, flow);
            }
            case Mod::aspectRatio: {
                auto& a = static_cast<const AspectMod&>(m);
                // Without a given ratio, the content's ideal size supplies it, or 1 when the ideal
                // height is 0.
                double ratio = 1;
                if (a.ratio) {
                    ratio = *a.ratio;
                } else {
                    Size ideal = measureLevel(n, level - 1, Proposal {}, flow);
                    ratio = ideal.height > 0 ? ideal.width / ideal.height : 1;
                }
                Proposal inner;
                if (isFinite(p.width) && isFinite(p.height)) {
                    double w = *p.width, h = *p.height;
                    // `fit` picks the side that keeps the result inside the proposal, `fill` the
                    // side that covers it. For 200×100 with ratio 1, w / ratio ≤ h is false, so
                    // fit gives 100×100 and fill gives 200×200.
                    bool widthLimits = (w / ratio <= h) == (a.mode == ContentMode::fit);
                    if (widthLimits)
                        inner = {w, w / ratio};
                    else
                        inner = {h * ratio, h};
                } else if (isFinite(p.width)) {
                    inner = {*p.width, *p.width / ratio};
                } else if (isFinite(p.height)) {
                    inner = {*p.height * ratio, *p.height};
                } else {
                    Size ideal = measureLevel(n, level - 1, Proposal {}, flow);
                    inner = {ideal.width, ideal.width / ratio};
                }
                // The content's answer is discarded: the modifier reports the ratio-shaped
                // proposal itself.
                measureLevel(n, level - 1, inner, flow);
                return {*inner.width, *inner.height};
            }
            default:
                --level;
                break;
            }
        }
        return measureCore(n, p, flow);
    }

    void placeAttached(Node& n, size_t modIndex, const Rect& r)
    {
        // Background, overlay and mask nodes attached at this modifier get the rect's size as
        // proposal and are aligned inside it.
        Node* a = n.attachedFor(modIndex);
        if (!a)
            return;
        auto& m = static_cast<const AttachMod&>(*n.el->mods[modIndex]);
        Size s = measure(*a, Proposal::of(r.size()), Flow::none);
        place(*a, aligned(r, s, m.alignment), Flow::none);
    }

    void placeLevel(Node& n, size_t level, Rect r, Flow flow)
    {
        const auto& mods = n.el->mods;
        while (true) {
            // `levels[k]` holds the rect of the content under k modifiers, recorded before
            // modifier k − 1 narrows it; `levels[0]` is the rect the node's own kind gets.
            n.levels[level] = r;
            if (level == 0)
                break;
            const Modifier& m = *mods[level - 1];
            switch (m.kind) {
            case Mod::padding: {
                auto& in = static_cast<const PaddingMod&>(m).insets;
                r
                    = {r.x + in.leading, r.y + in.top, std::max(0.0, r.width - in.leading - in.trailing),
                       std::max(0.0, r.height - in.top - in.bottom)};
                break;
            }
            case Mod::frame: {
                auto& f = static_cast<const FrameMod&>(m).f;
                // The content is measured against the frame's fixed dimensions, or the rect's
                // where none is set, then aligned in the rect and rounded.
                Proposal inner {
                    f.width ? f.width : std::optional<double>(r.width),
                    f.height ? f.height : std::optional<double>(r.height)};
                Size s = measureLevel(n, level - 1, inner, flow);
                r = rounded(aligned(r, s, f.alignment));
                break;
            }
            case Mod::flexFrame: {
                auto& f = static_cast<const FrameMod&>(m).f;
                Proposal inner {
                    flexProposal(r.width, f.minWidth, f.idealWidth, f.maxWidth),
                    flexProposal(r.height, f.minHeight, f.idealHeight, f.maxHeight)};
                Size s = measureLevel(n, level - 1, inner, flow);
                r = rounded(aligned(r, s, f.alignment));
                break;
            }
            case Mod::fixedSize: {
                auto& f = static_cast<const FixedSizeMod&>(m);
                Proposal inner = Proposal::of(r.size());
                if (f.horizontal)
                    inner.width.reset();
                if (f.vertical)
                    inner.height.reset();
                Size s = measureLevel(n, level - 1, inner, flow);
                // Content freed from the proposal is centred and may overflow the rect.
                r = rounded(aligned(r, s, Alignment::center()));
                break;
            }
            // The ratio was settled in measurement; the rect passes to the content unchanged.
            case Mod::aspectRatio:
                break;
            case Mod::background:
            case Mod::overlay:
            case Mod::mask:
                placeAttached(n, level - 1, r);
                break;
            default:
                break;
            }
            --level;
        }
        placeCore(n, r, flow);
    }

    // ---- Stacks ------------------------------------------------------------------

    struct StackPlan {
        // Items after splicing, their sizes, the gap before each one (0 for the first), the total
        // length along the axis with gaps, and the largest size across it.
        std::vector<Node*> items;
        std::vector<Size> sizes;
        std::vector<double> gapsBefore;
        double along = 0;
        double across = 0;
    };

    // These map a stack axis onto width or height, for reading sizes and building proposals.
    double& alongOf(Size& s, Axis a) { return a == Axis::horizontal ? s.width : s.height; }
    double acrossOf(const Size& s, Axis a) { return a == Axis::horizontal ? s.height : s.width; }
    Proposal proposal(Axis a, std::optional<double> along, std::optional<double> across)
    {
        return a == Axis::horizontal ? Proposal {along, across} : Proposal {across, along};
    }

    StackPlan planStack(Node& n, Axis axis, const Proposal& p)
    {
        // With an absent or infinite length along the axis, every item gets the same proposal.
        // Otherwise the room is shared out group by group in priority order.
        StackPlan plan;
        layoutChildren(n, plan.items);
        size_t count = plan.items.size();
        plan.sizes.resize(count);
        plan.gapsBefore.assign(count, 0);
        if (count == 0)
            return plan;
        auto& props = n.el->as<StackProps>();
        // Baselines read the frames of the last placement all the way down:
        // the items' subtrees are measured afresh on each pass, as they were
        // when they were placed.
        struct FreshMeasures {
            // While a baseline-aligned HStack is planned, a positive `freshMeasures` makes each
            // node drop its cache on its first measure of the pass. The destructor lowers the
            // count again on every return.
            Host::Impl* host = nullptr;
            ~FreshMeasures()
            {
                if (host)
                    --host->freshMeasures;
            }
        } fresh;
        if (axis == Axis::horizontal
            && (props.vAlign == VAlign::firstTextBaseline || props.vAlign == VAlign::lastTextBaseline)) {
            fresh.host = &n.host;
            ++n.host.freshMeasures;
        }
        double spacing = props.spacing.value_or(defaultSpacing);
        Flow flow = axis == Axis::horizontal ? Flow::horizontal : Flow::vertical;
        double gaps = 0;
        for (size_t i = 1; i < count; ++i) {
            // No gap goes next to a spacer on either side: Text, Text, Spacer with spacing 8 gets
            // gaps 0, 8, 0.
            bool spacerNext = plan.items[i - 1]->kind == Kind::spacer || plan.items[i]->kind == Kind::spacer;
            plan.gapsBefore[i] = spacerNext ? 0 : spacing;
            gaps += plan.gapsBefore[i];
        }
        auto along = p.along(axis);
        auto across = p.across(axis);
        if (!along || !std::isfinite(*along)) {
            for (size_t i = 0; i < count; ++i)
                plan.sizes[i] = measure(*plan.items[i], proposal(axis, along, across), flow);
        } else {
            double available = *along - gaps;
            std::vector<double> minA(count), flex(count), prio(count), ideal(count);
            double idealSum = 0;
            for (size_t i = 0; i < count; ++i) {
                Node& c = *plan.items[i];
                // Three probes: a zero length gives the minimum, infinity the maximum, and no
                // proposal the ideal. `flex` is how far the item can grow, and the ideal is capped
                // at the maximum.
                Size mn = measure(c, proposal(axis, 0.0, across), flow);
                Size mx = measure(c, proposal(axis, infinity, across), flow);
                Size id = measure(c, proposal(axis, std::nullopt, across), flow);
                minA[i] = alongOf(mn, axis);
                flex[i] = alongOf(mx, axis) - minA[i];
                prio[i] = priorityOf(c);
                ideal[i] = std::min(alongOf(id, axis), alongOf(mx, axis));
                idealSum += ideal[i];
            }
            // With room for every child's ideal size, none gets less than it: a
            // text is not truncated to give a wider neighbour a fair share.
            bool roomy = idealSum <= available + 0.01;
            std::vector<size_t> order(count);
            std::iota(order.begin(), order.end(), 0);
            // Higher priority first; within one priority the least flexible first, so rigid items
            // take their size before flexible ones split the rest. The stable sort keeps child
            // order among ties.
            std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                if (prio[a] != prio[b])
                    return prio[a] > prio[b];
                return flex[a] < flex[b];
            });
            double remaining = available;
            size_t idx = 0;
            while (idx < count) {
                double groupPrio = prio[order[idx]];
                size_t end = idx;
                while (end < count && prio[order[end]] == groupPrio)
                    ++end;
                double reserved = 0;
                // The minimums of every lower-priority item are held back from this group's
                // offers.
                for (size_t k = end; k < count; ++k)
                    reserved += minA[order[k]];
                double avail = remaining - reserved;
                size_t left = end - idx;
                double idealLeft = 0;
                // The ideals of this group and all later items, used when there is room for every
                // ideal.
                for (size_t k = idx; k < count; ++k)
                    idealLeft += ideal[order[k]];
                for (size_t k = idx; k < end; ++k, --left) {
                    size_t i = order[k];
                    // A later child that cannot shrink to a fair share (a spacer
                    // with a long minimum) keeps its minimum out of this offer.
                    double share = avail / double(left);
                    double held = 0;
                    size_t sharing = left;
                    for (size_t later = k + 1; later < end; ++later)
                        if (minA[order[later]] > share) {
                            held += minA[order[later]];
                            --sharing;
                        }
                    double offer = std::max(0.0, (avail - held) / double(sharing));
                    idealLeft -= ideal[i];
                    if (roomy)
                        offer = std::max(offer, std::min(ideal[i], remaining - idealLeft));
                    Size s = measure(*plan.items[i], proposal(axis, offer, across), flow);
                    plan.sizes[i] = s;
                    // Only the length the item actually took is deducted, so room it leaves unused
                    // goes to later items.
                    double used = alongOf(s, axis);
                    avail -= used;
                    remaining -= used;
                }
                idx = end;
            }
        }
        for (size_t i = 0; i < count; ++i) {
            plan.along += alongOf(plan.sizes[i], axis) + plan.gapsBefore[i];
            plan.across = std::max(plan.across, acrossOf(plan.sizes[i], axis));
        }
        // Baseline alignment needs room above and below the common baseline.
        if (axis == Axis::horizontal
            && (props.vAlign == VAlign::firstTextBaseline || props.vAlign == VAlign::lastTextBaseline)) {
            double above = 0, below = 0;
            for (size_t i = 0; i < count; ++i) {
                double b = firstBaseline(*plan.items[i]);
                above = std::max(above, b);
                below = std::max(below, plan.sizes[i].height - b);
            }
            plan.across = above + below;
        }
        return plan;
    }

    void placeStack(Node& n, Axis axis, const Rect& r)
    {
        // Replans with the rect's size as proposal. Items sit end to end from the rect's leading
        // or top edge, and any room left along the axis stays after the last item.
        StackPlan plan = planStack(n, axis, Proposal::of(r.size()));
        auto& props = n.el->as<StackProps>();
        Flow flow = axis == Axis::horizontal ? Flow::horizontal : Flow::vertical;
        double pos = axis == Axis::horizontal ? r.x : r.y;
        double baselineAbove = 0;
        bool baseline = axis == Axis::horizontal
            && (props.vAlign == VAlign::firstTextBaseline || props.vAlign == VAlign::lastTextBaseline);
        if (baseline)
            for (size_t i = 0; i < plan.items.size(); ++i)
                baselineAbove = std::max(baselineAbove, firstBaseline(*plan.items[i]));
        for (size_t i = 0; i < plan.items.size(); ++i) {
            pos += plan.gapsBefore[i];
            Size s = plan.sizes[i];
            Rect cr;
            if (axis == Axis::horizontal) {
                double y = r.y;
                // Each item moves down by how much its first baseline lies above the deepest one:
                // with baselines 12 and 16, the first item is placed 4 lower.
                if (baseline)
                    y = r.y + baselineAbove - firstBaseline(*plan.items[i]);
                else if (props.vAlign == VAlign::center)
                    y = r.y + (r.height - s.height) / 2;
                else if (props.vAlign == VAlign::bottom)
                    y = r.y + r.height - s.height;
                cr = {pos, y, s.width, s.height};
                pos += s.width;
            } else {
                double x = r.x;
                if (props.hAlign == HAlign::center)
                    x = r.x + (r.width - s.width) / 2;
                else if (props.hAlign == HAlign::trailing)
                    x = r.x + r.width - s.width;
                cr = {x, pos, s.width, s.height};
                pos += s.height;
            }
            place(*plan.items[i], cr, flow);
        }
    }

    // ---- Grid ----------------------------------------------------------------------

    std::vector<double> gridColumns(const GridProps& g, double width)
    {
        // Fixed columns keep their size. Flexible ones split equally, not below zero, what is left
        // after the fixed sizes and the spacing between columns, where the last column's spacing
        // is not counted. Width 300 with one fixed column of 100, two flexible columns and
        // spacings of 10 gives (300 − 100 − 20) / 2 = 90 each.
        std::vector<double> widths(g.columns.size(), 0);
        double fixed = 0, spacing = 0;
        int flexible = 0;
        for (size_t i = 0; i < g.columns.size(); ++i) {
            if (g.columns[i].kind == GridItem::Kind::fixed)
                fixed += g.columns[i].size;
            else
                ++flexible;
            if (i + 1 < g.columns.size())
                spacing += g.columns[i].spacing;
        }
        double each = flexible ? std::max(0.0, (width - fixed - spacing) / flexible) : 0;
        for (size_t i = 0; i < g.columns.size(); ++i)
            widths[i] = g.columns[i].kind == GridItem::Kind::fixed ? g.columns[i].size : each;
        return widths;
    }

    Size gridLayout(Node& n, const Proposal& p, const Rect* placeIn)
    {
        auto& g = n.el->as<GridProps>();
        std::vector<Node*> items;
        layoutChildren(n, items);
        if (g.columns.empty())
            return {};
        double width = isFinite(p.width) ? *p.width : 0;
        // With no finite width, the ideal gives every flexible column the width of the widest item
        // measured with no proposal.
        if (!isFinite(p.width)) {
            // Ideal width: flexible columns at their widest item.
            double widest = 0;
            for (Node* c : items)
                widest = std::max(widest, measure(*c, {}, Flow::none).width);
            for (size_t i = 0; i < g.columns.size(); ++i)
                width += (g.columns[i].kind == GridItem::Kind::fixed ? g.columns[i].size : widest)
                    + (i + 1 < g.columns.size() ? g.columns[i].spacing : 0);
        }
        auto widths = gridColumns(g, width);
        size_t cols = widths.size();
        double y = placeIn ? placeIn->y : 0, total = 0;
        // Items fill rows left to right, `cols` per row, and the last row may be partial. A row is
        // as tall as its tallest item, and each item is aligned in its cell by the grid's
        // horizontal alignment and centred vertically. Without `placeIn` the rows are only
        // measured.
        for (size_t row = 0; row * cols < items.size(); ++row) {
            double rowHeight = 0;
            std::vector<Size> sizes;
            for (size_t c = 0; c < cols && row * cols + c < items.size(); ++c) {
                Size s
                    = measure(*items[row * cols + c], {widths[c], p.height ? std::nullopt : std::nullopt}, Flow::none);
                sizes.push_back(s);
                rowHeight = std::max(rowHeight, s.height);
            }
            if (placeIn) {
                double x = placeIn->x;
                for (size_t c = 0; c < sizes.size(); ++c) {
                    Rect cell {x, y, widths[c], rowHeight};
                    HAlign h = g.alignment;
                    place(*items[row * cols + c], aligned(cell, sizes[c], Alignment {h, VAlign::center}), Flow::none);
                    x += widths[c] + g.columns[c].spacing;
                }
            }
            // Row spacing is counted only between rows.
            if (row > 0)
                total += g.rowSpacing;
            total += rowHeight;
            y += rowHeight + g.rowSpacing;
        }
        double used = 0;
        for (size_t c = 0; c < cols; ++c)
            used += widths[c] + (c + 1 < cols ? g.columns[c].spacing : 0);
        return {used, total};
    }

    // ---- Leaves ------------------------------------------------------------------

    TextStyle textStyleFor(const Node& n)
    {
        TextStyle s;
        s.font = effectiveFont(n.env);
        s.lineLimit = n.env.get(keys::lineLimit);
        s.truncation = n.env.get(keys::truncationMode);
        s.alignment = n.env.get(keys::multilineTextAlignment);
        // Strikethrough is on whenever the environment holds any value for it.
        s.strikethrough = n.env.get(keys::strikethrough).has_value();
        return s;
    }

    // The layout a Text uses for a width proposal (shrunk when it may scale down).
    std::shared_ptr<TextLayout> computeTextLayout(Node& n, std::optional<double> width)
    {
        const std::string& text = n.el->as<TextProps>().text;
        TextStyle style = textStyleFor(n);
        auto natural = TextLayout::make(text, style, infinity);
        // The unwrapped layout is kept when the width is absent or infinite, or when the layout
        // fits within it plus half a point.
        if (!width || !std::isfinite(*width) || natural->size().width <= *width + 0.5)
            return natural;
        double factor = n.env.get(keys::minimumScaleFactor);
        if (factor < 1 && *width > 0) {
            // The font shrinks by the ratio it needs, not below the minimum factor, floored to a
            // quarter point. At 14 pt, a natural width of 200 in a width of 150 with factor 0.5
            // gives scale 0.75 and 10.5 pt.
            double scale = std::max(factor, *width / natural->size().width);
            style.font.pointSize = std::floor(style.font.pointSize * scale * 4) / 4;
            auto shrunk = TextLayout::make(text, style, infinity);
            if (shrunk->size().width <= *width + 0.5)
                return shrunk;
        }
        // Wraps at the width; when a shrink was tried, the wrapping uses the shrunk font.
        return TextLayout::make(text, style, std::max(0.0, *width));
    }

    // As computeTextLayout, remembered on the node for its current content
    // and environment, so that a measure finds it without hashing the text.
    std::shared_ptr<TextLayout> textLayoutFor(Node& n, std::optional<double> width)
    {
        // An absent width is keyed as NaN, and since NaN never equals itself the lookup tests for
        // it explicitly.
        const double key = width ? *width : std::numeric_limits<double>::quiet_NaN();
        for (uint8_t i = 0; i < n.textMemoCount; ++i) {
            const auto& m = n.textMemo[i];
            if (m.width == key || (std::isnan(m.width) && std::isnan(key)))
                return m.layout;
        }
        auto layout = computeTextLayout(n, width);
        // New layouts fill free slots up to the memo's capacity; after that `textMemoNext` picks
        // slots to overwrite in turn.
        size_t index = n.textMemoCount;
        if (index < n.textMemo.size()) {
            ++n.textMemoCount;
        } else {
            index = n.textMemoNext;
            n.textMemoNext = uint8_t((index + 1) % n.textMemo.size());
        }
        n.textMemo[index] = {key, layout};
        return layout;
    }

    Size measureText(Node& n, const Proposal& p)
    {
        // A width of zero or less answers width 0 and one average line of the natural layout, so
        // the text still reserves a line's height.
        if (p.width && *p.width <= 0) {
            auto natural = textLayoutFor(n, std::nullopt);
            double line
                = natural->lineCount() > 0 ? natural->size().height / natural->lineCount() : natural->size().height;
            return {0, std::ceil(line - 0.01)};
        }
        auto layout = textLayoutFor(n, p.width);
        Size s = layout->size();
        // Whole points: placement rounds edges to points, which then never
        // takes a fraction off a text's width (and truncates it).
        return {std::ceil(s.width - 0.01), std::ceil(s.height - 0.01)};
    }

    Size measureImage(Node& n, const Proposal& p)
    {
        auto& img = n.el->as<ImageProps>();
        Size natural;
        // A symbol takes its size from the environment font's point size; a bitmap uses its own
        // size, and no bitmap means zero.
        if (!img.symbol.empty())
            natural = symbolSize(img.symbol, effectiveFont(n.env).pointSize);
        else
            natural = img.bitmap ? img.bitmap.size() : Size {};
        // A non-resizable image ignores the proposal. A resizable one takes each finite proposed
        // dimension and keeps its natural size for the others.
        if (!img.resizable)
            return natural;
        return {
            p.width && std::isfinite(*p.width) ? *p.width : natural.width,
            p.height && std::isfinite(*p.height) ? *p.height : natural.height};
    }

    Size measureBlock(Node& n, const Proposal& p)
    {
        std::vector<Node*> items;
        layoutChildren(n, items);
        if (items.empty())
            return {};
        // A single child gets the proposal and flow unchanged.
        if (items.size() == 1)
            return measure(*items[0], p, Flow::none);
        // Several children without a container: stacked vertically.
        double h = 0, w = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            Size s = measure(*items[i], {p.width, std::nullopt}, Flow::vertical);
            h += s.height + (i ? defaultSpacing : 0);
            w = std::max(w, s.width);
        }
        return {w, h};
    }

    void placeBlock(Node& n, const Rect& r)
    {
        std::vector<Node*> items;
        layoutChildren(n, items);
        // A single child gets the whole rect. Several are centred across the rect at their own
        // sizes, one below the other, with `defaultSpacing` between them.
        if (items.size() == 1) {
            place(*items[0], r, Flow::none);
            return;
        }
        double y = r.y;
        for (Node* c : items) {
            Size s = measure(*c, {r.width, std::nullopt}, Flow::vertical);
            place(*c, {r.x + (r.width - s.width) / 2, y, s.width, s.height}, Flow::vertical);
            y += s.height + defaultSpacing;
        }
    }

    Size measureCore(Node& n, const Proposal& p, Flow flow)
    {
        switch (n.kind) {
        case Kind::empty:
            return {};
        case Kind::group:
        case Kind::component:
        case Kind::timeline:
        case Kind::scrollReader:
            return measureBlock(n, p);
        case Kind::hstack: {
            auto plan = planStack(n, Axis::horizontal, p);
            return {plan.along, plan.across};
        }
        case Kind::vstack: {
            auto plan = planStack(n, Axis::vertical, p);
            return {plan.across, plan.along};
        }
        case Kind::zstack: {
            std::vector<Node*> items;
            layoutChildren(n, items);
            Size out;
            for (Node* c : items) {
                Size s = measure(*c, p, Flow::none);
                out.width = std::max(out.width, s.width);
                out.height = std::max(out.height, s.height);
            }
            return out;
        }
        case Kind::grid:
            return gridLayout(n, p, nullptr);
        case Kind::spacer: {
            // Along its stack's axis a spacer is at least its minimum, 8 by default, and grows to
            // a larger proposal; it takes nothing across. Outside a stack it takes the proposal,
            // or 0 where none is given. In an HStack offered 0 it answers 8, offered 50 it answers
            // 50.
            double minLen = n.el->as<SpacerProps>().minLength.value_or(defaultSpacing);
            auto grow = [&](std::optional<double> v) { return v ? std::max(minLen, *v) : minLen; };
            switch (flow) {
            case Flow::horizontal:
                return {grow(p.width), 0};
            case Flow::vertical:
                return {0, grow(p.height)};
            case Flow::none:
                return {p.width.value_or(0), p.height.value_or(0)};
            }
            return {};
        }
        case Kind::divider:
            // In an HStack a divider is a 1-point vertical line as tall as a finite proposal;
            // elsewhere it is a 1-point horizontal line.
            if (flow == Flow::horizontal)
                return {1, isFinite(p.height) ? *p.height : 0};
            return {isFinite(p.width) ? *p.width : 0, 1};
        case Kind::text:
            return measureText(n, p);
        case Kind::image:
            return measureImage(n, p);
        case Kind::shape:
            // Each dimension takes the proposal, infinity included, or 10 when absent.
            return {p.width.value_or(10), p.height.value_or(10)};
        case Kind::widget: {
            auto& w = n.el->as<WidgetProps>();
            return w.measure ? w.measure(p, n) : Size {};
        }
        // The content is measured unbounded along the scroll axis. The scroll view takes each
        // finite proposed dimension and falls back to the content's size.
        case Kind::scroll: {
            auto& sp = n.el->as<ScrollProps>();
            if (n.children.empty())
                return {};
            Node& c = *n.children[0];
            if (sp.axis == Axis::vertical) {
                Size s = measure(c, {p.width, std::nullopt}, Flow::none);
                return {
                    p.width && std::isfinite(*p.width) ? *p.width : s.width,
                    p.height && std::isfinite(*p.height) ? *p.height : s.height};
            }
            Size s = measure(c, {std::nullopt, p.height}, Flow::none);
            return {
                p.width && std::isfinite(*p.width) ? *p.width : s.width,
                p.height && std::isfinite(*p.height) ? *p.height : s.height};
        }
        case Kind::geometry:
            return {p.width.value_or(10), p.height.value_or(10)};
        }
        return {};
    }

    void placeCore(Node& n, const Rect& r, Flow)
    {
        switch (n.kind) {
        case Kind::group:
        case Kind::component:
        case Kind::timeline:
        case Kind::scrollReader:
            placeBlock(n, r);
            break;
        case Kind::hstack:
            placeStack(n, Axis::horizontal, r);
            break;
        case Kind::vstack:
            placeStack(n, Axis::vertical, r);
            break;
        case Kind::zstack: {
            std::vector<Node*> items;
            layoutChildren(n, items);
            auto& sp = n.el->as<StackProps>();
            for (Node* c : items)
                place(
                    *c, aligned(r, measure(*c, Proposal::of(r.size()), Flow::none), Alignment {sp.hAlign, sp.vAlign}),
                    Flow::none);
            break;
        }
        case Kind::grid:
            gridLayout(n, Proposal::of(r.size()), &r);
            break;
        case Kind::text:
            // The extra half point widens the fit tolerance of `computeTextLayout`, so a text
            // whose placed width lost a fraction to rounding does not re-wrap.
            n.textLayout = textLayoutFor(n, r.width + 0.5);
            break;
        case Kind::scroll: {
            if (n.children.empty())
                break;
            auto& sp = n.el->as<ScrollProps>();
            Node& c = *n.children[0];
            if (sp.axis == Axis::vertical) {
                Size s = measure(c, {r.width, std::nullopt}, Flow::none);
                n.contentSize = {std::max(s.width, r.width), s.height};
                // Clamping to [0, content height − viewport height] pulls the offset back when the
                // content shrinks. The content is shifted up by the offset and centred across the
                // viewport.
                n.scrollOffset = std::clamp(n.scrollOffset, 0.0, std::max(0.0, s.height - r.height));
                place(c, {r.x + (r.width - s.width) / 2, r.y - n.scrollOffset, s.width, s.height}, Flow::none);
            } else {
                Size s = measure(c, {std::nullopt, r.height}, Flow::none);
                n.contentSize = {s.width, std::max(s.height, r.height)};
                n.scrollOffset = std::clamp(n.scrollOffset, 0.0, std::max(0.0, s.width - r.width));
                place(c, {r.x - n.scrollOffset, r.y + (r.height - s.height) / 2, s.width, s.height}, Flow::none);
            }
            break;
        }
        case Kind::geometry: {
            GeometryProxy proxy {r.size(), r};
            // The proxy is stored before rebuilding so the builder reads the new size. A rebuild
            // happens only on a size change or when the reader has no content, and its children
            // are placed at the top left at their own sizes.
            if (!n.lastGeometry || n.lastGeometry->size != proxy.size || n.children.empty()) {
                n.lastGeometry = proxy;
                rebuildBuilder(n, n.transaction);
            }
            n.lastGeometry = proxy;
            for (auto& c : n.children) {
                Size s = measure(*c, Proposal::of(r.size()), Flow::none);
                place(*c, {r.x, r.y, s.width, s.height}, Flow::none);
            }
            break;
        }
        default:
            break;
        }
    }

    void finishTransparent(Node& n)
    {
        // A subtree whose placement was kept kept its spliced frames too.
        if (n.skippedPass == n.host.measurePass)
            return;
        // Children and attached nodes are finished first, so a nested spliced group has its union
        // before its parent reads it.
        for (auto& c : n.children)
            finishTransparent(*c);
        for (auto& [i, a] : n.attached)
            finishTransparent(*a);
        if (n.placedPass == n.host.measurePass)
            return;
        // A group or component spliced into its container: the union of its children.
        bool any = false;
        Rect u;
        for (auto& c : n.children) {
            if (!c->placed)
                continue;
            u = any ? u.united(c->frame) : c->frame;
            any = true;
        }
        // Only groups, components and empty nodes not placed this pass take the union. Every level
        // gets the same rect, as they have no modifier of their own.
        if (any && (n.kind == Kind::group || n.kind == Kind::component || n.kind == Kind::empty)) {
            n.frame = u;
            n.levels.assign(n.el->mods.size() + 1, u);
            n.placed = true;
            n.placedPass = n.host.measurePass;
        }
    }
}

void layoutChildren(Node& node, std::vector<Node*>& out)
{
    // Unmodified empty nodes are dropped and unmodified groups are spliced recursively. An
    // unmodified component is replaced by its body's children when that body is an unmodified
    // group, dropped when it is an unmodified empty node, and kept otherwise. Nodes with modifiers
    // are always kept as they are.
    for (auto& c : node.children) {
        Node& child = *c;
        if (child.el->mods.empty()) {
            if (child.kind == Kind::empty)
                continue;
            if (child.kind == Kind::group) {
                layoutChildren(child, out);
                continue;
            }
            if (child.kind == Kind::component && !child.children.empty()) {
                // A component without modifiers takes its body's place.
                Node& body = *child.children[0];
                if (body.el->mods.empty() && body.kind == Kind::group)
                    layoutChildren(body, out);
                else if (!(body.el->mods.empty() && body.kind == Kind::empty))
                    out.push_back(&child);
                continue;
            }
        }
        out.push_back(&child);
    }
}

void invalidateLayout(Node& node)
{
    // Caches and placement validity are cleared up to the root, since each ancestor's size may
    // depend on this node.
    for (Node* n = &node; n; n = n->parent) {
        n->cache.clear();
        n->placeValid = false;
    }
}

void invalidatePlacement(Node& node)
{
    // Keeps the measure caches and only forces placement to run again along the path to the root.
    for (Node* n = &node; n; n = n->parent)
        n->placeValid = false;
}

namespace {
    // A size that depends on something besides the subtree and the proposal.
    bool measuresVolatile(const Node& n)
    {
        // A view embedded from outside the tree sizes itself.
        return n.kind == Kind::widget && n.el->as<WidgetProps>().name == "representable";
    }
}

Size measure(Node& n, const Proposal& p, Flow flow)
{
    auto& host = n.host;
    // Cache checks happen on a node's first touch in a pass. The cache is dropped there if the
    // node's sizes were volatile, or if a baseline stack asked for fresh measures.
    if (n.measurePass != host.measurePass) {
        n.measurePass = host.measurePass;
        if (n.volatileMeasure || host.freshMeasures > 0)
            n.cache.clear();
    }
    // Spacers and dividers depend on the flow, which the cache key does not hold, so they are
    // measured every time.
    bool cacheable = n.kind != Kind::spacer && n.kind != Kind::divider;
    if (cacheable)
        for (const auto& [proposal, size] : n.cache)
            if (proposal == p) {
                host.measureVolatile = host.measureVolatile || n.volatileMeasure;
                return size;
            }
    // The host flag is saved, reset for this subtree and ORed back. A parent thus learns that a
    // descendant read placed frames or is a representable; cache hits pass the node's flag on as
    // well.
    const bool outer = host.measureVolatile;
    host.measureVolatile = false;
    Size s = measureLevel(n, n.el->mods.size(), p, flow);
    const bool isVolatile = host.measureVolatile || measuresVolatile(n);
    host.measureVolatile = outer || isVolatile;
    ++n.layouts;
    countLayout(host);
    if (cacheable) {
        // The flag starts again with the first entry of an empty cache and otherwise accumulates,
        // so one volatile answer marks every cached size volatile.
        n.volatileMeasure = n.cache.empty() ? isVolatile : (n.volatileMeasure || isVolatile);
        // Up to `maxCachedSizes` entries; after that `cacheNext` picks the entry to overwrite in
        // turn.
        if (n.cache.size() < Node::maxCachedSizes) {
            n.cache.emplace_back(p, s);
        } else {
            n.cache[n.cacheNext] = {p, s};
            n.cacheNext = uint8_t((n.cacheNext + 1) % Node::maxCachedSizes);
        }
    }
    return s;
}

void place(Node& n, const Rect& rectIn, Flow flow)
{
    Rect r = rounded(rectIn);
    if (n.measurePass != n.host.measurePass) {
        n.measurePass = n.host.measurePass;
        if (n.volatileMeasure)
            n.cache.clear();
    }
    // Nothing below changed and the rect is the same: every frame in the
    // subtree is already where this pass would put it.
    if (n.placed && n.placeValid && !n.volatileMeasure && n.frame == r) {
        n.skippedPass = n.host.measurePass;
        return;
    }
    ++n.layouts;
    countLayout(n.host);
    // A changed frame under an animation moves from where it shows now.
    if (n.placed && n.frame != r) {
        auto& host = n.host;
        // The node's own transaction applies when it was set in the current update; otherwise the
        // pass animation does. The new track replaces any running frame track and starts from the
        // presented frame, so an interrupted move continues from where it shows.
        std::optional<Animation> anim = n.transactionSerial == host.updateSerial ? n.transaction : host.passAnimation;
        if (anim && !currentTransactionDisablesAnimation()) {
            Rect from = presentedFrame(n, host.now());
            std::erase_if(n.tracks, [](const Track& t) { return t.prop == Track::Prop::frame; });
            Track t {Track::Prop::frame, 0, *anim, host.now()};
            t.fromRect = from;
            n.tracks.push_back(t);
            host.postDisplay();
        }
    }
    n.frame = r;
    n.placed = true;
    n.placedPass = n.host.measurePass;
    // Every level starts at `r`; `placeLevel` then narrows them inward.
    n.levels.assign(n.el->mods.size() + 1, r);
    // Valid from here on unless placing the subtree changes it again (a
    // geometry reader building its content for the new size).
    n.placeValid = true;
    placeLevel(n, n.el->mods.size(), r, flow);
    // Runs only when the size differs from the last one reported. Each geometryChange modifier's
    // action is queued on `afterUpdate` with the new size rather than called during layout.
    if (n.el->has(Mod::geometryChange) && n.reportedSize != r.size()) {
        n.reportedSize = r.size();
        Size size = r.size();
        for (auto& m : n.el->mods)
            if (m->kind == Mod::geometryChange) {
                auto action = static_cast<const GeometryChangeMod&>(*m).action;
                n.host.afterUpdate.push_back([action, size] { action(size); });
            }
    }
}

void layoutRoot(Host::Impl& host)
{
    if (!host.root)
        return;
    // A new pass number makes every node's per-pass state stale, which is then checked lazily on
    // touch.
    ++host.measurePass;
    host.measureVolatile = false;
    host.freshMeasures = 0;
    Node& root = *host.root;
    // The root sits centred at its own size within the host, as a window's content does.
    Size s = measure(root, Proposal::of(host.size), Flow::none);
    // An infinite measured dimension falls back to the host's. A 200×100 root in an 800×600 host
    // is placed at (300, 250).
    s.width = std::isfinite(s.width) ? s.width : host.size.width;
    s.height = std::isfinite(s.height) ? s.height : host.size.height;
    place(root, {(host.size.width - s.width) / 2, (host.size.height - s.height) / 2, s.width, s.height}, Flow::none);
    finishTransparent(root);
    host.layoutNeeded = false;
}

double firstBaseline(Node& n)
{
    // The result reads frames of the last placement: whatever size it feeds
    // into is measured again on the next pass.
    n.host.measureVolatile = true;
    // From the node's outer top: the content's baseline plus what lies above it.
    if (n.levels.empty() || n.measurePass != n.host.measurePass) {
        // Not placed in this pass: measure as it would be at its ideal size.
    }
    // Text adds the top paddings of its modifiers to its layout's baseline. A widget asks its
    // baseline callback at its ideal size, or uses its bottom. A container adds its top padding,
    // the chosen child's offset in its frame (only when both were placed this pass) and that
    // child's own baseline. Any other kind answers its ideal height.
    switch (n.kind) {
    case Kind::text: {
        // The layout placed in this pass, else the text as it reads now: a
        // layout kept from an earlier pass may show an older font.
        auto layout
            = n.textLayout && n.placedPass == n.host.measurePass ? n.textLayout : textLayoutFor(n, std::nullopt);
        double top = 0;
        for (auto& m : n.el->mods)
            if (m->kind == Mod::padding)
                top += static_cast<const PaddingMod&>(*m).insets.top;
        return top + layout->baseline();
    }
    case Kind::widget: {
        auto& w = n.el->as<WidgetProps>();
        Size s = measure(n, {}, Flow::none);
        if (w.baseline)
            return w.baseline(Rect {0, 0, s.width, s.height}, n);
        return s.height;
    }
    case Kind::hstack:
    case Kind::vstack:
    case Kind::zstack:
    case Kind::component:
    case Kind::group: {
        std::vector<Node*> items;
        layoutChildren(n, items);
        if (items.empty())
            break;
        double top = 0;
        for (auto& m : n.el->mods)
            if (m->kind == Mod::padding)
                top += static_cast<const PaddingMod&>(*m).insets.top;
        Node* first = items[0];
        // In a horizontal stack, the first child that has text decides.
        if (n.kind != Kind::vstack)
            for (Node* c : items)
                if (c->kind == Kind::text || c->kind == Kind::hstack || c->kind == Kind::component) {
                    first = c;
                    break;
                }
        double offset = 0;
        if (first->placed && n.placed && n.measurePass == n.host.measurePass)
            offset = first->frame.y - n.frame.y - top;
        return top + offset + firstBaseline(*first);
    }
    default:
        break;
    }
    return measure(n, {}, Flow::none).height;
}

double trackValue(const Node& node, Track::Prop prop, uint8_t slot, double target, base::Duration now, uint8_t part)
{
    // The first track matching property, slot and part decides. It gives `target` once finished,
    // and otherwise mixes from its start value by the progress: from 0 to 1 at progress 0.3 gives
    // 0.3. With no matching track the target comes back.
    for (auto& t : node.tracks) {
        if (t.prop != prop || t.slot != slot || t.part != part)
            continue;
        double elapsed = base::toSeconds(now - t.start);
        if (t.animation.isFinished(elapsed))
            return target;
        double f = t.animation.progress(elapsed);
        return t.from + (target - t.from) * f;
    }
    return target;
}

Rect presentedFrame(const Node& node, base::Duration now)
{
    // As `trackValue`, for the frame: the rect is mixed from where the move started toward the
    // node's current frame.
    for (auto& t : node.tracks) {
        if (t.prop != Track::Prop::frame)
            continue;
        double elapsed = base::toSeconds(now - t.start);
        if (t.animation.isFinished(elapsed))
            return node.frame;
        double f = t.animation.progress(elapsed);
        const Rect& a = t.fromRect;
        const Rect& b = node.frame;
        return {
            a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.width + (b.width - a.width) * f,
            a.height + (b.height - a.height) * f};
    }
    return node.frame;
}

bool hasRunningTracks(const Node& node, base::Duration now)
{
    // True while any track of any property is still running.
    for (auto& t : node.tracks)
        if (!t.animation.isFinished(base::toSeconds(now - t.start)))
            return true;
    return false;
}

Font effectiveFont(const Environment& env)
{
    Font f = env.get(keys::font);
    // The environment's font, with its weight overridden when a weight is set and tabular digits
    // turned on by monospacedDigit.
    if (auto w = env.get(keys::fontWeight))
        f.fontWeight = *w;
    if (env.get(keys::monospacedDigit))
        f.tabularDigits = true;
    return f;
}

} // namespace irvo::ui
