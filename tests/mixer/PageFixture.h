#pragma once

#include "MixerFixture.h"
#include "ui/Host.h"
#include "ui/Inspect.h"
#include "ui/Node.h"
#include "ui/Views.h"

#include <memory>

namespace irvo::test {

// The mixer's fixture with a settings page hosted over its models, as the
// settings window hands them to the page.
class PageFixture : public MixerFixture {
protected:
    ~PageFixture() override { page.reset(); }

    ui::Host& show(ui::View view, ui::Size size = {760, 1400})
    {
        page = std::make_unique<ui::Host>(
            std::move(view).environmentObject(*devices).environmentObject(*mixer).environmentObject(*equalizer),
            ui::HostOptions {
                .loop = &platform().mainLoop, .size = size, .environment = ui::Environment().withObject(platform())});
        settle();
        return *page;
    }
    void settle()
    {
        runUntilIdle();
        page->update();
    }
    ui::NodeRef find(const ui::Query& q) { return page->find(q); }
    static const ui::ControlInfo& control(const ui::NodeRef& node) { return *node.get()->control(); }
    ui::Color resolved(const ui::Color& c) const { return c.resolved(page->colorScheme()); }

    std::unique_ptr<ui::Host> page;
};

} // namespace irvo::test
