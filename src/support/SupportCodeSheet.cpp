/*
 * Builds the support code sheet: a header, the six code boxes inside a shake, the last join error,
 * three notes and the Cancel and Confirm buttons. Key presses on the boxes become
 * SupportCodeEntry::KeyPress values handed to the shared entry, which owns the code, error,
 * working flag and shake count; the sheet only reads those properties and redraws from them. On
 * appear the sheet points the entry's onJoined at the environment's dismiss action and onRejected
 * at refocusing the boxes, so those callbacks are set only after the first appearance. Shake
 * replays a swing each time its amount changes, and CodeBoxes marks the box that takes the next
 * character.
 */
#include "support/SupportCodeSheet.h"

#include "app/Localization.h"
#include "appkit/Sheet.h"
#include "base/RunLoop.h"
#include "controls/SettingsIcon.h"
#include "platform/Pasteboard.h"
#include "platform/Platform.h"
#include "support/SupportSession.h"
#include "ui/Animation.h"
#include "ui/Views.h"

#include <cmath>
#include <numbers>

namespace irvo {

namespace support_code_sheet_detail {
    using namespace ui;

    // The number of boxes, and also the exact code length that enables Confirm.
    constexpr size_t positions = 6;

    // Maps the event's key name to the entry's key kinds. Letters and every other name become
    // other and reach the entry through the event's characters instead.
    SupportCodeEntry::Key keyOf(const KeyEvent& key)
    {
        using Key = SupportCodeEntry::Key;
        if (key.key == "Backspace")
            return Key::deleteBackward;
        if (key.key == "Delete")
            return Key::forwardDelete;
        if (key.key == "Return")
            return Key::returnKey;
        if (key.key == "Escape")
            return Key::escape;
        if (key.key == "Tab")
            return Key::tab;
        return Key::other;
    }

