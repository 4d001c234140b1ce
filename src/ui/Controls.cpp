// The kit's controls and containers, written as components over the primitives.

#include "ui/Node.h"
#include "ui/Symbols.h"
#include "ui/TextEngine.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace irvo::ui {

namespace {
    // Per-size dimensions of the controls below. Bordered buttons, menus and non-form pickers use
    // height as their bezel's minimum height, padding as the label's horizontal inset and radius
    // as the bezel's corner. fontSize sets bordered button labels away from the regular size, and
    // segmented pickers. switchSize is the switch track, checkbox is the side of a checkbox or
    // radio box, and knob is the slider knob's diameter.
    struct Metrics {
        double height;
        double fontSize;
        double radius;
        double padding;
        Size switchSize;
        double checkbox;
        double knob;
    };

    // One row per control size. Regular gives height 22, font 13, radius 5.5, padding 10, a 38×22
    // switch, a 14 checkbox and an 18 knob. Large keeps regular's font and switch but is taller.
    // The return after the switch repeats the regular row, so a value outside the four named sizes
    // still gets usable metrics.
    Metrics metricsFor(ControlSize size)
    {
        switch (size) {
        case ControlSize::mini:
            return {16, 9, 4, 6, {26, 15}, 10, 12};
        case ControlSize::small:
            return {19, 11, 4.5, 8, {32, 18}, 12, 15};
        case ControlSize::regular:
            return {22, 13, 5.5, 10, {38, 22}, 14, 18};
        case ControlSize::large:
            return {28, 13, 6.5, 12, {38, 22}, 16, 20};
        }
        return {22, 13, 5.5, 10, {38, 22}, 14, 18};
    }

    // Every control reads its size from the environment at body time, so a controlSize set on an
    // ancestor resizes all controls beneath it.
    Metrics metricsOf(const Environment& env) { return metricsFor(env.get(keys::controlSize)); }

    // Carries a control's shared info on its view as a modifier. appendMenuItems later finds it
    // with first<ControlMod>(Mod::control) and turns buttons, toggles, pickers and menus into menu
    // entries.
    std::shared_ptr<ControlMod> controlMod(std::shared_ptr<ControlInfo> info)
    {
        auto m = std::make_shared<ControlMod>();
        m->info = std::move(info);
        return m;
    }

    View withMod(View v, ModPtr m) { return addModifier(std::move(v), std::move(m)); }

    // In this file, onPressed is given only by ButtonView, to drive its pressed look. action is
    // the button's own action. nodeAction receives the Node, so pickers and menus can open their
    // popup anchored at node.frame.
    View pressable(
        View v, std::function<void(bool)> onPressed, std::function<void()> action,
        std::function<void(Node&)> nodeAction = {})
    {
        auto m = std::make_shared<PressMod>();
        m->onPressed = std::move(onPressed);
        m->action = std::move(action);
        m->nodeAction = std::move(nodeAction);
        return withMod(std::move(v), std::move(m));
    }

    // Builds a leaf element from callbacks: measure answers a size proposal, draw paints into the
    // given rect through cairo, and baseline is optional. Each caller in this file passes as
    // sizeKey the captured values its measure reads, or an empty list when measure reads none of
    // them.
    View widget(
        std::string name, std::function<Size(const Proposal&, Node&)> measure,
        std::function<void(GraphicsContext&, const Rect&, Node&)> draw,
        std::function<double(const Rect&, Node&)> baseline = {}, std::optional<std::vector<double>> sizeKey = {})
    {
        auto p = std::make_shared<WidgetProps>();
        p->name = std::move(name);
        p->measure = std::move(measure);
        p->draw = std::move(draw);
        p->baseline = std::move(baseline);
        p->sizeKey = std::move(sizeKey);
        return viewOf(makeElement(Kind::widget, std::move(p)));
    }

    // A view wrapped so that the modifiers a container adds for its own look sit
    // on the wrapper, not on the caller's view (whose frame tests read).
    View wrapped(const View& v) { return Group({v}); }

    // A null element, or an empty element with no modifiers, counts as empty. Labels built from
    // empty titles are hidden through this test, while an EmptyView that carries a modifier still
    // counts as content.
    bool isEmptyView(const View& v)
    {
        auto& e = v.element();
        return !e || (e->kind == Kind::empty && e->mods.empty());
    }

    // The first string a view shows (its title for tests and menus).
    std::string firstText(const Element& e)
    {
        // Depth first: a text element answers with its own string. Otherwise the first child (in
        // order) that yields a non-empty string wins.
        if (e.kind == Kind::text)
            return e.as<TextProps>().text;
        for (auto& c : e.children)
            if (auto t = firstText(*c.element()); !t.empty())
                return t;
        // Accessibility labels are consulted only after every child has come up empty. So a button
        // whose label is an image with an accessibility label still gets a title for menus.
        for (auto& m : e.mods)
            if (m->kind == Mod::a11yLabel)
                return static_cast<const StringMod&>(*m).value;
        return {};
    }
    std::string firstText(const View& v) { return firstText(*v.element()); }

    // Splices children into one flat list. Bare empty views are dropped, and groups with no
    // modifiers and no id are replaced by their own children, recursively. Group({a, Group({b,
    // c})}) contributes a, b, c. A keyed group, or one carrying modifiers (as wrapped views do
    // once styled), stays whole.
    void flattenInto(const Children& in, Children& out)
    {
        for (auto& v : in) {
            auto& e = *v.element();
            if (e.mods.empty() && e.kind == Kind::empty)
                continue;
            if (e.mods.empty() && e.kind == Kind::group && !e.id) {
                flattenInto(e.children, out);
                continue;
            }
            out.push_back(v);
        }
    }

    // Reads r, g, b and a directly, so callers must pass a plain colour. A system colour from
    // Color::system leaves r, g and b at zero and would paint black at its opacity. That is why
    // every caller resolves first.
    void fillPath(cairo_t* cr, const Path& p, const Color& c)
    {
        tracePath(cr, p);
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
        cairo_fill(cr);
    }
    // Same rule as fillPath: the colour must already be resolved. The line width is set on each
    // call, so an earlier stroke's width does not leak into this one.
    void strokePath(cairo_t* cr, const Path& p, const Color& c, double w)
    {
        tracePath(cr, p);
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
        cairo_set_line_width(cr, w);
        cairo_stroke(cr);
    }

    // The accent resolved for this node through resolveColor, so the switch, checkbox, slider,
    // progress bar and prominent bezel all follow the same accent.
    Color accentOf(const Node& n) { return resolveColor(Color::accent(), n); }

    // ---- Widgets: the drawn parts of controls -----------------------------------

    // A prominent bezel is filled with the accent colour, or with `fill` (red for a destructive button).
    View bezelWidget(bool pressed, bool prominent, double radius, std::optional<Color> fill = std::nullopt)
    {
        // The measure returns exactly what is proposed, treating a missing axis as 0. As a
        // background, the bezel takes on the size of the label it sits behind.
        return widget(
            "bezel",
            [](const Proposal& p, Node&) {
                return Size {p.width.value_or(0), p.height.value_or(0)};
            },
            [pressed, prominent, radius, fill](GraphicsContext& g, const Rect& r, Node& n) {
                cairo_t* cr = g.cairo();
                bool dark = n.scheme() == ColorScheme::dark;
                // Colours go straight to cairo, so the context's inherited opacity is multiplied
                // into each alpha by hand here and in every widget below.
                double o = g.opacity();
                Path body;
                body.addRoundedRect(r, radius, true);
                if (prominent) {
                    Color a = fill ? resolveColor(*fill, n) : accentOf(n);
                    // Pressing darkens by mixing 18% black in OKLab. Since mixes are only
                    // evaluated on resolve, the result is resolved at once for this node's scheme
                    // so fillPath gets plain sRGB.
                    if (pressed)
                        a = a.mix(Color::black(), 0.18).resolved(n.scheme());
                    // The shadow copy sits half a point lower and is painted first. Only a thin
                    // sliver shows below the body's bottom edge.
                    Path under;
                    under.addRoundedRect(r.offsetBy(0, 0.5), radius, true);
                    fillPath(cr, under, Color(0, 0, 0, 0.12 * o));
                    fillPath(cr, body, a.opacity(o));
                    return;
                }
                // Dark bezels are translucent white, brighter when pressed (0.3 against 0.2
                // alpha).
                if (dark) {
                    fillPath(cr, body, Color(1, 1, 1, (pressed ? 0.3 : 0.2) * o));
                    Path top;
                    // Insetting by 0.25 puts the centre of a 0.5-wide stroke a quarter point
                    // inside r. The hairline then spans exactly the outer half point of the body
                    // and does not bleed past it.
                    top.addRoundedRect(r.insetBy(0.25, 0.25), radius, true);
                    strokePath(cr, top, Color(1, 1, 1, 0.06 * o), 0.5);
                } else {
                    Path under;
                    under.addRoundedRect(r.offsetBy(0, 0.5), radius, true);
                    fillPath(cr, under, Color(0, 0, 0, 0.16 * o));
                    // Light bezels are opaque white, dimmed to 0.88 grey while pressed, over the
                    // same half-point shadow.
                    fillPath(cr, body, pressed ? Color::white(0.88, o) : Color::white(1, o));
                    Path edge;
                    edge.addRoundedRect(r.insetBy(0.25, 0.25), radius, true);
                    strokePath(cr, edge, Color(0, 0, 0, 0.1 * o), 0.5);
                }
            },
            {}, std::vector<double> {});
    }

