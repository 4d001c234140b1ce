/*
 * Builds the immutable view tree and the environment it is evaluated in. Each View holds a shared
 * Element made of a kind, props, children and modifiers. Most modifier methods append one modifier
 * record, or an environment entry carried by an EnvMod, and first copy the element when other
 * views share it. The lvalue overloads copy the view and forward to the rvalue forms. Environment
 * is a persistent chain of links; the first lookup on a link builds a sorted index with shadowing
 * already resolved, so later lookups are binary searches.
 */
#include "ui/Node.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace irvo::ui {

// ---- State collection -----------------------------------------------------------

namespace detail {
    namespace {
        // The innermost active collector on this thread, or null when there is none. Collectors
        // nest as a stack through m_previous.
        thread_local StateCollector* t_collector = nullptr;
    }

    void StateBase::enlist()
    {
        // Outside the lifetime of any collector, enlisting does nothing.
        if (t_collector)
            t_collector->add(this);
    }

    StateCollector::StateCollector()
        : m_previous(t_collector)
    {
        // Becomes the innermost collector. The destructor restores the one it replaced, so
        // collectors must end in the reverse order of their creation, as nested scopes do.
        t_collector = this;
    }

    StateCollector::~StateCollector() { t_collector = m_previous; }

    // Keeps the enlisted states whose address falls inside [object, object + size) and returns
    // their byte offsets, in enlisting order. For an object at address 1000 of size 64, states at
    // 1016 and 1100 give {16}.
    std::vector<size_t> StateCollector::offsetsWithin(const void* object, size_t size) const
    {
        std::vector<size_t> out;
        auto* begin = static_cast<const char*>(object);
        for (const StateBase* s : m_found) {
            auto* p = reinterpret_cast<const char*>(s);
            if (p >= begin && p < begin + size)
                out.push_back(size_t(p - begin));
        }
        return out;
    }
}

// ---- Environment ----------------------------------------------------------------

Environment Environment::withValue(const void* key, std::shared_ptr<const detail::EnvValueBase> value) const
{
    // Prepends a link pointing at the current chain. The receiver is unchanged, and both
    // environments share every older link.
    auto link = std::make_shared<detail::EnvLink>();
    link->next = m_head;
    link->key = key;
    link->value = std::move(value);
    Environment e;
    e.m_head = std::move(link);
    return e;
}

// An object link leaves key null, and entries() uses a null key to tell object links from value
// links, so withValue must be given a non-null key.
Environment Environment::withObjectPointer(std::type_index type, void* object) const
{
    auto link = std::make_shared<detail::EnvLink>();
    link->next = m_head;
    link->objectType = type;
    link->object = object;
    Environment e;
    e.m_head = std::move(link);
    return e;
}

namespace detail {
    const EnvIndex& EnvLink::entries() const
    {
        // The index is built once per link and published through an atomic pointer. This acquire
        // load pairs with the exchange below, so a reader sees fully built vectors.
        if (const EnvIndex* built = index.load(std::memory_order_acquire))
            return *built;
        auto fresh = std::make_unique<EnvIndex>();
        // The nearest link wins: later (outer) links of the same key are shadowed.
        for (const EnvLink* l = this; l; l = l->next.get()) {
            if (l->key) {
                // Both vectors stay sorted, by key address and by type_index, so lookups can
                // binary search. An entry is inserted only when its key is not yet present, which
                // keeps the one from the nearest link. Each link queried for the first time walks
                // the whole chain behind it.
                auto at = std::ranges::lower_bound(fresh->values, l->key, std::less<const void*> {}, &EnvLink::key);
                if (at == fresh->values.end() || (*at)->key != l->key)
                    fresh->values.insert(at, l);
            } else {
                auto at = std::ranges::lower_bound(
                    fresh->objects, l->objectType, std::less<std::type_index> {}, &EnvLink::objectType);
                if (at == fresh->objects.end() || (*at)->objectType != l->objectType)
                    fresh->objects.insert(at, l);
            }
        }
        const EnvIndex* expected = nullptr;
        // When two threads race, both build an index and only one wins the exchange. The loser's
        // copy is freed by its unique_ptr when the function returns.
        if (index.compare_exchange_strong(expected, fresh.get(), std::memory_order_acq_rel))
            return *fresh.release();
        return *expected; // another thread built it first
    }
}

