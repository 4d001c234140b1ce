/*
 * Shrinks a button label to pressedScale while pressed and springs it back on release.
 */
#include "island-views/PressScale.h"

namespace irvo {

ui::View PressScale::makeBody(ui::View label, bool isPressed)
{
    return std::move(label)
        .scaleEffect(isPressed ? pressedScale : 1.0)
        .animation(ui::Animation::spring(0.2, 1, 0), isPressed);
}

} // namespace irvo
