#pragma once

// The kit's views. A page is a few components:
//
//   struct VolumeRow : ui::Component {
//       explicit VolumeRow(Mixer& m) : mixer(&m) { }
//       Mixer* mixer;
//       ui::View body(ui::Context& cx) const override {
//           return ui::HStack({ .spacing = 8 }, {
//               ui::Text("Ses").lineLimit(1),
//               ui::Spacer(),
//               ui::Slider(ui::bind(mixer->volume)).frame({ .width = 160 }),
//           }).scrollAnchor("volume");
//       }
//   };
//
// Containers take brace lists of views; modifiers chain; components convert to
// views implicitly (wrap one as `ui::View(Row(...))` to chain modifiers on it). A
// component rebuilds when a `base::Property` its body read changes, on the next
// loop turn. `ui::Host` shows a tree; tests find nodes with `ui::Query`.

#include "ui/Canvas.h"
#include "ui/View.h"

#include <ranges>

namespace irvo::ui {

// ---- Containers ----------------------------------------------------------------

struct HStackOptions {
    VAlign alignment = VAlign::center;
    std::optional<double> spacing {}; // default: 8
};
struct VStackOptions {
    HAlign alignment = HAlign::center;
    std::optional<double> spacing {}; // default: 8
};

View HStack(Children children);
View HStack(HStackOptions options, Children children);
View VStack(Children children);
View VStack(VStackOptions options, Children children);
View ZStack(Children children);
View ZStack(Alignment alignment, Children children);
// Children spliced into the parent container, as if written there.
View Group(Children children);
View EmptyView();
// Fills the free space of a stack along its axis.
View Spacer(std::optional<double> minLength = std::nullopt);
// A thin separator line across the enclosing stack.
View Divider();

struct GridItem {
    enum class Kind : uint8_t {
        fixed,
        flexible,
    };
    Kind kind = Kind::flexible;
    double size = 0; // fixed width
    double spacing = 8; // after this column
    static GridItem fixed(double width, double spacing = 8) { return {Kind::fixed, width, spacing}; }
    static GridItem flexible(double spacing = 8) { return {Kind::flexible, 0, spacing}; }
};
// Rows of children in the given columns.
View LazyVGrid(std::vector<GridItem> columns, double rowSpacing, Children children, HAlign alignment = HAlign::center);

// One child per item; identity is the position unless `idOf` is given.
template <std::ranges::input_range R, class F> View ForEach(const R& items, F&& make)
{
    Children children;
    for (const auto& item : items)
        children.push_back(View(make(item)));
    return Group(std::move(children));
}
template <std::ranges::input_range R, class IdOf, class F> View ForEach(const R& items, IdOf&& idOf, F&& make)
{
    Children children;
    for (const auto& item : items)
        children.push_back(View(make(item)).withId(Tag(idOf(item))));
    return Group(std::move(children));
}

// ---- Text and images -----------------------------------------------------------

View Text(std::string text);
// A symbol followed by a title.
View Label(std::string title, std::string systemImage);
View Label(View title, View icon);

class ImageView : public View {
public:
    using View::View;
    // Scales to the space offered (use with aspectRatio to keep proportions).
    ImageView resizable() const;
    ImageView renderingMode(ImageRenderingMode mode) const;
};
// A symbol from the built-in vector set, sized by the font; an unknown name draws
// a neutral placeholder glyph.
ImageView SystemImage(std::string name);
ImageView Image(const Bitmap& bitmap);
// Whether the built-in set draws `name` (otherwise the placeholder).
bool hasSymbol(const std::string& name);

// ---- Shapes -------------------------------------------------------------------

// A shape as a view: filled with the foreground style unless told otherwise.
class ShapeView : public View {
public:
    using View::View;
    explicit ShapeView(Shape shape);
    ShapeView fill(const Paint& paint) const;
    ShapeView stroke(const Paint& paint, const StrokeStyle& style) const;
    ShapeView stroke(const Paint& paint, double lineWidth = 1) const
    {
        return stroke(paint, StrokeStyle {.lineWidth = lineWidth});
    }
    // Strokes inside the edge, so the line stays within the frame.
    ShapeView strokeBorder(const Paint& paint, double lineWidth = 1) const;
    ShapeView trim(double from, double to) const;
    const Shape& shape() const;
    operator Shape() const { return shape(); }
};

ShapeView Rectangle();
ShapeView RoundedRectangle(double cornerRadius, bool continuous = true);
ShapeView UnevenRoundedRectangle(CornerRadii radii, bool continuous = true);
ShapeView Capsule();
ShapeView Circle();
ShapeView Ellipse();
ShapeView PathShape(std::function<Path(const Rect&)> path);

// ---- Drawing, geometry and time ---------------------------------------------

// Draws with `draw` into the space offered.
View Canvas(std::function<void(GraphicsContext&, Size)> draw);

struct GeometryProxy {
    Size size {};
    Rect frame {}; // in the host's coordinates
};
// Takes the space offered and builds its content for that size.
View GeometryReader(std::function<View(const GeometryProxy&)> content);

struct TimelineSchedule {
    enum class Kind : uint8_t {
        periodic,
        animation,
    };
    Kind kind = Kind::periodic;
    double interval = 1; // seconds; animation: the minimum interval between frames
    bool paused = false;
    static TimelineSchedule periodic(double seconds) { return {Kind::periodic, seconds, false}; }
    static TimelineSchedule animation(double minimumInterval = 1.0 / 60, bool paused = false)
    {
        return {Kind::animation, minimumInterval, paused};
    }
};
struct TimelineContext {
    base::Date date {};
    base::Duration uptime {};
};
// Rebuilds its content on the schedule, reading the run loop's clock.
View TimelineView(TimelineSchedule schedule, std::function<View(const TimelineContext&)> content);

// ---- Scrolling ----------------------------------------------------------------

View ScrollView(View content, Axis axis = Axis::vertical, bool showsIndicators = true);

// Scrolls the enclosing scroll views so that the view with an id shows. Valid while
// the reader that handed it out is in the tree; the scroll happens after the next
// layout.
class ScrollProxy {
public:
    ScrollProxy() = default;
    explicit ScrollProxy(std::shared_ptr<void> reader)
        : m_reader(std::move(reader))
    {
    }
    template <class T>
    void scrollTo(const T& id, ScrollAnchor anchor = ScrollAnchor::center, bool animated = true) const
    {
        scrollToTag(Tag(id), anchor, animated);
    }
    void scrollToTag(const Tag& id, ScrollAnchor anchor = ScrollAnchor::center, bool animated = true) const;
    // The same for a view registered with `scrollAnchor`.
    void scrollToAnchor(const std::string& key, ScrollAnchor anchor = ScrollAnchor::center, bool animated = true) const;

private:
    std::shared_ptr<void> m_reader;
};
View ScrollReader(std::function<View(const ScrollProxy&)> content);

// ---- Controls -----------------------------------------------------------------

View Button(std::string title, std::function<void()> action);
View Button(std::string title, ButtonRole role, std::function<void()> action);
View Button(View label, std::function<void()> action);
View Button(View label, ButtonRole role, std::function<void()> action);

View Toggle(std::string title, Binding<bool> isOn);
View Toggle(View label, Binding<bool> isOn);

struct SliderOptions {
    double minimum = 0;
    double maximum = 1;
    std::optional<double> step {};
    std::function<void(bool editing)> onEditingChanged {};
};
View Slider(Binding<double> value, SliderOptions options = {}, View label = {});
View Slider(Binding<float> value, SliderOptions options = {}, View label = {});

// The choices are the children, each with a `.tag(value)`; a `Divider()` separates.
View Picker(std::string title, Binding<Tag> selection, Children choices);
View Picker(View label, Binding<Tag> selection, Children choices);
template <class T> Binding<Tag> tagBinding(Binding<T> b)
{
    return Binding<Tag>(
        [b] { return Tag(b.get()); },
        [b](Tag t) {
            if (const T* v = t.as<T>())
                b.set(*v);
        });
}
template <class T> Binding<Tag> tagBinding(Binding<std::optional<T>> b)
{
    return Binding<Tag>(
        [b] {
            auto v = b.get();
            return v ? Tag(*v) : Tag();
        },
        [b](Tag t) {
            if (const T* v = t.as<T>())
                b.set(*v);
        });
}
template <class T> View Picker(std::string title, Binding<T> selection, Children choices)
{
    return Picker(std::move(title), tagBinding(std::move(selection)), std::move(choices));
}

// A button that opens a menu of its children (buttons, dividers, pickers).
View MenuButton(std::string title, Children items);
View MenuButton(View label, Children items);

View TextField(std::string placeholder, Binding<std::string> text);
// Several lines; Return inserts a line break.
View TextEditor(Binding<std::string> text, std::string placeholder = {});

// Indeterminate (a spinner) or a linear bar at value / total.
View ProgressView();
View ProgressView(double value, double total = 1);

// A row with a label and content on the trailing side.
View LabeledContent(std::string label, View content);
View LabeledContent(std::string label, std::string value);

// ---- Forms, lists and split views ------------------------------------------

// A scrolling grouped settings form; its children are sections.
View Form(Children sections);
View Section(Children rows);
View Section(std::string header, Children rows);
View Section(std::string header, Children rows, std::string footer);
View Section(View header, Children rows, View footer);

// A list; rows with a `.tag` are selectable when a selection is bound.
View List(Children rows);
View List(Binding<Tag> selection, Children rows);
template <class T> View List(Binding<T> selection, Children rows)
{
    return List(tagBinding(std::move(selection)), std::move(rows));
}

struct SplitOptions {
    Binding<ColumnVisibility> columnVisibility = Binding<ColumnVisibility>::constant(ColumnVisibility::all);
    double sidebarWidth = 230;
};
// A sidebar column beside a detail column.
View SplitView(View sidebar, View detail, SplitOptions options = {});

enum class ToolbarPlacement : uint8_t {
    automatic,
    navigation,
    principal,
    primaryAction,
};
View ToolbarItem(View content, ToolbarPlacement placement = ToolbarPlacement::automatic);

} // namespace irvo::ui
