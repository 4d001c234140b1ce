#pragma once

#include "base/NotificationCenter.h"
#include "base/Task.h"
#include "ui/Animation.h"
#include "ui/Color.h"
#include "ui/Environment.h"
#include "ui/Events.h"
#include "ui/Font.h"
#include "ui/Geometry.h"
#include "ui/Path.h"
#include "ui/Shader.h"
#include "ui/State.h"
#include "ui/Styles.h"
#include "ui/Tag.h"

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace irvo::ui {

class View;
class Context;
class Host;
struct Element;

namespace detail {
    // What a component's own `operator==` falls back on for its base: the base
    // holds nothing, so it compares equal. The result is not implicitly a bool,
    // so a component without an `==` of its own is not equality-comparable.
    struct BaseEquality {
        explicit operator bool() const { return true; }
    };
}

// A view built from models: subclass it, keep the inputs as members and build the
// content in `body`. Every model property `body` reads is tracked; when one changes,
// this component (and only it) rebuilds on the next loop turn. A component that
// defines `==` (`bool operator==(const X&) const = default;`) is not rebuilt when
// its parent rebuilds with an equal value.
class Component {
public:
    virtual ~Component() = default;
    virtual View body(Context& cx) const = 0;

    friend detail::BaseEquality operator==(const Component&, const Component&) { return {}; }
};

// A component whose own numbers animate (a drawing's progress, a canvas's
// parameters) declares them: `std::vector<double> animatableData() const` and
// `void setAnimatableData(const std::vector<double>&)`. When they change under
// an animation, its body is built on every frame with the values in between.
template <class C>
concept AnimatableComponent = requires(const C& c, C& m, const std::vector<double>& values)
{
    {
        c.animatableData()
        } -> std::convertible_to<std::vector<double>>;
    m.setAnimatableData(values);
};

// A drag recogniser: `onChanged` once the pointer moved `minimumDistance` points,
// then at each move; `onEnded` on release. Locations are local to the view.
struct DragGesture {
    double minimumDistance = 10;
    std::function<void(const DragValue&)> onChanged {};
    std::function<void(const DragValue&)> onEnded {};
};

// The frame modifier's options: fixed width/height, or minimum/ideal/maximum
// (use `infinity` to fill), and where the content sits inside.
struct Frame {
    std::optional<double> width {};
    std::optional<double> height {};
    std::optional<double> minWidth {};
    std::optional<double> idealWidth {};
    std::optional<double> maxWidth {};
    std::optional<double> minHeight {};
    std::optional<double> idealHeight {};
    std::optional<double> maxHeight {};
    Alignment alignment = Alignment::center();
};

struct Shadow {
    Color color = Color(0, 0, 0, 0.33);
    double radius = 4;
    double x = 0;
    double y = 0;
};

using ButtonStyleBody = std::function<View(View label, bool isPressed)>;

// A view: a cheap, immutable description of part of the interface. Modifiers
// return a new view wrapping this one; order matters (`.padding(8).background(c)`
// colours the padding, `.background(c).padding(8)` does not).
class View {
public:
    View(); // empty: takes no space
    View(const Color& color); // a colour fills the space offered
    template <class C>
    requires std::derived_from<std::decay_t<C>, Component> View(C&& component)
        : View(makeComponent(std::forward<C>(component)))
    {
    }
    explicit View(std::shared_ptr<Element> element);

    // Layout.
    View padding(double amount = 16) &&;
    View padding(double amount = 16) const&;
    View padding(Edges edges, double amount = 16) &&;
    View padding(Edges edges, double amount = 16) const&;
    View padding(EdgeInsets insets) &&;
    View padding(EdgeInsets insets) const&;
    View frame(double width, double height, Alignment alignment = Alignment::center()) &&;
    View frame(double width, double height, Alignment alignment = Alignment::center()) const&;
    View frame(const Frame& options) &&;
    View frame(const Frame& options) const&;
    View fixedSize(bool horizontal = true, bool vertical = true) &&;
    View fixedSize(bool horizontal = true, bool vertical = true) const&;
    View layoutPriority(double priority) &&;
    View layoutPriority(double priority) const&;
    View aspectRatio(std::optional<double> ratio, ContentMode mode = ContentMode::fit) &&;
    View aspectRatio(std::optional<double> ratio, ContentMode mode = ContentMode::fit) const&;
    View offset(double x, double y) &&;
    View offset(double x, double y) const&;
    View zIndex(double z) &&;
    View zIndex(double z) const&;
    View hidden(bool isHidden = true) &&;
    View hidden(bool isHidden = true) const&;

    // Drawing.
    View background(View content, Alignment alignment = Alignment::center()) &&;
    View background(View content, Alignment alignment = Alignment::center()) const&;
    View background(const Paint& paint) &&;
    View background(const Paint& paint) const&;
    View background(const Color& color) &&;
    View background(const Color& color) const&;
    View background(const Paint& paint, const Shape& shape) &&;
    View background(const Paint& paint, const Shape& shape) const&;
    View overlay(View content, Alignment alignment = Alignment::center()) &&;
    View overlay(View content, Alignment alignment = Alignment::center()) const&;
    View foregroundStyle(const Paint& paint) &&;
    View foregroundStyle(const Paint& paint) const&;
    View foregroundColor(const Color& color) &&;
    View foregroundColor(const Color& color) const&;
    View tint(const Color& color) &&;
    View tint(const Color& color) const&;
    View opacity(double value) &&;
    View opacity(double value) const&;
    View scaleEffect(double scale, UnitPoint anchor = UnitPoint::center()) &&;
    View scaleEffect(double scale, UnitPoint anchor = UnitPoint::center()) const&;
    View scaleEffect(double x, double y, UnitPoint anchor) &&;
    View scaleEffect(double x, double y, UnitPoint anchor) const&;
    View rotationEffect(double degrees, UnitPoint anchor = UnitPoint::center()) &&;
    View rotationEffect(double degrees, UnitPoint anchor = UnitPoint::center()) const&;
    View clipShape(const Shape& shape) &&;
    View clipShape(const Shape& shape) const&;
    View clipped() &&;
    View clipped() const&;
    View cornerRadius(double radius) &&;
    View cornerRadius(double radius) const&;
    View mask(View content, Alignment alignment = Alignment::center()) &&;
    View mask(View content, Alignment alignment = Alignment::center()) const&;
    // The shadow is rendered once and reused while the view's look and size stay the same.
    View shadow(const Shadow& shadow) &&;
    View shadow(const Shadow& shadow) const&;
    View shadow(const Color& color, double radius, double x = 0, double y = 0) &&;
    View shadow(const Color& color, double radius, double x = 0, double y = 0) const&;
    View blur(double radius) &&;
    View blur(double radius) const&;
    View saturation(double amount) &&;
    View saturation(double amount) const&;
    View blendMode(BlendMode mode) &&;
    View blendMode(BlendMode mode) const&;
    // Runs `shader`, a colour effect of the default shader library, over every
    // pixel of this view: it gets the pixel's position (points, local to the
    // view) and colour, then the shader's arguments.
    View colorEffect(Shader shader, bool isEnabled = true) &&;
    View colorEffect(Shader shader, bool isEnabled = true) const&;
    // Runs `shader`, a layer effect, over this view drawn as one layer that it
    // may sample up to `maxSampleOffset` beyond each pixel.
    View layerEffect(Shader shader, Size maxSampleOffset, bool isEnabled = true) &&;
    View layerEffect(Shader shader, Size maxSampleOffset, bool isEnabled = true) const&;

    // Text and symbols (they apply to the whole subtree).
    View font(const Font& font) &&;
    View font(const Font& font) const&;
    View fontWeight(FontWeight weight) &&;
    View fontWeight(FontWeight weight) const&;
    View monospacedDigit() &&;
    View monospacedDigit() const&;
    View lineLimit(std::optional<int> lines) &&;
    View lineLimit(std::optional<int> lines) const&;
    View truncationMode(TruncationMode mode) &&;
    View truncationMode(TruncationMode mode) const&;
    View multilineTextAlignment(TextAlignment alignment) &&;
    View multilineTextAlignment(TextAlignment alignment) const&;
    View minimumScaleFactor(double factor) &&;
    View minimumScaleFactor(double factor) const&;
    View strikethrough(bool active = true, std::optional<Color> color = std::nullopt) &&;
    View strikethrough(bool active = true, std::optional<Color> color = std::nullopt) const&;
    View symbolRenderingMode(SymbolRenderingMode mode) &&;
    View symbolRenderingMode(SymbolRenderingMode mode) const&;
    // Palette colours of multi-layer symbols (primary, secondary).
    View symbolPalette(const Color& primary, const Color& secondary) &&;
    View symbolPalette(const Color& primary, const Color& secondary) const&;
    // Animates this symbol image while `isActive`, by name: "bounce" (once, as it
    // turns active or appears so), "bounce.repeating", "pulse", "variableColor"
    // (layers lit in turn; options ".iterative", ".reversing",
    // ".hideInactiveLayers") and "replace" (a change of symbol scales across).
    // Other names are recorded for tests only.
    View symbolEffect(const std::string& effect, bool isActive = true) &&;
    View symbolEffect(const std::string& effect, bool isActive = true) const&;

    // Controls.
    View disabled(bool isDisabled = true) &&;
    View disabled(bool isDisabled = true) const&;
    View buttonStyle(ButtonStyle style) &&;
    View buttonStyle(ButtonStyle style) const&;
    View buttonStyle(ButtonStyleBody style) &&;
    View buttonStyle(ButtonStyleBody style) const&;
    View toggleStyle(ToggleStyle style) &&;
    View toggleStyle(ToggleStyle style) const&;
    View pickerStyle(PickerStyle style) &&;
    View pickerStyle(PickerStyle style) const&;
    View textFieldStyle(TextFieldStyle style) &&;
    View textFieldStyle(TextFieldStyle style) const&;
    View listStyle(ListStyle style) &&;
    View listStyle(ListStyle style) const&;
    View controlSize(ControlSize size) &&;
    View controlSize(ControlSize size) const&;
    View labelsHidden() &&;
    View labelsHidden() const&;
    View menuIndicatorHidden() &&;
    View menuIndicatorHidden() const&;
    View keyboardShortcut(KeyboardShortcut shortcut) &&;
    View keyboardShortcut(KeyboardShortcut shortcut) const&;
    View preferredColorScheme(ColorScheme scheme) &&;
    View preferredColorScheme(ColorScheme scheme) const&;

    // Identity, search and accessibility.
    template <class T> View id(T&& value) && { return std::move(*this).withId(Tag(std::forward<T>(value))); }
    template <class T> View id(T&& value) const& { return View(*this).withId(Tag(std::forward<T>(value))); }
    template <class T> View tag(T&& value) && { return std::move(*this).withTag(Tag(std::forward<T>(value))); }
    template <class T> View tag(T&& value) const& { return View(*this).withTag(Tag(std::forward<T>(value))); }
    View withId(Tag id) &&;
    View withTag(Tag tag) &&;
    // Registers the view under a key the host can scroll to. Settings rows use
    // the app's search anchor instead, which also flashes the row.
    View scrollAnchor(const std::string& key) &&;
    View scrollAnchor(const std::string& key) const&;
    View help(const std::string& text) &&;
    View help(const std::string& text) const&;
    View accessibilityLabel(const std::string& label) &&;
    View accessibilityLabel(const std::string& label) const&;
    View accessibilityValue(const std::string& value) &&;
    View accessibilityValue(const std::string& value) const&;
    View accessibilityHidden(bool isHidden = true) &&;
    View accessibilityHidden(bool isHidden = true) const&;
    View accessibilityElement(AccessibilityChildren children = AccessibilityChildren::ignore) &&;
    View accessibilityElement(AccessibilityChildren children = AccessibilityChildren::ignore) const&;
    View accessibilityAdjustableAction(std::function<void(AdjustDirection)> action) &&;
    View accessibilityAdjustableAction(std::function<void(AdjustDirection)> action) const&;

    // Input.
    View contentShape(const Shape& shape) &&;
    View contentShape(const Shape& shape) const&;
    View allowsHitTesting(bool enabled) &&;
    View allowsHitTesting(bool enabled) const&;
    View onTapGesture(std::function<void()> action, int count = 1) &&;
    View onTapGesture(std::function<void()> action, int count = 1) const&;
    View onTapGesture(std::function<void(Point)> action, int count = 1) &&;
    View onTapGesture(std::function<void(Point)> action, int count = 1) const&;
    View onHover(std::function<void(bool)> action) &&;
    View onHover(std::function<void(bool)> action) const&;
    View onContinuousHover(std::function<void(HoverPhase)> action) &&;
    View onContinuousHover(std::function<void(HoverPhase)> action) const&;
    View gesture(DragGesture drag) &&;
    View gesture(DragGesture drag) const&;
    // Key presses while this view or a descendant has focus; return true when handled.
    View onKeyPress(std::function<bool(const KeyEvent&)> handler) &&;
    View onKeyPress(std::function<bool(const KeyEvent&)> handler) const&;
    View focusable(bool isFocusable = true) &&;
    View focusable(bool isFocusable = true) const&;
    View focused(Binding<bool> isFocused) &&;
    View focused(Binding<bool> isFocused) const&;
    // Return in a text field of this subtree.
    View onSubmit(std::function<void()> action) &&;
    View onSubmit(std::function<void()> action) const&;
    // Escape while this subtree has focus.
    View onExitCommand(std::function<void()> action) &&;
    View onExitCommand(std::function<void()> action) const&;
    View contextMenu(std::vector<View> items) &&;
    View contextMenu(std::vector<View> items) const&;

    // Life cycle.
    View onAppear(std::function<void()> action) &&;
    View onAppear(std::function<void()> action) const&;
    View onDisappear(std::function<void()> action) &&;
    View onDisappear(std::function<void()> action) const&;
    // Runs when `value` differs from the one of the previous build (not on the
    // first). `action` takes (old, new) or nothing.
    template <class T, class F> View onChange(const T& value, F&& action) &&
    {
        using A = std::decay_t<F>;
        if constexpr (std::is_invocable_v<A&, const T&, const T&>)
            return std::move(*this).withOnChange(
                Tag(value), [action = A(std::forward<F>(action))](const Tag& o, const Tag& n) mutable {
                    action(*o.as<T>(), *n.as<T>());
                });
        else
            return std::move(*this).withOnChange(
                Tag(value), [action = A(std::forward<F>(action))](const Tag&, const Tag&) mutable { action(); });
    }
    template <class T, class F> View onChange(const T& value, F&& action) const&
    {
        return View(*this).onChange(value, std::forward<F>(action));
    }
    View withOnChange(Tag value, std::function<void(const Tag&, const Tag&)> action) &&;
    // Starts a task when the view appears, cancels it when it disappears.
    View task(std::function<base::Task<void>()> start) &&;
    View task(std::function<base::Task<void>()> start) const&;
    // As `task`, and restarts it whenever `id` changes.
    template <class T> View task(const T& id, std::function<base::Task<void>()> start) &&
    {
        return std::move(*this).withTask(Tag(id), std::move(start));
    }
    template <class T> View task(const T& id, std::function<base::Task<void>()> start) const&
    {
        return View(*this).withTask(Tag(id), std::move(start));
    }
    View withTask(Tag id, std::function<base::Task<void>()> start) &&;
    // Receives an in-app notification while the view is shown.
    View onReceive(const std::string& notification, std::function<void(const base::Notification&)> action) &&;
    View onReceive(const std::string& notification, std::function<void(const base::Notification&)> action) const&;
    // Reports the view's size after each layout that changes it.
    View onGeometryChange(std::function<void(Size)> action) &&;
    View onGeometryChange(std::function<void(Size)> action) const&;

    // Motion.
    // Changes below this view animate with `animation` whenever `value` changed.
    template <class T> View animation(const Animation& animation, const T& value) &&
    {
        return std::move(*this).withAnimation(animation, Tag(value));
    }
    template <class T> View animation(const Animation& animation, const T& value) const&
    {
        return View(*this).withAnimation(animation, Tag(value));
    }
    View withAnimation(const Animation& animation, Tag value) &&;
    View transition(const Transition& transition) &&;
    View transition(const Transition& transition) const&;
    View contentTransition(ContentTransition transition) &&;
    View contentTransition(ContentTransition transition) const&;

    // Environment.
    template <class T> View environment(const EnvironmentKey<T>& key, T value) &&
    {
        return std::move(*this).withEnvironment(&key, std::make_shared<detail::EnvValue<T>>(std::move(value)));
    }
    template <class T> View environment(const EnvironmentKey<T>& key, T value) const&
    {
        return View(*this).environment(key, std::move(value));
    }
    template <class T> View environmentObject(T& object) &&
    {
        return std::move(*this).withEnvironmentObject(typeid(T), &object);
    }
    template <class T> View environmentObject(T& object) const& { return View(*this).environmentObject(object); }
    View withEnvironment(const void* key, std::shared_ptr<const detail::EnvValueBase> value) &&;
    View withEnvironmentObject(std::type_index type, void* object) &&;

    // Toolbar items, kept for the window that shows this view.
    View toolbar(std::vector<View> items) &&;
    View toolbar(std::vector<View> items) const&;
    // The title the window shows in its toolbar while this view is in it.
    View navigationTitle(const std::string& title) &&;
    View navigationTitle(const std::string& title) const&;

    const std::shared_ptr<Element>& element() const { return m_element; }

private:
    template <class C> static std::shared_ptr<Element> makeComponent(C&& component)
    {
        using D = std::decay_t<C>;
        detail::StateCollector collector;
        auto object = std::make_shared<const D>(std::forward<C>(component));
        bool (*equal)(const Component&, const Component&) = nullptr;
        if constexpr (std::equality_comparable<D>)
            equal = [](const Component& a, const Component& b) {
                return static_cast<const D&>(a) == static_cast<const D&>(b);
            };
        auto offsets = collector.offsetsWithin(object.get(), sizeof(D));
        const Component* base = object.get();
        Animatable animatable;
        if constexpr (AnimatableComponent<D>) {
            animatable.data
                = [](const Component& c) -> std::vector<double> { return static_cast<const D&>(c).animatableData(); };
            animatable.with = [](const Component& c, const std::vector<double>& values) {
                auto copy = std::make_shared<D>(static_cast<const D&>(c));
                copy->setAnimatableData(values);
                return std::shared_ptr<const Component>(std::move(copy));
            };
        }
        return componentElement(
            std::shared_ptr<const void>(object, object.get()), base, typeid(D), equal, std::move(offsets), animatable);
    }
    struct Animatable {
        std::vector<double> (*data)(const Component&) = nullptr;
        std::shared_ptr<const Component> (*with)(const Component&, const std::vector<double>&) = nullptr;
    };
    static std::shared_ptr<Element> componentElement(
        std::shared_ptr<const void> object, const Component* component, std::type_index type,
        bool (*equal)(const Component&, const Component&), std::vector<size_t> stateOffsets, Animatable animatable);

    friend class ShapeView;
    std::shared_ptr<Element> m_element;
};

using Children = std::vector<View>;

// What a component's body gets: the environment, the run loop and the host.
class Context {
public:
    // An environment object by type, set above with `.environmentObject(obj)`; a
    // missing object is a programming error.
    template <class T> T& env() const
    {
        T* p = environment().object<T>();
        if (!p)
            missingObject(typeid(T).name());
        return *p;
    }
    template <class T> T* envIf() const { return environment().object<T>(); }
    template <class T> const T& env(const EnvironmentKey<T>& key) const { return environment().get(key); }

    const Environment& environment() const;
    ColorScheme colorScheme() const;
    base::RunLoop& loop() const;
    Host& host() const;

    explicit Context(void* node)
        : m_node(node)
    {
    }

    // The runtime node this context builds (internal to the kit).
    void* node() const { return m_node; }

private:
    [[noreturn]] static void missingObject(const char* type);
    void* m_node;
};

} // namespace irvo::ui