    View switchWidget(bool on, Size size)
    {
        return widget(
            "switch", [size](const Proposal&, Node&) { return size; },
            [on](GraphicsContext& g, const Rect& r, Node& n) {
                cairo_t* cr = g.cairo();
                bool dark = n.scheme() == ColorScheme::dark;
                double o = g.opacity();
                // t is the animated position between off (0) and on (1) that widgetValue gives for
                // the target on ? 1 : 0 with a 0.2 easeInOut. The track colour and knob position
                // both follow t, not the raw flag.
                double t = widgetValue(n, 0, on ? 1 : 0, Animation::easeInOut(0.2));
                Path track;
                track.addCapsule(r);
                Color off = dark ? Color(1, 1, 1, 0.16) : Color(0, 0, 0, 0.09);
                Color onColor = accentOf(n);
                // The track's colour blends component by component from the off wash to the
                // accent, so mid-animation it is partly tinted.
                fillPath(cr, track, lerp(off, onColor, t).opacity(o));
                // The edge fades with 1 − t and is skipped entirely once fully on, so an on switch
                // shows no outline.
                if (t < 1) {
                    Path edge;
                    edge.addCapsule(r.insetBy(0.25, 0.25));
                    strokePath(cr, edge, Color(0, 0, 0, (dark ? 0.2 : 0.07) * (1 - t) * o), 0.5);
                }
                // The knob is the track height less 2, leaving a 1-point margin all round. It
                // travels from r.x + 1 to r.maxX() − 1 − d. For the regular 38×22 track, d is 20
                // and x runs from r.x + 1 to r.x + 17.
                double d = r.height - 2;
                double x = r.x + 1 + (r.width - 2 - d) * t;
                Rect knob {x, r.y + 1, d, d};
                Path shadow;
                shadow.addEllipse(knob.insetBy(-0.5, -0.5).offsetBy(0, 0.5));
                fillPath(cr, shadow, Color(0, 0, 0, 0.14 * o));
                Path k;
                k.addEllipse(knob);
                fillPath(cr, k, (dark ? Color::white(0.88) : Color::white()).opacity(o));
            },
            [](const Rect& r, Node&) { return r.height * 0.5 + 4.5; }, std::vector<double> {size.width, size.height});
    }

    View checkboxWidget(bool on, double side, bool radio)
    {
        return widget(
            radio ? "radio" : "checkbox",
            [side](const Proposal&, Node&) {
                return Size {side, side};
            },
            [on, radio](GraphicsContext& g, const Rect& r, Node& n) {
                cairo_t* cr = g.cairo();
                bool dark = n.scheme() == ColorScheme::dark;
                double o = g.opacity();
                Path box;
                // A radio is a circle. A checkbox is a rounded square with a corner of a quarter
                // of its side, 3.5 for the regular 14.
                if (radio)
                    box.addEllipse(r);
                else
                    box.addRoundedRect(r, r.width * 0.25, true);
                if (on) {
                    fillPath(cr, box, accentOf(n).opacity(o));
                    if (radio) {
                        Path dot;
                        // The radio dot is 40% of the box, 5.6 points for a side of 14, centred.
                        double d = r.width * 0.4;
                        dot.addEllipse({r.midX() - d / 2, r.midY() - d / 2, d, d});
                        fillPath(cr, dot, Color::white(1, o));
                    } else {
                        // The check mark is drawn on a 14-unit grid scaled by s = width / 14. At
                        // the regular side of 14, s is 1; at the small side of 12, s is about
                        // 0.857, and the stroke narrows with it.
                        double s = r.width / 14;
                        Path check;
                        check.moveTo({r.x + 3.5 * s, r.y + 7.3 * s})
                            .lineTo({r.x + 6 * s, r.y + 10 * s})
                            .lineTo({r.x + 10.6 * s, r.y + 4 * s});
                        // The mark is an open polyline, so it is stroked white with round caps and
                        // joins rather than filled.
                        tracePath(cr, check);
                        cairo_set_source_rgba(cr, 1, 1, 1, o);
                        cairo_set_line_width(cr, 1.8 * s);
                        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                        cairo_stroke(cr);
                    }
                } else {
                    // Unchecked boxes get a light fill and a 1-point edge inset by half a point.
                    // The stroke then lies wholly inside the box.
                    fillPath(cr, box, (dark ? Color(1, 1, 1, 0.1) : Color::white()).opacity(o));
                    Path edge;
                    if (radio)
                        edge.addEllipse(r.insetBy(0.5, 0.5));
                    else
                        edge.addRoundedRect(r.insetBy(0.5, 0.5), r.width * 0.22, true);
                    strokePath(cr, edge, (dark ? Color(1, 1, 1, 0.25) : Color(0, 0, 0, 0.28)).opacity(o), 1);
                }
            },
            [side](const Rect&, Node&) { return side * 0.5 + 4.5; }, std::vector<double> {side});
    }

    View sliderWidget(double fraction, double knob, double height)
    {
        return widget(
            "slider",
            [knob, height](const Proposal& p, Node&) {
                // The slider takes the proposed width but never less than two knobs, and 150 when
                // no width is proposed. Its height is fixed by the caller.
                double w = p.width ? std::max(*p.width, knob * 2) : 150;
                return Size {w, height};
            },
            [fraction, knob](GraphicsContext& g, const Rect& r, Node& n) {
                cairo_t* cr = g.cairo();
                bool dark = n.scheme() == ColorScheme::dark;
                double o = g.opacity();
                double f = std::clamp(fraction, 0.0, 1.0);
                double cy = r.midY();
                // The knob's centre can only move between half a knob from each end, so the knob
                // never overhangs r. For a width of 150 and a knob of 18, x0 is r.x + 9 and x1 is
                // r.x + 141. A fraction of 0.5 puts the knob at r.x + 75.
                double x0 = r.x + knob / 2, x1 = r.maxX() - knob / 2;
                double kx = x0 + (x1 - x0) * f;
                Path track;
                // The 4-point track is inset 2 on each side and centred vertically.
                track.addCapsule({r.x + 2, cy - 2, r.width - 4, 4});
                fillPath(cr, track, (dark ? Color(1, 1, 1, 0.16) : Color(0, 0, 0, 0.1)).opacity(o));
                Path fill;
                // The accent fill runs from the track's start to the knob's centre and is never
                // narrower than 4, its own height. At a fraction of 0 it still shows as a small
                // capsule under the knob.
                fill.addCapsule({r.x + 2, cy - 2, std::max(4.0, kx - r.x - 2), 4});
                fillPath(cr, fill, accentOf(n).opacity(o));
                Rect k {kx - knob / 2, cy - knob / 2, knob, knob};
                Path shadow;
                shadow.addEllipse(k.insetBy(-0.5, -0.5).offsetBy(0, 0.5));
                fillPath(cr, shadow, Color(0, 0, 0, 0.18 * o));
                Path body;
                body.addEllipse(k);
                fillPath(cr, body, (dark ? Color::white(0.85) : Color::white()).opacity(o));
                Path edge;
                edge.addEllipse(k.insetBy(0.25, 0.25));
                strokePath(cr, edge, Color(0, 0, 0, 0.08 * o), 0.5);
            },
            {}, std::vector<double> {knob, height});
    }

