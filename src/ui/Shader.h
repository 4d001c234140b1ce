#pragma once

#include "ui/Geometry.h"

#include <functional>
#include <map>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace irvo::ui {

// A pixel as a shader sees it: straight (not premultiplied) sRGB, 0…1.
struct Rgba {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;
    bool operator==(const Rgba&) const = default;
};

// One shader argument: a float, or a vector of two or four.
using ShaderArgument = std::vector<float>;

// Reads the layer a layer effect runs over, at a point in the layer's own
// coordinates (points); outside the rendered area it reads clear.
class LayerSampler {
public:
    virtual ~LayerSampler() = default;
    virtual Rgba sample(Point p) const = 0;
};

// A colour effect maps each pixel's position (points) and colour to a new colour.
using ColorEffectFunction = std::function<Rgba(Point position, Rgba color, std::span<const ShaderArgument> arguments)>;
// A layer effect computes each pixel from the whole layer.
using LayerEffectFunction
    = std::function<Rgba(Point position, const LayerSampler& layer, std::span<const ShaderArgument> arguments)>;

// A function of a shader library with the arguments of one call. The view tree
// keeps it on the effect modifier, so tests read the arguments there.
struct Shader {
    std::string function;
    std::vector<ShaderArgument> arguments;
    bool operator==(const Shader&) const = default;
};

// Shader functions by name. The functions run on the CPU, only when a view
// that uses them is drawn. Thread-safe.
class ShaderLibrary {
public:
    // The app's library, created on first use and kept.
    static ShaderLibrary& defaultLibrary();

    void registerColorEffect(const std::string& name, ColorEffectFunction function);
    void registerLayerEffect(const std::string& name, LayerEffectFunction function);
    // Empty when no such function is registered; a view then draws its content unchanged.
    ColorEffectFunction colorEffect(const std::string& name) const;
    LayerEffectFunction layerEffect(const std::string& name) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, ColorEffectFunction> m_colorEffects;
    std::map<std::string, LayerEffectFunction> m_layerEffects;
};

} // namespace irvo::ui
