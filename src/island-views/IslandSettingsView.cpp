/*
 * Builds the Island settings form from the NotchIsland in the environment. Every switch reads its
 * value from the island and writes back through a setter captured with a plain pointer, so the
 * page keeps no state. The main section is disabled without a notched screen. The permission and
 * apps sections are also disabled while the island is off. Pinned apps reorder by vertical drag,
 * which destination turns into an offset for the island's move. Adding goes through a modal open
 * panel.
 */
#include "island-views/IslandSettingsView.h"

#include "app/Localization.h"
#include "app/Page.h"
#include "base/Text.h"
#include "controls/NoticeRow.h"
#include "controls/PageFooter.h"
#include "controls/PageHeader.h"
#include "controls/SearchAnchor.h"
#include "island-views/IslandControls.h"
#include "island/NotchIsland.h"
#include "platform/OpenPanels.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/Views.h"

#include <algorithm>
#include <cmath>

namespace irvo {

using namespace ui;

namespace island_settings_detail {
    View caption(const std::string& text)
    {
        return Text(text).font(Font::caption()).foregroundStyle(Color::secondary());
    }

    // A switch titled by two lines; `key` is its search anchor (untranslated).
    View switchRow(const char* key, const char* detail, Binding<bool> isOn)
    {
        // Title and detail are translated for display. The untranslated key stays the row's id and
        // search anchor, so both are the same in any language.
        auto label = VStack({.alignment = HAlign::leading, .spacing = 2}, {Text(L(key)), caption(L(detail))});
        return searchAnchor(Toggle(std::move(label), std::move(isOn)).id(std::string(key)), key);
    }