    View progressWidget(std::optional<double> fraction)
    {
        // No fraction means indeterminate progress, drawn as an 8-spoke spinner whose phase comes
        // from the host clock.
        if (!fraction) {
            return widget(
                "spinner",
                [](const Proposal&, Node&) {
                    return Size {16, 16};
                },
                [](GraphicsContext& g, const Rect& r, Node& n) {
                    cairo_t* cr = g.cairo();
                    Color c = Color::secondary().resolved(n.scheme());
                    // The phase advances 12 spokes per second and wraps at 8, so one full turn
                    // takes two thirds of a second.
                    double phase = std::fmod(base::toSeconds(n.host.now()) * 12, 8.0);
                    cairo_set_line_width(cr, 1.6);
                    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                    for (int i = 0; i < 8; ++i) {
                        // The spokes are 45° apart and run from 22% to 45% of the box out from its
                        // centre.
                        double a = i * std::numbers::pi / 4;
                        // The fade is how far spoke i lies behind the phase, over 8. At a phase of
                        // 3, spoke 3 has a fade of 0 (alpha factor 0.25), spoke 2 has 7/8 (nearly
                        // full) and spoke 4 has 1/8. The brightest spoke trails the phase, and the
                        // tail dims ahead of it.
                        double fade = std::fmod(8 + i - phase, 8.0) / 8;
                        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * (0.25 + 0.75 * fade) * g.opacity());
                        cairo_move_to(
                            cr, r.midX() + std::cos(a) * r.width * 0.22, r.midY() + std::sin(a) * r.height * 0.22);
                        cairo_line_to(
                            cr, r.midX() + std::cos(a) * r.width * 0.45, r.midY() + std::sin(a) * r.height * 0.45);
                        cairo_stroke(cr);
                    }
                },
                {}, std::vector<double> {});
        }
        // A determinate bar clamps its fraction, so values outside 0 to 1 show as empty or full.
        double f = std::clamp(*fraction, 0.0, 1.0);
        return widget(
            "progress",
            [](const Proposal& p, Node&) {
                // The bar is 6 points tall and takes a finite proposed width, else 160.
                return Size {p.width && std::isfinite(*p.width) ? *p.width : 160, 6};
            },
            [f](GraphicsContext& g, const Rect& r, Node& n) {
                cairo_t* cr = g.cairo();
                bool dark = n.scheme() == ColorScheme::dark;
                Path track;
                track.addCapsule(r);
                fillPath(cr, track, (dark ? Color(1, 1, 1, 0.16) : Color(0, 0, 0, 0.09)).opacity(g.opacity()));
                // Nothing is filled at exactly 0. Above 0, the fill is at least as wide as the bar
                // is tall, so a tiny fraction still shows as a dot. On a 160-wide bar, 0.01 would
                // be 1.6 points, which becomes 6.
                if (f > 0) {
                    Path fill;
                    fill.addCapsule({r.x, r.y, std::max(r.height, r.width * f), r.height});
                    fillPath(cr, fill, accentOf(n).opacity(g.opacity()));
                }
            },
            {}, std::vector<double> {});
    }

    View segmentedWidget(std::vector<std::string> titles, int selected, double height, double fontSize)
    {
        // Titles are measured once, when the widget is built. The widest one is shared with the
        // measure closure and repeated in the sizeKey.
        auto widest = std::make_shared<double>(0);
        for (auto& t : titles)
            *widest = std::max(*widest, measureLine(t, Font::system(fontSize)).width);
        // Count is at least 1, so a picker with no titles still measures and divides by a non-zero
        // number.
        size_t count = std::max<size_t>(titles.size(), 1);
        return widget(
            "segmented",
            [widest, count, height](const Proposal&, Node&) {
                // Every segment is as wide as the widest title plus 22, so segments are equal.
                // With a widest title of 40 and 3 titles, the width is ceil(62 × 3) = 186.
                return Size {std::ceil((*widest + 22) * double(count)), height};
            },
            [titles, selected, fontSize](GraphicsContext& g, const Rect& r, Node& n) {
                cairo_t* cr = g.cairo();
                bool dark = n.scheme() == ColorScheme::dark;
                double o = g.opacity();
                Path body;
                body.addRoundedRect(r, 6, true);
                fillPath(cr, body, (dark ? Color(1, 1, 1, 0.1) : Color(0, 0, 0, 0.06)).opacity(o));
                size_t count = std::max<size_t>(titles.size(), 1);
                // Drawing splits whatever rect it gets into equal segments, whether or not the
                // layout gave the measured width.
                double w = r.width / double(count);
                for (size_t i = 0; i < titles.size(); ++i) {
                    Rect seg {r.x + w * double(i), r.y, w, r.height};
                    // The selected segment gets a raised pill inset 1.5 points. In light mode it
                    // also gets a half-point shadow drawn before it.
                    if (int(i) == selected) {
                        Path sel;
                        sel.addRoundedRect(seg.insetBy(1.5, 1.5), 4.5, true);
                        if (!dark) {
                            Path sh;
                            sh.addRoundedRect(seg.insetBy(1.5, 1.5).offsetBy(0, 0.5), 4.5, true);
                            fillPath(cr, sh, Color(0, 0, 0, 0.12 * o));
                        }
                        fillPath(cr, sel, (dark ? Color(1, 1, 1, 0.24) : Color::white()).opacity(o));
                    } else if (i > 0 && int(i) != selected + 1) {
                        Color c = Color::separator().resolved(n.scheme());
                        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * o * 1.5);
                        cairo_rectangle(cr, seg.x - 0.5, seg.y + 5, 1, seg.height - 10);
                        cairo_fill(cr);
                    }
                    TextStyle style;
                    style.font = Font::system(fontSize, int(i) == selected ? FontWeight::medium : FontWeight::regular);
                    style.lineLimit = 1;
                    // A title is laid out on one line within its segment less 8 points. The
                    // selected title is medium weight, which can make it slightly wider than
                    // measured.
                    auto layout = TextLayout::make(titles[i], style, std::max(0.0, w - 8));
                    Color tc = Color::primary().resolved(n.scheme()).opacity(o);
                    layout->draw(
                        cr, {seg.midX() - layout->size().width / 2, seg.midY() - layout->size().height / 2}, tc);
                }
            },
            [height](const Rect&, Node&) { return height * 0.5 + 4.5; },
            std::vector<double> {*widest, double(count), height});
    }

    View fieldWidget(std::string text, std::string placeholder, int caret, bool multiline, bool bordered)
    {
        return widget(
            "textField",
            [multiline](const Proposal& p, Node&) {
                // Fields take the proposed width, at least 30, or 120 when none is proposed.
                // Single-line fields are 22 tall. Editors take a finite proposed height but never
                // less than 60.
                double w = p.width ? std::max(*p.width, 30.0) : 120;
                double h = multiline ? std::max(60.0, p.height && std::isfinite(*p.height) ? *p.height : 60.0) : 22;
                return Size {w, h};
            },
            [text, placeholder, caret, multiline, bordered](GraphicsContext& g, const Rect& r, Node& n) {
                cairo_t* cr = g.cairo();
                bool dark = n.scheme() == ColorScheme::dark;
                // The field counts as focused only when the host's focused node is this very node.
                bool focused = n.host.focused == &n;
                double o = g.opacity();
                // The focus ring is stroked 1.5 points outside r, 3 wide, before the body. The
                // body then covers the ring's inner half, and only a soft halo shows outside.
                if (bordered) {
                    if (focused) {
                        Path ring;
                        ring.addRoundedRect(r.insetBy(-1.5, -1.5), 6.5, true);
                        strokePath(cr, ring, accentOf(n).opacity(0.45 * o), 3);
                    }
                    Path body;
                    body.addRoundedRect(r, 5, true);
                    fillPath(cr, body, (dark ? Color(1, 1, 1, 0.06) : Color::white()).opacity(o));
                    Path edge;
                    edge.addRoundedRect(r.insetBy(0.5, 0.5), 4.5, true);
                    strokePath(cr, edge, (dark ? Color(1, 1, 1, 0.2) : Color(0, 0, 0, 0.2)).opacity(o), 1);
                }
                // Bordered fields keep text 6 points from each side. The clip stops text scrolled
                // left, or overflowing an editor, from spilling past that inset.
                Rect inner = r.insetBy(bordered ? 6 : 0, 0);
                cairo_save(cr);
                cairo_rectangle(cr, inner.x, inner.y, inner.width, inner.height);
                cairo_clip(cr);
                TextStyle style;
                style.font = effectiveFont(n.env);
                style.lineLimit = multiline ? std::nullopt : std::optional<int>(1);
                // An empty field lays out its placeholder in place of the text.
                const std::string& shown = text.empty() ? placeholder : text;
                // A single-line field is laid out unbounded, so long text stays on one line and
                // scrolls. An editor wraps at the inner width.
                auto layout = TextLayout::make(shown, style, multiline ? inner.width : infinity);
                double y = multiline ? inner.y + 4 : inner.midY() - layout->size().height / 2;
                double scroll = 0;
                // A caret of −1, or one past the end, means the end of the text.
                size_t at = caret < 0 || size_t(caret) > text.size() ? text.size() : size_t(caret);
                // Single-line text scrolls left just enough to keep the caret 2 points inside the
                // right edge. With an inner width of 100 and a caret at x 130, the scroll is 32
                // and the caret is drawn at 98.
                if (!multiline && !text.empty()) {
                    double cx = layout->caretX(at);
                    if (cx > inner.width - 2)
                        scroll = cx - inner.width + 2;
                }
                Color c = text.empty() ? Color::system(Color::System::placeholder).resolved(n.scheme())
                                       : Color::primary().resolved(n.scheme());
                layout->draw(cr, {inner.x - scroll, y}, c.opacity(o));
                if (focused) {
                    // An empty field's layout holds the placeholder, so the caret is put at 0
                    // instead of being measured in that layout.
                    double cx = text.empty() ? 0 : layout->caretX(at);
                    Color k = Color::primary().resolved(n.scheme());
                    cairo_set_source_rgba(cr, k.r, k.g, k.b, k.a * o);
                    // The caret is 1 point wide and one line's height less 2. The line height is
                    // the layout's height over its line count, with the count floored at 1 so it
                    // never divides by zero.
                    cairo_rectangle(
                        cr, inner.x + cx - scroll, y + 1, 1,
                        layout->size().height / std::max(1, layout->lineCount()) - 2);
                    cairo_fill(cr);
                }
                cairo_restore(cr);
            },
            [](const Rect& r, Node& n) { return r.height / 2 + effectiveFont(n.env).pointSize * 0.35; },
            std::vector<double> {multiline ? 1.0 : 0.0});
    }

    View chevronBox()
    {
        // This is the accent-filled 16×16 square with white up and down chevrons that a menu-style
        // picker shows outside a form.
        return SystemImage("chevron.up.chevron.down")
            .font(Font::system(9, FontWeight::bold))
            .foregroundStyle(Color::white())
            .frame(16, 16)
            .background(Color::accent(), Shape {Shape::Kind::roundedRectangle, 4});
    }

    // ---- Buttons -----------------------------------------------------------------

    struct ButtonView final : Component {
        // The label is kept apart from the info so that a string title and a custom label view
        // share one body.
        ButtonView(std::shared_ptr<ControlInfo> i, View l, ButtonRole r)
            : info(std::move(i))
            , label(std::move(l))
            , role(r)
        {
        }
        std::shared_ptr<ControlInfo> info;
        View label;
        ButtonRole role;
        // The pressed look is local state, set only by the press callback below.
        State<bool> pressed {false};

        View body(Context& cx) const override
        {
            const Environment& env = cx.environment();
            bool isPressed = pressed.get();
            // A custom button style body from the environment replaces every built-in style and
            // receives the label and the pressed flag.
            auto custom = env.get(keys::buttonStyleBody);
            ButtonStyle style = env.get(keys::buttonStyle);
            bool enabled = env.get(keys::isEnabled);
            Metrics m = metricsOf(env);
            bool destructive = role == ButtonRole::destructive;
            View content;
            if (custom) {
                content = custom(label, isPressed);
            } else {
                switch (style) {
                case ButtonStyle::plain:
                    // Plain and borderless styles only dim to 0.55 while pressed. Borderless also
                    // turns a destructive label red.
                    content = label.opacity(isPressed ? 0.55 : 1);
                    break;
                case ButtonStyle::borderless:
                    content = destructive ? label.foregroundStyle(Color::red()) : label;
                    content = std::move(content).opacity(isPressed ? 0.55 : 1);
                    break;
                case ButtonStyle::link:
                    content = label.foregroundStyle(Color::accent()).opacity(isPressed ? 0.6 : 1);
                    break;
                case ButtonStyle::borderedProminent:
                    // The prominent style puts a white label on a bezel filled with the accent, or
                    // with red for a destructive role.
                    content = label.foregroundStyle(Color::white())
                                  .lineLimit(1)
                                  .padding(Edges::horizontal, m.padding)
                                  .frame(Frame {.minHeight = m.height})
                                  .background(bezelWidget(
                                      isPressed, true, m.radius,
                                      destructive ? std::optional<Color>(Color::red()) : std::nullopt));
                    break;
                case ButtonStyle::automatic:
                case ButtonStyle::bordered: {
                    View l = destructive ? label.foregroundStyle(Color::red()) : label;
                    // The label font changes only away from regular size. Large uses the same 13
                    // as regular, so in practice only mini (9) and small (11) switch fonts.
                    if (env.get(keys::controlSize) != ControlSize::regular)
                        l = std::move(l).font(Font::system(m.fontSize));
                    content = std::move(l)
                                  .lineLimit(1)
                                  .padding(Edges::horizontal, m.padding)
                                  .frame(Frame {.minWidth = m.height, .minHeight = m.height})
                                  .background(bezelWidget(isPressed, false, m.radius));
                    break;
                }
                }
            }
            // The press callback captures a copy of the pressed handle, not this component, and
            // sets it directly.
            auto state = pressed;
            // The press modifier wraps the whole styled content, bezel included, so the bezel is
            // what responds to the press.
            content = pressable(
                std::move(content), [state](bool v) { state.set(v); }, info->action);
            // A disabled button dims to 0.45, the same factor every control in this file uses.
            if (!enabled)
                content = std::move(content).opacity(0.45);
            return content;
        }
    };

    // ---- Toggles -----------------------------------------------------------------

    struct ToggleView final : Component {
        ToggleView(std::shared_ptr<ControlInfo> i, View l)
            : info(std::move(i))
            , label(std::move(l))
        {
        }
        std::shared_ptr<ControlInfo> info;
        View label;

        View body(Context& cx) const override
        {
            const Environment& env = cx.environment();
            bool on = info->isOn.get();
            bool inForm = env.get(keys::inGroupedForm);
            bool hidden = env.get(keys::labelsHidden) || isEmptyView(label);
            ToggleStyle style = env.get(keys::toggleStyle);
            // The automatic style picks a switch inside grouped forms and a checkbox everywhere
            // else.
            if (style == ToggleStyle::automatic)
                style = inForm ? ToggleStyle::switchStyle : ToggleStyle::checkbox;
            Metrics m = metricsOf(env);
            auto binding = info->isOn;
            // Flip reads the binding when the tap happens, not the on value captured in this body.
            // Two taps before a re-render still toggle twice.
            auto flip = [binding] { binding.set(!binding.get()); };
            View row;
            if (style == ToggleStyle::switchStyle) {
                // In switch style only the switch itself takes the tap, so tapping the label does
                // nothing.
                View sw = switchWidget(on, m.switchSize).onTapGesture(flip);
                if (hidden)
                    row = sw;
                else if (inForm)
                    // The label takes the row up to the switch: a long explanation
                    // wraps at the row's width, not at a share of it.
                    row = HStack({label.layoutPriority(1), Spacer(), sw});
                else
                    row = HStack({.spacing = 8}, {label, sw});
            } else {
                // In checkbox style the whole row, label included, becomes the tap target through
                // the content shape added below.
                View box = checkboxWidget(on, m.checkbox, false);
                if (hidden)
                    row = box;
                else if (inForm)
                    row = HStack({label.layoutPriority(1), Spacer(), box});
                else
                    row = HStack({.spacing = 6}, {box, label});
                row = std::move(row).contentShape(Shape {}).onTapGesture(flip);
            }
            if (!env.get(keys::isEnabled))
                row = std::move(row).opacity(0.45);
            // The state is exposed to accessibility as "1" or "0".
            return std::move(row).accessibilityValue(on ? "1" : "0");
        }
    };

    // ---- Sliders -----------------------------------------------------------------

    struct SliderView final : Component {
        SliderView(std::shared_ptr<ControlInfo> i, View l, std::function<void(bool)> editing)
            : info(std::move(i))
            , label(std::move(l))
            , onEditingChanged(std::move(editing))
        {
        }
        std::shared_ptr<ControlInfo> info;
        View label;
        std::function<void(bool)> onEditingChanged;

        // The value is clamped into range and then, when a positive step is set, rounded to the
        // nearest step counted from the minimum. With minimum 0 and step 3, 7 snaps to 6. The
        // second clamp is needed because rounding can overshoot: with maximum 10 and step 4, a
        // value of 10 rounds to 12, which clamps back to 10.
        static double snap(const ControlInfo& info, double v)
        {
            v = std::clamp(v, info.minimum, info.maximum);
            if (info.step && *info.step > 0)
                v = std::clamp(
                    info.minimum + std::round((v - info.minimum) / *info.step) * *info.step, info.minimum,
                    info.maximum);
            return v;
        }

        View body(Context& cx) const override
        {
            const Environment& env = cx.environment();
            double value = info->value.get();
            double span = info->maximum - info->minimum;
            // An empty or inverted range shows the knob at the start instead of dividing by zero.
            double fraction = span > 0 ? (value - info->minimum) / span : 0;
            Metrics m = metricsOf(env);
            auto in = info;
            auto editing = onEditingChanged;
            double knob = m.knob;
            // One flag is shared by both drag closures. editing(true) fires once, at the first
            // change of a drag, and editing(false) fires only for a drag that actually began.
            auto editingState = std::make_shared<bool>(false);
            DragGesture drag;
            // A minimum distance of 0 means a click without movement already reports a change and
            // jumps the value to that point.
            drag.minimumDistance = 0;
            drag.onChanged = [in, knob, editing, editingState](const DragValue& d) {
                if (!*editingState) {
                    *editingState = true;
                    if (editing)
                        editing(true);
                }
                // The knob's centre travels over the width less one knob, matching how
                // sliderWidget places it. With a width of 150 and a knob of 18, usable is 132, and
                // x = 75 gives (75 − 9) / 132 = 0.5. The floor of 1 avoids dividing by zero on a
                // tiny track.
                double usable = std::max(1.0, d.size.width - knob);
                double f = std::clamp((d.location.x - knob / 2) / usable, 0.0, 1.0);
                double v = snap(*in, in->minimum + f * (in->maximum - in->minimum));
                // The binding is written only when snapping actually changes the value. Dragging
                // within one step then triggers no updates.
                if (v != in->value.get())
                    in->value.set(v);
            };
            drag.onEnded = [editing, editingState](const DragValue&) {
                if (*editingState && editing)
                    editing(false);
                *editingState = false;
            };
            // The track is the knob plus 2, but at least 20 tall. Regular (knob 18) gives 20, and
            // large (knob 20) gives 22.
            View track = sliderWidget(fraction, knob, std::max(m.knob + 2, 20.0)).gesture(std::move(drag));
            track = std::move(track).accessibilityAdjustableAction([in](AdjustDirection d) {
                // Without a step, accessibility adjustments move a tenth of the range per
                // increment, then snap and clamp like a drag.
                double step = in->step.value_or((in->maximum - in->minimum) / 10);
                in->value.set(snap(*in, in->value.get() + (d == AdjustDirection::increment ? step : -step)));
            });
            View row
                = isEmptyView(label) || env.get(keys::labelsHidden) ? track : HStack({.spacing = 12}, {label, track});
            if (!env.get(keys::isEnabled))
                row = std::move(row).opacity(0.45);
            return row;
        }
    };

    // ---- Pickers and menus -------------------------------------------------------

    struct PickerView final : Component {
        PickerView(std::shared_ptr<ControlInfo> i, View l)
            : info(std::move(i))
            , label(std::move(l))
        {
        }
        std::shared_ptr<ControlInfo> info;
        View label;

        View body(Context& cx) const override
        {
            const Environment& env = cx.environment();
            Tag selected = info->selection.get();
            bool inForm = env.get(keys::inGroupedForm);
            bool hidden = env.get(keys::labelsHidden) || isEmptyView(label);
            PickerStyle style = env.get(keys::pickerStyle);
            Metrics m = metricsOf(env);
            auto in = info;
            std::string selectedTitle;
            std::vector<std::string> titles;
            int selectedIndex = -1;
            // Untagged entries (the dividers collectChoices records) are skipped. selectedIndex
            // counts only tagged entries, matching the segment positions. If no tag matches, it
            // stays −1, so no segment is highlighted and the title is empty.
            for (auto& [tag, title] : info->choices) {
                if (!tag)
                    continue;
                if (tag == selected) {
                    selectedTitle = title;
                    selectedIndex = int(titles.size());
                }
                titles.push_back(title);
            }
            View control;
            switch (style) {
            case PickerStyle::segmented: {
                DragGesture tap;
                tap.minimumDistance = 0;
                // Taps are resolved on release. The picker rebuilds its tagged list from the
                // choices and maps the x position to an equal-width segment.
                tap.onEnded = [in](const DragValue& d) {
                    std::vector<Tag> tags;
                    for (auto& [tag, title] : in->choices)
                        if (tag)
                            tags.push_back(tag);
                    if (tags.empty() || d.size.width <= 0)
                        return;
                    // With a width of 186 and 3 tags, a tap at x 100 gives 1.61, so index 1 is
                    // chosen. The clamp keeps a release at or past the right edge on the last
                    // segment.
                    auto i = size_t(
                        std::clamp(d.location.x / d.size.width * double(tags.size()), 0.0, double(tags.size() - 1)));
                    in->selection.set(tags[i]);
                };
                control = segmentedWidget(titles, selectedIndex, m.height, m.fontSize).gesture(std::move(tap));
                break;
            }
            case PickerStyle::inlineStyle:
            case PickerStyle::radioGroup: {
                Children rows;
                for (auto& [tag, title] : info->choices) {
                    if (!tag)
                        continue;
                    Tag t = tag;
                    rows.push_back(
                        HStack({.spacing = 6}, {checkboxWidget(tag == selected, m.checkbox, true), Text(title)})
                            .contentShape(Shape {})
                            .onTapGesture([in, t] { in->selection.set(t); }));
                }
                control = VStack({.alignment = HAlign::leading, .spacing = 6}, std::move(rows));
                break;
            }
            case PickerStyle::automatic:
            case PickerStyle::menu:
            default: {
                // The open handler receives the Node, so the menu is anchored at the control's
                // laid-out frame.
                auto open = [in](Node& node) { openChoiceMenu(node.host, node.frame, *in); };
                // In a form the picker is plain text with small secondary chevrons and no bezel.
                // Elsewhere it sits on a bezel with the accent chevron box.
                if (inForm) {
                    control = HStack(
                                  {.spacing = 5},
                                  {Text(selectedTitle).lineLimit(1),
                                   SystemImage("chevron.up.chevron.down")
                                       .font(Font::system(9, FontWeight::semibold))
                                       .foregroundStyle(Color::secondary())})
                                  .contentShape(Shape {});
                } else {
                    control = HStack({.spacing = 6}, {Text(selectedTitle).lineLimit(1), chevronBox()})
                                  .padding(EdgeInsets {0, 9, 0, 3})
                                  .frame(Frame {.minHeight = m.height})
                                  .background(bezelWidget(false, false, m.radius));
                }
                // Only a node action is given: no press look and no plain action, just opening the
                // menu.
                control = pressable(std::move(control), {}, {}, open);
                break;
            }
            }
            View row;
            if (hidden)
                row = control;
            else if (inForm)
                row = HStack(
                    {.alignment = style == PickerStyle::inlineStyle || style == PickerStyle::radioGroup
                         ? VAlign::top
                         : VAlign::center},
                    {label, Spacer(), control});
            else
                row = HStack({.spacing = 8}, {label, control});
            if (!env.get(keys::isEnabled))
                row = std::move(row).opacity(0.45);
            return row;
        }
    };

    struct MenuView final : Component {
        MenuView(std::shared_ptr<ControlInfo> i, View l)
            : info(std::move(i))
            , label(std::move(l))
        {
        }
        std::shared_ptr<ControlInfo> info;
        View label;

        View body(Context& cx) const override
        {
            const Environment& env = cx.environment();
            // The chevron is shown unless the environment hides the menu indicator.
            bool indicator = !env.get(keys::menuIndicatorHidden);
            ButtonStyle style = env.get(keys::buttonStyle);
            Metrics m = metricsOf(env);
            auto in = info;
            View content;
            View chevron = SystemImage("chevron.down")
                               .font(Font::system(9, FontWeight::bold))
                               .foregroundStyle(Color::secondary());
            // Borderless and plain menus are bare labels made fully tappable by a content shape.
            // Every other style draws a bezel.
            if (style == ButtonStyle::borderless || style == ButtonStyle::plain) {
                content = indicator ? HStack({.spacing = 4}, {label, chevron}) : label;
                content = std::move(content).contentShape(Shape {});
            } else {
                content = HStack({.spacing = 6}, {label.lineLimit(1), indicator ? chevron : EmptyView()})
                              .padding(Edges::horizontal, m.padding)
                              .frame(Frame {.minHeight = m.height})
                              .background(bezelWidget(false, false, m.radius));
            }
            // A tap opens the popup below the menu's frame, with its items flattened by
            // appendMenuItems.
            content = pressable(
                std::move(content), {}, {}, [in](Node& node) { openPopupMenu(node.host, node.frame, in->menuItems); });
            if (!env.get(keys::isEnabled))
                content = std::move(content).opacity(0.45);
            return content;
        }
    };

    // ---- Text fields -------------------------------------------------------------

    size_t prevChar(const std::string& s, size_t i)
    {
        // Steps back to the first byte of the previous UTF-8 code point by skipping continuation
        // bytes (10xxxxxx). In "é" (two bytes), going back from 2 lands on 1, a continuation byte,
        // and moves on to 0.
        if (i == 0)
            return 0;
        --i;
        while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
            --i;
        return i;
    }
    size_t nextChar(const std::string& s, size_t i)
    {
        // Steps forward past one whole code point. At or beyond the end, it returns the size, so
        // callers can never step out of the string.
        if (i >= s.size())
            return s.size();
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
            ++i;
        return i;
    }

    struct TextFieldView final : Component {
        TextFieldView(std::shared_ptr<ControlInfo> i, bool multi)
            : info(std::move(i))
            , multiline(multi)
        {
        }
        std::shared_ptr<ControlInfo> info;
        bool multiline;
        // A caret of −1 means the end of the text. It keeps pointing at the end when the text
        // grows outside this field.
        State<int> caret {-1};

        View body(Context& cx) const override
        {
            const Environment& env = cx.environment();
            std::string text = info->text.get();
            int at = caret.get();
            bool inForm = env.get(keys::inGroupedForm);
            // In a form with labels shown, a titled single-line field shows its title as a label
            // beside it. The placeholder is then passed empty so the title is not shown twice.
            bool labelled = inForm && !env.get(keys::labelsHidden) && !info->title.empty() && !multiline;
            bool bordered = env.get(keys::textFieldStyle) != TextFieldStyle::plain;
            auto submit = env.get(keys::onSubmit);
            auto binding = info->text;
            auto caretState = caret;
            bool multi = multiline;
            const bool arrowsLeave = !multiline && env.get(keys::arrowKeysLeaveField);
            View field = fieldWidget(text, labelled ? std::string() : info->title, at, multiline, bordered);
            auto input = std::make_shared<TextInputMod>();
            // Inserts at the caret, or at the end for −1, then moves the caret past the inserted
            // bytes. After an append the caret holds an explicit index, not −1.
            input->insert = [binding, caretState](const std::string& s) {
                std::string t = binding.get();
                int c = caretState.get();
                size_t pos = c < 0 || size_t(c) > t.size() ? t.size() : size_t(c);
                t.insert(pos, s);
                binding.set(t);
                caretState.set(int(pos + s.size()));
            };
            if (!multiline) {
                Font font = effectiveFont(env);
                double inset = bordered ? 6 : 0;
                // Clicks are mapped by laying out the text as it was when this body ran, in the
                // same font, and subtracting the border inset. An index at or past the end is
                // stored as −1, so later typing keeps appending.
                input->placeCaret = [text, font, inset, caretState](Point local) {
                    TextStyle style;
                    style.font = font;
                    style.lineLimit = 1;
                    size_t index = TextLayout::make(text, style, infinity)->indexAt(local.x - inset);
                    caretState.set(index >= text.size() ? -1 : int(index));
                };
            }
            field = withMod(std::move(field), input);
            // The handler returns true when it consumed the key and false to let the key go
            // elsewhere.
            field = std::move(field).onKeyPress([binding, caretState, submit, multi, arrowsLeave](const KeyEvent& k) {
                std::string t = binding.get();
                int c = caretState.get();
                size_t pos = c < 0 || size_t(c) > t.size() ? t.size() : size_t(c);
                // Return inserts a newline in an editor. In a single-line field it calls the
                // environment's submit action and counts as handled only if one exists.
                if (k.key == "Return") {
                    if (multi) {
                        t.insert(pos, 1, '\n'); // one char: g++ 12 -O3 sees a false overlap in insert(pos, "\n")
                        binding.set(t);
                        caretState.set(int(pos + 1));
                        return true;
                    }
                    if (submit)
                        submit();
                    return bool(submit);
                }
                if (k.key == "Backspace") {
                    // Backspace removes a whole code point before the caret and is consumed even
                    // at the start, where it does nothing.
                    if (pos > 0) {
                        size_t p = prevChar(t, pos);
                        t.erase(p, pos - p);
                        binding.set(t);
                        caretState.set(int(p));
                    }
                    return true;
                }
                if (k.key == "Delete") {
                    // Delete removes the code point after the caret and leaves the caret in place.
                    if (pos < t.size()) {
                        t.erase(pos, nextChar(t, pos) - pos);
                        binding.set(t);
                        caretState.set(int(pos));
                    }
                    return true;
                }
                if (k.key == "Left") {
                    // Left and Right move one code point, clamped by prevChar and nextChar at
                    // either end.
                    caretState.set(int(prevChar(t, pos)));
                    return true;
                }
                if (k.key == "Right") {
                    caretState.set(int(nextChar(t, pos)));
                    return true;
                }
                // Home and Up move to the start. Up is left unconsumed when arrow keys should
                // leave the field (single-line with arrowKeysLeaveField), so it can travel on.
                if (k.key == "Home" || k.key == "Up") {
                    caretState.set(0);
                    return k.key == "Home" || !arrowsLeave;
                }
                // End and Down set the caret to −1, the end. Down follows the same leave rule as
                // Up.
                if (k.key == "End" || k.key == "Down") {
                    caretState.set(-1);
                    return k.key == "End" || !arrowsLeave;
                }
                // Other keys are not handled here. Typed text reaches the field through the insert
                // callback above.
                return false;
            });
            field = std::move(field).focusable();
            // The title label is a plain Text placed 12 points before the field.
            View row = labelled ? HStack({.spacing = 12}, {Text(info->title), field}) : field;
            if (!env.get(keys::isEnabled))
                row = std::move(row).opacity(0.45);
            return row;
        }
    };

    // ---- Labels ------------------------------------------------------------------

    struct LabelView final : Component {
        LabelView(View t, View i)
            : title(std::move(t))
            , icon(std::move(i))
        {
        }
        View title;
        View icon;
        View body(Context& cx) const override
        {
            const Environment& env = cx.environment();
            bool sidebar = env.get(keys::listStyle) == ListStyle::sidebar;
            View i = icon;
            // In a sidebar, icons take the accent except in the selected row. There ListRowView
            // sets isSelectedRow and a white foreground, which the icon then inherits.
            if (sidebar && !env.get(keys::isSelectedRow))
                i = std::move(i).foregroundStyle(Color::accent());
            // A minimum icon width of 18 lines up sidebar titles whatever the icons' widths.
            if (sidebar)
                i = std::move(i).frame(Frame {.minWidth = 18});
            return HStack({.spacing = sidebar ? 7.0 : 6.0}, {std::move(i), title});
        }
    };

    // ---- Sections, forms, lists ---------------------------------------------------

    struct SectionView final : Component {
        SectionView(View h, Children r, View f)
            : header(std::move(h))
            , rows(std::move(r))
            , footer(std::move(f))
        {
        }
        View header;
        Children rows;
        View footer;

        View body(Context& cx) const override
        {
            const Environment& env = cx.environment();
            Children flat;
            // Rows are flattened first, so groups of rows become separate boxed rows and empty
            // views take no slot.
            flattenInto(rows, flat);
            if (env.get(keys::inGroupedForm)) {
                Children boxed;
                // In a grouped form, each row is wrapped, padded 9 by 10, at least 40 tall and
                // full width. A divider goes between rows, never after the last one.
                for (size_t i = 0; i < flat.size(); ++i) {
                    boxed.push_back(
                        wrapped(flat[i])
                            .padding(EdgeInsets {9, 10, 9, 10})
                            .frame(
                                Frame {.maxWidth = infinity, .minHeight = 22 + 18, .alignment = Alignment::leading()}));
                    if (i + 1 < flat.size())
                        boxed.push_back(Divider().padding(Edges::horizontal, 10));
                }
                // One shape gives both the fill and the border. The border overlay does not take
                // hits, so taps reach the rows beneath it.
                Shape box {Shape::Kind::roundedRectangle, 8};
                Children parts;
                if (!isEmptyView(header))
                    parts.push_back(
                        header.font(Font::system(13, FontWeight::semibold)).padding(EdgeInsets {0, 2, 7, 0}));
                parts.push_back(VStack({.alignment = HAlign::leading, .spacing = 0}, std::move(boxed))
                                    .background(ShapeView(box).fill(Color::system(Color::System::sectionBackground)))
                                    .overlay(ShapeView(box)
                                                 .strokeBorder(Color::system(Color::System::sectionBorder), 1)
                                                 .allowsHitTesting(false)));
                if (!isEmptyView(footer))
                    parts.push_back(footer.font(Font::subheadline())
                                        .foregroundStyle(Color::secondary())
                                        .padding(EdgeInsets {6, 2, 0, 0}));
                return VStack({.alignment = HAlign::leading, .spacing = 0}, std::move(parts));
            }
            // Outside forms, a section is a plain stack: a small secondary header, the rows, then
            // a secondary footer, 4 points apart.
            Children parts;
            if (!isEmptyView(header))
                parts.push_back(header.font(Font::system(11, FontWeight::semibold))
                                    .foregroundStyle(Color::secondary())
                                    .padding(EdgeInsets {8, 0, 2, 0}));
            for (auto& r : flat)
                parts.push_back(r);
            if (!isEmptyView(footer))
                parts.push_back(footer.font(Font::subheadline()).foregroundStyle(Color::secondary()));
            return VStack({.alignment = HAlign::leading, .spacing = 4}, std::move(parts));
        }
    };

    const SectionView* asSection(const View& v)
    {
        auto& e = *v.element();
        // Sections are recognised by the component's type id. Only after that check does the
        // static_cast read the SectionView that lists, forms, menus and choices look inside.
        if (e.kind != Kind::component || e.as<ComponentProps>().type != typeid(SectionView))
            return nullptr;
        return static_cast<const SectionView*>(e.as<ComponentProps>().component);
    }

    struct ListRowView final : Component {
        ListRowView(View c, Tag t, Binding<Tag> s, bool side)
            : content(std::move(c))
            , tag(std::move(t))
            , selection(std::move(s))
            , sidebar(side)
        {
        }
        View content;
        Tag tag;
        Binding<Tag> selection;
        bool sidebar;

        View body(Context&) const override
        {
            // A row counts as selected only when it has a tag, the list has a selection binding,
            // and the two are equal.
            bool selected = tag && selection && selection.get() == tag;
            // The flag is set in the row's environment, so labels inside it (such as LabelView
            // icons) can react.
            View row = wrapped(content).environment(keys::isSelectedRow, selected);
            if (selected)
                row = std::move(row).foregroundStyle(Color::white());
            row = std::move(row)
                      .lineLimit(1)
                      .padding(Edges::horizontal, 8)
                      .frame(Frame {
                          .maxWidth = infinity, .minHeight = sidebar ? 28.0 : 24.0, .alignment = Alignment::leading()});
            if (selected)
                row = std::move(row).background(RoundedRectangle(5).fill(Color::accent()));
            // Rows become tappable only when they can be selected. A list without a selection
            // binding, or an untagged row, ignores taps.
            if (tag && selection) {
                auto sel = selection;
                auto t = tag;
                row = std::move(row).contentShape(Shape {}).onTapGesture([sel, t] { sel.set(t); });
            }
            return row;
        }
    };

    struct ListView final : Component {
        ListView(std::shared_ptr<ControlInfo> i, Children r)
            : info(std::move(i))
            , rows(std::move(r))
        {
        }
        std::shared_ptr<ControlInfo> info;
        Children rows;

        View row(const View& v, bool sidebar) const
        {
            // Each row carries the caller's tag and the list's selection. Its id is copied over so
            // identity follows the caller's keyed row.
            View out = View(ListRowView(v, v.element()->tag, info->selection, sidebar));
            if (v.element()->id)
                out = std::move(out).withId(v.element()->id);
            return out;
        }

        View body(Context& cx) const override
        {
            bool sidebar = cx.env(keys::listStyle) == ListStyle::sidebar;
            Children flat, out;
            flattenInto(rows, flat);
            for (auto& v : flat) {
                // Sections are opened inline. Their header is 2 points below the top when first
                // and 12 points below the previous row otherwise, and their own rows are flattened
                // into the same list.
                if (const SectionView* s = asSection(v)) {
                    if (!isEmptyView(s->header))
                        out.push_back(s->header.font(Font::system(11, FontWeight::semibold))
                                          .foregroundStyle(Color::secondary())
                                          .padding(EdgeInsets {out.empty() ? 2.0 : 12.0, 8, 4, 0}));
                    Children inner;
                    flattenInto(s->rows, inner);
                    for (auto& r : inner)
                        out.push_back(row(r, sidebar));
                    continue;
                }
                out.push_back(row(v, sidebar));
            }
            // All rows go in one leading stack, 1 point apart in a sidebar and touching otherwise,
            // inside a scroll view.
            return ScrollView(VStack({.alignment = HAlign::leading, .spacing = sidebar ? 1.0 : 0.0}, std::move(out))
                                  .padding(EdgeInsets {8, 10, 8, 10})
                                  .frame(Frame {.maxWidth = infinity, .alignment = Alignment::topLeading()}));
        }
    };

    struct SplitViewView final : Component {
        SplitViewView(View s, View d, SplitOptions o)
            : sidebar(std::move(s))
            , detail(std::move(d))
            , options(std::move(o))
        {
        }
        View sidebar;
        View detail;
        SplitOptions options;

        View body(Context&) const override
        {
            ColumnVisibility visibility = options.columnVisibility.get();
            // Only detailOnly hides the sidebar, which takes its divider with it. Any other
            // visibility shows both columns.
            bool showSidebar = visibility != ColumnVisibility::detailOnly;
            Children columns;
            if (showSidebar) {
                // The sidebar is wrapped before styling. It is given the sidebar list style, a
                // fixed width, full height and the sidebar background, leaving the caller's view
                // unmodified.
                columns.push_back(wrapped(sidebar)
                                      .listStyle(ListStyle::sidebar)
                                      .frame(Frame {.width = options.sidebarWidth})
                                      .frame(Frame {.maxHeight = infinity, .alignment = Alignment::top()})
                                      .background(Color::system(Color::System::sidebarBackground)));
                columns.push_back(Divider());
            }
            // Keyed, so that hiding or showing the sidebar keeps the detail and its state.
            columns.push_back(
                wrapped(detail)
                    .frame(Frame {.maxWidth = infinity, .maxHeight = infinity, .alignment = Alignment::topLeading()})
                    .background(Color::windowBackground())
                    .id(std::string("detail")));
            return HStack({.alignment = VAlign::top, .spacing = 0}, std::move(columns));
        }
    };

    std::shared_ptr<ControlInfo> makeInfo(Role role, std::string title)
    {
        auto info = std::make_shared<ControlInfo>();
        info->role = role;
        info->title = std::move(title);
        return info;
    }

    void collectChoices(const Children& views, std::vector<std::pair<Tag, std::string>>& out)
    {
        Children flat;
        flattenInto(views, flat);
        for (auto& v : flat) {
            auto& e = *v.element();
            // A divider becomes an untagged, untitled entry. Pickers skip it, and menus draw it as
            // a separator.
            if (e.kind == Kind::divider) {
                out.emplace_back(Tag(), std::string());
                continue;
            }
            // A section's rows are collected in place. Its header adds no entry here.
            if (const SectionView* s = asSection(v)) {
                collectChoices(s->rows, out);
                continue;
            }
            // A tagged view contributes its tag and its first text. Untagged views are dropped.
            if (e.tag)
                out.emplace_back(e.tag, firstText(v));
        }
    }
}

