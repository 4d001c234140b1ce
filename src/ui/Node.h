#pragma once

// The kit's runtime: view descriptions (Element, Modifier) and the retained tree
// built from them (Node). Internal to src/ui.

#include "base/Task.h"
#include "ui/EnvironmentKeys.h"
#include "ui/Host.h"
#include "ui/Inspect.h"
#include "ui/Shader.h"
#include "ui/Views.h"

#include <cairo.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace irvo::ui {

class TextLayout;

enum class Kind : uint8_t {
    empty,
    group,
    component,
    hstack,
    vstack,
    zstack,
    grid,
    spacer,
    divider,
    text,
    image,
    shape,
    widget,
    scroll,
    geometry,
    timeline,
    scrollReader,
};

struct Props {
    virtual ~Props() = default;
};

struct StackProps final : Props {
    HAlign hAlign = HAlign::center;
    VAlign vAlign = VAlign::center;
    std::optional<double> spacing;
};
struct GridProps final : Props {
    std::vector<GridItem> columns;
    double rowSpacing = 8;
    HAlign alignment = HAlign::center;
};
struct SpacerProps final : Props {
    std::optional<double> minLength;
};
struct TextProps final : Props {
    std::string text;
};
struct ImageProps final : Props {
    std::string symbol; // empty: bitmap
    Bitmap bitmap;
    bool resizable = false;
    ImageRenderingMode renderingMode = ImageRenderingMode::original;
};
struct ShapeProps final : Props {
    Shape shape;
    std::optional<Paint> fill;
    std::optional<Paint> stroke;
    StrokeStyle strokeStyle;
    bool strokeInside = false;
    double trimFrom = 0;
    double trimTo = 1;
};
// A leaf that measures and draws itself: the kit's controls, and Canvas.
struct WidgetProps final : Props {
    std::string name;
    std::function<Size(const Proposal&, Node&)> measure;
    std::function<void(GraphicsContext&, const Rect&, Node&)> draw;
    // The first baseline from the top, for baseline alignment.
    std::function<double(const Rect&, Node&)> baseline;
    // Embedded views that keep state of their own: each build with this
    // description, each entry into or exit from a shown tree, and whether the
    // view still moves by itself.
    std::function<void(Node&)> update;
    std::function<void(Node&, bool shown)> shown;
    std::function<bool(Node&)> animating;
    // Everything `measure` depends on besides the proposal and environment,
    // when the widget can say so: two descriptions with equal keys measure
    // alike, so the view keeps its laid-out size when rebuilt. Unset: every
    // new description lays out afresh.
    std::optional<std::vector<double>> sizeKey;
};
struct ComponentProps final : Props {
    std::shared_ptr<const void> object;
    const Component* component = nullptr;
    std::type_index type = typeid(void);
    bool (*equal)(const Component&, const Component&) = nullptr;
    std::vector<size_t> stateOffsets;
    // Set for a component that declares animatable numbers.
    std::vector<double> (*animatableData)(const Component&) = nullptr;
    std::shared_ptr<const Component> (*withAnimatableData)(const Component&, const std::vector<double>&) = nullptr;
};
struct ScrollProps final : Props {
    Axis axis = Axis::vertical;
    bool showsIndicators = true;
};
struct GeometryProps final : Props {
    std::function<View(const GeometryProxy&)> content;
};
struct TimelineProps final : Props {
    TimelineSchedule schedule;
    std::function<View(const TimelineContext&)> content;
};
struct ScrollReaderProps final : Props {
    std::function<View(const ScrollProxy&)> content;
};

enum class Mod : uint8_t {
    // Layout.
    padding,
    frame,
    flexFrame,
    fixedSize,
    layoutPriority,
    aspectRatio,
    // Placement and drawing.
    offset,
    zIndex,
    hidden,
    background,
    overlay,
    mask,
    opacity,
    scale,
    rotation,
    clip,
    shadow,
    blur,
    saturation,
    blendMode,
    colorEffect,
    layerEffect,
    // Environment.
    env,
    envObject,
    // Data.
    help,
    a11yLabel,
    a11yValue,
    a11yHidden,
    a11yElement,
    a11yAdjust,
    searchAnchor,
    symbolEffect,
    contentShape,
    hitTesting,
    transition,
    contentTransition,
    animation,
    toolbar,
    navigationTitle,
    contextMenu,
    control,
    shortcut,
    // Events.
    tap,
    hover,
    continuousHover,
    drag,
    press,
    keyPress,
    focusable,
    focused,
    textInput,
    appear,
    disappear,
    change,
    task,
    receive,
    geometryChange,
    count_
};
static_assert(int(Mod::count_) <= 64);