    View bullet(const char* symbol, const std::string& text) { return Label(text, symbol); }
}

// One whole step of amount covers 4π, two full sine periods that start and end at 0. For example,
// 2.125 gives 8·sin(8.5π) = 8 points and 2.375 gives −8.
double Shake::offset(double amount) { return 8 * std::sin(4 * std::numbers::pi * amount); }

ui::View Shake::body(ui::Context& cx) const
{
    using namespace ui;
    // The values are copied out of the states so the timeline closure draws from this body's
    // snapshot.
    const double target = amount;
    const double start = from.get();
    const auto began = started.get();
    // The schedule ticks 60 times a second only while a swing has a start time, so there is no
    // redraw at rest.
    View shaken = TimelineView(
        TimelineSchedule::animation(1.0 / 60, !began),
        [target, start, began, content = content](const TimelineContext& now) {
            double shown = target;
            if (began) {
                // t is the fraction of the 0.4 s swing that has passed. From 2 to 3, 0.05 s in
                // gives t = 0.125, shown = 2.125, an offset of 8 points.
                const double t = base::toSeconds(now.uptime - *began) / duration;
                // From t ≥ 1 on, the target itself is shown. max guards a t below 0 while the
                // clock is still before the start.
                if (t < 1)
                    shown = start + (target - start) * std::max(0.0, t);
            }
            return content.offset(offset(shown), 0);
        });
    base::RunLoop* loop = &cx.loop();
    // On each change of amount, the old amount becomes the start and the current uptime the start
    // time, which resumes the timeline.
    return std::move(shaken).onChange(amount, [from = from, started = started, loop](double old, double) {
        const auto now = loop->clock().uptime();
        from.set(old);
        started.set(now);
        // Stop redrawing once the swing is over.
        loop->postAfter(base::seconds(duration), [started, now] {
            // A newer change replaces started with a later time, so this check keeps that newer
            // swing's timer from being cut short by the older one.
            if (started.get() == now)
                started.set(std::nullopt);
        });
    });
}

ui::View Caret::body(ui::Context&) const
{
    using namespace ui;
    return RoundedRectangle(1, true)
        .fill(Color::accent())
        .frame(2, 24)
        .opacity(visible.get() ? 1 : 0)
        .onAppear([visible = visible] {
            // The change to false runs inside a forever-repeating 0.5 s ease-in-out animation, so
            // the opacity keeps fading between 1 and 0 with no further state changes.
            withAnimation(Animation::easeInOut(0.5).repeatForever(true), [&] { visible.set(false); });
        });
}

bool CodeBoxes::isActive(size_t position) const
{
    // The active box is the one the next character fills, capped at the last index. With "AB" it
    // is box 2; with six characters box 5 stays active. No box is active without focus.
    return focused && position == std::min(code.size(), support_code_sheet_detail::positions - 1);
}

ui::View CodeBoxes::box(size_t position, std::optional<char> character, bool active) const
{
    using namespace ui;
    auto shape = RoundedRectangle(10);
    // Invalid outranks active, so every box keeps a red border while an error is shown.
    const Color border = invalid ? Color::red().opacity(0.8)
        : active                 ? Color::accent()
                                 : Color::primary().opacity(0.12);
    View content = EmptyView();
    // A filled box shows its character with a fade-and-scale transition, the active empty box
    // shows the caret, and other empty boxes stay blank.
    if (character)
        content = Text(std::string(1, *character))
                      .font(Font::system(24, FontWeight::semibold, FontDesign::monospaced))
                      .transition(Transition::opacity().combined(Transition::scaled(0.5)));
    else if (active)
        content = Caret();
    return ZStack({
                      shape.fill(Color::primary().opacity(0.06)),
                      shape.strokeBorder(border, active || invalid ? 2 : 1),
                      std::move(content),
                  })
        .frame(42, 52)
        .scaleEffect(active ? 1.04 : 1)
        .animation(Animation::easeOut(0.15), active)
        .id(int(position));
}

ui::View CodeBoxes::body(ui::Context&) const
{
    using namespace ui;
    Children row;
    for (size_t i = 0; i < support_code_sheet_detail::positions; ++i) {
        // The dash goes in before box index 3, between the third and fourth boxes.
        if (i == 3)
            row.push_back(RoundedRectangle(1).fill(Color::tertiary()).frame(10, 2));
        row.push_back(box(i, i < code.size() ? std::optional<char>(code[i]) : std::nullopt, isActive(i)));
    }
    // The spring is keyed on the code, so every typed or deleted character animates the row.
    return HStack({.spacing = 8}, std::move(row)).animation(Animation::spring(0.25, 0.7, 0), code);
}

ui::View SupportCodeSheet::body(ui::Context& cx) const
{
    using namespace ui;
    using namespace support_code_sheet_detail;
    SupportSession& session = cx.env<SupportSession>();
    auto dismiss = cx.env(dismissSheet);
    // The closures below capture this shared pointer, so they keep acting on the same entry after
    // body returns.
    auto model = entry.get();
    const std::string& code = model->code.get();
    const auto error = model->error.get();
    const bool working = model->working.get();
    auto focus = focused.binding();
    // This runs after the entry has handled a key or Confirm, so it sees whether a join has just
    // started.
    auto blurWhileJoining = [model, focus] {
        if (model->working.peek())
            focus.set(false); // the boxes take no focus during a join
    };

    Children column {
        View(SettingsIcon("lifepreserver.fill", Color::red(), 52)),
        VStack(
            {.alignment = HAlign::center, .spacing = 6},
            {Text(L("Destek Modunu Aç")).font(Font::title3()).fontWeight(FontWeight::semibold),
             Text(L("Irvo Destek'in sana verdiği 6 haneli kodu yaz."))
                 .foregroundColor(Color::secondary())
                 .multilineTextAlignment(TextAlignment::center)}),
        View(Shake(model->shakes.get(), CodeBoxes(code, focus.get(), error.has_value())))
            .contentShape(Rectangle())
            .focusable(!working)
            .focused(focus)
            .onTapGesture([focus] { focus.set(true); })
            .onKeyPress(
                [model, &session, blurWhileJoining, platform = cx.envIf<platform::Platform>()](const KeyEvent& key) {
                    SupportCodeEntry::KeyPress press {
                        keyOf(key), key.characters, has(key.modifiers, KeyModifiers::command)};
                    // The pasteboard is read only for ⌘V and only when a platform is in the
                    // environment; a missing string becomes empty text.
                    if (press.command && base::lowercased(key.characters) == "v")
                        if (platform)
                            press.pasteboard = platform->pasteboard.string().value_or("");
                    const bool handled = model->handleKey(press, session);
                    blurWhileJoining();
                    return handled;
                })
            .opacity(working ? 0.5 : 1)
            .id("supportCodeBoxes"),
    };
    // The error line exists only while the entry holds an error.
    if (error)
        column.push_back(Text(*error)
                             .font(Font::callout())
                             .foregroundColor(Color::red())
                             .multilineTextAlignment(TextAlignment::center));
    column.push_back(
        VStack(
            {.alignment = HAlign::leading, .spacing = 8},
            {bullet(
                 "slider.horizontal.3", L("Destek ekibi 30 dakika boyunca Irvo'nun ayarlarını görüp değiştirebilir.")),
             bullet("hand.raised", L("Sürüm değiştirme, tanılama ve sıfırlama önce sana sorulur.")),
             bullet("xmark.circle", L("Destek sayfasından ya da menü çubuğundan istediğin an sonlandırabilirsin."))})
            .font(Font::callout())
            .foregroundColor(Color::secondary())
            .frame(Frame {.maxWidth = infinity, .alignment = Alignment::leading()}));
    Children buttons {
        Button(
            L("Vazgeç"),
            [dismiss] {
                // The dismiss action from the environment may be empty, and calling it is then
                // skipped.
                if (dismiss)
                    dismiss();
            })
            .keyboardShortcut(KeyboardShortcut::cancelAction),
        Spacer(),
    };
    if (working)
        buttons.push_back(ProgressView().controlSize(ControlSize::small));
    buttons.push_back(Button(
                          L("Onayla"),
                          [model, &session, blurWhileJoining] {
                              model->confirm(session);
                              blurWhileJoining();
                          })
                          .keyboardShortcut(KeyboardShortcut::defaultAction)
                          .disabled(code.size() != positions || working));
    column.push_back(HStack(std::move(buttons)));
    return VStack({.alignment = HAlign::center, .spacing = 18}, std::move(column))
        .padding(24)
        .frame(Frame {.width = 400})
        .onAppear([model, focus, dismiss] {
            // A successful join closes the sheet through the same action as Cancel.
            model->onJoined = dismiss;
            model->onRejected = [focus] { focus.set(true); };
            focus.set(true);
        });
}

} // namespace irvo
