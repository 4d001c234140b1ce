#include "menu/WindowOpener.h"

#include "appkit/Application.h"

namespace irvo {

void WindowOpener::openMain(ui::Application& application)
{
    application.setActivationPolicy(platform::ActivationPolicy::regular);
    // Without the scene (an app that declares none), the first window whose
    // identifier starts with "main" is brought forward instead.
    if (!application.openWindow("main")) {
        if (ui::Window* window = application.firstWindow("main"))
            window->makeKeyAndOrderFront();
    }
    application.activate();
}

} // namespace irvo