struct Modifier {
    explicit Modifier(Mod k)
        : kind(k)
    {
    }
    virtual ~Modifier() = default;
    Mod kind;
};

struct PaddingMod final : Modifier {
    PaddingMod()
        : Modifier(Mod::padding)
    {
    }
    EdgeInsets insets;
};
struct FrameMod final : Modifier {
    explicit FrameMod(Mod k)
        : Modifier(k)
    {
    }
    Frame f;
};
struct FixedSizeMod final : Modifier {
    FixedSizeMod()
        : Modifier(Mod::fixedSize)
    {
    }
    bool horizontal = true;
    bool vertical = true;
};
struct NumberMod final : Modifier {
    explicit NumberMod(Mod k, double v = 0)
        : Modifier(k)
        , value(v)
    {
    }
    double value;
};
struct AspectMod final : Modifier {
    AspectMod()
        : Modifier(Mod::aspectRatio)
    {
    }
    std::optional<double> ratio;
    ContentMode mode = ContentMode::fit;
};
struct PointMod final : Modifier {
    explicit PointMod(Mod k)
        : Modifier(k)
    {
    }
    Point value;
};
struct AttachMod final : Modifier {
    explicit AttachMod(Mod k)
        : Modifier(k)
    {
    }
    View view;
    Alignment alignment;
};
struct ScaleMod final : Modifier {
    ScaleMod()
        : Modifier(Mod::scale)
    {
    }
    double sx = 1;
    double sy = 1;
    UnitPoint anchor;
};
struct RotationMod final : Modifier {
    RotationMod()
        : Modifier(Mod::rotation)
    {
    }
    double degrees = 0;
    UnitPoint anchor;
};
struct ShapeMod final : Modifier {
    explicit ShapeMod(Mod k)
        : Modifier(k)
    {
    }
    Shape shape;
};
struct ShadowMod final : Modifier {
    ShadowMod()
        : Modifier(Mod::shadow)
    {
    }
    Shadow shadow;
};
struct ShaderMod final : Modifier {
    explicit ShaderMod(Mod k)
        : Modifier(k)
    {
    }
    Shader shader;
    Size maxSampleOffset {};
    bool enabled = true;
};
struct BlendMod final : Modifier {
    BlendMod()
        : Modifier(Mod::blendMode)
    {
    }
    BlendMode mode = BlendMode::normal;
};
struct EnvMod final : Modifier {
    EnvMod()
        : Modifier(Mod::env)
    {
    }
    const void* key = nullptr;
    std::shared_ptr<const detail::EnvValueBase> value;
};
struct EnvObjectMod final : Modifier {
    EnvObjectMod()
        : Modifier(Mod::envObject)
    {
    }
    std::type_index type = typeid(void);
    void* object = nullptr;
};
struct StringMod final : Modifier {
    explicit StringMod(Mod k, std::string v = {}, bool f = true)
        : Modifier(k)
        , value(std::move(v))
        , flag(f)
    {
    }
    std::string value;
    bool flag;
};
struct FlagMod final : Modifier {
    explicit FlagMod(Mod k, bool v)
        : Modifier(k)
        , value(v)
    {
    }
    bool value;
};
struct A11yElementMod final : Modifier {
    A11yElementMod()
        : Modifier(Mod::a11yElement)
    {
    }
    AccessibilityChildren children = AccessibilityChildren::ignore;
};
struct AdjustMod final : Modifier {
    AdjustMod()
        : Modifier(Mod::a11yAdjust)
    {
    }
    std::function<void(AdjustDirection)> action;
};
struct TransitionMod final : Modifier {
    TransitionMod()
        : Modifier(Mod::transition)
    {
    }
    Transition transition;
};
struct ContentTransitionMod final : Modifier {
    ContentTransitionMod()
        : Modifier(Mod::contentTransition)
    {
    }
    ContentTransition transition = ContentTransition::identity;
};
struct AnimationMod final : Modifier {
    AnimationMod()
        : Modifier(Mod::animation)
        , animation(Animation::standard())
    {
    }
    Animation animation;
    Tag value;
};
struct ViewsMod final : Modifier {
    explicit ViewsMod(Mod k)
        : Modifier(k)
    {
    }
    std::vector<View> views;
};

