/*
 * Sets up a simulated Mac for window tests: it closes every window the window server does not
 * report as its own, grants Accessibility and Screen Recording, and gives each test an application
 * object and a window catalog on the same platform. The helpers launch processes, add app windows,
 * turn catalog results into id lists and read on-screen layer-0 window numbers, so tests can check
 * the catalog against the server.
 */
#pragma once

#include "appkit/Application.h"
#include "support/MacFixture.h"
#include "windows/WindowCatalog.h"

#include <string>

namespace irvo::test {

// A simulated Mac with no app windows yet, Accessibility and Screen Recording
// granted, the app object and a window catalog.
class WindowsFixture : public MacFixture {
protected:
    WindowsFixture()
    {
        // Only windows that isOwn rejects are closed, so the server's own windows stay.
        for (const auto& w : mac->windowServer().windowList(platform::WindowListOption::all))
            if (!mac->windowServer().isOwn(w.number))
                mac->appWindows().close(w.number);
        mac->privacy().setTrusted(true);
        mac->privacy().setScreenCapture(true);
    }

    int32_t launch(const std::string& name, platform::ActivationPolicy policy = platform::ActivationPolicy::regular)
    {
        sim::SimWorkspace::ProcessSpec spec;
        spec.name = name;
        // For the name "Mail" this gives com.example.Mail and /Applications/Mail.app.
        spec.bundleIdentifier = "com.example." + name;
        spec.bundlePath = "/Applications/" + name + ".app";
        spec.activationPolicy = policy;
        return mac->workspace().launch(spec);
    }
    uint32_t window(int32_t pid, const std::string& title, platform::Rect frame = {100, 100, 600, 400})
    {
        return mac->windowServer().addAppWindow(pid, title, frame);
    }
    std::vector<uint32_t> ids(const std::vector<WindowInfo>& list)
    {
        std::vector<uint32_t> out;
        for (const auto& w : list)
            out.push_back(w.id);
        return out;
    }
    std::vector<uint32_t> onScreenFrontToBack()
    {
        std::vector<uint32_t> out;
        for (const auto& w : mac->windowServer().windowList(platform::WindowListOption::onScreenOnly))
            if (w.layer == 0)
                out.push_back(w.number);
        return out;
    }

    ui::Application application {mac->platform()};
    // This must stay declared after application, because it is built from it and members
    // initialise in declaration order.
    WindowCatalog catalog {mac->platform(), application};
};

} // namespace irvo::test