// ---- Public builders ------------------------------------------------------------

View Button(std::string title, std::function<void()> action)
{
    // With no role given, a button is an ordinary one.
    return Button(std::move(title), ButtonRole::none, std::move(action));
}
View Button(std::string title, ButtonRole role, std::function<void()> action)
{
    // The string title becomes both the info's title (for menus and tests) and a Text label.
    auto info = makeInfo(Role::button, title);
    info->action = std::move(action);
    // The control modifier sits on the outside of the component view, where menu building and
    // lookups find it.
    return withMod(View(ButtonView(info, Text(std::move(title)), role)), controlMod(info));
}
View Button(View label, std::function<void()> action)
{
    return Button(std::move(label), ButtonRole::none, std::move(action));
}
View Button(View label, ButtonRole role, std::function<void()> action)
{
    // A custom label's title is taken from its first text, or from an accessibility label when no
    // text is found.
    auto info = makeInfo(Role::button, firstText(label));
    info->action = std::move(action);
    return withMod(View(ButtonView(info, std::move(label), role)), controlMod(info));
}

View Toggle(std::string title, Binding<bool> isOn)
{
    // An empty title gives an empty label, which isEmptyView reports. The toggle then shows its
    // control alone.
    View label = title.empty() ? View() : Text(title);
    auto info = makeInfo(Role::toggle, std::move(title));
    info->isOn = std::move(isOn);
    return withMod(View(ToggleView(info, std::move(label))), controlMod(info));
}
View Toggle(View label, Binding<bool> isOn)
{
    auto info = makeInfo(Role::toggle, firstText(label));
    info->isOn = std::move(isOn);
    return withMod(View(ToggleView(info, std::move(label))), controlMod(info));
}

