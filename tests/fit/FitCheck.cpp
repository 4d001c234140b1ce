#include "fit/FitCheck.h"

#include "ui/Host.h"
#include "ui/TextEngine.h"

#include <cstdio>
#include <sstream>

namespace irvo::test::fit {

namespace {

    // Layout rounds edges to whole points: less than this is not a defect.
    constexpr double slack = 1.5;

    std::string show(const ui::Rect& r)
    {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "[%.1f %.1f %.1f %.1f]", r.x, r.y, r.width, r.height);
        return buffer;
    }

    std::string show(const ui::Size& s)
    {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.1f x %.1f", s.width, s.height);
        return buffer;
    }

    bool inside(const ui::Rect& inner, const ui::Rect& outer)
    {
        return inner.x >= outer.x - slack && inner.y >= outer.y - slack && inner.maxX() <= outer.maxX() + slack
            && inner.maxY() <= outer.maxY() + slack;
    }

    bool overlaps(const ui::Rect& a, const ui::Rect& b)
    {
        const ui::Rect both = a.intersection(b);
        return both.width > slack && both.height > slack;
    }

    constexpr ui::Role controlRoles[]
        = {ui::Role::button, ui::Role::toggle, ui::Role::slider, ui::Role::picker, ui::Role::menu, ui::Role::textField};

    bool isBlank(const std::string& text) { return text.find_first_not_of(" \n\t") == std::string::npos; }

    bool contains(const ui::NodeRef& ancestor, const ui::NodeRef& node)
    {
        for (ui::NodeRef n = node; n; n = n.parent())
            if (n.get() == ancestor.get())
                return true;
        return false;
    }

    // The innermost container that the drawn text runs out of: its own
    // frame, then each enclosing view's, up to the first scroll view (whose
    // content is meant to be larger than it). A fixed frame smaller than what
    // it holds lets its content spill over its neighbours.
    std::optional<ui::Rect> escapedBox(const ui::NodeRef& text, const ui::Rect& drawn)
    {
        for (ui::NodeRef n = text; n; n = n.parent()) {
            if (n.typeName() == "scroll") // a scroll view, a form or a list
                return std::nullopt;
            if (!inside(drawn, n.frame()))
                return n.frame();
        }
        return std::nullopt;
    }

    // The flexible spaces a stack lays out itself: its children's, through
    // groups and components, which it splices in.
    void spacersOf(const ui::NodeRef& node, std::vector<ui::NodeRef>& out)
    {
        for (const ui::NodeRef& child : node.children()) {
            if (child.role() == ui::Role::spacer)
                out.push_back(child);
            else if (child.typeName() == "group" || child.role() == ui::Role::component)
                spacersOf(child, out);
        }
    }

    // Free room beside a wrapped text counts when it is at least this share
    // of its row: less is the slack that wrapping at a word leaves.
    constexpr double spareShare = 0.2;

    std::optional<double> roomBeside(const ui::NodeRef& text)
    {
        for (ui::NodeRef n = text.parent(); n; n = n.parent()) {
            if (n.typeName() == "scroll")
                return std::nullopt;
            if (n.typeName() != "hstack")
                continue;
            std::vector<ui::NodeRef> spacers;
            spacersOf(n, spacers);
            for (const ui::NodeRef& spacer : spacers)
                if (spacer.frame().width >= spareShare * n.frame().width)
                    return spacer.frame().width;
        }
        return std::nullopt;
    }

    // Whether the text, with no line limit, would take fewer lines with the
    // row's free room than in the width it got.
    bool fewerLines(const ui::NodeRef& node, const ui::TextFit& fit, double room)
    {
        ui::TextStyle style;
        style.font = node.font();
        const auto lines = [&](double width) { return ui::TextLayout::make(node.text(), style, width)->lineCount(); };
        return lines(fit.frame.width + room) < lines(fit.frame.width);
    }

    const AllowedElision*
    allowance(const std::vector<AllowedElision>& allowed, std::string_view face, const std::string& text)
    {
        for (const auto& entry : allowed)
            if (face.starts_with(entry.face) && text.find(entry.text) != std::string::npos)
                return &entry;
        return nullptr;
    }