    View pinnedRow(NotchIsland& island, const std::filesystem::path& app, size_t offset, size_t count)
    {
        // The remove button and the drag handler run after body returns, so they hold this pointer
        // rather than the reference.
        NotchIsland* owner = &island;
        auto icon = island.platform().workspace.icon(app);
        auto remove
            = Button(
                  SystemImage("minus.circle.fill").foregroundColor(Color::red()), [owner, app] { owner->remove(app); })
                  .buttonStyle(ButtonStyle::plain)
                  .help(L("Kaldır"));
        return HStack(
                   {.alignment = VAlign::center, .spacing = 10},
                   {
                       IslandIcon::view(icon).frame(22, 22),
                       Text(IslandSettingsView::appName(app)),
                       Spacer(),
                       std::move(remove),
                   })
            .contentShape(Rectangle())
            .gesture(DragGesture {
                .onEnded =
                    [owner, offset, count](const DragValue& drag) {
                        // A row of zero or negative height would break the division below, so such
                        // a drag is ignored.
                        if (drag.size.height <= 0)
                            return;
                        // The drag in whole rows, rounded: 1.6 row heights down gives 2, while
                        // -0.4 gives 0 and moves nothing.
                        const long rows = std::lround(drag.translation.y / drag.size.height);
                        if (rows != 0)
                            owner->move({offset}, IslandSettingsView::destination(offset, rows, count));
                    }})
            .id(app.string());
    }
}

std::string IslandSettingsView::appName(const std::filesystem::path& app)
{
    // Every ".app" occurrence is erased, not only the suffix. For example, "My.app.Tool.app"
    // becomes "My.Tool".
    std::string name = app.filename().string();
    for (size_t at; (at = name.find(".app")) != std::string::npos;)
        name.erase(at, 4);
    return name;
}

size_t IslandSettingsView::destination(size_t offset, long rows, size_t count)
{
    // Moving down lands after the row passed; moving up, before it.
    const long target = rows > 0 ? long(offset) + rows + 1 : long(offset) + rows;
    return size_t(std::clamp(target, 0L, long(count)));
}

void IslandSettingsView::addApps(NotchIsland& island)
{
    // Only applications may be chosen, several at once, starting in /Applications.
    platform::OpenPanelOptions options {
        .allowedContentTypes = {"com.apple.application"},
        .allowsMultipleSelection = true,
        .directory = "/Applications",
        .prompt = L("Ekle"),
    };
    // An empty result pins nothing.
    if (auto chosen = island.platform().openPanels.runModal(options))
        island.add(*chosen);
}

View IslandSettingsView::body(Context& cx) const
{
    namespace detail = island_settings_detail;
    auto& island = cx.env<NotchIsland>();
    NotchIsland* owner = &island;
    // True when any screen has a notch. This gates every section after the header.
    const bool notched = NotchIsland::notchedScreen(island.platform().screens).has_value();
    const bool enabled = island.isEnabled();

    // The header comes first. The notice follows it only when no screen has a notch.
    Children sections {Section({View(PageHeader(Page::island))})};
    if (!notched)
        sections.push_back(Section({View(NoticeRow(
            "info.circle.fill", Color::blue(),
            L("Bu Mac'in ekranında çentik yok. Dynamic Island yalnızca çentikli ekranlarda görünür.")))}));

    sections.push_back(
        Section(
            {
                detail::switchRow(
                    "Dynamic Island", "Çentiğin üzerine gelince açılır; boştayken görünmez.",
                    Binding<bool>(enabled, [owner](bool on) { owner->isEnabled = on; })),
                detail::switchRow(
                    "Çalan müziği göster",
                    "Spotify ya da Müzik arka plandayken kapak ve ses dalgası görünür; tıklayınca oynatıcı "
                    "açılır.",
                    Binding<bool>(island.showsMusic(), [owner](bool on) { owner->showsMusic = on; })),
                detail::switchRow(
                    "Siri", "Siri açılınca çentikten sıvı cam bir damla akar; ışığı sesle oynar, cevabı içinde yazar.",
                    Binding<bool>(island.showsSiri(), [owner](bool on) { owner->showsSiri = on; })),
            })
            .disabled(!notched)
            .id(std::string("main")));

    // The permission and apps sections need both a notch and the island switched on.
    const bool featuresOff = !notched || !enabled;
    sections.push_back(
        Section(
            L("İzin Gerektirenler"),
            {
                detail::switchRow(
                    "İndirmeler ve AirDrop",
                    "İndirme ve AirDrop ilerlemesi çentikte görünür. İndirilenler klasörü izni ister.",
                    Binding<bool>(island.transfersEnabled(), [owner](bool on) { owner->setTransfers(on); })),
                detail::switchRow(
                    "Spotify'da ileri ve geri sarma",
                    "Oynatıcıdaki çubukla şarkıda gezinilir. Spotify'ı denetleme izni ister.",
                    Binding<bool>(island.seekEnabled(), [owner](bool on) { owner->setSeek(on); })),
            })
            .disabled(featuresOff)
            .id(std::string("permissions")));

    const auto& pinned = island.pinned();
    Children rows;
    // Each row gets its offset and the total so its drag can compute a destination.
    for (size_t i = 0; i < pinned.size(); ++i)
        rows.push_back(detail::pinnedRow(island, pinned[i], i, pinned.size()));
    if (pinned.empty())
        rows.push_back(Text(L("Henüz uygulama yok.")).foregroundStyle(Color::secondary()));
    rows.push_back(HStack({
        Spacer(),
        Button(L("Uygulama Ekle…"), [owner] { addApps(*owner); })
            .disabled(pinned.size() > size_t(pinnedLimit - 1))
            .id(std::string("add")),
    }));
    // The anchor marks the section's title: around the whole section it
    // would make the form box the section as a row of another one.
    sections.push_back(Section(
                           searchAnchor(Text(L("Uygulamalar")), "Uygulamalar"), std::move(rows),
                           detail::caption(base::format(
                               L("Çentiğin üzerine gelince iki yanında görünür. En çok %d uygulama; sürükleyerek "
                                 "sıralayın."),
                               {base::arg(pinnedLimit)})))
                           .disabled(featuresOff)
                           .id(std::string("apps")));
    // The footer closes the form after all sections.
    sections.push_back(PageFooter());
    return Form(std::move(sections));
}

} // namespace irvo
