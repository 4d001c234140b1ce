/*
 * Lets callers inspect and drive a live node tree. A Query is a list of predicates that must all
 * pass. A NodeRef holds a node's handle rather than a raw pointer, and every accessor checks get()
 * before reading. Reads are resolved from the node's modifiers, its control info (searched up the
 * parents), its animation tracks or its host. Actions go through the host owner's input methods
 * (click, insertText, keyDown, hover, drag) where possible, and otherwise call the modifier's
 * action directly. Searches walk depth-first: each node first, then its children, then its
 * attached nodes.
 */
#include "ui/Inspect.h"

#include "ui/Node.h"
#include "ui/TextEngine.h"

#include <cstdio>
#include <functional>
#include <sstream>

namespace irvo::ui {

// The switch names every Role enumerator; the trailing return only covers integer values outside
// the enumeration.
const char* roleName(Role role)
{
    switch (role) {
    case Role::none:
        return "none";
    case Role::text:
        return "text";
    case Role::image:
        return "image";
    case Role::shape:
        return "shape";
    case Role::stack:
        return "stack";
    case Role::spacer:
        return "spacer";
    case Role::divider:
        return "divider";
    case Role::canvas:
        return "canvas";
    case Role::component:
        return "component";
    case Role::button:
        return "button";
    case Role::toggle:
        return "toggle";
    case Role::slider:
        return "slider";
    case Role::picker:
        return "picker";
    case Role::menu:
        return "menu";
    case Role::textField:
        return "textField";
    case Role::list:
        return "list";
    case Role::row:
        return "row";
    case Role::scrollView:
        return "scrollView";
    case Role::form:
        return "form";
    case Role::section:
        return "section";
    case Role::progress:
        return "progress";
    case Role::toolbarItem:
        return "toolbarItem";
    }
    return "none";
}

namespace {
    // Control info takes precedence over kind, so a component carrying button info reads as
    // button, not component; a widget counts as canvas only when its name is exactly "canvas".
    Role roleOf(const Node& n)
    {
        if (auto* info = n.control())
            return info->role;
        switch (n.kind) {
        case Kind::text:
            return Role::text;
        case Kind::image:
            return Role::image;
        case Kind::shape:
            return Role::shape;
        case Kind::hstack:
        case Kind::vstack:
        case Kind::zstack:
        case Kind::grid:
            return Role::stack;
        case Kind::spacer:
            return Role::spacer;
        case Kind::divider:
            return Role::divider;
        case Kind::widget:
            return n.el->as<WidgetProps>().name == "canvas" ? Role::canvas : Role::none;
        case Kind::component:
            return Role::component;
        case Kind::scroll:
            return Role::scrollView;
        default:
            return Role::none;
        }
    }

    // The last modifier of that kind wins; an absent modifier and an empty value both yield an
    // empty string.
    std::string stringMod(const Node& n, Mod kind)
    {
        auto* m = n.el->last<StringMod>(kind);
        return m ? m->value : std::string();
    }

    // Pre-order walk: a node, then its children, then its attached nodes. A node without an
    // element or being removed is skipped together with its whole subtree. With firstOnly the walk
    // stops at the first match, so out holds at most one node.
    void collect(Node& n, const Query& q, std::vector<Node*>& out, bool firstOnly)
    {
        if (!n.el || n.removing)
            return;
        if (q.matches(n)) {
            out.push_back(&n);
            if (firstOnly)
                return;
        }
        for (auto& c : n.children) {
            collect(*c, q, out, firstOnly);
            if (firstOnly && !out.empty())
                return;
        }
        for (auto& [i, a] : n.attached) {
            collect(*a, q, out, firstOnly);
            if (firstOnly && !out.empty())
                return;
        }
    }

    // Passing null returns nullptr because the loop never runs.
    const ControlInfo* infoOf(Node* n)
    {
        // A control's info sits on its component; accept its descendants too.
        for (Node* x = n; x; x = x->parent)
            if (auto* info = x->control())
                return info;
        return nullptr;
    }