// What tests and menus need to know of a control: its role, title and bindings.
struct ControlInfo {
    Role role = Role::none;
    std::string title {};
    std::function<void()> action; // button
    Binding<bool> isOn {}; // toggle
    Binding<double> value {}; // slider
    double minimum = 0;
    double maximum = 1;
    std::optional<double> step {};
    Binding<Tag> selection {}; // picker, list
    std::vector<std::pair<Tag, std::string>> choices {}; // picker (a Divider is an empty tag)
    Binding<std::string> text {}; // text field
    std::vector<View> menuItems {}; // menu
};
struct ControlMod final : Modifier {
    ControlMod()
        : Modifier(Mod::control)
    {
    }
    std::shared_ptr<ControlInfo> info;
};

struct TapMod final : Modifier {
    TapMod()
        : Modifier(Mod::tap)
    {
    }
    std::function<void(Point)> action;
    int count = 1;
};
struct HoverMod final : Modifier {
    HoverMod()
        : Modifier(Mod::hover)
    {
    }
    std::function<void(bool)> action;
};
struct ContinuousHoverMod final : Modifier {
    ContinuousHoverMod()
        : Modifier(Mod::continuousHover)
    {
    }
    std::function<void(HoverPhase)> action;
};
struct DragMod final : Modifier {
    DragMod()
        : Modifier(Mod::drag)
    {
    }
    DragGesture gesture;
};
// The kit's buttons: pressed state while the pointer is down over them.
struct PressMod final : Modifier {
    PressMod()
        : Modifier(Mod::press)
    {
    }
    std::function<void(bool)> onPressed;
    std::function<void()> action;
    std::function<void(Node&)> nodeAction; // actions that need the control's node (menus)
};
struct KeyPressMod final : Modifier {
    KeyPressMod()
        : Modifier(Mod::keyPress)
    {
    }
    std::function<bool(const KeyEvent&)> handler;
};
struct FocusedMod final : Modifier {
    FocusedMod()
        : Modifier(Mod::focused)
    {
    }
    Binding<bool> binding;
};
struct TextInputMod final : Modifier {
    TextInputMod()
        : Modifier(Mod::textInput)
    {
    }
    std::function<void(const std::string&)> insert;
    std::function<void(Point)> placeCaret; // local point
};
struct ActionMod final : Modifier {
    explicit ActionMod(Mod k)
        : Modifier(k)
    {
    }
    std::function<void()> action;
};
struct ChangeMod final : Modifier {
    ChangeMod()
        : Modifier(Mod::change)
    {
    }
    Tag value;
    std::function<void(const Tag&, const Tag&)> action;
};
struct TaskMod final : Modifier {
    TaskMod()
        : Modifier(Mod::task)
    {
    }
    Tag id;
    std::function<base::Task<void>()> start;
};
struct ReceiveMod final : Modifier {
    ReceiveMod()
        : Modifier(Mod::receive)
    {
    }
    std::string name;
    std::function<void(const base::Notification&)> action;
};
struct GeometryChangeMod final : Modifier {
    GeometryChangeMod()
        : Modifier(Mod::geometryChange)
    {
    }
    std::function<void(Size)> action;
};

using ModPtr = std::shared_ptr<const Modifier>;

struct Element {
    Kind kind = Kind::empty;
    std::shared_ptr<const Props> props;
    Children children;
    std::vector<ModPtr> mods;
    Tag id;
    Tag tag;
    uint8_t idLevel = 0; // how many modifiers the view had when it got its id
    uint64_t modMask = 0;

    bool has(Mod m) const { return (modMask >> int(m)) & 1; }
    template <class P> const P& as() const { return static_cast<const P&>(*props); }
    // The first/last modifier of a kind, or null.
    template <class M> const M* first(Mod m) const
    {
        if (!has(m))
            return nullptr;
        for (auto& p : mods)
            if (p->kind == m)
                return static_cast<const M*>(p.get());
        return nullptr;
    }
    template <class M> const M* last(Mod m) const
    {
        if (!has(m))
            return nullptr;
        for (auto it = mods.rbegin(); it != mods.rend(); ++it)
            if ((*it)->kind == m)
                return static_cast<const M*>(it->get());
        return nullptr;
    }
};
using ElementPtr = std::shared_ptr<Element>;

