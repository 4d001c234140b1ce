/*
 * Keeps a list of rectangular layers and animates their frames without rebuilding the tree, then
 * embeds such a view in a node. `setFrame` inside `animate` records where the layer shows now and
 * when the move started, and `presentedFrame` interpolates from there toward the model frame on
 * the main run loop's clock. Every visible change goes through `setNeedsDisplay`, which counts the
 * request and runs the hook installed by `representable`. That hook bumps the owning node's
 * generation and posts a display. `representable` keeps the view in the node's first state slot
 * and forwards the node's shown, animating, measure and draw callbacks to it.
 */
#include "ui/LayerView.h"

#include "ui/Canvas.h"
#include "ui/Node.h"

#include <cairo.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace irvo::ui {

LayerView::LayerView(Size size)
    : m_size(size)
{
}

LayerView::~LayerView() = default;

base::Duration LayerView::now() const { return mainLoop().clock().uptime(); }

size_t LayerView::addLayer(const Color& background, double cornerRadius)
{
    Entry entry;
    entry.model = {.frame = {}, .background = background, .cornerRadius = cornerRadius};
    m_layers.push_back(entry);
    setNeedsDisplay();
    return m_layers.size() - 1;
}

// With no move, or a duration of zero or less, the model frame shows. Otherwise the elapsed
// seconds go through a curve rebuilt from the move's curve kind and duration, and each edge is
// mixed from `from` toward the model frame: x moving from 0 to 100 at progress 0.25 gives 25.
Rect LayerView::presentedFrame(size_t index) const
{
    const Entry& e = m_layers[index];
    if (!e.move || e.move->duration <= 0)
        return e.model.frame;
    double t = base::toSeconds(now() - e.start);
    Animation curve = [&] {
        switch (e.move->curve) {
        case Animation::Curve::easeIn:
            return Animation::easeIn(e.move->duration);
        case Animation::Curve::easeOut:
            return Animation::easeOut(e.move->duration);
        case Animation::Curve::easeInOut:
            return Animation::easeInOut(e.move->duration);
        default:
            return Animation::linear(e.move->duration);
        }
    }();
    double p = curve.progress(t);
    const Rect& a = e.from;
    const Rect& b = e.model.frame;
    return {
        a.x + (b.x - a.x) * p, a.y + (b.y - a.y) * p, a.width + (b.width - a.width) * p,
        a.height + (b.height - a.height) * p};
}

void LayerView::animate(const LayerTransaction& tx, const std::function<void()>& changes)
{
    // The outer transaction is saved and put back, so nested `animate` calls apply the inner one
    // only while its changes run.
    auto outer = m_transaction;
    m_transaction = tx;
    changes();
    m_transaction = outer;
}

void LayerView::setFrame(size_t index, const Rect& frame)
{
    Entry& e = m_layers[index];
    bool moves = m_transaction && !m_transaction->disableActions && m_transaction->duration > 0;
    if (moves) {
        // `from` is read before the model frame changes. A move interrupted midway therefore
        // continues from where the layer shows, not from its earlier target.
        e.from = presentedFrame(index);
        e.start = now();
        e.move = m_transaction;
    } else {
        // Outside a transaction, with actions disabled or with zero duration, any running move is
        // dropped and the layer jumps.
        e.move.reset();
    }
    e.model.frame = frame;
    setNeedsDisplay();
}

bool LayerView::isAnimating() const
{
    // A move marked `framedBySteps` never counts, so the host is not kept drawing between steps.
    // Other moves count only while their elapsed seconds are below the duration.
    auto t = now();
    for (auto& e : m_layers)
        if (e.move && !e.move->framedBySteps && base::toSeconds(t - e.start) < e.move->duration)
            return true;
    return false;
}

void LayerView::moveToWindow(bool inWindow)
{
    // Repeating the current state is ignored, so `viewDidMoveToWindow` fires only on a real
    // change.
    if (m_inWindow == inWindow)
        return;
    m_inWindow = inWindow;
    viewDidMoveToWindow();
}

void LayerView::setNeedsDisplay()
{
    ++m_displayRequests;
    if (m_displayHook)
        m_displayHook();
}

void LayerView::setSize(Size size)
{
    if (size == m_size)
        return;
    m_size = size;
    setNeedsDisplay();
}

void LayerView::setMask(std::optional<Path> mask)
{
    if (mask == m_mask)
        return;
    m_mask = std::move(mask);
    setNeedsDisplay();
}

