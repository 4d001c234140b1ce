#pragma once

#include "ui/View.h"

#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace irvo::ui {

struct Node;

// What a node is, for tests and accessibility.
enum class Role : uint8_t {
    none,
    text,
    image,
    shape,
    stack,
    spacer,
    divider,
    canvas,
    component,
    button,
    toggle,
    slider,
    picker,
    menu,
    textField,
    list,
    row,
    scrollView,
    form,
    section,
    progress,
    toolbarItem,
};
const char* roleName(Role role);

// A test's predicate over nodes.
class Query {
public:
    // Text views showing exactly `text`, and controls titled `text`.
    static Query text(std::string text);
    static Query textContaining(std::string part);
    template <class T> static Query id(const T& value) { return tagged(Tag(value), false); }
    template <class T> static Query tag(const T& value) { return tagged(Tag(value), true); }
    static Query anchor(std::string key);
    static Query role(Role role);
    // The accessibility label, or a control's title.
    static Query label(std::string label);
    template <class T> static Query type() { return componentType(typeid(T)); }
    static Query componentType(std::type_index type);
    static Query tagged(Tag value, bool selectionTag);
    Query operator&&(const Query& other) const;

    bool matches(const Node& node) const;

private:
    std::vector<std::function<bool(const Node&)>> m_tests;
};

// How a Text's laid-out lines sit in the room layout gave it, for checks that
// texts show whole: the frame it got (before its modifiers), the size its
// lines take, whether a line limit cut it with an ellipsis, and the part of
// the host it may draw in: its ancestors' clips and the host's bounds, where
// past a scroll view only what lies across its axis is cut (what scrolls out
// of view is not).
struct TextFit {
    Rect frame;
    Size needed;
    int lines = 0;
    bool ellipsized = false;
    Rect visible;
};

// A handle on a node of a host's tree. It goes empty (false) when the node leaves
// the tree. Actions run the control's own behaviour, as a click or key would, and
// do nothing on a disabled control; model changes rebuild on the next loop turn.
class NodeRef {
public:
    NodeRef() = default;
    explicit NodeRef(Node* node);
    explicit operator bool() const { return get() != nullptr; }
    Node* get() const;

    // Geometry, in the host's coordinates.
    Rect frame() const;
    Rect presentedFrame() const; // with running animations at the clock's time

    Role role() const;
    std::string typeName() const;
    // A Text's string; a control's title.
    std::string text() const;
    Tag id() const;
    Tag tagValue() const;
    std::string searchAnchor() const;
    std::string help() const;
    std::string accessibilityLabel() const;
    std::string accessibilityValue() const;
    bool isAccessibilityHidden() const;
    bool isDisabled() const;
    bool isHidden() const;
    double opacity() const; // product of its opacity modifiers
    double presentedOpacity() const;
    Point offset() const;
    double scale() const;
    Font font() const; // as resolved for text
    Color foregroundColor() const; // resolved in the host's appearance
    std::optional<Animation> animation() const; // from `.animation(_, value:)`
    std::optional<Transition> transition() const;
    ContentTransition contentTransition() const;
    std::vector<std::string> symbolEffects() const;
    // The enabled colour and layer effects on this node, outermost last.
    std::vector<Shader> shaders() const;
    // The largest sample offset of its layer effects.
    Size maxSampleOffset() const;
    bool hasTapGesture() const;
    bool hasDragGesture() const;
    bool hasHover() const;
    // The component object, when this node is a component of type T.
    template <class T> const T* component() const { return static_cast<const T*>(componentObject(typeid(T))); }
    const void* componentObject(std::type_index type) const;

    // A Text's fit, once laid out; none for other nodes.
    std::optional<TextFit> textFit() const;
    // The part of the host this node may draw in (see `TextFit::visible`).
    Rect visibleBounds() const;
    // Whether it is drawn at all: in the tree, not hidden, and no opacity on
    // the way up (transitions included) at zero.
    bool isShown() const;

    // Control state.
    bool isOn() const;
    double value() const;
    Tag selection() const;
    std::vector<std::string> choices() const;
    std::string fieldText() const;
    bool isFocused() const;

    // Actions.
    void tap() const;
    void doubleTap() const;
    void toggle() const;
    void setValue(double value) const;
    void pick(const Tag& choice) const;
    void pickTitle(const std::string& title) const;
    void type(const std::string& text) const; // focuses a text field and types at its end
    void submit() const; // Return
    void escape() const; // Escape
    // The accessibility increment or decrement (a slider's step).
    void adjust(AdjustDirection direction) const;
    void hover(bool inside = true) const;
    void hoverAt(Point local) const;
    // A drag between two points in the node's local coordinates.
    void drag(Point fromLocal, Point toLocal, int steps = 4) const;

    // Navigation.
    NodeRef parent() const;
    std::vector<NodeRef> children() const;
    NodeRef find(const Query& q) const;
    std::vector<NodeRef> findAll(const Query& q) const;
    // The text of every Text below, in order (handy in failure messages).
    std::vector<std::string> texts() const;
    // An indented outline of the subtree: kind, text and frame per node.
    std::string dump() const;

private:
    std::shared_ptr<Node*> m_handle;
};

} // namespace irvo::ui
