/*
 * Wraps a settings row so the window can scroll to it by key, and makes it flash when the
 * environment's reveal request names that key. The body checks the request when the row appears
 * and again whenever the request changes. A match launches a coroutine on the context's run loop
 * that lights the row's highlight and later dims it through the row's own state.
 */
#include "controls/SearchAnchor.h"

#include "base/Text.h"
#include "ui/Views.h"

namespace irvo {

// The fresh token is what makes two requests for the same key unequal, so onChange still fires for
// the second one.
SearchReveal SearchReveal::make(std::string key) { return SearchReveal {std::move(key), base::uuidString()}; }

ui::View SearchAnchor::body(ui::Context& cx) const
{
    using namespace ui;
    const bool on = lit.get();
    const auto& reveal = cx.env(searchReveal);
    // Drawn behind the row, 6 points beyond it on every side.
    View highlight = RoundedRectangle(8)
                         .fill(Color::accent().opacity(on ? 0.18 : 0))
                         .overlay(RoundedRectangle(8).strokeBorder(Color::accent().opacity(on ? 0.7 : 0), 1.5))
                         .padding(-6);
    base::RunLoop* loop = &cx.loop();
    return View(row)
        .scrollAnchor(key)
        .background(std::move(highlight))
        .onAppear([key = key, lit = lit, reveal, loop] { flashIfNeeded(reveal, key, lit, *loop); })
        .onChange(
            reveal,
            [key = key, lit = lit, loop](const std::optional<SearchReveal>&, const std::optional<SearchReveal>& now) {
                flashIfNeeded(now, key, lit, *loop);
            });
}

// Each matching request runs a flash of its own; a second one during a flash
// switches the same light, and nothing cancels either.
void SearchAnchor::flashIfNeeded(
    const std::optional<SearchReveal>& reveal, const std::string& key, ui::State<bool> lit, base::RunLoop& loop)
{
    // A row shown with no request, or with one for another key, stays dark.
    if (!reveal || reveal->key != key)
        return;
    auto flash = [](ui::State<bool> lit) -> base::Task<void> {
        (void)co_await base::sleepFor(base::seconds(lightDelay));
        ui::withAnimation(ui::Animation::spring(0.35, 0.7), [&lit] { lit.set(true); });
        (void)co_await base::sleepFor(base::seconds(litFor));
        ui::withAnimation(ui::Animation::easeOut(fadeOut), [&lit] { lit.set(false); });
    };
    base::launch(loop, flash(std::move(lit)));
}

ui::View searchAnchor(ui::View row, std::string key) { return SearchAnchor(std::move(row), std::move(key)); }

} // namespace irvo