ElementPtr makeElement(Kind kind, std::shared_ptr<const Props> props = {}, Children children = {});
View viewOf(ElementPtr e);
// Adds a modifier, copying the element first when it is shared.
View addModifier(View&& v, ModPtr mod);

// A value shown with an animation: from where it was to its target.
struct Track {
    enum class Prop : uint8_t {
        frame,
        opacity,
        offsetX,
        offsetY,
        scaleX,
        scaleY,
        rotation,
        appear, // insertion/removal transition progress (1 = fully shown)
        scroll,
        widget, // a control's own value (a switch's knob)
        content, // text content cross-fade progress
        shape, // a shape's trim and outline numbers (part: which), or a clip shape's (slot: its modifier)
        data, // a component's animatable numbers (part: which)
        effect, // a running symbol effect (slot: its modifier); the track only times it
    };
    Track(Prop p, uint8_t s, Animation a, base::Duration st)
        : prop(p)
        , slot(s)
        , animation(std::move(a))
        , start(st)
    {
    }
    Prop prop {};
    uint8_t slot = 0; // modifier index, or the widget's slot
    uint8_t part = 0; // which of several numbers of one slot
    Animation animation = Animation::standard();
    base::Duration start {};
    Rect fromRect {};
    double from = 0;
    double to = 0;
};

// The slot of a shape view's own numbers among its shape tracks (the others
// are its clip modifiers', by modifier index).
constexpr uint8_t ownShapeSlot = 255;

struct Node {
    Node(Host::Impl& host, Node* parent);
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    Host::Impl& host;
    Node* parent;
    int depth = 0;
    ElementPtr el;
    Kind kind = Kind::empty;
    Environment env; // what the content sees (every environment modifier applied)
    std::vector<std::unique_ptr<Node>> children;
    std::vector<std::pair<uint8_t, std::unique_ptr<Node>>> attached; // (modifier index, view)
    std::vector<std::unique_ptr<Node>> ghosts; // removed children still fading out

    // Layout, in host coordinates.
    Rect frame; // after every modifier
    std::vector<Rect> levels; // levels[i]: the rect of the content under modifiers [0, i)
    uint32_t measurePass = 0;
    // Sizes measured per proposal: kept across passes until something in the
    // subtree changes (see invalidateLayout), except for a node whose size
    // depends on where things were placed (baselines) or on a view outside
    // the tree: that one measures afresh on every pass, and so do its
    // ancestors.
    bool volatileMeasure = false;
    // Up to `maxCachedSizes`, the oldest replaced first once full: a view in
    // nested stacks is offered a dozen proposals or more in one pass.
    std::vector<std::pair<Proposal, Size>> cache;
    uint8_t cacheNext = 0;
    static constexpr size_t maxCachedSizes = 32;
    bool placed = false;
    // Whether the subtree is placed as its current content wants: a clean
    // subtree offered its previous rect again is not placed again.
    bool placeValid = false;
    uint32_t placedPass = 0;
    uint32_t skippedPass = 0; // the pass that kept this subtree's placement
    uint64_t layouts = 0; // how often the node was laid out (measured or placed afresh)

    // Components and builder kinds (geometry, timeline, scroll reader).
    std::vector<std::shared_ptr<void>> states;
    base::ObservationToken token;
    base::ObservationToken focusToken; // a focus binding's reads
    bool dirty = false;
    std::optional<Animation> dirtyAnimation;
    std::optional<GeometryProxy> lastGeometry;
    base::Timer timer; // timelines

    // Life cycle and modifier state.
    bool appeared = false;
    bool removing = false;
    std::vector<Tag> changeValues;
    std::vector<std::unique_ptr<base::TaskSlot<Tag>>> tasks;
    std::vector<base::Subscription> receives;
    std::vector<std::shared_ptr<std::function<void(const base::Notification&)>>> receiveActions;
    Tag animationValue;
    std::optional<Size> reportedSize;

    // Animations.
    std::vector<Track> tracks;
    std::optional<Animation> transaction; // the animation in effect at the last build
    uint64_t transactionSerial = 0; // the update in which `transaction` was set
    Environment parentEnv; // what the parent handed down at the last build
    std::string previousText; // text content before an animated change
    std::vector<double> widgetTargets;
    std::vector<double> componentData; // an animatable component's numbers at its last build
    std::shared_ptr<const Component> movingComponent; // the copy its last body came from, while they move

    // Scroll views.
    double scrollOffset = 0;
    Size contentSize;

