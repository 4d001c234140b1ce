/*
 * Builds the clipboard panel and its rows. `body` reads the history, panel state and menu actions
 * from the environment. It asks the history for at most `maxRows` matches of the query and copies
 * them into one shared list, which the paste, delete and scroll callbacks index by row. It then
 * lays out a header, the search field, the rows and key hints. Arrow keys or the pointer move the
 * selection, and Return or a click closes the panel before pasting. Each appearance or panel-open
 * notification clears the query, resets the selection to the top and refocuses the field.
 */
#include "clipboard/ClipboardPanelView.h"

#include "app/Localization.h"
#include "appkit/Desktop.h"
#include "base/NotificationCenter.h"
#include "base/RunLoop.h"
#include "base/Text.h"
#include "clipboard/ClipboardSearch.h"
#include "menu/PanelState.h"
#include "platform/Locale.h"
#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/Canvas.h"
#include "ui/ImageDecoder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string_view>

namespace irvo {

using namespace ui;

namespace clipboard_panel_detail {

    // The text trimmed, then cut to its first three lines and at most the
    // title's characters (whole UTF-8 sequences); only the start is trimmed of
    // a long text, the cut leaves nothing to show after it.
    std::string titleCut(std::string_view text)
    {
        // A text of only spaces, tabs and line breaks gives an empty title rather than a blank
        // row.
        const size_t begin = text.find_first_not_of(" \t\r\n");
        if (begin == std::string_view::npos)
            return {};
        text.remove_prefix(begin);
        size_t end = 0, characters = 0, breaks = 0;
        while (end < text.size() && characters < ClipRow::titleCharacters) {
            // A line break counts as a character like any other, but the third one ends the title
            // before it. For example, "  a\nb\nc\nd" stops with `end` at 5 and gives "a\nb\nc".
            if (text[end] == '\n' && ++breaks == 3)
                break;
            ++end;
            // Skips UTF-8 continuation bytes (10xxxxxx), so a multi-byte character counts once and
            // is never cut in half.
            while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
                ++end;
            ++characters;
        }
        // Only a text that fits whole is trimmed at its end too; a cut text keeps whatever stands
        // before the cut.
        if (end == text.size())
            return base::trimmed(std::string(text));
        return std::string(text.substr(0, end));
    }

    // The first preferred language, or "en" when there is no platform in the environment or it
    // lists none.
    std::string language(platform::Platform* platform)
    {
        if (platform) {
            auto languages = platform->locale.preferredLanguages();
            if (!languages.empty())
                return languages.front();
        }
        return "en";
    }

    std::string subtitle(const ClipItem& item, base::Date now, platform::Platform* platform)
    {
        // Record date minus now, so a record copied 90 seconds ago gives −90; the sign is passed
        // on to `relativeTime` as it is.
        const double age = std::chrono::duration<double>(item.date - now).count();
        std::string when = base::relativeTime(age, language(platform));
        return item.sourceApp ? *item.sourceApp + " · " + when : when;
    }

    // The picture in `bytes` (a PNG, or a JPEG), scaled to fill a 32-point
    // square at 2× and cut to it; a large one is averaged down as it is read,
    // never decoded whole. Empty when the bytes are no picture it can read
    // (not every app copies one), so that the row keeps its placeholder.
    Bitmap squareThumbnail(std::string_view bytes)
    {
        constexpr int side = 64;
        return ImageDecoder::thumbnail(bytes, side, 2).value_or(Bitmap());
    }

    // A decoded, square-cut copy of each image, made once: decoding a
    // screenshot on every rebuild of the list would stall typing. Entries go
    // with their images, and the history holds at most 15 of those.
    Bitmap thumbnail(const ClipItem::Image& image)
    {
        struct Entry {
            std::weak_ptr<const platform::PasteboardImage> source;
            Bitmap thumb;
        };
        // One function-local list shared by every row, searched linearly; it stays short because
        // dead entries are dropped at each call.
        static std::vector<Entry> cache;
        // Pruning before the look-up keeps the list no longer than the images still alive.
        std::erase_if(cache, [](const Entry& entry) { return entry.source.expired(); });
        // Matches by pointer identity, so two equal pictures held in separate image objects are
        // decoded separately.
        for (const auto& entry : cache)
            if (entry.source.lock() == image)
                return entry.thumb;
        Bitmap thumb = squareThumbnail(image->data);
        // A failed decode is cached too, so bytes that give no picture are not read again on the
        // next rebuild.
        cache.push_back({image, thumb});
        return thumb;
    }