View Slider(Binding<double> value, SliderOptions options, View label)
{
    auto info = makeInfo(Role::slider, firstText(label));
    info->value = std::move(value);
    info->minimum = options.minimum;
    info->maximum = options.maximum;
    info->step = options.step;
    return withMod(View(SliderView(info, std::move(label), std::move(options.onEditingChanged))), controlMod(info));
}
View Slider(Binding<float> value, SliderOptions options, View label)
{
    // Adapts a float binding by widening on read and narrowing on write. Snapped values are stored
    // as the nearest float.
    Binding<double> d([value] { return double(value.get()); }, [value](double v) { value.set(float(v)); });
    return Slider(std::move(d), std::move(options), std::move(label));
}

View Picker(std::string title, Binding<Tag> selection, Children choices)
{
    View label = title.empty() ? View() : Text(title);
    return Picker(std::move(label), std::move(selection), std::move(choices));
}
View Picker(View label, Binding<Tag> selection, Children choices)
{
    auto info = makeInfo(Role::picker, firstText(label));
    info->selection = std::move(selection);
    // Choices are read once, when the picker is built, into a list of tag and title pairs.
    // Dividers are kept as untagged entries.
    collectChoices(choices, info->choices);
    return withMod(View(PickerView(info, std::move(label))), controlMod(info));
}

