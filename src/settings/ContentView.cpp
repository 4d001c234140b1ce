/*
 * Builds the settings window: a sidebar of pages and search hits beside a scrolling detail page
 * with a search field in the toolbar. The navigation state lives in `State` members whose copies
 * are captured by the callbacks, so a sidebar pick, a submitted search, a clicked hit and an
 * open-page notification all write the same selection. Opening a hit sets the page and a reveal
 * request; the detail's scroll reader runs `revealStep` as a task keyed on that request. Both the
 * sidebar and the page are keyed on the language, so choosing another language rebuilds them.
 */
#include "settings/ContentView.h"

#include "app/AppLanguage.h"
#include "app/AppTheme.h"
#include "app/LanguageStore.h"
#include "app/ThemeStore.h"
#include "platform/Platform.h"
#include "settings/SettingsPages.h"
#include "settings/Sidebar.h"
#include "settings/ToolbarSearch.h"
#include "ui/Views.h"

namespace irvo {

namespace content_view_detail {

    // The language in use, read so that a choice rebuilds the reader.
    std::string languageIdentity(ui::Context& cx)
    {
        // Reading `revision` subscribes this build to the store, so a language choice reruns
        // `body` even though the returned value comes from `AppLanguage::current`.
        if (auto* languages = cx.envIf<LanguageStore>())
            (void)languages->revision.get();
        return std::string(AppLanguage::current().rawValue());
    }

    // Until the first run has chosen both, the setup overlay covers the window.
    bool needsSetup(ui::Context& cx)
    {
        // Both revisions are read so that choosing either a language or a theme re-evaluates
        // whether the overlay still shows.
        if (auto* languages = cx.envIf<LanguageStore>())
            (void)languages->revision.get();
        if (auto* themes = cx.envIf<ThemeStore>())
            (void)themes->revision.get();
        platform::Platform* platform = cx.envIf<platform::Platform>();
        // Without a platform there are no defaults to check, so no overlay shows.
        return platform
            && (!AppLanguage::chosen(platform->defaults).has_value()
                || !AppTheme::chosen(platform->defaults).has_value());
    }

} // namespace content_view_detail

void ContentView::open(
    const ui::State<std::optional<Page>>& selection, const ui::State<std::optional<SearchReveal>>& reveal,
    const SearchResult& result)
{
    // The reveal is replaced on every open; a page hit sets it to none, so a request left from an
    // earlier setting hit cannot scroll the newly shown page.
    selection.set(result.page);
    if (result.setting)
        reveal.set(SearchReveal::make(std::string(result.setting->title)));
    else
        reveal.set(std::nullopt);
}

base::Task<void> ContentView::revealStep(ui::ScrollProxy proxy, std::optional<SearchReveal> request)
{
    // An empty request, as after a page-only hit, ends the task at once without waiting.
    if (!request)
        co_return;
    (void)co_await base::sleepFor(base::seconds(revealDelay));
    proxy.scrollToAnchor(request->key, ui::ScrollAnchor::center, true);
}

ui::View ContentView::body(ui::Context& cx) const
{
    using namespace ui;
    using namespace content_view_detail;
    const std::string language = languageIdentity(cx);
    auto openResult
        = [selection = selection, reveal = reveal](const SearchResult& result) { open(selection, reveal, result); };
    // The language string as identity makes the sidebar a new view after a language change, so its
    // labels are rebuilt rather than reused.
    View sidebar = View(Sidebar(selection.binding(), query.get(), openResult)).id(language);
    // `needsSetup` is true only when a platform is present, so the overlay branch always has one
    // to pass to `env`.
    View overlay = needsSetup(cx)
        ? SettingsPages::setupOverlay(cx.env<platform::Platform>()).transition(Transition::opacity())
        : EmptyView();
    return SplitView(
               std::move(sidebar), detail(language, OfferedPages::of(cx.envIf<platform::Platform>())),
               SplitOptions {.columnVisibility = columns.binding(), .sidebarWidth = 230})
        .overlay(std::move(overlay))
        .onReceive(Page::openPageNotification, [selection = selection](const base::Notification& notification) {
            // A notification whose object is not a `Page` is ignored.
            if (const Page* page = notification.objectAs<Page>())
                selection.set(*page);
        });
}

ui::View ContentView::detail(const std::string& language, OfferedPages offered) const
{
    using namespace ui;
    // A cleared selection falls back to the Mixer page.
    const Page page = selection.get().value_or(Page::mixer);
    const std::optional<SearchReveal> request = reveal.get();
    // Every open and every change made through the field animates.
    Binding<bool> isOpen(
        [searching = searching] { return searching.get(); },
        [searching = searching](bool open) {
            withAnimation(Animation::spring(0.45, 0.7), [&] { searching.set(open); });
        });
    // The hits show in the sidebar: bring it back when the field opens.
    auto onOpen = [columns = columns] {
        if (columns.get() == ColumnVisibility::detailOnly)
            withAnimation(Animation::standard(), [&] { columns.set(ColumnVisibility::all); });
    };
    // Submitting the field opens the first hit for the current query among the offered pages; with
    // no hits nothing changes.
    auto onSubmit = [query = query, selection = selection, reveal = reveal, offered = std::move(offered)] {
        auto results = SearchResults(query.get(), offered);
        if (!results.empty())
            open(selection, reveal, results.front());
    };
    View content = ScrollReader([page, request, language](const ScrollProxy& proxy) -> View {
        // The page keys on the language; the reveal step sits above it, so a
        // language change rebuilds the page without revealing again.
        return VStack({.spacing = 0}, {SettingsPages::view(page).id(language)})
            .environment(searchReveal, request)
            .task(request, [proxy, request] { return revealStep(proxy, request); });
    });
    return std::move(content)
        .navigationTitle(page.title())
        .frame(Frame {.minWidth = 640, .minHeight = 600})
        .toolbar({ToolbarItem(
            View(ToolbarSearch(query.binding(), std::move(isOpen), std::move(onOpen), std::move(onSubmit))),
            ToolbarPlacement::primaryAction)});
}

} // namespace irvo