    platform::AppIcon fileIcon(const ClipItem::Files& files, platform::Platform* platform)
    {
        // An empty file list still asks for an icon, for the root path. Without a platform the
        // icon is default-constructed.
        const std::filesystem::path path = files.empty() ? std::filesystem::path("/") : files.front();
        if (platform)
            return platform->workspace.icon(path);
        return {};
    }

    // Text records get a symbol tile, images their thumbnail or a photo tile, and anything else is
    // treated as files and drawn with the first file's icon.
    View preview(const ClipItem& item, platform::Platform* platform)
    {
        const auto square = RoundedRectangle(6);
        auto symbolTile = [&](const char* symbol) {
            return ZStack({square.fill(Color::primary().opacity(0.07)),
                           SystemImage(symbol).font(Font::system(13)).foregroundStyle(Color::secondary())})
                .frame(32, 32);
        };
        if (item.text())
            return symbolTile("text.alignleft");
        if (const auto* image = item.image()) {
            if (Bitmap thumb = thumbnail(*image))
                return Image(thumb).resizable().frame(32, 32).clipShape(square).id("thumbnail");
            return symbolTile("photo");
        }
        // The icon is looked up once, when the view is built, and the canvas only draws it to
        // whatever size it is given.
        return Canvas([icon = fileIcon(*item.files(), platform)](GraphicsContext& g, Size s) {
                   desktop::drawAppIcon(g.cairo(), Rect(0, 0, s.width, s.height), icon);
               })
            .frame(32, 32)
            .id("fileIcon");
    }

} // namespace clipboard_panel_detail

namespace cpd = clipboard_panel_detail;

// A one-off scan that keeps nothing between calls; the panel itself goes through the history's
// caching search.
std::vector<const ClipItem*> ClipboardPanelView::results(
    const std::vector<ClipItem>& items, std::string_view query, const std::string& language, size_t limit)
{
    return ClipboardSearch::scan(items, query, language, limit);
}

int ClipboardPanelView::moved(int selection, int step, size_t count)
{
    // The list never shows more than `maxRows`, so a larger count is capped. With 250 results the
    // last index is 99.
    const int n = int(std::min(count, maxRows));
    // With no rows the selection is left as it was; `pasteSelected` bounds-checks it anyway.
    if (n == 0)
        return selection;
    // Clamped, not wrapped: Up at 0 stays at 0, and Down at the last row stays there.
    return std::min(n - 1, std::max(0, selection + step));
}

View ClipboardPanelView::body(Context& cx) const
{
    auto& history = cx.env<ClipboardHistory>();
    auto& state = cx.env<PanelState>();
    const auto& actions = cx.env(menuActions);
    const auto& items = history.items();
    // Only the rows shown are looked for: the arrow keys stay within them.
    const auto shown = history.search(query.get(), cpd::language(cx.envIf<platform::Platform>()), maxRows);
    const int selected = selection.get();

    // The callbacks capture these copies rather than `this`, because they run after `body` has
    // returned.
    auto querySt = query;
    auto selectionSt = selection;
    auto focus = searchFocused;
    ClipboardHistory* store = &history;
    auto close = actions.close;
    // Close first, so that Command-V reaches the app in front.
    auto pasteItem = [store, close](const ClipItem& item) {
        close();
        store->paste(item);
    };
    // One copy of the rows' records, shared by the actions that need them.
    auto rowItems = std::make_shared<std::vector<ClipItem>>();
    for (size_t i = 0; i < shown.size() && i < maxRows; ++i)
        rowItems->push_back(*shown[i]);
    std::shared_ptr<const std::vector<ClipItem>> visibleItems = std::move(rowItems);
    const auto& visible = *visibleItems;
    auto pasteSelected = [visibleItems, selectionSt, pasteItem] {
        const int index = selectionSt.get();
        // The selection can outlast the list, for example 0 when nothing matches; Return then does
        // nothing.
        if (index < 0 || size_t(index) >= visibleItems->size())
            return;
        pasteItem((*visibleItems)[size_t(index)]);
    };
    auto reset = [querySt, selectionSt, focus, loop = &cx.loop()] {
        querySt.set(std::string());
        selectionSt.set(0);
        // Focus is set on a later turn of the run loop, not together with the query and selection.
        loop->post([focus] { focus.set(true); });
    };

    Children header {
        Button(
            SystemImage("chevron.left").font(Font::system(12, FontWeight::semibold)).frame(28, 28),
            [&state] { withAnimation(ui::Animation::spring(0.25, 0.85), [&] { state.mode.set(PanelMode::mixer); }); })
            .help(L("Miksere dön"))
            .id("back"),
        VStack(
            {.alignment = HAlign::leading, .spacing = 0},
            {
                Text(L("Pano Geçmişi")).font(Font::headline()),
                Text(base::format(Ln("%d öğe", int64_t(items.size())), {base::arg(int64_t(items.size()))}))
                    .font(Font::caption())
                    .foregroundStyle(Color::secondary())
                    .id("count"),
            }),
        Spacer(),
    };
    // Clear is offered only when there is something to clear.
    if (!items.empty())
        header.push_back(Button(L("Temizle"), [store] { store->clear(); })
                             .font(Font::system(12))
                             .foregroundStyle(Color::secondary())
                             .id("clear"));

    // The key handler captures the count from this build; `moved` caps it to the rows shown.
    const size_t count = shown.size();
    auto search = HStack(
                      {.spacing = 6},
                      {
                          SystemImage("magnifyingglass").foregroundStyle(Color::secondary()),
                          TextField(
                              L("Ara"),
                              Binding<std::string>(
                                  query.get(),
                                  [querySt, selectionSt](std::string text) {
                                      // Setting the same text again leaves the selection where it
                                      // is; only a real edit sends it back to the top.
                                      if (text == querySt.get())
                                          return;
                                      querySt.set(std::move(text));
                                      selectionSt.set(0);
                                  }))
                              .focused(Binding<bool>(searchFocused.get(), [focus](bool on) { focus.set(on); }))
                              .onKeyPress([selectionSt, count, pasteSelected](const KeyEvent& key) {
                                  // Arrow keys and Return are consumed here. Other keys return
                                  // false and go on to the field for typing.
                                  if (key.key == "Up" || key.key == "Down") {
                                      selectionSt.set(moved(selectionSt.get(), key.key == "Up" ? -1 : 1, count));
                                      return true;
                                  }
                                  if (key.key == "Return") {
                                      pasteSelected();
                                      return true;
                                  }
                                  return false;
                              })
                              .environment(ui::keys::arrowKeysLeaveField, true)
                              // The rounded field behind the row is its frame: no bezel or ring of its own.
                              .textFieldStyle(TextFieldStyle::plain)
                              .id("search"),
                      })
                      .padding({.top = 7, .leading = 10, .bottom = 7, .trailing = 10})
                      .background(RoundedRectangle(10).fill(Color::primary().opacity(0.07)));

    View list;
    // The same placeholder serves two cases: an empty history, and a query with no matches.
    if (visible.empty()) {
        list = VStack(
                   {.spacing = 6},
                   {
                       SystemImage("doc.on.clipboard").font(Font::title2()).foregroundStyle(Color::tertiary()),
                       Text(items.empty() ? L("Henüz bir şey kopyalanmadı") : L("Sonuç yok"))
                           .font(Font::caption())
                           .foregroundStyle(Color::secondary()),
                   })
                   .frame({.maxWidth = infinity})
                   .padding({.top = 24, .bottom = 24})
                   .id("empty");
    } else {
        Children rows;
        for (size_t i = 0; i < visible.size(); ++i) {
            const ClipItem& item = visible[i];
            // Rows are identified by record id. The callbacks capture the row index into the
            // shared copy, not the record.
            rows.push_back(View(ClipRow(
                                    item, int(i), int(i) == selected,
                                    [pasteItem, visibleItems, i] { pasteItem((*visibleItems)[i]); },
                                    [store, visibleItems, i] { store->remove((*visibleItems)[i]); }))
                               .onHover([selectionSt, shown = followed.get(), i](bool inside) {
                                   if (!inside)
                                       return;
                                   *shown = int(i);
                                   selectionSt.set(int(i));
                               })
                               .id(item.id));
        }
        // The rows' own height (titles take one or two lines), up to the cap;
        // a first guess until they have been laid out once.
        const double measured = rowsHeight.get();
        // Each row is guessed at 46 points plus 2 of spacing, without the spacing after the last.
        // For example, 3 rows give 3×48−2 = 142, while 10 rows give 478, which is capped to 380.
        const double guess = double(visible.size()) * (rowHeightGuess + 2) - 2;
        const double height = std::min(maxListHeight, measured > 0 ? measured : guess);
        auto rowsHeightSt = rowsHeight;
        list = ScrollReader([rows = std::move(rows), selected, visibleItems, rowsHeightSt,
                             shown = followed.get()](const ScrollProxy& proxy) {
                   // Scrolls only when the selection differs from the one last followed, then
                   // records it, so rebuilding the list does not scroll again.
                   if (selected != *shown && selected >= 0 && size_t(selected) < visibleItems->size()) {
                       *shown = selected;
                       proxy.scrollTo((*visibleItems)[size_t(selected)].id, ScrollAnchor::center, true);
                   }
                   // The measured height is stored for the next build, which then sizes the list
                   // by it instead of the guess.
                   return ScrollView(VStack({.spacing = 2}, rows).onGeometryChange([rowsHeightSt](Size size) {
                       rowsHeightSt.set(size.height);
                   }));
               })
                   .frame({.height = height})
                   .id("rows");
    }

    auto hint = [](const char* title, const char* symbol) {
        return Label(L(title), symbol).font(Font::system(10)).foregroundStyle(Color::tertiary());
    };
    // `reset` runs both on appearance and on each panel-open notification.
    return VStack(
               {.spacing = 10},
               {
                   HStack({.spacing = 8}, std::move(header)).padding({.leading = 4, .trailing = 4}),
                   search,
                   list,
                   HStack(
                       {.spacing = 12},
                       {hint("Seç", "arrow.up.arrow.down"), hint("Yapıştır", "return"), hint("Kapat", "escape")}),
               })
        .padding(12)
        .frame({.width = 340})
        .onAppear(reset)
        .onReceive(irvoPanelWillOpen, [reset](const base::Notification&) { reset(); });
}

// Text records are cut as `titleCut` does; images are named by their size; files by the first name
// and how many more.
std::string ClipRow::title(const ClipItem& item)
{
    if (const auto* text = item.text())
        return cpd::titleCut(*text);
    if (const auto* image = item.image())
        return base::format(
            L("Görsel · %d×%d"),
            {base::arg(int64_t(std::trunc((*image)->width))), base::arg(int64_t(std::trunc((*image)->height)))});
    // A record that is neither text nor image is taken to hold files.
    const auto& files = *item.files();
    // A hand-made file can hold an empty list; the row then names no file.
    if (files.empty())
        return L("Dosya");
    if (files.size() == 1)
        return files.front().filename().string();
    // The first file is named, and the rest are counted. With three files, `more` is 2.
    const auto more = int64_t(files.size() - 1);
    return base::format(
        Ln("%@ ve %d dosya daha", more), {base::arg(files.front().filename().string()), base::arg(more)});
}

View ClipRow::body(Context& cx) const
{
    // The hover callback captures this copy of the state, since it runs after `body` has returned.
    auto hover = hovering;
    platform::Platform* platform = cx.envIf<platform::Platform>();
    Children content {
        cpd::preview(item, platform),
        VStack(
            {.alignment = HAlign::leading, .spacing = 2},
            {
                Text(title(item)).font(Font::system(12)).lineLimit(2).truncationMode(TruncationMode::tail).id("title"),
                Text(cpd::subtitle(item, cx.loop().clock().now(), platform))
                    .font(Font::system(10))
                    .foregroundStyle(Color::secondary())
                    .lineLimit(1)
                    .id("subtitle"),
            })
            // The texts take the row up to the delete button, not a share of it.
            .layoutPriority(1),
        Spacer(4),
    };
    // The delete button exists only while the pointer is over the row, so the texts can take the
    // full width otherwise.
    if (hovering.get())
        content.push_back(Button(SystemImage("xmark.circle.fill").foregroundStyle(Color::secondary()), onDelete)
                              .help(L("Geçmişten sil"))
                              .id("delete"));
    // Only the selected row gets a background: the accent color at a quarter opacity.
    return HStack({.alignment = VAlign::center, .spacing = 10}, std::move(content))
        .padding({.top = 7, .leading = 8, .bottom = 7, .trailing = 8})
        .background(RoundedRectangle(10).fill(isSelected ? Color::accent().opacity(0.25) : Color::clear()))
        .onTapGesture(onPaste)
        .onHover([hover](bool inside) { hover.set(inside); });
}

} // namespace irvo
