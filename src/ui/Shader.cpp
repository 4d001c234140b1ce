/*
 * Keeps ShaderLibrary's colour and layer effect functions in two name-keyed maps behind one mutex,
 * so registration and lookup may run on different threads.
 */
#include "ui/Shader.h"

namespace irvo::ui {

ShaderLibrary& ShaderLibrary::defaultLibrary()
{
    // A function-local static is built on the first call and initialised once, even when first
    // calls race.
    static ShaderLibrary library;
    return library;
}

void ShaderLibrary::registerColorEffect(const std::string& name, ColorEffectFunction function)
{
    std::lock_guard lock(m_mutex);
    // A second registration under the same name replaces the first.
    m_colorEffects[name] = std::move(function);
}

void ShaderLibrary::registerLayerEffect(const std::string& name, LayerEffectFunction function)
{
    std::lock_guard lock(m_mutex);
    m_layerEffects[name] = std::move(function);
}

ColorEffectFunction ShaderLibrary::colorEffect(const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_colorEffects.find(name);
    // An unknown name gives an empty function.
    return it == m_colorEffects.end() ? ColorEffectFunction {} : it->second;
}

LayerEffectFunction ShaderLibrary::layerEffect(const std::string& name) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_layerEffects.find(name);
    return it == m_layerEffects.end() ? LayerEffectFunction {} : it->second;
}

} // namespace irvo::ui
