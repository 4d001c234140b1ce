/*
 * Builds the clipboard settings page from the `ClipboardHistory` and `ShortcutCenter` environment
 * objects. It shows a capture toggle, the shortcut toggle and the limit picker, each wrapped in a
 * search anchor, then the stored count and a destructive clear button. The shortcut and limit
 * controls are disabled while capture is off, and the clear button is disabled while the history
 * is empty. Clearing goes through `askToClear`, which keeps the open alert in the view's
 * `confirmClear` state and empties the history only on the alert's first button.
 */
#include "clipboard/ClipboardSettingsView.h"

#include "app/Localization.h"
#include "app/Page.h"
#include "appkit/Alert.h"
#include "clipboard/ClipboardHistory.h"
#include "controls/PageFooter.h"
#include "controls/PageHeader.h"
#include "controls/SearchAnchor.h"
#include "input/ShortcutCenter.h"

#include <array>

namespace irvo {

using namespace ui;

namespace clipboard_settings_detail {

    // These are the picker's only choices. Each row is tagged with its own value, so the `int64_t`
    // binding to `history.limit()` selects the row whose tag is equal to it.
    constexpr std::array<int64_t, 4> limits {25, 50, 100, 200};

    View caption(const std::string& text)
    {
        return Text(text).font(Font::caption()).foregroundStyle(Color::secondary());
    }

    // Asks first; "Sil" empties the history, cancelling keeps it.
    void askToClear(platform::Platform* platform, ClipboardHistory& history, State<std::shared_ptr<Alert>> dialog)
    {
        // With no platform, no alert can be built, so the click does nothing and the history stays
        // as it is.
        if (!platform)
            return;
        auto alert = std::make_shared<Alert>(*platform);
        alert->messageText = L("Pano geçmişi silinsin mi?");
        alert->alertStyle = AlertStyle::warning;
        alert->addButton(L("Sil"), ButtonRole::destructive);
        alert->addButton(L("Vazgeç"), ButtonRole::cancel);
        // The page's state owns the open alert; the answer reaches that state
        // weakly, so an alert left open when the page goes away is released
        // with it (and its window closed) instead of keeping itself alive.
        using Held = base::Property<std::shared_ptr<Alert>>;
        // The state's storage box is reached only through this weak pointer, so the alert's
        // callback never keeps the page's state alive.
        std::weak_ptr<Held> held = std::static_pointer_cast<Held>(dialog.storage());
        // The callback dereferences this address when the alert is answered, so it relies on the
        // history still existing at that point.
        ClipboardHistory* store = &history;
        alert->beginModal([store, held](AlertResult result) {
            // The destructive button was added first, so only it clears; the cancel button leaves
            // every item in place.
            if (result.isFirstButton())
                store->clear();
            // Resetting the state drops the page's hold on the alert, but only if that state still
            // exists.
            if (auto box = held.lock())
                box->set(nullptr);
        });
        // Holding the alert in the page's state is what keeps it alive while it is open.
        dialog.set(std::move(alert));
    }

} // namespace clipboard_settings_detail

View ClipboardSettingsView::body(Context& cx) const
{
    namespace detail = clipboard_settings_detail;
    auto& history = cx.env<ClipboardHistory>();
    auto& shortcuts = cx.env<ShortcutCenter>();
    // These values are read once per body evaluation. `count` drives both the count label and
    // whether the clear button is enabled.
    const bool enabled = history.isEnabled();
    const size_t count = history.items().size();

    auto captureLabel = VStack(
        {.alignment = HAlign::leading, .spacing = 2},
        {
            Text(L("Pano geçmişini kaydet")),
            detail::caption(L("Parola yöneticilerinin gizli işaretlediği içerikler kaydedilmez.")),
        });
    // The anchor is given the label's source string without `L`, while the toggle shows the
    // localized text.
    auto capture = searchAnchor(
        Toggle(std::move(captureLabel), Binding<bool>(enabled, [&history](bool on) { history.setEnabled(on); }))
            .id("capture"),
        "Pano geçmişini kaydet");

    // This toggle is disabled while capture is off, but it keeps showing the shortcut's stored
    // state.
    auto shortcut = searchAnchor(
        Toggle(
            HStack({Text(L("⌘⇧V ile göster")), Spacer()}),
            Binding<bool>(
                shortcuts.isEnabled(Shortcut::clipboardHistory),
                [&shortcuts](bool on) { shortcuts.setEnabled(on, Shortcut::clipboardHistory); }))
            .disabled(!enabled)
            .id("shortcut"),
        "⌘⇧V ile göster");

    Children choices;
    for (int64_t value : detail::limits)
        choices.push_back(Text(std::to_string(value)).tag(value));
    auto limit = searchAnchor(
        Picker(
            L("Saklanacak öğe sayısı"),
            Binding<int64_t>(history.limit(), [&history](int64_t value) { history.setLimit(value); }),
            std::move(choices))
            .disabled(!enabled)
            .id("limit"),
        "Saklanacak öğe sayısı");

    // `body` is const, so a copy of the state handle is captured, letting the button's closure set
    // the alert.
    State<std::shared_ptr<Alert>> dialog = confirmClear;
    ClipboardHistory* store = &history;
    auto clear = Button(
                     L("Temizle…"), ButtonRole::destructive,
                     [store, dialog, platform = cx.envIf<platform::Platform>()] {
                         detail::askToClear(platform, *store, dialog);
                     })
                     .disabled(count == 0)
                     .id("clear");

    return Form({
        Section({View(PageHeader(Page::clipboard))}),
        Section(
            View(), {capture, shortcut, limit},
            detail::caption(L("⌘⇧V ile geçmişi açın, yazarak arayın, ↩ ile yapıştırın. Görseller yalnızca Irvo "
                              "açıkken tutulur."))),
        Section({
            LabeledContent(L("Kayıtlı öğe"), Text(std::to_string(count)).foregroundStyle(Color::secondary()))
                .id("count"),
            LabeledContent(L("Geçmiş"), clear),
        }),
        PageFooter(),
    });
}

} // namespace irvo