View MenuButton(std::string title, Children items) { return MenuButton(Text(std::move(title)), std::move(items)); }
View MenuButton(View label, Children items)
{
    auto info = makeInfo(Role::menu, firstText(label));
    // Menu items are kept as views and only turned into entries when the menu opens.
    info->menuItems = std::move(items);
    return withMod(View(MenuView(info, std::move(label))), controlMod(info));
}

View TextField(std::string placeholder, Binding<std::string> text)
{
    // The placeholder is stored as the control's title, which is what a labelled form field shows
    // beside it.
    auto info = makeInfo(Role::textField, std::move(placeholder));
    info->text = std::move(text);
    return withMod(View(TextFieldView(info, false)), controlMod(info));
}
View TextEditor(Binding<std::string> text, std::string placeholder)
{
    auto info = makeInfo(Role::textField, std::move(placeholder));
    info->text = std::move(text);
    return withMod(View(TextFieldView(info, true)), controlMod(info));
}

View ProgressView() { return withMod(progressWidget(std::nullopt), controlMod(makeInfo(Role::progress, {}))); }
View ProgressView(double value, double total)
{
    auto info = makeInfo(Role::progress, {});
    info->value = Binding<double>::constant(value);
    info->maximum = total;
    // Progress is the value over the total, and 0 when the total is not positive. A value of 3 of
    // 12 gives 0.25, and progressWidget clamps anything outside 0 to 1.
    return withMod(progressWidget(total > 0 ? value / total : 0), controlMod(info));
}

