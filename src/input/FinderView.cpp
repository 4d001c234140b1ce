/*
 * Builds the Finder settings form from the FinderCutPaste and Permissions environment objects: a
 * header, a permission notice while Accessibility is not granted, three switches and a footer.
 * Each switch shows its property's current value. It writes back through the matching setter,
 * which also stores the value in the defaults.
 */
#include "input/FinderView.h"

#include "app/Localization.h"
#include "app/Page.h"
#include "app/Permissions.h"
#include "controls/NoticeRow.h"
#include "controls/PageFooter.h"
#include "controls/PageHeader.h"
#include "controls/SearchAnchor.h"
#include "input/FinderCutPaste.h"

namespace irvo {

using namespace ui;

namespace finder_view_detail {
    View switchRow(
        const char* title, const char* explanation, const base::Property<bool>& value, std::function<void(bool)> set)
    {
        auto label = VStack(
            {.alignment = HAlign::leading, .spacing = 2},
            {
                Text(L(title)),
                Text(L(explanation)).font(Font::caption()).foregroundStyle(Color::secondary()),
            });
        // The untranslated title is the search key, while the label shows its localized text.
        return searchAnchor(Toggle(std::move(label), Binding<bool>(value.get(), std::move(set))), title);
    }
}

View FinderView::body(Context& cx) const
{
    auto& finder = cx.env<FinderCutPaste>();
    auto& permissions = cx.env<Permissions>();
    const auto& statuses = permissions.statuses.get();
    auto accessibility = statuses.find(PermissionKind::accessibility);
    // A kind absent from the statuses counts as not granted.
    const bool granted = accessibility != statuses.end() && accessibility->second == PermissionStatus::granted;

    Children sections {Section({View(PageHeader(Page::finder))})};
    if (!granted) {
        // The button keeps the run loop and a weak reference to the store, so a tap after the
        // store is gone does nothing. The request runs as a task on that loop.
        base::RunLoop* loop = &cx.loop();
        std::weak_ptr<Permissions> weak = permissions.weak_from_this();
        sections.push_back(Section({HStack({
            NoticeRow("lock.fill", Color::orange(), L("Finder kısayolları için Erişilebilirlik izni gerekiyor.")),
            Spacer(),
            Button(
                L("İzin Ver…"),
                [loop, weak] {
                    if (auto store = weak.lock())
                        base::launch(*loop, store->request(PermissionKind::accessibility));
                })
                .id("allow"),
        })}));
    }
    sections.push_back(
        Section({
                    finder_view_detail::switchRow(
                        "⌘X ile kes, ⌘V ile taşı", "Kesilen dosyalar yapıştırıldıkları yere taşınır.", finder.isEnabled,
                        [&finder](bool on) { finder.setEnabled(on); }),
                    finder_view_detail::switchRow(
                        "Delete ile çöpe at", "Klavyedeki Delete (ya da fn ⌫) seçili dosyaları çöpe atar.",
                        finder.deleteToTrash, [&finder](bool on) { finder.setDeleteToTrash(on); }),
                    finder_view_detail::switchRow(
                        "Enter ile aç, F2 ile yeniden adlandır",
                        "Enter seçili öğeyi açar; ad düzenlenirken her zamanki gibi çalışır.", finder.enterOpens,
                        [&finder](bool on) { finder.setEnterOpens(on); }),
                })
            .disabled(!granted)
            .id("switches"));
    sections.push_back(PageFooter());
    return Form(std::move(sections));
}

} // namespace irvo