    std::string controlName(const ui::NodeRef& control)
    {
        std::string title = control.text();
        if (title.empty())
            title = control.help();
        if (title.empty()) {
            auto texts = control.texts();
            if (!texts.empty())
                title = texts.front();
        }
        return std::string(ui::roleName(control.role())) + " \"" + title + "\"";
    }

} // namespace

std::ostream& operator<<(std::ostream& out, const Problem& problem)
{
    return out << problem.face << ": " << problem.kind << " \"" << problem.subject << "\" " << problem.detail;
}

std::vector<Problem>
check(const ui::Host& host, std::string_view face, const Bounds& bounds, const std::vector<AllowedElision>& allowed)
{
    std::vector<Problem> problems;
    auto report = [&](std::string kind, std::string subject, std::string detail) {
        problems.push_back({std::string(face), std::move(kind), std::move(subject), std::move(detail)});
    };

    for (const ui::NodeRef& node : host.findAll(ui::Query::role(ui::Role::text))) {
        const auto fit = node.textFit();
        const std::string text = node.text();
        if (!fit || isBlank(text) || !node.isShown())
            continue;
        if (fit->frame.width < 1 && fit->visible.insetBy(-1, -1).contains({fit->frame.x, fit->frame.midY()})) {
            report("squeezed out", text, "frame " + show(fit->frame));
            continue;
        }
        if (fit->frame.isEmpty())
            continue;
        // Scrolled or slid wholly out of view: nothing of it shows to be cut.
        if (!fit->frame.intersects(fit->visible))
            continue;
        const std::string where = "frame " + show(fit->frame) + ", its lines " + show(fit->needed);
        if (fit->ellipsized && !allowance(allowed, face, text))
            report("elided", text, where);
        // Wrapped or cut at a share of its row, the rest of which stays empty.
        if (fit->lines > 1 || fit->ellipsized)
            if (auto room = roomBeside(node); room && fewerLines(node, *fit, *room))
                report(
                    "squeezed beside empty room", text,
                    where + ", " + std::to_string(int(*room)) + " pt free in its row");
        const ui::Rect drawn {fit->frame.origin(), fit->needed};
        if (fit->needed.height > fit->frame.height + slack || fit->needed.width > fit->frame.width + slack)
            report("runs out of its frame", text, where);
        else if (auto box = escapedBox(node, drawn))
            report("runs out of its frame", text, where + ", its container " + show(*box));
        if (!inside(drawn, fit->visible))
            report("cut", text, where + ", shown in " + show(fit->visible));
        if (bounds.within && !inside(drawn, *bounds.within))
            report("out of its island", text, where + ", island " + show(*bounds.within));
        for (const ui::Rect& avoid : bounds.avoid)
            if (overlaps(drawn, avoid))
                report("under the notch", text, where + ", notch " + show(avoid));
    }

    std::vector<ui::NodeRef> found;
    for (ui::Role role : controlRoles)
        for (const ui::NodeRef& node : host.findAll(ui::Query::role(role)))
            found.push_back(node);
    std::vector<ui::NodeRef> controls;
    for (const ui::NodeRef& node : found) {
        const ui::Rect frame = node.frame();
        if (!node.isShown() || frame.isEmpty())
            continue;
        const ui::Rect visible = node.visibleBounds();
        if (!frame.intersects(visible))
            continue;
        if (!inside(frame, visible))
            report("control cut", controlName(node), "frame " + show(frame) + ", shown in " + show(visible));
        if (bounds.within && !inside(frame, *bounds.within))
            report("control out of its island", controlName(node), "frame " + show(frame));
        for (const ui::NodeRef& other : controls)
            if (overlaps(frame, other.frame()) && !contains(other, node) && !contains(node, other))
                report(
                    "controls overlap", controlName(node),
                    "frame " + show(frame) + " and " + controlName(other) + " " + show(other.frame()));
        controls.push_back(node);
    }
    return problems;
}

std::string describe(const std::vector<Problem>& problems)
{
    std::ostringstream out;
    for (const Problem& problem : problems)
        out << "  " << problem << "\n";
    return out.str();
}

} // namespace irvo::test::fit