View LabeledContent(std::string label, View content)
{
    // The label sits on the left and the content is pushed to the trailing edge by a spacer.
    return HStack({Text(std::move(label)), Spacer(), std::move(content)});
}
View LabeledContent(std::string label, std::string value)
{
    return HStack({Text(std::move(label)), Spacer(), Text(std::move(value)).foregroundStyle(Color::secondary())});
}

View Label(std::string title, std::string systemImage)
{
    return View(LabelView(Text(std::move(title)), SystemImage(std::move(systemImage))));
}
View Label(View title, View icon) { return View(LabelView(std::move(title), std::move(icon))); }

View Section(Children rows) { return View(SectionView(View(), std::move(rows), View())); }
View Section(std::string header, Children rows)
{
    return View(SectionView(Text(std::move(header)), std::move(rows), View()));
}
View Section(std::string header, Children rows, std::string footer)
{
    return View(SectionView(Text(std::move(header)), std::move(rows), Text(std::move(footer))));
}
View Section(View header, Children rows, View footer)
{
    return View(SectionView(std::move(header), std::move(rows), std::move(footer)));
}

// Loose rows between sections are gathered into implicit sections, in order. For [a, S1, b, c],
// the form holds Section(a), S1 and Section(b, c).
View Form(Children children)
{
    Children sections, loose;
    // Flush turns pending loose rows into one section. The explicit clear leaves the list empty
    // and ready after it has been moved from.
    auto flush = [&] {
        if (!loose.empty())
            sections.push_back(Section(std::move(loose)));
        loose.clear();
    };
    Children flat;
    flattenInto(children, flat);
    for (auto& c : flat) {
        if (asSection(c)) {
            flush();
            sections.push_back(c);
        } else {
            loose.push_back(c);
        }
    }
    // A final flush picks up loose rows that come after the last section.
    flush();
    View content = VStack({.alignment = HAlign::leading, .spacing = 18}, std::move(sections))
                       .padding(EdgeInsets {20, 20, 20, 20})
                       .frame(Frame {.maxWidth = infinity, .alignment = Alignment::top()});
    // The form sets inGroupedForm for everything inside it. That is what switches sections to
    // boxed rows and toggles, pickers and fields to their form layouts.
    return withMod(
        ScrollView(std::move(content)).environment(keys::inGroupedForm, true), controlMod(makeInfo(Role::form, {})));
}