void LayerView::draw(GraphicsContext& g, Point origin) const
{
    // The save and restore pair keeps the mask clip from reaching whatever the context draws after
    // this view.
    cairo_save(g.cairo());
    if (m_mask)
        g.clip(m_mask->translated(origin.x, origin.y));
    // Layers of one colour that do not touch are filled as one shape: the
    // same pixels, one fill instead of one per layer (a level meter's bars).
    Path batch;
    std::vector<Rect> batched;
    std::optional<Color> colour;
    const auto flush = [&] {
        if (colour)
            g.fill(batch, Paint(*colour));
        batch = Path();
        batched.clear();
        colour.reset();
    };
    for (size_t i = 0; i < m_layers.size(); ++i) {
        const Layer& l = m_layers[i].model;
        Rect f = presentedFrame(i);
        const Rect at {origin.x + f.x, origin.y + f.y, f.width, f.height};
        // A run ends when the colour changes or when the new rect meets any batched rect grown by
        // one point on each side. With one colour, bars at x 0–4 and 6–10 share one fill, while
        // 0–4 and 4.5–8 are filled separately, in order.
        if (colour && (!(*colour == l.background) || std::ranges::any_of(batched, [&](const Rect& r) {
                return r.insetBy(-1, -1).intersects(at);
            })))
            flush();
        batch.addRoundedRect(at, l.cornerRadius, false);
        batched.push_back(at);
        colour = l.background;
    }
    // Fills the last run; with no layers `colour` stays empty and nothing is filled.
    flush();
    cairo_restore(g.cairo());
}

namespace detail {
    namespace {
        // What a node showing a LayerView keeps: the view, for as long as the
        // node lives with this kind of view.
        struct RepresentableBox {
            std::type_index type = typeid(void);
            std::shared_ptr<LayerView> view;
            // Dropping the box, when the node's states are cleared or the node goes, detaches the
            // view from the node and takes it out of the window.
            ~RepresentableBox()
            {
                if (!view)
                    return;
                view->setDisplayHook({});
                view->moveToWindow(false);
            }
        };

        RepresentableBox* boxOf(Node& node)
        {
            // The cast is unchecked: it relies on the update closure keeping the box as the node's
            // only state.
            return node.states.empty() ? nullptr : static_cast<RepresentableBox*>(node.states.front().get());
        }
    }

    View representable(
        std::type_index type, std::function<std::shared_ptr<LayerView>()> make, std::function<void(LayerView&)> update)
    {
        auto p = std::make_shared<WidgetProps>();
        p->name = "representable";
        p->update = [type, make = std::move(make), update = std::move(update)](Node& node) {
            RepresentableBox* box = boxOf(node);
            // A node with no box, or a box made for another view type, gets a fresh view from
            // `make`. Clearing the states first destroys the old box, whose destructor detaches
            // the old view.
            if (!box || box->type != type) {
                node.states.clear();
                auto fresh = std::make_shared<RepresentableBox>();
                fresh->type = type;
                fresh->view = make();
                std::weak_ptr<Node*> handle = node.ensureHandle();
                // The hook holds the node's handle weakly, so a view that outlives its node no
                // longer touches it.
                fresh->view->setDisplayHook([handle] {
                    if (auto h = handle.lock(); h && *h) {
                        ++(*h)->generation;
                        (*h)->host.postDisplay();
                    }
                });
                box = fresh.get();
                node.states.push_back(std::move(fresh));
                // A view made for a node that has already appeared enters the window at once;
                // otherwise the `shown` callback moves it in later.
                if (node.appeared)
                    box->view->moveToWindow(true);
            }
            update(*box->view);
        };
        p->shown = [](Node& node, bool shown) {
            if (auto* box = boxOf(node))
                box->view->moveToWindow(shown);
        };
        p->animating = [](Node& node) {
            auto* box = boxOf(node);
            return box && box->view->isAnimating();
        };
        // The node takes the view's size whatever it is proposed.
        p->measure = [](const Proposal&, Node& node) {
            auto* box = boxOf(node);
            return box ? box->view->size() : Size {};
        };
        p->draw = [](GraphicsContext& g, const Rect& r, Node& node) {
            if (auto* box = boxOf(node))
                box->view->draw(g, r.origin());
        };
        return viewOf(makeElement(Kind::widget, std::move(p)));
    }
}

// Depth-first in child order: the first representable node that has a box wins.
LayerView* findLayerView(const NodeRef& ref)
{
    Node* node = ref.get();
    if (!node)
        return nullptr;
    if (node->kind == Kind::widget && node->el->as<WidgetProps>().name == "representable")
        if (auto* box = detail::boxOf(*node))
            return box->view.get();
    for (auto& child : ref.children())
        if (auto* v = findLayerView(child))
            return v;
    return nullptr;
}

} // namespace irvo::ui