    // Drawing caches.
    std::shared_ptr<TextLayout> textLayout;
    uint64_t textKey = 0;
    // A text's layouts by width, for its current content and style (cleared
    // on each reconciliation, which is the only way either changes).
    struct TextMemo {
        double width = 0; // NaN: unbounded
        std::shared_ptr<TextLayout> layout;
    };
    std::array<TextMemo, 4> textMemo;
    uint8_t textMemoCount = 0;
    uint8_t textMemoNext = 0;
    Bitmap shadowCache;
    uint64_t shadowKey = 0;
    uint64_t generation = 0; // grows when the subtree's look changes
    // What the last drawing of the host's own picture found here, in the
    // host's coordinates: what changed since is the picture's damage.
    struct Painted {
        bool valid = false;
        bool focused = false;
        uint64_t generation = 0;
        double scrollOffset = 0;
        Rect frame;
        Rect presented;
        Rect bounds; // every pixel it and its subtree may have touched
        Rect placed; // where `presented` lay, in host coordinates
    };
    Painted painted;

    std::shared_ptr<Node*> handle;

    const ControlInfo* control() const
    {
        auto* m = el ? el->first<ControlMod>(Mod::control) : nullptr;
        return m ? m->info.get() : nullptr;
    }
    bool isEnabled() const { return env.get(keys::isEnabled); }
    ColorScheme scheme() const { return env.get(keys::colorScheme); }
    Rect outer() const { return frame; }
    // The frame of the view as it was when it got its `id` (later modifiers wrap it).
    Rect idFrame() const { return el && el->id && el->idLevel < levels.size() ? levels[el->idLevel] : frame; }
    Rect core() const { return levels.empty() ? frame : levels[0]; }
    std::shared_ptr<Node*> ensureHandle();
    Node* attachedFor(size_t modIndex) const;
};

// Host internals, shared by the runtime's files.
struct Host::Impl {
    Impl(Host& owner, View root, HostOptions options);
    ~Impl();

    Host& owner;
    base::RunLoop& loop;
    View rootView;
    std::unique_ptr<Node> root;
    Size size;
    ColorScheme scheme;
    bool visible;
    Environment baseEnv;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    // Updates.
    std::vector<Node*> dirtyNodes;
    bool updateScheduled = false;
    bool layoutNeeded = true;
    bool inUpdate = false;
    uint32_t measurePass = 0;
    uint64_t updateSerial = 1;
    std::optional<Animation> passAnimation;
    std::vector<std::function<void()>> afterUpdate;
    uint64_t bodies = 0;
    uint64_t layouts = 0; // measures and placements computed (not taken from a cache)
    bool measureVolatile = false; // set while measuring when a size depends on placement
    int freshMeasures = 0; // above zero: sizes kept from earlier passes are not used
    base::Signal<> needsDisplaySignal;
    bool displayPosted = false;
    // The latest end of an animation drawn so far: the picture changes once
    // more then, so a display is posted for it (a window's cached picture
    // would otherwise keep the last frame drawn before the end).
    base::Duration displayEnd {};

    // The picture kept by the host's owner (a window), drawn by
    // `drawRecorded`: while `recordValid`, only what changed is drawn again.
    bool recordValid = false;
    bool recording = false; // inside a recorded drawing
    bool menuRecorded = false; // the last recorded picture showed a menu
    cairo_matrix_t recordBase {}; // the drawing's matrix at the host's origin
    std::vector<Rect> lostBounds; // where nodes removed since painted
    std::vector<Node*> damaged; // what changed, for the check after a partial drawing
    void invalidateRecord() { recordValid = false; }

    // Input.
    Node* focused = nullptr;
    std::vector<Node*> hovered;
    struct Press {
        std::shared_ptr<Node*> target; // the node whose gesture or control got the press
        std::shared_ptr<Node*> dragTarget;
        std::shared_ptr<Node*> pressTarget;
        Point start;
        Point last;
        bool dragging = false;
        bool movedTooFar = false;
        bool pressedInside = true;
    };
    std::optional<Press> press;
    struct TapMemory {
        std::shared_ptr<Node*> node;
        base::Duration at {};
        Point where;
        int count = 0;
    } lastTap;
    std::shared_ptr<base::WorkItem> pendingSingleTap;

    // Popup menus.
    struct MenuItem {
        std::string title;
        bool enabled = true;
        bool checked = false;
        bool separator = false;
        std::function<void()> action;
    };
    struct OpenMenu {
        Rect anchor;
        std::vector<MenuItem> items;
        Rect frame;
        int highlighted = -1;
    };
    std::optional<OpenMenu> menu;

