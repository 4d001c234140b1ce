#include "controls/VolumeSlider.h"

#include "ui/Views.h"

namespace irvo {

using namespace ui;

namespace {
    // The small image scale: symbols a size below the body text.
    View endSymbol(const std::string& name)
    {
        return SystemImage(name).font(Font::system(10)).foregroundStyle(Color::secondary());
    }
}

View VolumeSlider::body(Context&) const
{
    return HStack(
        {.spacing = 8},
        {
            endSymbol(minSymbol),
            Slider(value, SliderOptions {.minimum = range.lower, .maximum = range.upper}),
            endSymbol(maxSymbol),
        });
}

} // namespace irvo