    // Same order as collect, but a removing or element-less node is only excluded itself; its
    // descendants are still searched.
    Node* firstWith(Node& n, Mod kind)
    {
        if (n.el && n.el->has(kind) && !n.removing)
            return &n;
        for (auto& c : n.children)
            if (Node* f = firstWith(*c, kind))
                return f;
        for (auto& [i, a] : n.attached)
            if (Node* f = firstWith(*a, kind))
                return f;
        return nullptr;
    }

    Point center(const Node& n) { return n.frame.center(); }
}

// ---- Query ----------------------------------------------------------------------

Query Query::text(std::string text)
{
    Query q;
    // Text nodes match on exact text and controls on their title; any other node never matches.
    q.m_tests.push_back([text = std::move(text)](const Node& n) {
        if (n.kind == Kind::text)
            return n.el->as<TextProps>().text == text;
        if (auto* info = n.control())
            return info->title == text;
        return false;
    });
    return q;
}

Query Query::textContaining(std::string part)
{
    Query q;
    // Only text nodes can match; an empty part matches every text node, since find of an empty
    // string returns 0.
    q.m_tests.push_back([part = std::move(part)](const Node& n) {
        return n.kind == Kind::text && n.el->as<TextProps>().text.find(part) != std::string::npos;
    });
    return q;
}

Query Query::tagged(Tag value, bool selectionTag)
{
    Query q;
    q.m_tests.push_back([value = std::move(value), selectionTag](const Node& n) {
        // selectionTag picks the selection tag rather than the id; an empty tag never matches, so
        // querying with an empty value finds nothing.
        const Tag& t = selectionTag ? n.el->tag : n.el->id;
        return bool(t) && t == value;
    });
    return q;
}

Query Query::anchor(std::string key)
{
    Query q;
    q.m_tests.push_back([key = std::move(key)](const Node& n) {
        // Reads the first searchAnchor modifier, while NodeRef::searchAnchor reports the last.
        auto* m = n.el->first<StringMod>(Mod::searchAnchor);
        return m && m->value == key;
    });
    return q;
}

Query Query::role(Role role)
{
    Query q;
    q.m_tests.push_back([role](const Node& n) { return roleOf(n) == role; });
    return q;
}

Query Query::label(std::string label)
{
    Query q;
    q.m_tests.push_back([label = std::move(label)](const Node& n) {
        // The last accessibility label is checked first; a control's title is the fallback when
        // the label is absent or differs.
        if (auto* m = n.el->last<StringMod>(Mod::a11yLabel); m && m->value == label)
            return true;
        auto* info = n.control();
        return info && info->title == label;
    });
    return q;
}

Query Query::componentType(std::type_index type)
{
    Query q;
    q.m_tests.push_back(
        [type](const Node& n) { return n.kind == Kind::component && n.el->as<ComponentProps>().type == type; });
    return q;
}

Query Query::operator&&(const Query& other) const
{
    // Both operands are left unchanged; the result holds this query's tests followed by other's,
    // so matching requires all of them.
    Query q = *this;
    q.m_tests.insert(q.m_tests.end(), other.m_tests.begin(), other.m_tests.end());
    return q;
}

bool Query::matches(const Node& node) const
{
    for (auto& t : m_tests)
        if (!t(node))
            return false;
    // A query with no tests matches nothing rather than everything.
    return !m_tests.empty();
}

// ---- NodeRef --------------------------------------------------------------------

NodeRef::NodeRef(Node* node)
{
    // A null node leaves the handle empty, so get() returns null and every accessor returns its
    // default.
    if (node)
        m_handle = node->ensureHandle();
}

Node* NodeRef::get() const { return m_handle ? *m_handle : nullptr; }

Rect NodeRef::frame() const { return get() ? get()->idFrame() : Rect {}; }
Rect NodeRef::presentedFrame() const { return get() ? ui::presentedFrame(*get(), get()->host.now()) : Rect {}; }
Role NodeRef::role() const { return get() ? roleOf(*get()) : Role::none; }

std::string NodeRef::typeName() const
{
    Node* n = get();
    if (!n)
        return {};
    if (n->kind == Kind::component)
        return n->el->as<ComponentProps>().type.name();
    if (n->kind == Kind::widget)
        return n->el->as<WidgetProps>().name;
    // Indexed by the integer value of Kind, so this list must follow the order of Kind's
    // enumerators; component and widget are handled above and never use their entries.
    static const char* names[]
        = {"empty", "group", "component", "hstack", "vstack", "zstack",   "grid",     "spacer",      "divider",
           "text",  "image", "shape",     "widget", "scroll", "geometry", "timeline", "scrollReader"};
    return names[int(n->kind)];
}

std::string NodeRef::text() const
{
    Node* n = get();
    if (!n)
        return {};
    if (n->kind == Kind::text)
        return n->el->as<TextProps>().text;
    if (auto* info = n->control())
        return info->title;
    return {};
}

Tag NodeRef::id() const { return get() ? get()->el->id : Tag(); }
Tag NodeRef::tagValue() const { return get() ? get()->el->tag : Tag(); }
std::string NodeRef::searchAnchor() const { return get() ? stringMod(*get(), Mod::searchAnchor) : std::string(); }
std::string NodeRef::help() const { return get() ? stringMod(*get(), Mod::help) : std::string(); }
std::string NodeRef::accessibilityLabel() const { return get() ? stringMod(*get(), Mod::a11yLabel) : std::string(); }
std::string NodeRef::accessibilityValue() const { return get() ? stringMod(*get(), Mod::a11yValue) : std::string(); }

bool NodeRef::isAccessibilityHidden() const
{
    // The node or any ancestor with a true a11yHidden flag hides it; a flag set to false does not.
    for (Node* n = get(); n; n = n->parent)
        if (auto* m = n->el->last<FlagMod>(Mod::a11yHidden); m && m->value)
            return true;
    return false;
}

bool NodeRef::isDisabled() const { return get() && !get()->isEnabled(); }

bool NodeRef::isHidden() const
{
    // Here a hidden modifier counts by its mere presence, on the node or any ancestor.
    for (Node* n = get(); n; n = n->parent)
        if (n->el->has(Mod::hidden))
            return true;
    return false;
}

double NodeRef::opacity() const
{
    // Static product of all opacity modifiers, ignoring animation: modifiers of 0.5 and 0.4 give
    // 0.2.
    double o = 1;
    if (Node* n = get())
        for (auto& m : n->el->mods)
            if (m->kind == Mod::opacity)
                o *= static_cast<const NumberMod&>(*m).value;
    return o;
}

double NodeRef::presentedOpacity() const
{
    Node* n = get();
    // A null ref reports 0 here, whereas opacity() reports 1.
    if (!n)
        return 0;
    double o = 1;
    auto now = n->host.now();
    // Each opacity modifier's animated value is looked up by its index in mods, narrowed to
    // uint8_t, with the modifier's own value as the target.
    for (size_t i = 0; i < n->el->mods.size(); ++i)
        if (n->el->mods[i]->kind == Mod::opacity)
            o *= trackValue(
                *n, Track::Prop::opacity, uint8_t(i), static_cast<const NumberMod&>(*n->el->mods[i]).value, now);
    // Each appear track multiplies in its current value, heading to 0 while the node is removing
    // and 1 otherwise.
    for (auto& t : n->tracks)
        if (t.prop == Track::Prop::appear)
            o *= trackValue(*n, Track::Prop::appear, 0, n->removing ? 0 : 1, now);
    return o;
}

Point NodeRef::offset() const
{
    // Offsets add up: (3,0) then (2,5) give (5,5).
    Point p;
    if (Node* n = get())
        for (auto& m : n->el->mods)
            if (m->kind == Mod::offset)
                p = p + static_cast<const PointMod&>(*m).value;
    return p;
}

double NodeRef::scale() const
{
    // Only the horizontal factor sx is multiplied in.
    double s = 1;
    if (Node* n = get())
        for (auto& m : n->el->mods)
            if (m->kind == Mod::scale)
                s *= static_cast<const ScaleMod&>(*m).sx;
    return s;
}

Font NodeRef::font() const { return get() ? resolveFont(*get()) : Font {}; }
Color NodeRef::foregroundColor() const { return get() ? resolveForeground(*get()) : Color {}; }

std::optional<Animation> NodeRef::animation() const
{
    if (Node* n = get())
        if (auto* m = n->el->last<AnimationMod>(Mod::animation))
            return m->animation;
    return std::nullopt;
}

std::optional<Transition> NodeRef::transition() const
{
    if (Node* n = get())
        if (auto* m = n->el->last<TransitionMod>(Mod::transition))
            return m->transition;
    return std::nullopt;
}

ContentTransition NodeRef::contentTransition() const
{
    if (Node* n = get())
        if (auto* m = n->el->last<ContentTransitionMod>(Mod::contentTransition))
            return m->transition;
    return ContentTransition::identity;
}

std::vector<std::string> NodeRef::symbolEffects() const
{
    std::vector<std::string> out;
    if (Node* n = get())
        for (auto& m : n->el->mods)
            if (m->kind == Mod::symbolEffect && static_cast<const StringMod&>(*m).flag)
                out.push_back(static_cast<const StringMod&>(*m).value);
    return out;
}

std::vector<Shader> NodeRef::shaders() const
{
    std::vector<Shader> out;
    if (Node* n = get())
        for (auto& m : n->el->mods)
            if ((m->kind == Mod::colorEffect || m->kind == Mod::layerEffect)
                && static_cast<const ShaderMod&>(*m).enabled)
                out.push_back(static_cast<const ShaderMod&>(*m).shader);
    return out;
}

Size NodeRef::maxSampleOffset() const
{
    // Per-axis maximum over enabled layer effects only: offsets (4,10) and (8,2) give (8,10);
    // color effects never contribute.
    Size out;
    if (Node* n = get())
        for (auto& m : n->el->mods)
            if (m->kind == Mod::layerEffect && static_cast<const ShaderMod&>(*m).enabled) {
                out.width = std::max(out.width, static_cast<const ShaderMod&>(*m).maxSampleOffset.width);
                out.height = std::max(out.height, static_cast<const ShaderMod&>(*m).maxSampleOffset.height);
            }
    return out;
}

bool NodeRef::hasTapGesture() const { return get() && get()->el->has(Mod::tap); }
bool NodeRef::hasDragGesture() const { return get() && get()->el->has(Mod::drag); }
bool NodeRef::hasHover() const { return get() && (get()->el->has(Mod::hover) || get()->el->has(Mod::continuousHover)); }

const void* NodeRef::componentObject(std::type_index type) const
{
    Node* n = get();
    if (!n || n->kind != Kind::component)
        return nullptr;
    auto& cp = n->el->as<ComponentProps>();
    // Returns the object only when the stored type is exactly the requested one.
    return cp.type == type ? cp.object.get() : nullptr;
}

std::optional<TextFit> NodeRef::textFit() const
{
    Node* n = get();
    // Only text nodes that already have a text layout report a fit.
    if (!n || n->kind != Kind::text || !n->textLayout)
        return std::nullopt;
    return TextFit {
        .frame = n->core(),
        .needed = n->textLayout->size(),
        .lines = n->textLayout->lineCount(),
        .ellipsized = n->textLayout->isEllipsized(),
        .visible = visibleBounds(),
    };
}

Rect NodeRef::visibleBounds() const
{
    Node* n = get();
    if (!n)
        return {};
    // Starts from a 2e7-wide square centred on the origin, standing for no clip, and narrows it
    // step by step.
    constexpr double far = 1e7;
    Rect visible {-far, -far, 2 * far, 2 * far};
    // Past a scroll view, what lies outside along its axis scrolls into view:
    // clips further up cut only across that axis.
    bool alongX = false, alongY = false;
    auto cut = [&](Rect r) {
        // After passing a scroll view, each later rectangle is widened to the full range along
        // that scroll axis before intersecting.
        if (alongX)
            r = {-far, r.y, 2 * far, r.height};
        if (alongY)
            r = {r.x, -far, r.width, 2 * far};
        visible = visible.intersection(r);
    };
    // A clip modifier at index i cuts what lies under modifiers [0, i).
    auto clipsOf = [&](const Node& x, size_t from) {
        for (size_t i = from; i < x.el->mods.size(); ++i)
            if (x.el->mods[i]->kind == Mod::clip && i < x.levels.size())
                cut(x.levels[i]);
    };
    clipsOf(*n, 0);
    // child remembers which node the walk came from, so each parent can tell whether it was
    // entered through an attached node.
    for (const Node *child = n, *p = n->parent; p && p->el; child = p, p = p->parent) {
        // A background or overlay is drawn outside the clips below its own modifier.
        std::optional<size_t> attachedAt;
        // If child is one of p's attached nodes, index is the modifier position it hangs from.
        for (auto& [index, a] : p->attached)
            if (a.get() == child)
                attachedAt = index;
        // For an attached node at index k, only clips from k+1 onward cut it; otherwise all of the
        // parent's clips apply.
        clipsOf(*p, attachedAt ? *attachedAt + 1 : 0);
        // A scroll view's own background or overlay does not scroll, so it neither cuts across the
        // axis nor sets the along flags. Example: a vertical scroll at x 0..300 limits x to 0..300
        // and leaves y unbounded from then on.
        if (p->kind == Kind::scroll && !attachedAt) {
            const Rect r = p->core();
            if (p->el->as<ScrollProps>().axis == Axis::vertical) {
                cut({r.x, -far, r.width, 2 * far});
                alongY = true;
            } else {
                cut({-far, r.y, 2 * far, r.height});
                alongX = true;
            }
        }
    }
    // The host's window rectangle is applied last, and it too is widened along any scroll axis
    // already passed.
    cut({0, 0, n->host.size.width, n->host.size.height});
    return visible;
}

bool NodeRef::isShown() const
{
    Node* n = get();
    // A node not yet placed is never shown.
    if (!n || !n->placed)
        return false;
    // The node and every ancestor with an element must be not removing, carry no hidden modifier
    // and have a presented opacity above 0.01.
    for (Node* x = n; x && x->el; x = x->parent)
        if (x->removing || x->el->has(Mod::hidden) || NodeRef(x).presentedOpacity() <= 0.01)
            return false;
    return true;
}

bool NodeRef::isOn() const
{
    auto* info = infoOf(get());
    // False when there is no control info, no isOn binding, or the bound value is false.
    return info && info->isOn && info->isOn.get();
}

double NodeRef::value() const
{
    auto* info = infoOf(get());
    return info && info->value ? info->value.get() : 0;
}

Tag NodeRef::selection() const
{
    auto* info = infoOf(get());
    return info && info->selection ? info->selection.get() : Tag();
}

std::vector<std::string> NodeRef::choices() const
{
    std::vector<std::string> out;
    // Entries with an empty tag are left out, matching what pickTitle can select.
    if (auto* info = infoOf(get()))
        for (auto& [tag, title] : info->choices)
            if (tag)
                out.push_back(title);
    return out;
}

std::string NodeRef::fieldText() const
{
    auto* info = infoOf(get());
    return info && info->text ? info->text.get() : std::string();
}

bool NodeRef::isFocused() const
{
    Node* n = get();
    if (!n)
        return false;
    // True when the focused node is this node or one of its descendants.
    for (Node* f = n->host.focused; f; f = f->parent)
        if (f == n)
            return true;
    return false;
}

void NodeRef::tap() const
{
    Node* n = get();
    if (!n || !n->isEnabled())
        return;
    // A control: its own action, as a click on it would run it.
    if (auto* info = n->control()) {
        // Buttons run their action and toggles flip directly, with no hit test; other roles fall
        // through to press and tap handling.
        switch (info->role) {
        case Role::button:
            if (info->action)
                info->action();
            return;
        case Role::toggle:
            toggle();
            return;
        default:
            break;
        }
    }
    // Otherwise the first press or tap below, clicked at its centre.
    Node* target = firstWith(*n, Mod::press);
    if (!target)
        target = firstWith(*n, Mod::tap);
    if (!target)
        target = n;
    auto& host = n->host.owner;
    Point c = center(*target);
    // When a hit test from the root finds a node at the target's centre, a real click goes through
    // the owner so normal dispatch runs; otherwise the modifier's action is called directly.
    if (hitTestNode(*n->host.root, c)) {
        host.click(c);
        return;
    }
    if (auto* pm = target->el->first<PressMod>(Mod::press)) {
        if (pm->nodeAction)
            pm->nodeAction(*target);
        else if (pm->action)
            pm->action();
    } else if (auto* tm = target->el->first<TapMod>(Mod::tap)) {
        // Tap actions receive the target's centre in its local coordinates.
        tm->action(Point {target->frame.width / 2, target->frame.height / 2});
    }
}

void NodeRef::doubleTap() const
{
    Node* n = get();
    if (!n || !n->isEnabled())
        return;
    // Only the first node with any tap modifier is examined; if none of its tap modifiers has
    // count 2, nothing fires, even if a deeper node has one.
    Node* target = firstWith(*n, Mod::tap);
    if (!target)
        return;
    for (auto& m : target->el->mods)
        if (m->kind == Mod::tap && static_cast<const TapMod&>(*m).count == 2) {
            static_cast<const TapMod&>(*m).action(Point {target->frame.width / 2, target->frame.height / 2});
            return;
        }
}

void NodeRef::toggle() const
{
    Node* n = get();
    auto* info = infoOf(n);
    // Also reached from tap() on a toggle control; a disabled node or a missing isOn binding
    // leaves the value unchanged.
    if (!n || !info || !info->isOn || !n->isEnabled())
        return;
    info->isOn.set(!info->isOn.get());
}

void NodeRef::setValue(double v) const
{
    Node* n = get();
    auto* info = infoOf(n);
    if (!n || !info || !info->value || !n->isEnabled())
        return;
    // Clamp first, then snap to the step grid anchored at minimum. With min 0, max 10 and step 3:
    // 10 rounds 3.33 to 3, giving 9; 5 rounds 1.67 to 2, giving 6.
    v = std::clamp(v, info->minimum, info->maximum);
    if (info->step && *info->step > 0)
        v = std::clamp(
            info->minimum + std::round((v - info->minimum) / *info->step) * *info->step, info->minimum, info->maximum);
    info->value.set(v);
}

void NodeRef::pick(const Tag& choice) const
{
    Node* n = get();
    auto* info = infoOf(n);
    if (!n || !info || !info->selection || !n->isEnabled())
        return;
    // The choice is not checked against the listed choices.
    info->selection.set(choice);
}

void NodeRef::pickTitle(const std::string& title) const
{
    Node* n = get();
    auto* info = infoOf(n);
    if (!n || !info)
        return;
    // The first non-empty-tagged choice with that title wins; pick() then applies the enabled and
    // binding checks.
    for (auto& [tag, t] : info->choices)
        if (tag && t == title) {
            pick(tag);
            return;
        }
}

namespace {
    // Returns the node itself when it takes text input, otherwise its first descendant that does.
    Node* fieldOf(Node* n) { return n ? firstWith(*n, Mod::textInput) : nullptr; }
}

void NodeRef::type(const std::string& text) const
{
    Node* n = get();
    Node* field = fieldOf(n);
    if (!field || !field->isEnabled())
        return;
    auto& host = field->host;
    // Focus must come first so that the owner's insertText lands in this field.
    host.focus(field);
    host.owner.insertText(text);
}

void NodeRef::submit() const
{
    Node* field = fieldOf(get());
    if (!field)
        return;
    field->host.focus(field);
    // Unlike type(), this does not check whether the field is enabled.
    field->host.owner.keyDown(KeyEvent {"Return", KeyModifiers::none, "\r"});
}

void NodeRef::escape() const
{
    Node* field = fieldOf(get());
    // Without a text field below, the node itself takes focus and receives Escape.
    Node* start = field ? field : get();
    if (!start)
        return;
    start->host.focus(start);
    start->host.owner.keyDown(KeyEvent {"Escape", KeyModifiers::none, {}});
}

void NodeRef::adjust(AdjustDirection direction) const
{
    Node* n = get();
    if (!n || !n->isEnabled())
        return;
    // The last adjust modifier of the first node carrying one handles the direction.
    if (Node* target = firstWith(*n, Mod::a11yAdjust))
        target->el->last<AdjustMod>(Mod::a11yAdjust)->action(direction);
}

void NodeRef::hover(bool inside) const
{
    Node* n = get();
    if (!n)
        return;
    if (inside)
        n->host.owner.hover(center(*n));
    else
        n->host.owner.pointerExited();
}

void NodeRef::hoverAt(Point local) const
{
    Node* n = get();
    if (n)
        n->host.owner.hover(n->frame.origin() + local);
}

void NodeRef::drag(Point fromLocal, Point toLocal, int steps) const
{
    Node* n = get();
    if (!n)
        return;
    Point o = n->frame.origin();
    // Both endpoints are converted from frame-local points; steps is passed to the owner
    // unchanged.
    n->host.owner.drag(o + fromLocal, o + toLocal, steps);
}

NodeRef NodeRef::parent() const { return NodeRef(get() ? get()->parent : nullptr); }

std::vector<NodeRef> NodeRef::children() const
{
    std::vector<NodeRef> out;
    if (Node* n = get())
        for (auto& c : n->children)
            out.push_back(NodeRef(c.get()));
    return out;
}

NodeRef NodeRef::find(const Query& q) const
{
    std::vector<Node*> out;
    if (Node* n = get())
        collect(*n, q, out, true);
    // The node itself can be the result, since collect tests it before its descendants.
    return NodeRef(out.empty() ? nullptr : out[0]);
}

std::vector<NodeRef> NodeRef::findAll(const Query& q) const
{
    std::vector<Node*> found;
    if (Node* n = get())
        collect(*n, q, found, false);
    std::vector<NodeRef> out;
    for (Node* f : found)
        out.push_back(NodeRef(f));
    return out;
}

std::vector<std::string> NodeRef::texts() const
{
    std::vector<std::string> out;
    // Uses roleOf, so controls whose info role is text are included alongside text nodes.
    for (auto& r : findAll(Query::role(Role::text)))
        out.push_back(r.text());
    return out;
}

std::string NodeRef::dump() const
{
    std::ostringstream out;
    // Each level indents two spaces; attached nodes are printed before children, two levels
    // deeper. Removing nodes are included, unlike in find.
    std::function<void(Node&, int)> walk = [&](Node& n, int depth) {
        char buf[128];
        // The frame is printed as x, y, width and height with one decimal each.
        std::snprintf(buf, sizeof buf, " [%.1f %.1f %.1f %.1f]", n.frame.x, n.frame.y, n.frame.width, n.frame.height);
        out << std::string(size_t(depth) * 2, ' ') << NodeRef(&n).typeName();
        if (n.kind == Kind::text)
            out << " \"" << n.el->as<TextProps>().text << "\"";
        if (n.el->id)
            out << " id=" << n.el->id.description();
        out << buf << "\n";
        for (auto& [i, a] : n.attached)
            walk(*a, depth + 2);
        for (auto& c : n.children)
            walk(*c, depth + 1);
    };
    if (Node* n = get())
        walk(*n, 0);
    return out.str();
}

} // namespace irvo::ui
