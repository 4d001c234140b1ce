/*
 * Paints fixed, made-up contents into an app window's content rect with cairo. The painter is
 * chosen by the window's owner name, and a separate video-site page is chosen by its title.
 * drawAppContent sends look.ownerName to one painter in appcontent_detail. Each painter fills the
 * whole rect, lays out rows from the top down, and stops a list once the next row would pass the
 * rect's bottom edge. All painters share small helpers built on chrome's rounded-rect and label
 * drawing. Painters that clip wrap the clip in cairo_save/cairo_restore, so the caller's clip is
 * back in place afterwards.
 */
#include "appkit/AppWindowContent.h"

#include "appkit/WindowChrome.h"
#include "ui/Symbols.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace irvo::ui::desktop {

namespace appcontent_detail {
    // A rounded fill with radius 0, so a plain rectangle in colour c.
    void fill(cairo_t* cr, const Rect& r, const Color& c) { chrome::fillRounded(cr, r, 0, c); }
    using chrome::fillRounded;

    // Opens a fresh path first, so a path left over from an earlier call isn't filled together
    // with the disc.
    void circle(cairo_t* cr, Point centre, double radius, const Color& c)
    {
        cairo_new_path(cr);
        cairo_arc(cr, centre.x, centre.y, radius, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
        cairo_fill(cr);
    }

    // Without `vertical` the gradient runs diagonally from the rect's top-left corner to its
    // bottom-right corner; with it, it runs straight down. The pattern is released once the fill
    // has been made.
    void gradient(cairo_t* cr, const Rect& r, double radius, const Color& from, const Color& to, bool vertical = false)
    {
        cairo_pattern_t* p = vertical ? cairo_pattern_create_linear(r.x, r.y, r.x, r.maxY())
                                      : cairo_pattern_create_linear(r.x, r.y, r.maxX(), r.maxY());
        cairo_pattern_add_color_stop_rgba(p, 0, from.r, from.g, from.b, from.a);
        cairo_pattern_add_color_stop_rgba(p, 1, to.r, to.g, to.b, to.a);
        cairo_new_path(cr);
        chrome::roundedRect(cr, r, radius);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
    }

    // A sidebar of `width` beside the main area, with the hairline between them.
    std::pair<Rect, Rect> sidebarSplit(cairo_t* cr, const Rect& r, double width, bool dark, const Color& lightSidebar)
    {
        // Example: r.width 600 and width 220 give main at r.x + 220, 380 wide. The hairline sits
        // on the sidebar's last column (x + 219), inside the sidebar rather than over main.
        const Rect side(r.x, r.y, width, r.height);
        const Rect main(side.maxX(), r.y, r.width - width, r.height);
        fill(cr, side, dark ? Color(0.17, 0.17, 0.18) : lightSidebar);
        fill(cr, main, dark ? Color(0.12, 0.12, 0.13) : Color::white(1));
        fill(cr, Rect(side.maxX() - 1, r.y, 1, r.height), dark ? Color::white(0.2) : Color(0, 0, 0, 0.1));
        return {side, main};
    }

    // The second colour handed to the symbol is c at half opacity, and every glyph here uses the
    // regular weight.
    void glyph(cairo_t* cr, const std::string& name, const Rect& box, const Color& c)
    {
        drawSymbolInto(cr, name, box, c, c.opacity(0.5), FontWeight::regular);
    }

    // x and cy are passed to chrome::drawLabel unchanged; `centred` is passed through as well.
    void label(
        cairo_t* cr, const std::string& text, double x, double cy, const Font& font, const Color& c, double maxWidth,
        bool centred = false)
    {
        // Labels are dropped when 4 points or less are free. Layouts in small windows reach zero
        // or negative widths, and those never reach drawLabel.
        if (maxWidth > 4)
            chrome::drawLabel(cr, text, x, cy, font, c, maxWidth, centred);
    }

    // A progress track with its filled part.
    void progress(cairo_t* cr, const Rect& r, double fraction, const Color& track, const Color& done)
    {
        // Both parts are pills with radius half the height. The filled part is `fraction` of the
        // width and starts at the left, e.g. 0.35 of 200 gives 70 points.
        fillRounded(cr, r, r.height / 2, track);
        fillRounded(cr, Rect(r.x, r.y, r.width * fraction, r.height), r.height / 2, done);
    }

    // Cover art: a two-colour gradient with a soft disc, one look per `seed`.
    void cover(cairo_t* cr, const Rect& r, double radius, size_t seed)
    {
        // Each entry holds two RGB byte triples: the gradient's start colour, then its end colour
        // (see the next lines).
        static constexpr std::array<std::array<uint8_t, 6>, 8> palette {{
            {250, 45, 72, 255, 149, 0},
            {88, 86, 214, 0, 199, 190},
            {29, 185, 84, 20, 60, 110},
            {255, 204, 0, 255, 45, 85},
            {10, 132, 255, 94, 92, 230},
            {175, 82, 222, 255, 55, 95},
            {52, 199, 89, 0, 122, 255},
            {255, 159, 10, 175, 82, 222},
        }};
        // The seed is taken modulo the 8 entries, so seeds 0 to 7 each give their own look and
        // seed 8 looks like seed 0.
        const auto& c = palette[seed % palette.size()];
        gradient(cr, r, radius, Color::rgb8(c[0], c[1], c[2]), Color::rgb8(c[3], c[4], c[5]));
        cairo_save(cr);
        cairo_new_path(cr);
        chrome::roundedRect(cr, r, radius);
        // The clip to the rounded rect keeps the two discs from spilling past the corners. The
        // restore below removes the clip again.
        cairo_clip(cr);
        // A pale disc at the upper right and a darker one at the lower left, both placed and sized
        // in fractions of the rect, so covers of any size look alike.
        circle(cr, Point {r.x + r.width * 0.68, r.y + r.height * 0.38}, r.width * 0.3, Color(1, 1, 1, 0.22));
        circle(cr, Point {r.x + r.width * 0.25, r.y + r.height * 0.85}, r.width * 0.22, Color(0, 0, 0, 0.12));
        cairo_restore(cr);
    }

    // The title of a playing track in a window title "Artist - Title".
    std::pair<std::string, std::string> trackOf(const std::string& windowTitle)
    {
        // Splits at the first " - ". The text after it is returned first (the title) and the text
        // before it second (the artist). For example, "Irvo - Gece" gives {"Gece", "Irvo"}. A
        // title with no dash gets the fixed pair below.
        const auto dash = windowTitle.find(" - ");
        if (dash == std::string::npos)
            return {"Gece Yürüyüşü", "Irvo Sessions"};
        return {windowTitle.substr(dash + 3), windowTitle.substr(0, dash)};
    }

    // ---- Documents ----------------------------------------------------------------------

    void textDocument(cairo_t* cr, const Rect& r, bool dark)
    {
        fill(cr, r, dark ? Color(0.12, 0.12, 0.13) : Color::white(1));
        // Color::white(0.1) is a near-black grey, used for text on the light page.
        const Color text = dark ? Color::white(0.9) : Color::white(0.1);
        struct Line {
            const char* text;
            int style; // 0 body, 1 heading, 2 subheading, 3 gap
        };
        // Style 3 entries are empty spacers, and only their 8-point step takes effect.
        static constexpr Line lines[] = {
            {"Haftalık Notlar", 1},
            {"", 3},
            {"Pazartesi sabahı tasarım toplantısı var; sunumun son hâli", 0},
            {"Ayşe'ye gönderilecek. Ses ayarları kulaklıkla denenecek.", 0},
            {"", 3},
            {"Yapılacaklar", 2},
            {"•  Raporu bitir ve ekiple paylaş", 0},
            {"•  Fotoğrafları İndirilenler'den taşı", 0},
            {"•  Çalma listesini güncelle", 0},
            {"•  Cuma: ekip yemeği, 19.00", 0},
            {"", 3},
            {"Yeni sürümde pencere kartları pencerelerin kendisini", 0},
            {"gösteriyor; Dock önizlemeleri de öyle.", 0},
        };
        // 28-point margins on the left, the right and the top.
        const double x = r.x + 28, width = r.width - 56;
        double y = r.y + 28;
        for (const auto& line : lines) {
            // The advance depends on the style: 28 after a heading, 8 for a gap and 20 otherwise
            // (subheadings included).
            const double step = line.style == 1 ? 28 : line.style == 3 ? 8 : 20;
            // Stops at the first line whose y falls within 8 points of the bottom, so the lines
            // after it are dropped even if a gap would have fitted.
            if (y + 8 > r.maxY())
                break;
            if (line.style != 3) {
                const Font font = line.style == 1 ? Font::system(18, FontWeight::bold)
                    : line.style == 2             ? Font::system(14, FontWeight::semibold)
                                                  : Font::system(13);
                label(cr, line.text, x, y, font, text, width);
            }
            y += step;
        }
    }

    void notesContent(cairo_t* cr, const Rect& r, bool dark)
    {
        // The list takes 40% of the width, but no more than 220 points. For example, 400 wide
        // gives a 160-point list and 240 points for the note.
        const auto [list, note] = sidebarSplit(cr, r, std::min(220.0, r.width * 0.4), dark, Color(0.97, 0.97, 0.96));
        const Color text = dark ? Color::white(0.9) : Color::white(0.1);
        const Color secondary = dark ? Color::white(0.55) : Color::white(0.45);
        const Color yellow = Color::rgb8(255, 204, 0);
        static constexpr std::array<std::array<const char*, 3>, 5> notes {{
            {"Alışveriş", "10:41", "Süt, ekmek, kahve"},
            {"Toplantı notları", "Dün", "Sunum cuma günü"},
            {"Tatil planı", "Pazartesi", "Üç gece, deniz kenarı"},
            {"Kitap listesi", "12.11.2025", "Üç roman, bir deneme"},
            {"Tarifler", "02.11.2025", "Mercimek çorbası"},
        }};
        double y = r.y + 10;
        // Rows are 50 tall and spaced 56 apart. A row is drawn only while its top plus 48 stays
        // inside the rect.
        for (size_t i = 0; i < notes.size() && y + 48 <= r.maxY(); ++i) {
            const Rect row(list.x + 8, y, list.width - 16, 50);
            // Only the first row gets the yellow highlight and the full text colour, as the
            // selected note.
            if (i == 0)
                fillRounded(cr, row, 6, dark ? Color::rgb8(120, 96, 10) : Color::rgb8(255, 224, 102));
            label(cr, notes[i][0], row.x + 12, row.y + 17, Font::system(13, FontWeight::bold), text, row.width - 24);
            // The date's measured width places the preview text 8 points after it (row.x + 12 +
            // when + 8). The preview also loses that width from the space it may use.
            const double when = chrome::labelWidth(notes[i][1], Font::system(11));
            label(cr, notes[i][1], row.x + 12, row.y + 35, Font::system(11), i == 0 ? text : secondary, row.width);
            label(
                cr, notes[i][2], row.x + 20 + when, row.y + 35, Font::system(11),
                i == 0 ? text.opacity(0.7) : secondary, row.width - 32 - when);
            y += 56;
        }
        // The open note: a heading and a checklist.
        const double x = note.x + 28, width = note.width - 56;
        // Centred on note.midX, because `centred` is true.
        label(cr, "15 Aralık 2025, 10:41", note.midX(), note.y + 18, Font::system(11), secondary, width, true);
        label(cr, "Alışveriş", x, note.y + 52, Font::system(20, FontWeight::bold), text, width);
        static constexpr std::array<const char*, 6> items {"Süt", "Ekmek", "Kahve", "Meyve", "Zeytinyağı", "Peynir"};
        y = note.y + 86;
        // Six checklist items, 26 points apart, each drawn while its centre stays more than 10
        // points above the bottom.
        for (size_t i = 0; i < items.size() && y + 10 < note.maxY(); ++i) {
            // The first two items count as done: a filled yellow disc with a white check and
            // secondary-coloured text. The rest get an empty 1.2-point ring.
            const bool done = i < 2;
            cairo_new_path(cr);
            // The ring has radius 8 and its centre at x + 8, so its left edge lines up with the
            // heading at x.
            cairo_arc(cr, x + 8, y, 8, 0, 2 * M_PI);
            if (done) {
                cairo_set_source_rgba(cr, yellow.r, yellow.g, yellow.b, 1);
                cairo_fill(cr);
                glyph(cr, "checkmark", Rect(x + 3, y - 5, 10, 10), Color::white(1));
            } else {
                cairo_set_source_rgba(cr, secondary.r, secondary.g, secondary.b, secondary.a);
                cairo_set_line_width(cr, 1.2);
                cairo_stroke(cr);
            }
            label(cr, items[i], x + 26, y, Font::system(13), done ? secondary : text, width - 26);
            y += 26;
        }
    }

    void genericDocument(cairo_t* cr, const Rect& r, bool dark)
    {
        fill(cr, r, dark ? Color(0.12, 0.12, 0.13) : Color::white(1));
        // White(0.87) gives light-grey bars on white; white(0.25) gives dark bars for the dark
        // scheme.
        const Color line = dark ? Color::white(0.25) : Color::white(0.87);
        double y = r.y + 24;
        // Up to 24 bars, each 7 tall and 17 apart. Every fourth bar (i % 4 == 3) is 55% of the
        // inner width, as a paragraph's short last line; the others are 92%.
        for (int i = 0; y + 10 < r.maxY() && i < 24; ++i) {
            const double w = (r.width - 48) * (i % 4 == 3 ? 0.55 : 0.92);
            fillRounded(cr, Rect(r.x + 24, y, w, 7), 3.5, line);
            y += 17;
        }
    }

    // ---- The shell ----------------------------------------------------------------------

    void terminalContent(cairo_t* cr, const Rect& r, bool dark)
    {
        fill(cr, r, dark ? Color(0.11, 0.11, 0.12) : Color::white(1));
        const Color text = dark ? Color::white(0.9) : Color::white(0.08);
        // A monospaced face, so the cursor position below can be measured from the last line's
        // text.
        const Font mono = Font::system(12, FontWeight::regular, FontDesign::monospaced);
        static constexpr std::array<const char*, 11> lines {
            "Last login: Mon Dec 15 10:41:07 on ttys000",
            "irvo@Mac ~ % cd Downloads",
            "irvo@Mac Downloads % ls",
            "Arşiv.zip       Fotoğraf.jpg    Müzik.m4a       Notlar.txt",
            "Rapor.pdf       Sunum.key       Tablo.numbers   Video.mov",
            "irvo@Mac Downloads % du -sh .",
            "1.4G    .",
            "irvo@Mac Downloads % ping -c 2 127.0.0.1",
            "64 bytes from 127.0.0.1: icmp_seq=0 ttl=64 time=0.061 ms",
            "64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.094 ms",
            "irvo@Mac Downloads % ",
        };
        const double x = r.x + 6, step = 16;
        double y = r.y + 12;
        // Lines are 16 apart and drawn while their y stays more than 6 points above the bottom.
        for (size_t i = 0; i < lines.size() && y + 6 < r.maxY(); ++i) {
            label(cr, lines[i], x, y, mono, text, r.width - 12);
            // Only after the last line, the prompt, a 7 x 14 block cursor is drawn right after its
            // measured width.
            if (i + 1 == lines.size()) {
                const double end = x + chrome::labelWidth(lines[i], mono);
                fill(cr, Rect(end, y - 7, 7, 14), text.opacity(0.75));
            }
            y += step;
        }
    }

    // ---- Media ----------------------------------------------------------------------------

    void musicContent(cairo_t* cr, const Rect& r, const AppWindowLook& look, const Color& accent, bool podcasts)
    {
        // `podcasts` switches the library rows and the heading, hides the playlists and uses cover
        // seed 5 for the now-playing art. The accent colour comes from the caller.
        const bool dark = look.scheme == ColorScheme::dark;
        const Color text = dark ? Color::white(0.92) : Color::white(0.1);
        const Color secondary = dark ? Color::white(0.55) : Color::white(0.45);
        // The sidebar is 32% of the width, but no more than 180 points.
        const auto [side, main] = sidebarSplit(cr, r, std::min(180.0, r.width * 0.32), dark, Color(0.94, 0.94, 0.95));

        // The sidebar: a search field, the library, the playlists.
        fillRounded(
            cr, Rect(side.x + 10, side.y + 10, side.width - 20, 24), 6, dark ? Color::white(0.12) : Color::white(0.86));
        glyph(cr, "magnifyingglass", Rect(side.x + 17, side.y + 16, 12, 12), secondary);
        label(cr, "Ara", side.x + 34, side.y + 22, Font::system(12), secondary, side.width - 50);
        struct Row {
            const char* title;
            const char* symbol;
        };
        const std::array<Row, 4> library = podcasts
            ? std::array<
                Row,
                4> {{{"Şimdi Dinle", "play.circle"}, {"Şovlar", "rectangle.on.rectangle"}, {"Bölümler", "waveform"}, {"Kaydedilenler", "star"}}}
            : std::array<Row, 4> {
                {{"Son Eklenenler", "star"},
                 {"Sanatçılar", "person"},
                 {"Albümler", "rectangle.on.rectangle"},
                 {"Şarkılar", "music.note"}}};
        label(cr, "Kitaplık", side.x + 14, side.y + 50, Font::system(11, FontWeight::semibold), secondary, side.width);
        double y = side.y + 70;
        for (size_t i = 0; i < library.size() && y + 10 < side.maxY(); ++i) {
            // The third library row (index 2) gets the selection highlight.
            if (i == 2)
                fillRounded(
                    cr, Rect(side.x + 8, y - 11, side.width - 16, 22), 5,
                    dark ? Color::white(0.18) : Color(0, 0, 0, 0.08));
            glyph(cr, library[i].symbol, Rect(side.x + 16, y - 7, 14, 14), accent);
            label(cr, library[i].title, side.x + 38, y, Font::system(13), text, side.width - 46);
            y += 24;
        }
        // When podcasts is set, the playlists heading is skipped, but y still advances below, so
        // later content keeps the same spacing.
        if (!podcasts)
            label(
                cr, "Çalma Listeleri", side.x + 14, y + 6, Font::system(11, FontWeight::semibold), secondary,
                side.width);
        y += 26;
        for (const char* list : {"Sabah Kahvesi", "Yol Şarkıları", "Odaklan"}) {
            // When podcasts is set, this breaks on the first pass, so no playlist rows are drawn.
            if (podcasts || y + 10 > side.maxY())
                break;
            glyph(cr, "music.note", Rect(side.x + 16, y - 7, 14, 14), accent);
            label(cr, list, side.x + 38, y, Font::system(13), text, side.width - 46);
            y += 24;
        }

        // The player: controls, and the display of what plays.
        const Rect strip(main.x, main.y, main.width, 48);
        fill(cr, Rect(strip.x, strip.maxY() - 1, strip.width, 1), dark ? Color::white(0.14) : Color(0, 0, 0, 0.08));
        // Three controls, 28 apart from strip.x + 16, which leaves cx at strip.x + 100 after the
        // loop.
        double cx = strip.x + 16;
        for (const char* control : {"backward.fill", "play.fill", "forward.fill"}) {
            glyph(cr, control, Rect(cx, strip.midY() - 8, 16, 16), text.opacity(0.8));
            cx += 28;
        }
        // The display is up to 300 wide, limited to the space right of the controls minus 16. It
        // is drawn only above 80. For example, main 400 wide gives min(300, 284) = 284, placed at
        // max(main.x + 108, main.x + 58) = main.x + 108.
        const double lcdWidth = std::min(300.0, strip.maxX() - cx - 16);
        if (lcdWidth > 80) {
            const Rect lcd(std::max(cx + 8, strip.midX() - lcdWidth / 2), strip.y + 6, lcdWidth, 36);
            fillRounded(cr, lcd, 6, dark ? Color::white(0.1) : Color(0, 0, 0, 0.05));
            cover(cr, Rect(lcd.x, lcd.y, 36, 36), 6, podcasts ? 5 : 0);
            // The title and artist come from the window title (see trackOf).
            const auto [title, artist] = trackOf(look.title);
            // Title and artist are centred in the part of the display to the right of its 36-point
            // cover.
            label(
                cr, title, lcd.x + 36 + (lcd.width - 36) / 2, lcd.y + 10, Font::system(11, FontWeight::semibold), text,
                lcd.width - 48, true);
            label(
                cr, artist, lcd.x + 36 + (lcd.width - 36) / 2, lcd.y + 22, Font::system(10), secondary, lcd.width - 48,
                true);
            progress(cr, Rect(lcd.x + 44, lcd.maxY() - 5, lcd.width - 52, 2), 0.35, secondary.opacity(0.4), accent);
        }

        // The library: a grid of covers.
        label(
            cr, podcasts ? "Şovlar" : "Albümler", main.x + 20, strip.maxY() + 24, Font::system(20, FontWeight::bold),
            text, main.width - 40);
        static constexpr std::array<std::array<const char*, 2>, 8> albums {{
            {"Irvo Sessions", "Irvo"},
            {"Gece Yarısı", "Deniz Kaya"},
            {"Yaz Akşamı", "Mavi Ses"},
            {"Kuzey", "Arda Yıldız"},
            {"Şehir Işıkları", "Nova"},
            {"Eski Plaklar", "Çeşitli"},
            {"Sabah Kahvesi", "Ege Trio"},
            {"Dalgalar", "Liman"},
        }};
        const double gap = 16;
        // Counts how many 104-point tiles with 16-point gaps fit in the width minus 40, with at
        // least one. Main 500 wide gives (460 + 16) / 120 = 3.96, so 3 columns; the tile size is
        // then min(120, (460 - 32) / 3) = 120.
        const int columns = std::max(1, int((main.width - 40 + gap) / (104 + gap)));
        const double size = std::min(120.0, (main.width - 40 - gap * (columns - 1)) / columns);
        double top = strip.maxY() + 46;
        for (size_t i = 0; i < albums.size(); ++i) {
            const int col = int(i) % columns, row = int(i) / columns;
            const double x = main.x + 20 + col * (size + gap);
            const double ty = top + row * (size + 46);
            // A row of covers is drawn while at least half of a cover is above the bottom edge.
            // The first album of a row that is too low ends the whole grid.
            if (ty + size > main.maxY() + size * 0.5)
                break;
            // Album i uses seed i, so all eight albums take different palette entries.
            cover(cr, Rect(x, ty, size, size), 6, i);
            label(cr, albums[i][0], x, ty + size + 12, Font::system(12, FontWeight::medium), text, size);
            label(cr, albums[i][1], x, ty + size + 27, Font::system(11), secondary, size);
        }
    }

    // Always dark, whatever the scheme: a black background with white and grey text.
    void spotifyContent(cairo_t* cr, const Rect& r, const std::string& windowTitle)
    {
        const Color green = Color::rgb8(30, 215, 96);
        const Color white = Color::white(1);
        const Color grey = Color::white(0.7);
        fill(cr, r, Color::white(0));
        // The 64-point player bar is reserved only when the rect is taller than 220. Otherwise the
        // body takes the full height and the bar below is skipped.
        const double barHeight = r.height > 220 ? 64 : 0;
        const Rect body(r.x, r.y, r.width, r.height - barHeight);

        // The sidebar: search and the library, on panels with a gutter between them.
        const double sideWidth = std::min(190.0, r.width * 0.3);
        const Rect nav(body.x + 8, body.y + 4, sideWidth - 8, 72);
        fillRounded(cr, nav, 8, Color::white(0.07));
        glyph(cr, "star.fill", Rect(nav.x + 14, nav.y + 14, 16, 16), white);
        label(cr, "Ana Sayfa", nav.x + 42, nav.y + 22, Font::system(13, FontWeight::bold), white, nav.width - 50);
        glyph(cr, "magnifyingglass", Rect(nav.x + 14, nav.y + 42, 16, 16), grey);
        label(cr, "Ara", nav.x + 42, nav.y + 50, Font::system(13, FontWeight::bold), grey, nav.width - 50);
        // The library panel runs from 8 points below the nav panel to 8 points above the body's
        // bottom.
        const Rect library(nav.x, nav.maxY() + 8, nav.width, body.maxY() - nav.maxY() - 16);
        fillRounded(cr, library, 8, Color::white(0.07));
        glyph(cr, "music.note", Rect(library.x + 14, library.y + 12, 16, 16), grey);
        label(
            cr, "Kitaplığın", library.x + 42, library.y + 20, Font::system(13, FontWeight::bold), grey,
            library.width - 50);
        static constexpr std::array<std::array<const char*, 2>, 4> lists {{
            {"Beğenilen Şarkılar", "Çalma listesi • 128 şarkı"},
            {"Irvo Sessions", "Çalma listesi • Irvo"},
            {"Sabah Kahvesi", "Çalma listesi • Ege Trio"},
            {"Yol Şarkıları", "Çalma listesi • Sen"},
        }};
        double y = library.y + 40;
        // Rows step by 46 and are drawn while the 36-point art plus 4 more points stays inside the
        // panel.
        for (size_t i = 0; i < lists.size() && y + 40 < library.maxY(); ++i) {
            const Rect art(library.x + 10, y, 36, 36);
            // The first row gets its own diagonal gradient with a heart glyph. The others use
            // covers with seeds i + 1, so they differ from the first row's colours.
            if (i == 0) {
                gradient(cr, art, 4, Color::rgb8(69, 12, 245), Color::rgb8(196, 239, 217));
                glyph(cr, "heart.fill", art.insetBy(10, 10), white);
            } else {
                cover(cr, art, 4, i + 1);
            }
            // The second row's title is green, as the list that is playing.
            label(
                cr, lists[i][0], art.maxX() + 10, y + 11, Font::system(12, FontWeight::medium), i == 1 ? green : white,
                library.maxX() - art.maxX() - 18);
            label(cr, lists[i][1], art.maxX() + 10, y + 27, Font::system(10), grey, library.maxX() - art.maxX() - 18);
            y += 46;
        }

        // The open playlist: a coloured head, then its tracks.
        const Rect main(body.x + sideWidth + 8, body.y + 4, body.width - sideWidth - 16, body.height - 12);
        // The clip to the panel's rounded outline keeps the header gradient, the tracks and the
        // play button inside it.
        cairo_save(cr);
        cairo_new_path(cr);
        chrome::roundedRect(cr, main, 8);
        cairo_clip(cr);
        fill(cr, main, Color::white(0.07));
        // The header colour fades to transparent over the top 170 points.
        gradient(
            cr, Rect(main.x, main.y, main.width, 170), 0, Color::rgb8(36, 120, 70), Color(0.07, 0.07, 0.07, 0), true);
        // The playlist art is 30% of the panel width, but no more than 112 points.
        const double art = std::min(112.0, main.width * 0.3);
        cover(cr, Rect(main.x + 18, main.y + 22, art, art), 4, 2);
        const double tx = main.x + 18 + art + 16, tw = main.maxX() - tx - 12;
        label(cr, "Çalma listesi", tx, main.y + 56, Font::system(11, FontWeight::medium), white, tw);
        label(cr, "Irvo Sessions", tx, main.y + 84, Font::system(26, FontWeight::heavy), white, tw);
        label(cr, "Irvo • 12 şarkı, 41 dk", tx, main.y + 112, Font::system(11), grey, tw);
        // The art starts at main.y + 22, so the play row's centre sits 22 points below the art's
        // bottom edge.
        y = main.y + art + 44;
        circle(cr, Point {main.x + 40, y}, 20, green);
        glyph(cr, "play.fill", Rect(main.x + 32, y - 8, 16, 16), Color::black());
        glyph(cr, "heart", Rect(main.x + 76, y - 10, 20, 20), grey);
        y += 38;
        static constexpr std::array<std::array<const char*, 3>, 5> tracks {{
            {"Gece Yürüyüşü", "Irvo Sessions", "3:42"},
            {"Kıyıda", "Deniz Kaya", "4:05"},
            {"Işıklar", "Nova", "2:58"},
            {"Mavi Saat", "Ege Trio", "3:31"},
            {"Son Vapur", "Liman", "4:17"},
        }};
        // Track rows are 40 apart and drawn while y stays more than 12 points above the panel's
        // bottom. The first track is shown in green, as the one playing.
        for (size_t i = 0; i < tracks.size() && y + 12 < main.maxY(); ++i) {
            label(cr, std::to_string(i + 1), main.x + 22, y + 8, Font::system(12), grey, 20);
            label(cr, tracks[i][0], main.x + 48, y, Font::system(13), i == 0 ? green : white, main.width - 120);
            label(cr, tracks[i][1], main.x + 48, y + 16, Font::system(11), grey, main.width - 120);
            label(cr, tracks[i][2], main.maxX() - 48, y + 8, Font::system(11), grey, 40);
            y += 40;
        }
        cairo_restore(cr);

        // The player bar: what plays, the controls and the volume.
        if (barHeight > 0) {
            const Rect bar(r.x, body.maxY(), r.width, barHeight);
            const auto [title, artist] = trackOf(windowTitle);
            cover(cr, Rect(bar.x + 10, bar.y + 10, 44, 44), 4, 2);
            // The info area is 30% of the bar, but no more than 170 points. The labels start 64 in
            // and get whatever width is left.
            const double infoWidth = std::min(170.0, bar.width * 0.3);
            label(cr, title, bar.x + 64, bar.y + 24, Font::system(12, FontWeight::semibold), white, infoWidth - 64);
            label(cr, artist, bar.x + 64, bar.y + 41, Font::system(11), grey, infoWidth - 64);
            const double centre = bar.midX();
            glyph(cr, "backward.fill", Rect(centre - 46, bar.y + 14, 16, 16), grey);
            circle(cr, Point {centre, bar.y + 22}, 15, white);
            glyph(cr, "pause.fill", Rect(centre - 7, bar.y + 15, 14, 14), Color::black());
            glyph(cr, "forward.fill", Rect(centre + 30, bar.y + 14, 16, 16), grey);
            // The scrubber gets the width between the two info areas, but no more than 360 points.
            // For example, an 800-wide bar gives infoWidth 170 and min(360, 460) = 360. It is
            // drawn only when wider than 60.
            const double track = std::min(360.0, bar.width - 2 * infoWidth);
            if (track > 60) {
                progress(cr, Rect(centre - track / 2, bar.y + 48, track, 4), 0.32, Color::white(0.3), white);
                label(cr, "1:12", centre - track / 2 - 30, bar.y + 50, Font::system(10), grey, 28);
                label(cr, "3:42", centre + track / 2 + 6, bar.y + 50, Font::system(10), grey, 28);
            }
            // The volume slider is shown only on bars wider than 520 points.
            if (bar.width > 520) {
                glyph(cr, "speaker.wave.2", Rect(bar.maxX() - 120, bar.y + 24, 16, 16), grey);
                progress(cr, Rect(bar.maxX() - 96, bar.y + 30, 80, 4), 0.7, Color::white(0.3), white);
            }
        }
    }

    // A still of a landscape: sky, sun and hills, for video frames.
    void scenery(cairo_t* cr, const Rect& r, double radius)
    {
        // The clip to the rounded rect keeps the gradient, the sun and the hills inside; the
        // restore at the end removes it.
        cairo_save(cr);
        cairo_new_path(cr);
        chrome::roundedRect(cr, r, radius);
        cairo_clip(cr);
        gradient(cr, r, 0, Color::rgb8(255, 183, 120), Color::rgb8(120, 170, 230), true);
        // The sun sits at 70% across and 36% down, with a radius of 12% of the height.
        circle(cr, Point {r.x + r.width * 0.7, r.y + r.height * 0.36}, r.height * 0.12, Color::rgb8(255, 236, 170));
        // Fills a polygon from the bottom-left corner along 25 samples of a sine across the width,
        // then back to the bottom-right. With base 0.66 and amplitude 0.06, the ridge stays
        // between 60% and 72% of the height from the top.
        auto hill = [&](double base, double amplitude, double phase, const Color& c) {
            cairo_new_path(cr);
            cairo_move_to(cr, r.x, r.maxY());
            for (int i = 0; i <= 24; ++i) {
                const double t = i / 24.0;
                cairo_line_to(cr, r.x + t * r.width, r.y + r.height * (base - amplitude * std::sin(t * 5.2 + phase)));
            }
            cairo_line_to(cr, r.maxX(), r.maxY());
            cairo_close_path(cr);
            cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
            cairo_fill(cr);
        };
        // The back hill is drawn first, so the lower and darker front hill covers its base.
        hill(0.66, 0.06, 0.4, Color::rgb8(74, 140, 92));
        hill(0.8, 0.05, 2.1, Color::rgb8(38, 98, 64));
        cairo_restore(cr);
    }

    void videoPlayerContent(cairo_t* cr, const Rect& r)
    {
        fill(cr, r, Color::black());
        // Fits a 16:9 frame inside the rect. For example, 800 x 400 gives h = 450, which is too
        // tall, so h = 400 and w = 711. The frame is centred on the black background.
        double w = r.width, h = w * 9 / 16;
        if (h > r.height) {
            h = r.height;
            w = h * 16 / 9;
        }
        scenery(cr, Rect(r.midX() - w / 2, r.midY() - h / 2, w, h), 0);
        const double hudWidth = std::min(440.0, r.width - 40);
        // The controls bar is left out when less than 120 points are free across or the rect is
        // under 80 tall.
        if (hudWidth < 120 || r.height < 80)
            return;
        const Rect hud(r.midX() - hudWidth / 2, r.maxY() - 58, hudWidth, 42);
        fillRounded(cr, hud, 10, Color(0.12, 0.12, 0.12, 0.78));
        glyph(cr, "backward.fill", Rect(hud.x + 14, hud.midY() - 8, 16, 16), Color::white(0.9));
        glyph(cr, "play.fill", Rect(hud.x + 42, hud.midY() - 9, 18, 18), Color::white(1));
        glyph(cr, "forward.fill", Rect(hud.x + 72, hud.midY() - 8, 16, 16), Color::white(0.9));
        // The scrubber runs from 140 points in to 50 points before the bar's right edge. The two
        // times sit on either side of it.
        progress(cr, Rect(hud.x + 140, hud.midY() - 2, hud.width - 190, 4), 0.4, Color::white(0.3), Color::white(0.9));
        label(cr, "1:05", hud.x + 104, hud.midY(), Font::system(10), Color::white(0.8), 32);
        label(cr, "2:43", hud.maxX() - 44, hud.midY(), Font::system(10), Color::white(0.8), 32);
    }
}

// True for exactly the two owner names whose painters (spotifyContent and videoPlayerContent)
// paint dark whatever the scheme.
bool hasDarkWindow(const std::string& ownerName) { return ownerName == "Spotify" || ownerName == "QuickTime Player"; }

// Each known app is matched by either of two owner names, or by one. Any other owner gets the grey
// text-line page.
void drawAppContent(cairo_t* cr, const Rect& content, const AppWindowLook& look)
{
    using namespace appcontent_detail;
    const bool dark = look.scheme == ColorScheme::dark;
    const std::string& app = look.ownerName;
    if (app == "TextEdit" || app == "Metin Düzenleyici")
        textDocument(cr, content, dark);
    else if (app == "Notes" || app == "Notlar")
        notesContent(cr, content, dark);
    else if (app == "Terminal")
        terminalContent(cr, content, dark);
    else if (app == "Music" || app == "Müzik")
        musicContent(cr, content, look, Color::rgb8(250, 45, 72), false);
    else if (app == "Podcasts" || app == "Podcast'ler")
        musicContent(cr, content, look, Color::rgb8(175, 82, 222), true);
    else if (app == "Spotify")
        spotifyContent(cr, content, look.title);
    else if (app == "QuickTime Player")
        videoPlayerContent(cr, content);
    else
        genericDocument(cr, content, dark);
}

// True when the title ends with the site name, compared case-sensitively; titles shorter than the
// name are false.
bool isVideoSitePage(const std::string& title)
{
    static const std::string site = "YouTube";
    return title.size() >= site.size() && title.compare(title.size() - site.size(), site.size(), site) == 0;
}

void drawVideoSitePage(cairo_t* cr, const Rect& r, const std::string& title, ColorScheme scheme)
{
    using namespace appcontent_detail;
    const bool dark = scheme == ColorScheme::dark;
    const Color text = dark ? Color::white(0.95) : Color::white(0.06);
    const Color secondary = dark ? Color::white(0.62) : Color::white(0.4);
    const Color red = Color::rgb8(255, 0, 51);
    // Clips the whole page to r, so the fixed-width header and the side column can't draw outside
    // it; the restore at the end removes the clip.
    cairo_save(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
    fill(cr, r, dark ? Color::white(0.06) : Color::white(1));

    // The site's header: its mark, the search field, the account.
    const double headerY = r.y + 26;
    fillRounded(cr, Rect(r.x + 20, headerY - 10, 28, 20), 6, red);
    glyph(cr, "play.fill", Rect(r.x + 28, headerY - 5, 11, 10), Color::white(1));
    // The last " - " splits the title: the text after it is shown as the site name in the header,
    // the text before it as the video's heading. Without a dash, the whole title is used for both.
    const auto dash = title.rfind(" - ");
    const std::string site = dash == std::string::npos ? title : title.substr(dash + 3);
    label(cr, site, r.x + 54, headerY, Font::system(17, FontWeight::bold), text, 120);
    // The search field gets the width minus 360, but no more than 420, and is drawn only above 80.
    // For example, 600 wide gives 240.
    const double searchWidth = std::min(420.0, r.width - 360);
    if (searchWidth > 80) {
        const Rect search(r.midX() - searchWidth / 2, headerY - 16, searchWidth, 32);
        cairo_new_path(cr);
        // The half-point inset keeps the 1-point stroke, which is centred on the path, inside the
        // field's rect.
        chrome::roundedRect(cr, search.insetBy(0.5, 0.5), 16);
        cairo_set_source_rgba(cr, secondary.r, secondary.g, secondary.b, 0.45);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        label(cr, "Ara", search.x + 16, search.midY(), Font::system(13), secondary, search.width - 70);
        glyph(cr, "magnifyingglass", Rect(search.maxX() - 34, search.midY() - 8, 16, 16), text);
    }
    circle(cr, Point {r.maxX() - 34, headerY}, 14, Color::rgb8(94, 92, 230));
    label(cr, "İ", r.maxX() - 34, headerY, Font::system(13, FontWeight::semibold), Color::white(1), 20, true);

    // The player, the video's title and channel; the next videos at the side.
    const double sideWidth = r.width >= 820 ? 300 : 0;
    const double left = r.x + 24, width = r.width - 48 - (sideWidth > 0 ? sideWidth + 24 : 0);
    // The player is 16:9 of the column width, but its height is capped at the rect's height minus
    // 150. For example, 900 x 700 gives width 900 - 48 - 324 = 528 and height min(297, 550) = 297.
    const Rect video(left, r.y + 56, width, std::min(width * 9 / 16, r.height - 150));
    scenery(cr, video, 12);
    fill(cr, Rect(video.x + 12, video.maxY() - 30, video.width - 24, 3), Color::white(0.35));
    fill(cr, Rect(video.x + 12, video.maxY() - 30, (video.width - 24) * 0.38, 3), red);
    // The knob sits at the end of the red 38% part; 28.5 points up from the player's bottom is the
    // middle of the 3-point bar.
    circle(cr, Point {video.x + 12 + (video.width - 24) * 0.38, video.maxY() - 28.5}, 6, red);
    glyph(cr, "pause.fill", Rect(video.x + 16, video.maxY() - 22, 14, 14), Color::white(1));
    glyph(cr, "forward.fill", Rect(video.x + 44, video.maxY() - 22, 14, 14), Color::white(1));
    glyph(cr, "speaker.wave.2.fill", Rect(video.x + 72, video.maxY() - 22, 16, 14), Color::white(1));
    label(cr, "3:12 / 8:25", video.x + 98, video.maxY() - 15, Font::system(11), Color::white(0.95), 100);
    const std::string heading = dash == std::string::npos ? title : title.substr(0, dash);
    double y = video.maxY() + 24;
    label(cr, heading, left, y, Font::system(18, FontWeight::bold), text, width);
    y += 34;
    circle(cr, Point {left + 18, y}, 18, Color::rgb8(52, 199, 89));
    label(cr, "Doğa Sesleri", left + 46, y - 8, Font::system(13, FontWeight::semibold), text, width - 160);
    label(cr, "1,2 Mn abone", left + 46, y + 10, Font::system(11), secondary, width - 160);
    const Rect subscribe(left + 190, y - 17, 90, 34);
    // The subscribe button is placed at a fixed 190 points in, and drawn only when its right edge
    // stays inside the column.
    if (subscribe.maxX() < left + width) {
        fillRounded(cr, subscribe, 17, dark ? Color::white(0.95) : Color::white(0.06));
        label(
            cr, "Abone ol", subscribe.midX(), subscribe.midY(), Font::system(13, FontWeight::semibold),
            dark ? Color::white(0.06) : Color::white(1), subscribe.width - 10, true);
    }
    if (sideWidth > 0) {
        static constexpr std::array<std::array<const char*, 2>, 6> next {{
            {"Yağmur sesi, 10 saat", "Doğa Sesleri"},
            {"Orman yürüyüşü", "Yeşil Yol"},
            {"Deniz dalgaları ve martılar", "Kıyı"},
            {"Şömine başında kar", "Kış Akşamı"},
            {"Sabah kuşları", "Doğa Sesleri"},
            {"Dere kenarında", "Yeşil Yol"},
        }};
        const double x = r.maxX() - 24 - sideWidth;
        double ty = r.y + 56;
        // Thumbnails are 96 apart and drawn while 80 points of each fit above the bottom.
        for (size_t i = 0; i < next.size() && ty + 80 <= r.maxY(); ++i) {
            // Seeds i + 3 start the thumbnails at a different palette entry than the first covers.
            cover(cr, Rect(x, ty, 150, 84), 8, i + 3);
            fillRounded(cr, Rect(x + 112, ty + 64, 32, 14), 3, Color(0, 0, 0, 0.7));
            // The duration badge text is built from the index, which stays single-digit (0 to 5)
            // over the six entries.
            label(
                cr, "10:0" + std::to_string(i), x + 128, ty + 71, Font::system(9, FontWeight::semibold),
                Color::white(1), 30, true);
            label(cr, next[i][0], x + 160, ty + 12, Font::system(12, FontWeight::semibold), text, sideWidth - 160);
            label(cr, next[i][1], x + 160, ty + 30, Font::system(11), secondary, sideWidth - 160);
            ty += 96;
        }
    }
    cairo_restore(cr);
}

} // namespace irvo::ui::desktop
