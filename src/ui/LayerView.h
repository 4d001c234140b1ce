#pragma once

#include "base/Clock.h"
#include "base/RunLoop.h"
#include "ui/Color.h"
#include "ui/Geometry.h"
#include "ui/Path.h"
#include "ui/View.h"

#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

namespace irvo::ui {

class GraphicsContext;

// How the layer changes made inside `LayerView::animate` are shown: moved over
// `duration` seconds along the curve, or at once when actions are disabled.
struct LayerTransaction {
    double duration = 0.25;
    Animation::Curve curve = Animation::Curve::linear;
    bool disableActions = false;
    // A move that is one step of a ticking animation, each step asking for
    // its own frame: it asks for no frames in between, so the screen is
    // drawn at the tick's rate, not the display's.
    bool framedBySteps = false;
};

// A view that draws itself from a few rectangular layers and moves them on its
// own, without rebuilding the tree it is embedded in: a change of a layer's
// frame only redraws. Embed one with `Representable`. Coordinates are the
// view's own, origin top left. It is "in a window" while its node is shown in
// a visible host; `viewDidMoveToWindow` reports each change. Times come from
// the main run loop's clock. Main thread only.
class LayerView {
public:
    struct Layer {
        Rect frame {};
        Color background {};
        double cornerRadius = 0;
    };

    explicit LayerView(Size size);
    virtual ~LayerView();
    LayerView(const LayerView&) = delete;
    LayerView& operator=(const LayerView&) = delete;

    Size size() const { return m_size; }
    // Resizes the view; its layers keep their frames.
    void setSize(Size size);
    // Cuts everything the view draws to `mask` (view coordinates), at once,
    // without animation; none shows the whole view.
    void setMask(std::optional<Path> mask);
    const std::optional<Path>& mask() const { return m_mask; }
    // Appends a sublayer (drawn in order) and returns its index.
    size_t addLayer(const Color& background, double cornerRadius);
    size_t layerCount() const { return m_layers.size(); }
    // The layer as last set (its model value).
    const Layer& layer(size_t index) const { return m_layers[index].model; }
    // Where the layer shows now, with a running move interpolated.
    Rect presentedFrame(size_t index) const;

    // Runs `changes` as one transaction: frames set in it move by `tx`.
    void animate(const LayerTransaction& tx, const std::function<void()>& changes);
    // Sets a layer's frame; inside `animate` it moves there, else it jumps.
    void setFrame(size_t index, const Rect& frame);
    bool isAnimating() const;

    bool isInWindow() const { return m_inWindow; }
    // Called after the view entered or left a window.
    virtual void viewDidMoveToWindow() { }

    // Draws the layers as they show now, with the view's top left at `origin`.
    void draw(GraphicsContext& g, Point origin) const;
    // How many times the view asked its host to redraw (tests read it).
    uint64_t displayRequests() const { return m_displayRequests; }

    // For the kit: the node showing this view, and window changes.
    void setDisplayHook(std::function<void()> hook) { m_displayHook = std::move(hook); }
    void moveToWindow(bool inWindow);

protected:
    static base::RunLoop& mainLoop() { return base::RunLoop::main(); }

private:
    struct Entry {
        Layer model;
        Rect from {};
        base::Duration start {};
        std::optional<LayerTransaction> move;
    };
    base::Duration now() const;
    void setNeedsDisplay();

    Size m_size;
    std::optional<Path> m_mask;
    std::vector<Entry> m_layers;
    std::optional<LayerTransaction> m_transaction;
    bool m_inWindow = false;
    uint64_t m_displayRequests = 0;
    std::function<void()> m_displayHook;
};

namespace detail {
    View representable(
        std::type_index type, std::function<std::shared_ptr<LayerView>()> make, std::function<void(LayerView&)> update);
}

class NodeRef;
// The first LayerView shown at or below `node` (for tests), else null.
LayerView* findLayerView(const NodeRef& node);
template <class V> V* findLayerView(const NodeRef& node) { return dynamic_cast<V*>(findLayerView(node)); }

// Embeds a `LayerView` in a tree. `make` runs once per identity of the node;
// `update` runs at every build of the enclosing view with a new description,
// so it sees the caller's current values. The node takes the view's size.
template <class V>
requires std::derived_from<V, LayerView>
    View Representable(std::function<std::shared_ptr<V>()> make, std::function<void(V&)> update = {})
{
    return detail::representable(
        typeid(V), [make = std::move(make)]() -> std::shared_ptr<LayerView> { return make(); },
        [update = std::move(update)](LayerView& v) {
            if (update)
                update(static_cast<V&>(v));
        });
}

} // namespace irvo::ui