const detail::EnvValueBase* Environment::findValue(const void* key) const
{
    if (!m_head)
        return nullptr;
    // An empty environment has no head and finds nothing. Otherwise the head's index already
    // accounts for shadowing, so one binary search answers.
    const auto& values = m_head->entries().values;
    auto at = std::ranges::lower_bound(values, key, std::less<const void*> {}, &detail::EnvLink::key);
    return at != values.end() && (*at)->key == key ? (*at)->value.get() : nullptr;
}

void* Environment::findObject(std::type_index type) const
{
    if (!m_head)
        return nullptr;
    const auto& objects = m_head->entries().objects;
    auto at = std::ranges::lower_bound(objects, type, std::less<std::type_index> {}, &detail::EnvLink::objectType);
    // Objects match on the exact type_index they were stored under; a base or derived type does
    // not match.
    return at != objects.end() && (*at)->objectType == type ? (*at)->object : nullptr;
}

bool operator==(const Environment& a, const Environment& b)
{
    // Sharing a head, or both being empty, means equal; exactly one being empty means unequal.
    if (a.m_head == b.m_head)
        return true;
    if (!a.m_head || !b.m_head)
        return false;
    // Compare the effective entries, in the same order on both sides.
    const auto& x = a.m_head->entries();
    const auto& y = b.m_head->entries();
    if (x.values.size() != y.values.size() || x.objects.size() != y.objects.size())
        return false;
    // Both indexes are sorted by the same ordering, so entries line up position by position.
    // Values match when they share a pointer or when equals() says so; objects match only when
    // they are the very same pointer.
    for (size_t i = 0; i < x.values.size(); ++i) {
        const auto* l = x.values[i];
        const auto* m = y.values[i];
        if (l->key != m->key || !(l->value == m->value || l->value->equals(*m->value)))
            return false;
    }
    for (size_t i = 0; i < x.objects.size(); ++i)
        if (x.objects[i]->objectType != y.objects[i]->objectType || x.objects[i]->object != y.objects[i]->object)
            return false;
    return true;
}

// ---- Elements and views ---------------------------------------------------------

ElementPtr makeElement(Kind kind, std::shared_ptr<const Props> props, Children children)
{
    auto e = std::make_shared<Element>();
    e->kind = kind;
    e->props = std::move(props);
    e->children = std::move(children);
    return e;
}

View viewOf(ElementPtr e) { return View(std::move(e)); }

View addModifier(View&& v, ModPtr mod)
{
    // Copy-on-write: when other views share the element it is cloned first, so they never see this
    // modifier. For an rvalue view that owns its element alone, the view and this copy make a
    // count of 2 and the element changes in place.
    ElementPtr e = v.element();
    // A view without an element gets an empty one, so a modifier always has something to attach
    // to.
    if (!e)
        e = makeElement(Kind::empty);
    else if (e.use_count() > 2) // the view's own reference plus our copy
        e = std::make_shared<Element>(*e);
    // Each modifier kind sets one bit, so Mod values must stay below 64. mods keeps the modifiers
    // in call order.
    e->modMask |= uint64_t(1) << int(mod->kind);
    e->mods.push_back(std::move(mod));
    return View(std::move(e));
}

// A default view holds an empty element, not a null one.
View::View()
    : m_element(makeElement(Kind::empty))
{
}

// A colour alone becomes a default Shape filled with that colour.
View::View(const Color& color)
    : View(ShapeView(Shape {}).fill(color))
{
}

// The element is taken as given; addModifier replaces a null element with an empty one.
View::View(std::shared_ptr<Element> element)
    : m_element(std::move(element))
{
}

// Bundles a component with its comparison function, the offsets of its state members and its
// animatable-data accessors into a component element.
std::shared_ptr<Element> View::componentElement(
    std::shared_ptr<const void> object, const Component* component, std::type_index type,
    bool (*equal)(const Component&, const Component&), std::vector<size_t> stateOffsets, Animatable animatable)
{
    auto props = std::make_shared<ComponentProps>();
    props->object = std::move(object);
    props->component = component;
    props->type = type;
    props->equal = equal;
    props->stateOffsets = std::move(stateOffsets);
    props->animatableData = animatable.data;
    props->withAnimatableData = animatable.with;
    return makeElement(Kind::component, std::move(props));
}

namespace {
    template <class M, class... A> std::shared_ptr<M> mod(A&&... a)
    {
        return std::make_shared<M>(std::forward<A>(a)...);
    }

