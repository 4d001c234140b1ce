/*
 * Draws the toolbar search as a capsule that opens and closes through the isOpen binding and edits
 * the text binding, while its own focused state drives the field's keyboard focus. A tap opens it
 * and posts a delayed focus on the context's loop. Escape, the clear button and losing focus while
 * empty set the bindings back.
 */
#include "settings/ToolbarSearch.h"

#include "app/Localization.h"
#include "ui/Views.h"

namespace irvo {

ui::View ToolbarSearch::body(ui::Context& cx) const
{
    using namespace ui;
    const bool open = isOpen.get();
    const std::string current = text.get();
    Children items;
    // The magnifier dims to secondary once the field is open.
    items.push_back(SystemImage("magnifyingglass").foregroundStyle(open ? Color::secondary() : Color::primary()));
    if (open) {
        items.push_back(TextField(L("Ara"), text)
                            .textFieldStyle(TextFieldStyle::plain)
                            .focused(focused.binding())
                            .frame(Frame {.width = 170})
                            .onSubmit(onSubmit)
                            .onExitCommand([text = text, isOpen = isOpen] {
                                text.set("");
                                isOpen.set(false);
                            })
                            .transition(Transition::scaled(0.6, UnitPoint::leading()).combined(Transition::opacity())));
        items.push_back(
            Button(SystemImage("xmark.circle.fill").foregroundStyle(Color::tertiary()), [text = text] { text.set(""); })
                .buttonStyle(ButtonStyle::plain)
                .opacity(current.empty() ? 0 : 1)
                .transition(Transition::opacity()));
    }
    View background
        = open ? View(Capsule().fill(Color::quaternary().opacity(0.6))).transition(Transition::opacity()) : EmptyView();
    // A click anywhere on the capsule opens the field: it sets the flag, lets
    // the window react, then focuses the field once it exists.
    auto openField = [isOpen = isOpen, onOpen = onOpen, focused = focused, loop = &cx.loop()] {
        // A tap on an already open capsule does nothing, so a click into the field neither reopens
        // nor refocuses it.
        if (isOpen.get())
            return;
        isOpen.set(true);
        if (onOpen)
            onOpen();
        // Focus is set focusDelay (0.05 s) later, once the field has been built after isOpen
        // changed.
        loop->postAfter(base::seconds(focusDelay), [focused] { focused.set(true); });
    };
    return HStack({.spacing = 6}, std::move(items))
        .padding(Edges::horizontal, open ? 10 : 6)
        .frame(Frame {.height = 28})
        .background(std::move(background))
        .contentShape(Capsule())
        .onTapGesture(std::move(openField))
        .help(L("Ara"))
        .onChange(focused.get(), [text = text, isOpen = isOpen](bool, bool now) {
            // Runs on any change of focus; losing focus with text typed leaves the field open.
            if (!now && text.get().empty()) {
                text.set("");
                isOpen.set(false);
            }
        });
}

} // namespace irvo
