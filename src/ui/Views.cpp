/*
 * Builds the kit's views as elements. Each factory fills a new props object of the matching kind,
 * passes it to makeElement with any children, and returns the result as a View, ImageView or
 * ShapeView. Image and shape modifiers do not change the element they are called on. They copy its
 * props and the element, apply the change to the copies, and return a new view, so one view can be
 * modified in several ways. Canvas is built as a generic widget whose measure and draw callbacks
 * are set here.
 */
#include "ui/Node.h"
#include "ui/Symbols.h"

namespace irvo::ui {

namespace {
    // Each call returns a new default-constructed props object, so no two elements built here
    // share props.
    template <class P> std::shared_ptr<P> props() { return std::make_shared<P>(); }
}

// An HStack sets only vAlign and spacing. Its hAlign is not set here.
View HStack(Children children) { return HStack(HStackOptions {}, std::move(children)); }
View HStack(HStackOptions options, Children children)
{
    auto p = props<StackProps>();
    p->vAlign = options.alignment;
    p->spacing = options.spacing;
    return viewOf(makeElement(Kind::hstack, std::move(p), std::move(children)));
}
// The mirror of HStack: only hAlign and spacing are set.
View VStack(Children children) { return VStack(VStackOptions {}, std::move(children)); }
View VStack(VStackOptions options, Children children)
{
    auto p = props<StackProps>();
    p->hAlign = options.alignment;
    p->spacing = options.spacing;
    return viewOf(makeElement(Kind::vstack, std::move(p), std::move(children)));
}
View ZStack(Children children) { return ZStack(Alignment::center(), std::move(children)); }
// ZStack sets alignment on both axes and sets no spacing.
View ZStack(Alignment alignment, Children children)
{
    auto p = props<StackProps>();
    p->hAlign = alignment.horizontal;
    p->vAlign = alignment.vertical;
    return viewOf(makeElement(Kind::zstack, std::move(p), std::move(children)));
}
// Group passes null props and carries only its children.
View Group(Children children) { return viewOf(makeElement(Kind::group, nullptr, std::move(children))); }
// No element is made for an EmptyView; it is a default-constructed View.
View EmptyView() { return View(); }
// A nullopt minLength is stored as given.
View Spacer(std::optional<double> minLength)
{
    auto p = props<SpacerProps>();
    p->minLength = minLength;
    return viewOf(makeElement(Kind::spacer, std::move(p)));
}
View Divider() { return viewOf(makeElement(Kind::divider)); }

View LazyVGrid(std::vector<GridItem> columns, double rowSpacing, Children children, HAlign alignment)
{
    auto p = props<GridProps>();
    p->columns = std::move(columns);
    p->rowSpacing = rowSpacing;
    p->alignment = alignment;
    return viewOf(makeElement(Kind::grid, std::move(p), std::move(children)));
}

View Text(std::string text)
{
    auto p = props<TextProps>();
    p->text = std::move(text);
    return viewOf(makeElement(Kind::text, std::move(p)));
}

namespace {
    // Copy-on-write step for image modifiers. The props are read as ImageProps, copied and
    // changed. The Element is then copied so its other fields carry over, and only the copy gets
    // the new props, so `v` and its element are left as they were.
    ImageView imageWith(const std::function<void(ImageProps&)>& change, const View& v)
    {
        auto& e = v.element();
        auto p = std::make_shared<ImageProps>(e->as<ImageProps>());
        change(*p);
        auto copy = std::make_shared<Element>(*e);
        copy->props = std::move(p);
        return ImageView(std::move(copy));
    }
}

ImageView ImageView::resizable() const
{
    return imageWith([](ImageProps& p) { p.resizable = true; }, *this);
}

ImageView ImageView::renderingMode(ImageRenderingMode mode) const
{
    return imageWith([mode](ImageProps& p) { p.renderingMode = mode; }, *this);
}

// Symbols default to templateMode rendering. Image(bitmap) below leaves renderingMode at the
// ImageProps default.
ImageView SystemImage(std::string name)
{
    auto p = props<ImageProps>();
    p->symbol = std::move(name);
    p->renderingMode = ImageRenderingMode::templateMode;
    return ImageView(makeElement(Kind::image, std::move(p)));
}

ImageView Image(const Bitmap& bitmap)
{
    auto p = props<ImageProps>();
    p->bitmap = bitmap;
    return ImageView(makeElement(Kind::image, std::move(p)));
}

bool hasSymbol(const std::string& name) { return symbolKnown(name); }

// ---- Shapes --------------------------------------------------------------------

ShapeView::ShapeView(Shape shape)
{
    auto p = props<ShapeProps>();
    p->shape = std::move(shape);
    m_element = makeElement(Kind::shape, std::move(p));
}

namespace {
    // The same copy-on-write pattern as imageWith, for ShapeProps.
    ShapeView shapeWith(const ShapeView& v, const std::function<void(ShapeProps&)>& change)
    {
        auto& e = v.element();
        auto p = std::make_shared<ShapeProps>(e->as<ShapeProps>());
        change(*p);
        auto copy = std::make_shared<Element>(*e);
        copy->props = std::move(p);
        return ShapeView(std::move(copy));
    }
}

ShapeView ShapeView::fill(const Paint& paint) const
{
    // The lambda captures `paint` by reference. This works because shapeWith calls `change` before
    // fill returns.
    return shapeWith(*this, [&](ShapeProps& p) { p.fill = paint; });
}

ShapeView ShapeView::stroke(const Paint& paint, const StrokeStyle& style) const
{
    return shapeWith(*this, [&](ShapeProps& p) {
        p.stroke = paint;
        p.strokeStyle = style;
        // Clearing strokeInside means a later stroke overrides an earlier strokeBorder, and the
        // reverse also holds.
        p.strokeInside = false;
    });
}

ShapeView ShapeView::strokeBorder(const Paint& paint, double lineWidth) const
{
    return shapeWith(*this, [&](ShapeProps& p) {
        p.stroke = paint;
        // Only lineWidth is set; every other StrokeStyle field takes its default.
        p.strokeStyle = StrokeStyle {.lineWidth = lineWidth};
        p.strokeInside = true;
    });
}

ShapeView ShapeView::trim(double from, double to) const
{
    return shapeWith(*this, [&](ShapeProps& p) {
        // The bounds are stored as given, with no clamping and no check that from <= to.
        p.trimFrom = from;
        p.trimTo = to;
    });
}

const Shape& ShapeView::shape() const { return element()->as<ShapeProps>().shape; }

// Uses a default Shape; no kind is set here.
ShapeView Rectangle() { return ShapeView(Shape {}); }
ShapeView RoundedRectangle(double cornerRadius, bool continuous)
{
    Shape s;
    s.kind = Shape::Kind::roundedRectangle;
    s.cornerRadius = cornerRadius;
    s.continuous = continuous;
    return ShapeView(std::move(s));
}
ShapeView UnevenRoundedRectangle(CornerRadii radii, bool continuous)
{
    Shape s;
    s.kind = Shape::Kind::unevenRoundedRectangle;
    s.radii = radii;
    s.continuous = continuous;
    return ShapeView(std::move(s));
}
ShapeView Capsule()
{
    Shape s;
    s.kind = Shape::Kind::capsule;
    return ShapeView(std::move(s));
}
ShapeView Circle()
{
    Shape s;
    s.kind = Shape::Kind::circle;
    return ShapeView(std::move(s));
}
ShapeView Ellipse()
{
    Shape s;
    s.kind = Shape::Kind::ellipse;
    return ShapeView(std::move(s));
}
ShapeView PathShape(std::function<Path(const Rect&)> path)
{
    Shape s;
    s.kind = Shape::Kind::custom;
    s.custom = std::move(path);
    return ShapeView(std::move(s));
}

// ---- Drawing, geometry, time, scrolling -------------------------------------

View Canvas(std::function<void(GraphicsContext&, Size)> draw)
{
    auto p = props<WidgetProps>();
    p->name = "canvas";
    // An unspecified proposal axis falls back to 10. For example, a proposal of width 200 with no
    // height measures 200 x 10.
    p->measure = [](const Proposal& pr, Node&) { return Size {pr.width.value_or(10), pr.height.value_or(10)}; };
    p->sizeKey = std::vector<double> {};
    // The context is translated to the rect's origin, and the callback gets only the size. For a
    // rect at (40, 12) sized 100 x 20, drawing at (0, 0) lands at (40, 12).
    p->draw = [draw = std::move(draw)](GraphicsContext& g, const Rect& r, Node&) {
        g.translate(r.x, r.y);
        draw(g, r.size());
    };
    return viewOf(makeElement(Kind::widget, std::move(p)));
}

// No children are given here; the content function is stored and called with a GeometryProxy.
View GeometryReader(std::function<View(const GeometryProxy&)> content)
{
    auto p = props<GeometryProps>();
    p->content = std::move(content);
    return viewOf(makeElement(Kind::geometry, std::move(p)));
}

// The schedule is copied into the props with the content function.
View TimelineView(TimelineSchedule schedule, std::function<View(const TimelineContext&)> content)
{
    auto p = props<TimelineProps>();
    p->schedule = schedule;
    p->content = std::move(content);
    return viewOf(makeElement(Kind::timeline, std::move(p)));
}

View ScrollView(View content, Axis axis, bool showsIndicators)
{
    auto p = props<ScrollProps>();
    p->axis = axis;
    p->showsIndicators = showsIndicators;
    // The single content view becomes the scroll element's only child.
    return viewOf(makeElement(Kind::scroll, std::move(p), {std::move(content)}));
}

View ScrollReader(std::function<View(const ScrollProxy&)> content)
{
    // As with GeometryReader, the builder is stored and no children are made here.
    auto p = props<ScrollReaderProps>();
    p->content = std::move(content);
    return viewOf(makeElement(Kind::scrollReader, std::move(p)));
}

} // namespace irvo::ui