    // Environment changes are modifiers too: an EnvMod with its key and value, appended like any
    // other.
    View env(View&& v, const void* key, std::shared_ptr<const detail::EnvValueBase> value)
    {
        auto m = mod<EnvMod>();
        m->key = key;
        m->value = std::move(value);
        return addModifier(std::move(v), std::move(m));
    }
    template <class T> View env(View&& v, const EnvironmentKey<T>& key, T value)
    {
        // A typed key is identified by its address, so two distinct EnvironmentKey objects never
        // collide, even when they hold the same type.
        return env(std::move(v), &key, std::make_shared<detail::EnvValue<T>>(std::move(value)));
    }

    std::shared_ptr<PaddingMod> paddingMod(EdgeInsets insets)
    {
        auto m = mod<PaddingMod>();
        m->insets = insets;
        return m;
    }
}

// Each modifier is written once for rvalues; the lvalue form copies the view first.
#define IRVO_UI_LVALUE(signature, call)                                                                                \
    View View::signature const& { return View(*this).call; }

View View::padding(double amount) && { return addModifier(std::move(*this), paddingMod(EdgeInsets::all(amount))); }
// In the lvalue form, the copy adds a reference, making the count 3, so addModifier clones the
// element and the original view keeps its modifiers.
IRVO_UI_LVALUE(padding(double amount), padding(amount))
View View::padding(Edges edges, double amount) &&
{
    // Each selected edge gets the amount and every other edge 0. Top and bottom with 8 give top 8,
    // leading 0, bottom 8 and trailing 0.
    EdgeInsets in;
    in.top = has(edges, Edges::top) ? amount : 0;
    in.leading = has(edges, Edges::leading) ? amount : 0;
    in.bottom = has(edges, Edges::bottom) ? amount : 0;
    in.trailing = has(edges, Edges::trailing) ? amount : 0;
    return addModifier(std::move(*this), paddingMod(in));
}
IRVO_UI_LVALUE(padding(Edges edges, double amount), padding(edges, amount))
View View::padding(EdgeInsets insets) && { return addModifier(std::move(*this), paddingMod(insets)); }
IRVO_UI_LVALUE(padding(EdgeInsets insets), padding(insets))

View View::frame(double width, double height, Alignment alignment) &&
{
    return std::move(*this).frame(Frame {.width = width, .height = height, .alignment = alignment});
}
IRVO_UI_LVALUE(frame(double width, double height, Alignment alignment), frame(width, height, alignment))
View View::frame(const Frame& f) &&
{
    // A Frame splits into two modifiers: a fixed one with width, height and alignment, and a
    // flexible one with the min, ideal and max bounds. Width alone adds only the fixed one,
    // maxWidth alone only the flexible one, and both kinds add the fixed one first. A Frame with
    // nothing set still adds a fixed one carrying the alignment.
    bool flexible = f.minWidth || f.idealWidth || f.maxWidth || f.minHeight || f.idealHeight || f.maxHeight;
    bool fixed = f.width || f.height;
    View v = std::move(*this);
    if (fixed || !flexible) {
        auto m = mod<FrameMod>(Mod::frame);
        m->f = Frame {.width = f.width, .height = f.height, .alignment = f.alignment};
        v = addModifier(std::move(v), std::move(m));
    }
    if (flexible) {
        auto m = mod<FrameMod>(Mod::flexFrame);
        m->f = f;
        // The flexible part never carries width or height, because the fixed part already applied
        // them.
        m->f.width.reset();
        m->f.height.reset();
        v = addModifier(std::move(v), std::move(m));
    }
    return v;
}
IRVO_UI_LVALUE(frame(const Frame& f), frame(f))