    // Scroll requests that wait for the next layout.
    struct ScrollRequest {
        std::shared_ptr<Node*> reader;
        Tag id;
        std::string anchorKey;
        ScrollAnchor anchor;
        bool animated;
    };
    std::vector<ScrollRequest> scrollRequests;

    base::Duration now() const { return loop.clock().uptime(); }
    void scheduleUpdate();
    void markDirty(Node* node, std::optional<Animation> animation);
    void forget(Node* node); // the node is being destroyed
    void postDisplay();
    // Moves keyboard focus, updating the focus bindings on the way.
    void focus(Node* target);
    void requestLayout()
    {
        layoutNeeded = true;
        scheduleUpdate();
    }
};

// ---- Runtime entry points (implemented across the runtime's files) ----

// Host.cpp: the counters of work done.
void countBody(Host::Impl& host, std::string_view what);
void countLayout(Host::Impl& host);

// Reconcile.cpp
void reconcile(Node& node, const ElementPtr& el, const Environment& parentEnv, const std::optional<Animation>& tx);
void rebuildComponent(Node& node, const std::optional<Animation>& tx);
void rebuildBuilder(Node& node, const std::optional<Animation>& tx); // geometry, timeline, scroll reader
// Starts the timeline's timer, or stops it while its schedule is paused.
void restartTimeline(Node& node);
void runAppear(Node& node);
void runDisappear(Node& node);
Environment environmentAbove(const Node& node, size_t modIndex); // for views attached at a level

// Layout.cpp
// Something in `node` changed what it measures or where its content goes:
// drops its cached sizes and placement and those of every ancestor.
void invalidateLayout(Node& node);
// Only where `node`'s content goes changed (a scroll offset): it and its
// ancestors are placed again, sizes stay.
void invalidatePlacement(Node& node);
// The stack direction a node sits in (spacers and dividers follow it).
enum class Flow : uint8_t {
    horizontal,
    vertical,
    none,
};
Size measure(Node& node, const Proposal& p, Flow flow);
void place(Node& node, const Rect& rect, Flow flow);
void layoutRoot(Host::Impl& host);
// Children as containers lay them out: groups and plain components spliced in,
// empty views left out, hidden ones kept.
void layoutChildren(Node& node, std::vector<Node*>& out);
double firstBaseline(Node& node); // from the node's top
Rect presentedFrame(const Node& node, base::Duration now);
double
trackValue(const Node& node, Track::Prop prop, uint8_t slot, double target, base::Duration now, uint8_t part = 0);
// The numbers of a shape that animate between two outlines of one kind (corner
// radii, a custom shape's own), and the shape with them replaced.
std::vector<double> shapeValues(const Shape& shape);
Shape shapeWithValues(const Shape& shape, const std::vector<double>& values);
bool hasRunningTracks(const Node& node, base::Duration now);

// Draw.cpp
void drawNode(Node& node, GraphicsContext& g, const Rect& clip);
// Whether a change anywhere below `node` may change pixels beyond its own
// (its content drawn offscreen and filtered, or copied into a shadow).
bool drawsOffscreen(const Node& node);
void drawMenu(Host::Impl& host, GraphicsContext& g);
Color resolveForeground(const Node& node);
Font resolveFont(const Node& node);

// Input.cpp
Node* hitTestNode(Node& root, Point p);
Point toLocal(const Node& node, Point p);

// Controls.cpp
void openPopupMenu(Host::Impl& host, const Rect& anchor, const std::vector<View>& items);
void openChoiceMenu(Host::Impl& host, const Rect& anchor, const ControlInfo& info);

// Text rendering and symbols.
Font effectiveFont(const Environment& env);
Color resolveColor(const Color& c, const Node& node);
// A control's own animated value (a switch's knob): moves towards `target` with
// `animation` whenever the target changes.
double widgetValue(Node& node, uint8_t slot, double target, const Animation& animation);

} // namespace irvo::ui

namespace irvo::ui {
// Blurs an image surface in place (three box passes, about a Gaussian of `radius` pixels).
void blurImageSurface(cairo_surface_t* surface, double radius);
// Applies a cairo path for `path` to `cr` (replacing the current path).
void tracePath(cairo_t* cr, const Path& path);
} // namespace irvo::ui