// Without a binding, rows cannot be selected, and ListRowView adds no tap handling.
View List(Children rows) { return List(Binding<Tag>(), std::move(rows)); }
View List(Binding<Tag> selection, Children rows)
{
    auto info = makeInfo(Role::list, {});
    info->selection = std::move(selection);
    return withMod(View(ListView(info, std::move(rows))), controlMod(info));
}

View SplitView(View sidebar, View detail, SplitOptions options)
{
    return View(SplitViewView(std::move(sidebar), std::move(detail), std::move(options)));
}

View ToolbarItem(View content, ToolbarPlacement)
{
    // The item is wrapped, so the toolbar modifier sits on a wrapper and not on the caller's view.
    return withMod(wrapped(content), controlMod(makeInfo(Role::toolbarItem, {})));
}

// ---- Popup menus ----------------------------------------------------------------

namespace {
    void appendMenuItems(const Children& views, std::vector<Host::Impl::MenuItem>& out)
    {
        Children flat;
        flattenInto(views, flat);
        for (auto& v : flat) {
            auto& e = *v.element();
            if (e.kind == Kind::divider) {
                // A divider becomes a separator entry. Entries list the title, two flags, whether
                // the entry is a separator, and the action.
                out.push_back({{}, false, false, true, {}});
                continue;
            }
            if (const SectionView* s = asSection(v)) {
                // A section is set off by a separator, except at the top of the menu. Its header
                // follows as an entry with no action.
                if (!out.empty())
                    out.push_back({{}, false, false, true, {}});
                if (!isEmptyView(s->header))
                    out.push_back({firstText(s->header), false, false, false, {}});
                appendMenuItems(s->rows, out);
                continue;
            }
            const ControlMod* cm = e.first<ControlMod>(Mod::control);
            if (cm && cm->info->role == Role::button) {
                auto info = cm->info;
                // A button becomes an entry that runs its action.
                out.push_back({info->title, true, false, false, info->action});
                continue;
            }
            if (cm && cm->info->role == Role::toggle) {
                auto info = cm->info;
                // A toggle shows its current state in the entry, and choosing it flips the
                // binding.
                out.push_back(
                    {info->title, true, info->isOn.get(), false, [info] { info->isOn.set(!info->isOn.get()); }});
                continue;
            }
            // A picker contributes all its choices inline, with the current selection marked. Its
            // untagged entries become separators.
            if (cm && cm->info->role == Role::picker) {
                auto info = cm->info;
                Tag sel = info->selection.get();
                for (auto& [tag, title] : info->choices) {
                    if (!tag) {
                        out.push_back({{}, false, false, true, {}});
                        continue;
                    }
                    Tag t = tag;
                    out.push_back({title, true, tag == sel, false, [info, t] { info->selection.set(t); }});
                }
                continue;
            }
            // A nested menu's items are spliced in at this point, not opened as a submenu.
            if (cm && cm->info->role == Role::menu) {
                appendMenuItems(cm->info->menuItems, out);
                continue;
            }
            // Any other view with text becomes an inert entry.
            if (auto t = firstText(v); !t.empty())
                out.push_back({t, false, false, false, {}});
        }
    }

    void present(Host::Impl& host, const Rect& anchor, std::vector<Host::Impl::MenuItem> items)
    {
        // The menu is 22 points per entry and 11 per separator, plus 10. It is as wide as the
        // widest title plus 44, but at least 80 and at least the anchor's width. Three entries and
        // one separator give a height of 10 + 66 + 11 = 87.
        double width = 80, height = 10;
        for (auto& item : items) {
            if (item.separator) {
                height += 11;
                continue;
            }
            width = std::max(width, measureLine(item.title, Font::body()).width + 44);
            height += 22;
        }
        width = std::max(width, anchor.width);
        // The menu opens 3 points below the anchor, aligned with its left edge.
        Rect frame {anchor.x, anchor.maxY() + 3, std::ceil(width), height};
        // A menu that would run off the right edge is shifted left, but not past 0.
        if (frame.maxX() > host.size.width)
            frame.x = std::max(0.0, host.size.width - frame.width);
        // A menu that would run off the bottom is flipped to sit 3 points above the anchor,
        // clamped at the top.
        if (frame.maxY() > host.size.height)
            frame.y = std::max(0.0, anchor.y - 3 - frame.height);
        // Opening a menu replaces any menu already open on the host. A redisplay is then requested
        // so it gets drawn.
        host.menu = Host::Impl::OpenMenu {anchor, std::move(items), frame, -1};
        host.postDisplay();
    }
}

void openPopupMenu(Host::Impl& host, const Rect& anchor, const std::vector<View>& items)
{
    std::vector<Host::Impl::MenuItem> out;
    // The item views are flattened into entries the same way at every level, then sized and placed
    // by present.
    appendMenuItems(items, out);
    present(host, anchor, std::move(out));
}

void openChoiceMenu(Host::Impl& host, const Rect& anchor, const ControlInfo& info)
{
    std::vector<Host::Impl::MenuItem> out;
    Tag sel = info.selection.get();
    // Each entry's action captures its own copy of the binding and tag, so it still works after
    // this call returns.
    auto selection = info.selection;
    for (auto& [tag, title] : info.choices) {
        // Untagged choices, recorded from dividers, become separators.
        if (!tag) {
            out.push_back({{}, false, false, true, {}});
            continue;
        }
        Tag t = tag;
        out.push_back({title, true, tag == sel, false, [selection, t] { selection.set(t); }});
    }
    present(host, anchor, std::move(out));
}

} // namespace irvo::ui