View View::fixedSize(bool horizontal, bool vertical) &&
{
    auto m = mod<FixedSizeMod>();
    m->horizontal = horizontal;
    m->vertical = vertical;
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(fixedSize(bool horizontal, bool vertical), fixedSize(horizontal, vertical))
View View::layoutPriority(double p) && { return addModifier(std::move(*this), mod<NumberMod>(Mod::layoutPriority, p)); }
IRVO_UI_LVALUE(layoutPriority(double p), layoutPriority(p))
View View::aspectRatio(std::optional<double> ratio, ContentMode mode) &&
{
    auto m = mod<AspectMod>();
    m->ratio = ratio;
    m->mode = mode;
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(aspectRatio(std::optional<double> ratio, ContentMode mode), aspectRatio(ratio, mode))
View View::offset(double x, double y) &&
{
    auto m = mod<PointMod>(Mod::offset);
    m->value = {x, y};
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(offset(double x, double y), offset(x, y))
View View::zIndex(double z) && { return addModifier(std::move(*this), mod<NumberMod>(Mod::zIndex, z)); }
IRVO_UI_LVALUE(zIndex(double z), zIndex(z))
View View::hidden(bool isHidden) &&
{
    // hidden(false) adds no modifier and returns the view as it was.
    if (!isHidden)
        return std::move(*this);
    return addModifier(std::move(*this), mod<FlagMod>(Mod::hidden, true));
}
IRVO_UI_LVALUE(hidden(bool isHidden), hidden(isHidden))

View View::background(View content, Alignment alignment) &&
{
    // Background, overlay and mask all use AttachMod, told apart by its Mod kind, and each carries
    // its own alignment.
    auto m = mod<AttachMod>(Mod::background);
    m->view = std::move(content);
    m->alignment = alignment;
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(background(View content, Alignment alignment), background(std::move(content), alignment))
View View::background(const Paint& paint) && { return std::move(*this).background(View(Rectangle().fill(paint))); }
IRVO_UI_LVALUE(background(const Paint& paint), background(paint))
View View::background(const Color& color) && { return std::move(*this).background(View(Rectangle().fill(color))); }
IRVO_UI_LVALUE(background(const Color& color), background(color))
View View::background(const Paint& paint, const Shape& shape) &&
{
    return std::move(*this).background(View(ShapeView(shape).fill(paint)));
}
IRVO_UI_LVALUE(background(const Paint& paint, const Shape& shape), background(paint, shape))
View View::overlay(View content, Alignment alignment) &&
{
    auto m = mod<AttachMod>(Mod::overlay);
    m->view = std::move(content);
    m->alignment = alignment;
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(overlay(View content, Alignment alignment), overlay(std::move(content), alignment))
View View::foregroundStyle(const Paint& paint) &&
{
    return env(std::move(*this), keys::foreground, std::optional<Paint>(paint));
}
IRVO_UI_LVALUE(foregroundStyle(const Paint& paint), foregroundStyle(paint))
View View::foregroundColor(const Color& color) &&
{
    // foregroundColor stores its colour as a Paint under the same key that foregroundStyle writes.
    return env(std::move(*this), keys::foreground, std::optional<Paint>(Paint(color)));
}
IRVO_UI_LVALUE(foregroundColor(const Color& color), foregroundColor(color))
View View::tint(const Color& color) && { return env(std::move(*this), keys::tint, std::optional<Color>(color)); }
IRVO_UI_LVALUE(tint(const Color& color), tint(color))
View View::opacity(double value) && { return addModifier(std::move(*this), mod<NumberMod>(Mod::opacity, value)); }
IRVO_UI_LVALUE(opacity(double value), opacity(value))
View View::scaleEffect(double scale, UnitPoint anchor) && { return std::move(*this).scaleEffect(scale, scale, anchor); }
IRVO_UI_LVALUE(scaleEffect(double scale, UnitPoint anchor), scaleEffect(scale, anchor))
View View::scaleEffect(double x, double y, UnitPoint anchor) &&
{
    auto m = mod<ScaleMod>();
    m->sx = x;
    m->sy = y;
    m->anchor = anchor;
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(scaleEffect(double x, double y, UnitPoint anchor), scaleEffect(x, y, anchor))
View View::rotationEffect(double degrees, UnitPoint anchor) &&
{
    auto m = mod<RotationMod>();
    m->degrees = degrees;
    m->anchor = anchor;
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(rotationEffect(double degrees, UnitPoint anchor), rotationEffect(degrees, anchor))
View View::clipShape(const Shape& shape) &&
{
    auto m = mod<ShapeMod>(Mod::clip);
    m->shape = shape;
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(clipShape(const Shape& shape), clipShape(shape))
View View::clipped() && { return std::move(*this).clipShape(Shape {}); }
IRVO_UI_LVALUE(clipped(), clipped())
View View::cornerRadius(double radius) &&
{
    // cornerRadius is a clip, not a background: content outside the rounded rectangle is cut away.
    Shape s;
    s.kind = Shape::Kind::roundedRectangle;
    s.cornerRadius = radius;
    s.continuous = false;
    return std::move(*this).clipShape(s);
}
IRVO_UI_LVALUE(cornerRadius(double radius), cornerRadius(radius))
View View::mask(View content, Alignment alignment) &&
{
    auto m = mod<AttachMod>(Mod::mask);
    m->view = std::move(content);
    m->alignment = alignment;
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(mask(View content, Alignment alignment), mask(std::move(content), alignment))
View View::shadow(const Shadow& s) &&
{
    auto m = mod<ShadowMod>();
    m->shadow = s;
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(shadow(const Shadow& s), shadow(s))
View View::shadow(const Color& color, double radius, double x, double y) &&
{
    return std::move(*this).shadow(Shadow {color, radius, x, y});
}
IRVO_UI_LVALUE(shadow(const Color& color, double radius, double x, double y), shadow(color, radius, x, y))
View View::blur(double radius) && { return addModifier(std::move(*this), mod<NumberMod>(Mod::blur, radius)); }
IRVO_UI_LVALUE(blur(double radius), blur(radius))
View View::saturation(double amount) &&
{
    return addModifier(std::move(*this), mod<NumberMod>(Mod::saturation, amount));
}
IRVO_UI_LVALUE(saturation(double amount), saturation(amount))
View View::blendMode(BlendMode mode) &&
{
    auto m = mod<BlendMod>();
    m->mode = mode;
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(blendMode(BlendMode mode), blendMode(mode))
View View::colorEffect(Shader shader, bool isEnabled) &&
{
    auto m = mod<ShaderMod>(Mod::colorEffect);
    m->shader = std::move(shader);
    m->enabled = isEnabled;
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(colorEffect(Shader shader, bool isEnabled), colorEffect(std::move(shader), isEnabled))
View View::layerEffect(Shader shader, Size maxSampleOffset, bool isEnabled) &&
{
    auto m = mod<ShaderMod>(Mod::layerEffect);
    m->shader = std::move(shader);
    m->maxSampleOffset = maxSampleOffset;
    m->enabled = isEnabled;
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(
    layerEffect(Shader shader, Size maxSampleOffset, bool isEnabled),
    layerEffect(std::move(shader), maxSampleOffset, isEnabled))

View View::font(const Font& f) && { return env(std::move(*this), keys::font, f); }
IRVO_UI_LVALUE(font(const Font& f), font(f))
View View::fontWeight(FontWeight w) && { return env(std::move(*this), keys::fontWeight, std::optional<FontWeight>(w)); }
IRVO_UI_LVALUE(fontWeight(FontWeight w), fontWeight(w))
View View::monospacedDigit() && { return env(std::move(*this), keys::monospacedDigit, true); }
IRVO_UI_LVALUE(monospacedDigit(), monospacedDigit())
View View::lineLimit(std::optional<int> lines) && { return env(std::move(*this), keys::lineLimit, lines); }
IRVO_UI_LVALUE(lineLimit(std::optional<int> lines), lineLimit(lines))
View View::truncationMode(TruncationMode mode) && { return env(std::move(*this), keys::truncationMode, mode); }
IRVO_UI_LVALUE(truncationMode(TruncationMode mode), truncationMode(mode))
View View::multilineTextAlignment(TextAlignment a) && { return env(std::move(*this), keys::multilineTextAlignment, a); }
IRVO_UI_LVALUE(multilineTextAlignment(TextAlignment a), multilineTextAlignment(a))
View View::minimumScaleFactor(double f) && { return env(std::move(*this), keys::minimumScaleFactor, f); }
IRVO_UI_LVALUE(minimumScaleFactor(double f), minimumScaleFactor(f))
View View::strikethrough(bool active, std::optional<Color> color) &&
{
    // Active with no colour stores Color::clear(), not an empty value. Inactive stores an empty
    // optional, which still writes the key.
    return env(
        std::move(*this), keys::strikethrough,
        active ? std::optional<Color>(color.value_or(Color::clear())) : std::nullopt);
}
IRVO_UI_LVALUE(strikethrough(bool active, std::optional<Color> color), strikethrough(active, color))
View View::symbolRenderingMode(SymbolRenderingMode mode) &&
{
    return env(std::move(*this), keys::symbolRenderingMode, mode);
}
IRVO_UI_LVALUE(symbolRenderingMode(SymbolRenderingMode mode), symbolRenderingMode(mode))
View View::symbolPalette(const Color& primary, const Color& secondary) &&
{
    // Both colours are stored as one optional pair, so a palette is either set or absent as a
    // whole.
    return env(
        std::move(*this), keys::symbolPalette, std::optional<std::pair<Color, Color>>(std::pair {primary, secondary}));
}
IRVO_UI_LVALUE(symbolPalette(const Color& primary, const Color& secondary), symbolPalette(primary, secondary))
View View::symbolEffect(const std::string& effect, bool isActive) &&
{
    return addModifier(std::move(*this), mod<StringMod>(Mod::symbolEffect, effect, isActive));
}
IRVO_UI_LVALUE(symbolEffect(const std::string& effect, bool isActive), symbolEffect(effect, isActive))

View View::disabled(bool isDisabled) &&
{
    // disabled(false) adds nothing instead of writing isEnabled as true, so it cannot re-enable
    // views inside a disabled ancestor.
    if (!isDisabled)
        return std::move(*this);
    return env(std::move(*this), keys::isEnabled, false);
}
IRVO_UI_LVALUE(disabled(bool isDisabled), disabled(isDisabled))
View View::buttonStyle(ButtonStyle style) && { return env(std::move(*this), keys::buttonStyle, style); }
IRVO_UI_LVALUE(buttonStyle(ButtonStyle style), buttonStyle(style))
View View::buttonStyle(ButtonStyleBody style) &&
{
    // The style body is stored as a std::function that takes a View and a bool and returns the
    // styled View.
    return env(std::move(*this), keys::buttonStyleBody, std::function<View(View, bool)>(std::move(style)));
}
IRVO_UI_LVALUE(buttonStyle(ButtonStyleBody style), buttonStyle(std::move(style)))
View View::toggleStyle(ToggleStyle style) && { return env(std::move(*this), keys::toggleStyle, style); }
IRVO_UI_LVALUE(toggleStyle(ToggleStyle style), toggleStyle(style))
View View::pickerStyle(PickerStyle style) && { return env(std::move(*this), keys::pickerStyle, style); }
IRVO_UI_LVALUE(pickerStyle(PickerStyle style), pickerStyle(style))
View View::textFieldStyle(TextFieldStyle style) && { return env(std::move(*this), keys::textFieldStyle, style); }
IRVO_UI_LVALUE(textFieldStyle(TextFieldStyle style), textFieldStyle(style))
View View::listStyle(ListStyle style) && { return env(std::move(*this), keys::listStyle, style); }
IRVO_UI_LVALUE(listStyle(ListStyle style), listStyle(style))
View View::controlSize(ControlSize size) && { return env(std::move(*this), keys::controlSize, size); }
IRVO_UI_LVALUE(controlSize(ControlSize size), controlSize(size))
View View::labelsHidden() && { return env(std::move(*this), keys::labelsHidden, true); }
IRVO_UI_LVALUE(labelsHidden(), labelsHidden())
View View::menuIndicatorHidden() && { return env(std::move(*this), keys::menuIndicatorHidden, true); }
IRVO_UI_LVALUE(menuIndicatorHidden(), menuIndicatorHidden())
View View::keyboardShortcut(KeyboardShortcut shortcut) &&
{
    // The shortcut travels as a NumberMod holding its enumerator's integer value as a double.
    return addModifier(std::move(*this), mod<NumberMod>(Mod::shortcut, double(int(shortcut))));
}
IRVO_UI_LVALUE(keyboardShortcut(KeyboardShortcut shortcut), keyboardShortcut(shortcut))
View View::preferredColorScheme(ColorScheme scheme) && { return env(std::move(*this), keys::colorScheme, scheme); }
IRVO_UI_LVALUE(preferredColorScheme(ColorScheme scheme), preferredColorScheme(scheme))

View View::withId(Tag id) &&
{
    ElementPtr e = m_element;
    // Follows the same copy-on-write rule as addModifier, but the id is set on the element instead
    // of being appended as a modifier.
    if (e.use_count() > 2)
        e = std::make_shared<Element>(*e);
    e->id = std::move(id);
    // idLevel records how many modifiers came before the id, capped at 255;
    // view.padding(4).withId(x) gives 1.
    e->idLevel = uint8_t(std::min<size_t>(e->mods.size(), 255));
    return View(std::move(e));
}
View View::withTag(Tag tag) &&
{
    ElementPtr e = m_element;
    if (e.use_count() > 2)
        e = std::make_shared<Element>(*e);
    // Unlike an id, a tag records no modifier level.
    e->tag = std::move(tag);
    return View(std::move(e));
}
View View::scrollAnchor(const std::string& key) &&
{
    return addModifier(std::move(*this), mod<StringMod>(Mod::searchAnchor, key));
}
IRVO_UI_LVALUE(scrollAnchor(const std::string& key), scrollAnchor(key))
View View::help(const std::string& text) && { return addModifier(std::move(*this), mod<StringMod>(Mod::help, text)); }
IRVO_UI_LVALUE(help(const std::string& text), help(text))
View View::accessibilityLabel(const std::string& label) &&
{
    return addModifier(std::move(*this), mod<StringMod>(Mod::a11yLabel, label));
}
IRVO_UI_LVALUE(accessibilityLabel(const std::string& label), accessibilityLabel(label))
View View::accessibilityValue(const std::string& value) &&
{
    return addModifier(std::move(*this), mod<StringMod>(Mod::a11yValue, value));
}
IRVO_UI_LVALUE(accessibilityValue(const std::string& value), accessibilityValue(value))
View View::accessibilityHidden(bool isHidden) &&
{
    // Unlike hidden(), accessibilityHidden(false) still adds a modifier, one that carries false.
    return addModifier(std::move(*this), mod<FlagMod>(Mod::a11yHidden, isHidden));
}
IRVO_UI_LVALUE(accessibilityHidden(bool isHidden), accessibilityHidden(isHidden))
View View::accessibilityElement(AccessibilityChildren children) &&
{
    auto m = mod<A11yElementMod>();
    m->children = children;
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(accessibilityElement(AccessibilityChildren children), accessibilityElement(children))
View View::accessibilityAdjustableAction(std::function<void(AdjustDirection)> action) &&
{
    auto m = mod<AdjustMod>();
    m->action = std::move(action);
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(
    accessibilityAdjustableAction(std::function<void(AdjustDirection)> action),
    accessibilityAdjustableAction(std::move(action)))

View View::contentShape(const Shape& shape) &&
{
    auto m = mod<ShapeMod>(Mod::contentShape);
    m->shape = shape;
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(contentShape(const Shape& shape), contentShape(shape))
View View::allowsHitTesting(bool enabled) &&
{
    return addModifier(std::move(*this), mod<FlagMod>(Mod::hitTesting, enabled));
}
IRVO_UI_LVALUE(allowsHitTesting(bool enabled), allowsHitTesting(enabled))
View View::onTapGesture(std::function<void()> action, int count) &&
{
    // The action without a parameter is wrapped to ignore the tap location, then takes the same
    // TapMod path.
    return std::move(*this).onTapGesture(
        std::function<void(Point)>([action = std::move(action)](Point) { action(); }), count);
}
IRVO_UI_LVALUE(onTapGesture(std::function<void()> action, int count), onTapGesture(std::move(action), count))
View View::onTapGesture(std::function<void(Point)> action, int count) &&
{
    auto m = mod<TapMod>();
    m->action = std::move(action);
    // Counts below 1 are stored as 1.
    m->count = std::max(1, count);
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(onTapGesture(std::function<void(Point)> action, int count), onTapGesture(std::move(action), count))
View View::onHover(std::function<void(bool)> action) &&
{
    auto m = mod<HoverMod>();
    m->action = std::move(action);
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(onHover(std::function<void(bool)> action), onHover(std::move(action)))
View View::onContinuousHover(std::function<void(HoverPhase)> action) &&
{
    auto m = mod<ContinuousHoverMod>();
    m->action = std::move(action);
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(onContinuousHover(std::function<void(HoverPhase)> action), onContinuousHover(std::move(action)))
View View::gesture(DragGesture drag) &&
{
    auto m = mod<DragMod>();
    m->gesture = std::move(drag);
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(gesture(DragGesture drag), gesture(std::move(drag)))
View View::onKeyPress(std::function<bool(const KeyEvent&)> handler) &&
{
    auto m = mod<KeyPressMod>();
    m->handler = std::move(handler);
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(onKeyPress(std::function<bool(const KeyEvent&)> handler), onKeyPress(std::move(handler)))
View View::focusable(bool isFocusable) &&
{
    return addModifier(std::move(*this), mod<FlagMod>(Mod::focusable, isFocusable));
}
IRVO_UI_LVALUE(focusable(bool isFocusable), focusable(isFocusable))
View View::focused(Binding<bool> isFocused) &&
{
    auto m = mod<FocusedMod>();
    m->binding = std::move(isFocused);
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(focused(Binding<bool> isFocused), focused(std::move(isFocused)))
View View::onSubmit(std::function<void()> action) &&
{
    return env(std::move(*this), keys::onSubmit, std::move(action));
}
IRVO_UI_LVALUE(onSubmit(std::function<void()> action), onSubmit(std::move(action)))
View View::onExitCommand(std::function<void()> action) &&
{
    // Only Escape runs the action and makes the handler return true; every other key makes it
    // return false.
    return std::move(*this).onKeyPress([action = std::move(action)](const KeyEvent& k) {
        if (k.key != "Escape")
            return false;
        action();
        return true;
    });
}
IRVO_UI_LVALUE(onExitCommand(std::function<void()> action), onExitCommand(std::move(action)))
View View::contextMenu(std::vector<View> items) &&
{
    auto m = mod<ViewsMod>(Mod::contextMenu);
    m->views = std::move(items);
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(contextMenu(std::vector<View> items), contextMenu(std::move(items)))

View View::onAppear(std::function<void()> action) &&
{
    // Appear and disappear actions both use ActionMod, told apart by their Mod kind.
    auto m = mod<ActionMod>(Mod::appear);
    m->action = std::move(action);
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(onAppear(std::function<void()> action), onAppear(std::move(action)))
View View::onDisappear(std::function<void()> action) &&
{
    auto m = mod<ActionMod>(Mod::disappear);
    m->action = std::move(action);
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(onDisappear(std::function<void()> action), onDisappear(std::move(action)))
View View::withOnChange(Tag value, std::function<void(const Tag&, const Tag&)> action) &&
{
    auto m = mod<ChangeMod>();
    m->value = std::move(value);
    m->action = std::move(action);
    return addModifier(std::move(*this), std::move(m));
}
View View::task(std::function<base::Task<void>()> start) &&
{
    // Every task started this way carries the same id, Tag(0), which holds an int zero.
    return std::move(*this).withTask(Tag(0), std::move(start));
}
IRVO_UI_LVALUE(task(std::function<base::Task<void>()> start), task(std::move(start)))
View View::withTask(Tag id, std::function<base::Task<void>()> start) &&
{
    auto m = mod<TaskMod>();
    m->id = std::move(id);
    // A task is keyed by its Tag id and stored with the function that starts it.
    m->start = std::move(start);
    return addModifier(std::move(*this), std::move(m));
}
View View::onReceive(const std::string& notification, std::function<void(const base::Notification&)> action) &&
{
    auto m = mod<ReceiveMod>();
    m->name = notification;
    m->action = std::move(action);
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(
    onReceive(const std::string& notification, std::function<void(const base::Notification&)> action),
    onReceive(notification, std::move(action)))
View View::onGeometryChange(std::function<void(Size)> action) &&
{
    auto m = mod<GeometryChangeMod>();
    m->action = std::move(action);
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(onGeometryChange(std::function<void(Size)> action), onGeometryChange(std::move(action)))

View View::withAnimation(const Animation& animation, Tag value) &&
{
    auto m = mod<AnimationMod>();
    m->animation = animation;
    m->value = std::move(value);
    return addModifier(std::move(*this), std::move(m));
}
View View::transition(const Transition& t) &&
{
    auto m = mod<TransitionMod>();
    m->transition = t;
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(transition(const Transition& t), transition(t))
View View::contentTransition(ContentTransition t) &&
{
    auto m = mod<ContentTransitionMod>();
    m->transition = t;
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(contentTransition(ContentTransition t), contentTransition(t))

View View::withEnvironment(const void* key, std::shared_ptr<const detail::EnvValueBase> value) &&
{
    return env(std::move(*this), key, std::move(value));
}
View View::withEnvironmentObject(std::type_index type, void* object) &&
{
    // An environment object travels in an EnvObjectMod holding its type and a raw pointer; the
    // view does not own the object.
    auto m = mod<EnvObjectMod>();
    m->type = type;
    m->object = object;
    return addModifier(std::move(*this), std::move(m));
}
View View::toolbar(std::vector<View> items) &&
{
    // Toolbar items are kept as views, like context-menu items, in a ViewsMod told apart by its
    // kind.
    auto m = mod<ViewsMod>(Mod::toolbar);
    m->views = std::move(items);
    return addModifier(std::move(*this), std::move(m));
}
IRVO_UI_LVALUE(toolbar(std::vector<View> items), toolbar(std::move(items)))
View View::navigationTitle(const std::string& title) &&
{
    return addModifier(std::move(*this), mod<StringMod>(Mod::navigationTitle, title));
}
IRVO_UI_LVALUE(navigationTitle(const std::string& title), navigationTitle(title))

#undef IRVO_UI_LVALUE

// ---- Context --------------------------------------------------------------------

const Environment& Context::environment() const { return static_cast<Node*>(m_node)->env; }

ColorScheme Context::colorScheme() const { return environment().get(keys::colorScheme); }

// Like the other accessors, casts the stored node pointer to Node and reads from the host it
// belongs to.
base::RunLoop& Context::loop() const { return static_cast<Node*>(m_node)->host.loop; }

Host& Context::host() const { return static_cast<Node*>(m_node)->host.owner; }

// Prints the requested type's name and aborts, so it never returns.
void Context::missingObject(const char* type)
{
    std::fprintf(stderr, "irvo ui: no environment object of type %s above this view\n", type);
    std::abort();
}

} // namespace irvo::ui
