/*
 * Draws the simulated desktop around the app with cairo: the menu-bar clock text, the wallpaper,
 * other apps' windows, the menu bar with its titles and system icons, app icons, the Dock and the
 * notch. Each public draw function paints into the caller's context at the size or look it is
 * given, and keeps nothing between calls except the cache of decoded icon pictures, which all
 * threads share behind one mutex. drawMenuBar places its titles through menuBarTitleFrames, so the
 * frames that function returns match what is painted. drawDock draws each icon through
 * drawAppIcon, which uses the bundle's decoded picture when it has one and otherwise a coloured
 * tile.
 */
#include "appkit/Desktop.h"

#include "appkit/AppWindowContent.h"
#include "appkit/MenuBar.h"
#include "appkit/WindowChrome.h"
#include "ui/ImageDecoder.h"
#include "ui/Symbols.h"
#include "ui/TextEngine.h"

#include <cairo.h>

#include <cmath>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace irvo::ui {

// ---- The clock ----------------------------------------------------------------------

std::string menubar::clockText(base::Date now, const std::vector<std::string>& languages)
{
    // Day names are indexed by tm_wday, so index 0 is Sunday, and month names by tm_mon from 0;
    // all three languages keep the same order.
    static const char* trDays[] = {"Paz", "Pzt", "Sal", "Çar", "Per", "Cum", "Cmt"};
    static const char* trMonths[]
        = {"Oca", "Şub", "Mar", "Nis", "May", "Haz", "Tem", "Ağu", "Eyl", "Eki", "Kas", "Ara"};
    static const char* esDays[] = {"dom", "lun", "mar", "mié", "jue", "vie", "sáb"};
    static const char* esMonths[]
        = {"ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sept", "oct", "nov", "dic"};
    static const char* enDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* enMonths[]
        = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Only the first preferred language counts, and only its first two letters, so a tag like
    // "es-MX" picks Spanish; an empty list, or any other language, falls back to English.
    std::string lang = languages.empty() ? "en" : languages.front().substr(0, 2);
    const char** days = lang == "tr" ? trDays : lang == "es" ? esDays : enDays;
    const char** months = lang == "tr" ? trMonths : lang == "es" ? esMonths : enMonths;
    // The time is broken down in the machine's local time zone, using the reentrant localtime_r.
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm {};
    localtime_r(&t, &tm);
    char buf[64];
    // The day of month is unpadded, and hours and minutes always take two digits: a Wednesday, 5
    // March at 14:07 with English gives "Wed 5 Mar 14:07".
    std::snprintf(
        buf, sizeof buf, "%s %d %s %02d:%02d", days[tm.tm_wday], tm.tm_mday, months[tm.tm_mon], tm.tm_hour, tm.tm_min);
    return buf;
}

namespace desktop {

    namespace {
        void setColor(cairo_t* cr, const Color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }
        // Unpacks a colour written as 0xRRGGBBAA, one byte per channel scaled to 0..1: 0xFF000080
        // gives red 1, green 0, blue 0 and alpha 128/255, about 0.50.
        Color rgba(uint32_t v)
        {
            return Color(
                ((v >> 24) & 0xff) / 255.0, ((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0);
        }

        using chrome::fillRounded;

        // Paints a soft round glow over the whole area. The centre (cx, cy) and the radius are
        // fractions of the size, and the radius is a fraction of the width alone: on 1000×600 with
        // cx 0.18, cy 0.78 and radius 0.55, the centre is (180, 468) and the radius 550. Alpha
        // fades from the colour's own value at the centre to zero at the radius, so filling the
        // full rectangle only tints the circle.
        void blob(cairo_t* cr, Size size, double cx, double cy, double radius, const Color& c)
        {
            cairo_pattern_t* p = cairo_pattern_create_radial(
                cx * size.width, cy * size.height, 0, cx * size.width, cy * size.height, radius * size.width);
            cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, c.a);
            cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
            cairo_set_source(cr, p);
            cairo_rectangle(cr, 0, 0, size.width, size.height);
            cairo_fill(cr);
            cairo_pattern_destroy(p);
        }

        // Thin wrapper over chrome::drawLabel whose default width of 1e6 leaves ordinary labels
        // unclipped.
        void textLine(
            cairo_t* cr, const std::string& text, double x, double cy, const Font& font, const Color& c,
            double maxWidth = 1e6)
        {
            chrome::drawLabel(cr, text, x, cy, font, c, maxWidth);
        }

        // Draws a named symbol with the given colour as its primary tint and the same colour at
        // half opacity as its secondary one.
        void symbol(cairo_t* cr, const std::string& name, const Rect& box, const Color& c)
        {
            drawSymbolInto(cr, name, box, c, c.opacity(0.5), FontWeight::regular);
        }
    }

    // Layers, from the back: a three-stop linear gradient, three radial glows, then a translucent
    // curved band. The appearance only picks the colours, never the shapes.
    void drawWallpaper(cairo_t* cr, Size size, ColorScheme scheme)
    {
        const bool dark = scheme == ColorScheme::dark;
        // The gradient runs from the top-left corner to (0.3 × width, height), so the colour
        // changes mostly from top to bottom, with its bands slightly tilted.
        cairo_pattern_t* base = cairo_pattern_create_linear(0, 0, size.width * 0.3, size.height);
        if (dark) {
            cairo_pattern_add_color_stop_rgb(base, 0, 0.05, 0.07, 0.20);
            cairo_pattern_add_color_stop_rgb(base, 0.55, 0.16, 0.10, 0.34);
            cairo_pattern_add_color_stop_rgb(base, 1, 0.36, 0.14, 0.22);
        } else {
            cairo_pattern_add_color_stop_rgb(base, 0, 0.20, 0.38, 0.78);
            cairo_pattern_add_color_stop_rgb(base, 0.55, 0.52, 0.42, 0.86);
            cairo_pattern_add_color_stop_rgb(base, 1, 0.96, 0.58, 0.52);
        }
        cairo_set_source(cr, base);
        cairo_rectangle(cr, 0, 0, size.width, size.height);
        cairo_fill(cr);
        cairo_pattern_destroy(base);
        // Soft light shapes, like the system's abstract pictures.
        blob(cr, size, 0.18, 0.78, 0.55, dark ? Color(0.55, 0.20, 0.45, 0.55) : Color(1.0, 0.72, 0.55, 0.65));
        blob(cr, size, 0.82, 0.25, 0.50, dark ? Color(0.10, 0.25, 0.55, 0.55) : Color(0.45, 0.75, 1.0, 0.55));
        blob(cr, size, 0.62, 0.88, 0.40, dark ? Color(0.70, 0.30, 0.20, 0.35) : Color(1.0, 0.55, 0.75, 0.45));
        // A wide curved band across the middle.
        cairo_save(cr);
        // The band is a closed shape between two curves. The upper edge runs from 62% of the
        // height on the left to 46% on the right, and the lower edge runs back from 58% to 74%, so
        // the band is 12% of the height thick at both ends. The save/restore pair keeps the band's
        // colour from staying set as the caller's source.
        cairo_new_path(cr);
        cairo_move_to(cr, 0, size.height * 0.62);
        cairo_curve_to(
            cr, size.width * 0.30, size.height * 0.40, size.width * 0.62, size.height * 0.78, size.width,
            size.height * 0.46);
        cairo_line_to(cr, size.width, size.height * 0.58);
        cairo_curve_to(
            cr, size.width * 0.62, size.height * 0.90, size.width * 0.30, size.height * 0.52, 0, size.height * 0.74);
        cairo_close_path(cr);
        setColor(cr, dark ? Color(1, 1, 1, 0.06) : Color(1, 1, 1, 0.16));
        cairo_fill(cr);
        cairo_restore(cr);
    }

    namespace {
        // Fills a sidebar and lists `rows` as (label, symbol name) pairs under a fixed heading.
        // `selected` is an index into rows, and any value outside 0..size-1 highlights nothing.
        // Each row's y is its vertical centre: rows start 40 below the top and step by 26, and the
        // highlight spans 11 above to 11 below the centre, inset 8 from each side.
        void sidebar(
            cairo_t* cr, const Rect& r, bool dark, const std::vector<std::pair<std::string, std::string>>& rows,
            int selected)
        {
            setColor(cr, dark ? Color(0.16, 0.16, 0.18) : Color(0.93, 0.93, 0.94));
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
            cairo_fill(cr);
            Color text = dark ? Color::white(0.85) : Color::white(0.15);
            Color accent = Color::rgb8(0, 122, 255);
            textLine(
                cr, "Favoriler", r.x + 16, r.y + 18, Font::system(11, FontWeight::semibold),
                dark ? Color::white(0.45) : Color::white(0.55));
            double y = r.y + 40;
            for (size_t i = 0; i < rows.size(); ++i) {
                if (int(i) == selected)
                    fillRounded(
                        cr, Rect(r.x + 8, y - 11, r.width - 16, 22), 5,
                        dark ? Color::white(0.22) : Color(0, 0, 0, 0.09));
                symbol(cr, rows[i].second, Rect(r.x + 16, y - 7, 14, 14), accent);
                // Labels start after the 14-wide symbol and are clipped to the width left after
                // their 38 left offset, less 8 on the right.
                textLine(cr, rows[i].first, r.x + 38, y, Font::system(13), text, r.width - 46);
                y += 26;
            }
        }

        // A file-browser window body: a 180-wide sidebar with its last row (index 5) selected,
        // then a plain pane holding a grid of up to eight file icons.
        void finderContent(cairo_t* cr, const Rect& r, bool dark)
        {
            sidebar(
                cr, Rect(r.x, r.y, 180, r.height), dark,
                {{"AirDrop", "airplay.audio"},
                 {"Son Kullanılanlar", "clock"},
                 {"Uygulamalar", "app"},
                 {"Masaüstü", "display"},
                 {"Belgeler", "doc"},
                 {"İndirilenler", "arrow.down"}},
                5);
            setColor(cr, dark ? Color(0.12, 0.12, 0.13) : Color::white(1));
            cairo_rectangle(cr, r.x + 180, r.y, r.width - 180, r.height);
            cairo_fill(cr);
            static const char* files[] = {"Rapor.pdf",  "Sunum.key",     "Fotoğraf.jpg", "Müzik.m4a",
                                          "Notlar.txt", "Tablo.numbers", "Video.mov",    "Arşiv.zip"};
            static const uint32_t colours[]
                = {0xE5534BFF, 0x3478F6FF, 0x34C759FF, 0xFF2D55FF, 0x8E8E93FF, 0x30B15AFF, 0xAF52DEFF, 0x8E8E93FF};
            const double cell = 110;
            // Fits as many 110-wide cells as there is room for after the sidebar's 180 plus 20 of
            // padding, never fewer than one. A 640-wide content gives (640 − 200) / 110 = 4
            // columns, so the eight files take two rows 104 apart.
            int cols = std::max(1, int((r.width - 200) / cell));
            for (int i = 0; i < 8; ++i) {
                double x = r.x + 196 + (i % cols) * cell;
                double y = r.y + 20 + (i / cols) * 104;
                // Cells fill row by row, so once a cell's 90-high icon and label would pass the
                // bottom, every later cell is at least as low, and the loop stops.
                if (y + 90 > r.maxY())
                    break;
                // The 48-wide icon sits 31 into the 110 cell, so its centre is x + 55, the same x
                // the name is drawn at. The coloured strip near its foot takes the colour at the
                // same index as the file name.
                Rect icon(x + 31, y, 48, 60);
                fillRounded(cr, icon, 4, dark ? Color::white(0.9) : Color::white(0.97));
                cairo_new_path(cr);
                chrome::roundedRect(cr, icon, 4);
                setColor(cr, Color(0, 0, 0, 0.18));
                cairo_set_line_width(cr, 0.75);
                cairo_stroke(cr);
                fillRounded(cr, Rect(icon.x + 8, icon.y + 34, 32, 14), 3, rgba(colours[i]));
                chrome::drawLabel(
                    cr, files[i], x + 55, y + 76, Font::system(12), dark ? Color::white(0.85) : Color::white(0.1),
                    cell - 8, true);
            }
        }

        // A generic web page laid out in a centred column: a header bar, a brand word, the title
        // as a headline, an optional video frame and up to six grey text lines.
        void browserContent(cairo_t* cr, const Rect& r, const std::string& title, bool dark)
        {
            setColor(cr, dark ? Color(0.11, 0.11, 0.12) : Color::white(1));
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
            cairo_fill(cr);
            // A page: a header bar, a headline, a video frame, text lines.
            const double margin = std::max(24.0, (r.width - 760) / 2);
            // The margin is at least 24, and beyond that it centres a 760-wide column: a 1000-wide
            // content gives margin 120 and a 760 page, while a 600-wide one gives margin 24 and a
            // 552 page.
            Rect page(r.x + margin, r.y, r.width - 2 * margin, r.height);
            fillRounded(cr, Rect(r.x, r.y, r.width, 44), 0, dark ? Color(0.16, 0.16, 0.18) : Color(0.97, 0.97, 0.98));
            textLine(cr, "irvo", page.x, r.y + 22, Font::system(17, FontWeight::heavy), Color::rgb8(88, 86, 214));
            double y = r.y + 72;
            chrome::drawLabel(
                cr, title, page.x, y, Font::system(22, FontWeight::bold),
                dark ? Color::white(0.92) : Color::white(0.08), page.width);
            y += 28;
            // The video frame is at most 560 wide, 16:9, and capped at 315 high: a 560 page gives
            // 560×315, and a 400 page gives 400×225.
            Rect video(page.x, y, std::min(page.width, 560.0), std::min(315.0, std::min(page.width, 560.0) * 9 / 16));
            // The frame is drawn only when it ends at least 20 above the bottom. Otherwise none of
            // it shows, and the text lines start right under the headline.
            if (video.maxY() < r.maxY() - 20) {
                cairo_pattern_t* p = cairo_pattern_create_linear(video.x, video.y, video.maxX(), video.maxY());
                cairo_pattern_add_color_stop_rgb(p, 0, 0.16, 0.20, 0.42);
                cairo_pattern_add_color_stop_rgb(p, 1, 0.55, 0.22, 0.40);
                cairo_new_path(cr);
                chrome::roundedRect(cr, video, 10);
                cairo_set_source(cr, p);
                cairo_fill(cr);
                cairo_pattern_destroy(p);
                symbol(cr, "play.fill", Rect(video.midX() - 18, video.midY() - 18, 36, 36), Color::white(0.9));
                y = video.maxY() + 22;
            }
            Color line = dark ? Color::white(0.25) : Color::white(0.86);
            // Up to six lines are drawn, each only while it starts more than 10 above the bottom.
            // Every third one (i = 2 and 5) is shorter, at 62% of the page width instead of 94%.
            for (int i = 0; i < 6 && y + 10 < r.maxY(); ++i) {
                double w = page.width * (i % 3 == 2 ? 0.62 : 0.94);
                fillRounded(cr, Rect(page.x, y, w, 8), 4, line);
                y += 18;
            }
        }

        // Compares the owner name exactly, case included, with a fixed list; a name spelled any
        // other way is treated as an ordinary app.
        bool isBrowser(const std::string& owner)
        {
            for (const char* b :
                 {"Safari", "Google Chrome", "Chrome", "Firefox", "Arc", "Microsoft Edge", "Brave Browser", "Opera"})
                if (owner == b)
                    return true;
            return false;
        }
    }

    // Picks the window's kind from its owner name, then paints the content below the title bar
    // first and the bar over it, all clipped to the rounded outline. The outline is stroked last,
    // after the clip is lifted, so the clip does not cut the stroke.
    void drawAppWindow(cairo_t* cr, Size size, const AppWindowLook& look)
    {
        const bool dark = look.scheme == ColorScheme::dark;
        const Rect bounds(0, 0, size.width, size.height);
        const double radius = 10;
        const bool finder = look.ownerName == "Finder";
        const bool browser = isBrowser(look.ownerName);
        // The file-browser and web-browser kinds get a 52-high bar that holds toolbar items; every
        // other app gets a plain 28-high title bar.
        const double bar = (finder || browser) ? 52 : 28;
        cairo_save(cr);
        cairo_new_path(cr);
        chrome::roundedRect(cr, bounds, radius);
        cairo_clip(cr);
        // Content starts under the bar and never gets a negative height, even when the window is
        // shorter than the bar.
        Rect content(0, bar, size.width, std::max(0.0, size.height - bar));
        // A browser whose title names a video-site page gets that page drawn instead of the
        // generic one.
        const bool videoSite = browser && isVideoSitePage(look.title);
        if (finder)
            finderContent(cr, content, dark);
        else if (videoSite)
            drawVideoSitePage(cr, content, look.title, look.scheme);
        else if (browser)
            browserContent(cr, content, look.title, dark);
        else
            drawAppContent(cr, content, look);
        // A media player's window is dark in either appearance, title bar included.
        const ColorScheme barScheme = hasDarkWindow(look.ownerName) ? ColorScheme::dark : look.scheme;
        Color barColor = (finder || browser) ? (dark ? Color(0.20, 0.20, 0.22) : Color(0.96, 0.96, 0.96))
                                             : chrome::titlebarBackground(barScheme, look.active);
        // An inactive window always takes the inactive title-bar colour, even for the two toolbar
        // kinds whose active colour is fixed above.
        if (!look.active)
            barColor = chrome::titlebarBackground(barScheme, false);
        setColor(cr, barColor);
        cairo_rectangle(cr, 0, 0, size.width, bar);
        cairo_fill(cr);
        Color sep = chrome::separator(barScheme);
        setColor(cr, sep);
        // A one-pixel separator along the bar's bottom edge, inside the bar's height.
        cairo_rectangle(cr, 0, bar - 1, size.width, 1);
        cairo_fill(cr);
        Color text = chrome::titleText(barScheme, look.active);
        chrome::ButtonsLook buttons;
        buttons.active = look.active;
        if (browser) {
            chrome::drawTrafficLights(cr, Point {20, bar / 2}, buttons, look.scheme);
            symbol(cr, "chevron.left", Rect(96, bar / 2 - 7, 14, 14), text);
            symbol(cr, "chevron.right", Rect(122, bar / 2 - 7, 14, 14), text.opacity(0.5));
            // The address field takes up to 520 but leaves 320 for the buttons and arrows, and it
            // is skipped when that leaves 60 or less: a 1000-wide window gets 520, and a 380-wide
            // one gets no field.
            double fieldW = std::min(520.0, size.width - 320);
            Rect field(size.width / 2 - fieldW / 2, bar / 2 - 14, fieldW, 28);
            if (fieldW > 60) {
                fillRounded(cr, field, 8, dark ? Color::white(0.14) : Color(0, 0, 0, 0.06));
                symbol(cr, "lock.fill", Rect(field.x + 10, field.midY() - 5.5, 11, 11), text.opacity(0.7));
                // The host text is centred in the field and clipped to the field's width less 60,
                // which leaves room for the lock symbol.
                chrome::drawLabel(
                    cr, videoSite ? "youtube.com" : "irvo.app", field.midX(), field.midY(), Font::system(13), text,
                    fieldW - 60, true);
            }
        } else if (finder) {
            chrome::drawTrafficLights(cr, Point {20, bar / 2}, buttons, look.scheme);
            symbol(cr, "chevron.left", Rect(196, bar / 2 - 7, 14, 14), text);
            symbol(cr, "chevron.right", Rect(222, bar / 2 - 7, 14, 14), text.opacity(0.5));
            chrome::drawLabel(cr, look.title, 250, bar / 2, Font::system(15, FontWeight::bold), text, size.width / 2);
            symbol(cr, "magnifyingglass", Rect(size.width - 36, bar / 2 - 8, 16, 16), text);
        } else {
            // Plain windows draw their buttons nearer the edge and in the bar's scheme, so a media
            // player's dark bar gets matching buttons; the two toolbar kinds use the window's own
            // scheme.
            chrome::drawTrafficLights(cr, Point {13, bar / 2}, buttons, barScheme);
            // The title is centred on the whole window and clipped to the window's width less 160.
            chrome::drawLabel(
                cr, look.title, size.width / 2, bar / 2, Font::system(13, FontWeight::semibold), text,
                std::max(0.0, size.width - 160), true);
        }
        cairo_restore(cr);
        chrome::strokeWindowOutline(cr, bounds, radius, barScheme);
    }

    // Places the bold app name and then each menu title, left to right from x = 46. Each frame is
    // as wide as its label plus 10 on either side and as tall as the bar; drawMenuBar draws each
    // label 10 into its frame.
    std::vector<Rect> menuBarTitleFrames(const MenuBarLook& look)
    {
        std::vector<Rect> frames;
        double x = 46; // after the Apple menu
        const double h = look.height;
        auto place = [&](const std::string& title, const Font& font) {
            double w = chrome::labelWidth(title, font) + 20;
            // A frame that would overlap the notch moves to 8 past the notch's right edge. With
            // the notch at 600 and 200 wide, a 60-wide title at x = 580 ends at 640, past 600, so
            // it moves to 808, and the titles after it follow on from there.
            if (look.notchWidth > 0 && x < look.notchX + look.notchWidth && x + w > look.notchX)
                x = look.notchX + look.notchWidth + 8;
            frames.push_back(Rect(x, 0, w, h));
            x += w;
        };
        place(look.appName, Font::system(13, FontWeight::bold));
        for (const auto& m : look.menus)
            place(m, Font::system(13));
        return frames;
    }

    namespace {
        // The logo at the bar's left, drawn in a 16-unit design space centred on `c` and scaled by
        // size / 16 (0.9375 at size 15). One closed path is the body and a second is the leaf, and
        // both are filled together.
        void appleLogo(cairo_t* cr, Point c, double size, const Color& color)
        {
            // A simple apple: two lobes, a bite on the right, a leaf.
            const double s = size / 16;
            cairo_save(cr);
            cairo_translate(cr, c.x, c.y);
            cairo_scale(cr, s, s);
            cairo_new_path(cr);
            cairo_move_to(cr, 0, -4.2);
            cairo_curve_to(cr, 2.5, -6.2, 6.6, -5.2, 6.6, -1.2);
            cairo_curve_to(cr, 4.4, -0.6, 4.2, 2.6, 6.3, 3.4);
            cairo_curve_to(cr, 5.3, 6.2, 3.7, 8.0, 2.2, 8.0);
            cairo_curve_to(cr, 1.0, 8.0, 0.8, 7.3, 0, 7.3);
            cairo_curve_to(cr, -0.8, 7.3, -1.1, 8.0, -2.3, 8.0);
            cairo_curve_to(cr, -4.6, 8.0, -7.0, 3.0, -7.0, -0.4);
            cairo_curve_to(cr, -7.0, -4.8, -2.8, -6.2, 0, -4.2);
            cairo_close_path(cr);
            cairo_move_to(cr, 0.3, -5.4);
            cairo_curve_to(cr, 0.2, -7.4, 1.8, -8.8, 3.4, -8.9);
            cairo_curve_to(cr, 3.5, -7.0, 2.0, -5.5, 0.3, -5.4);
            cairo_close_path(cr);
            setColor(cr, color);
            cairo_fill(cr);
            cairo_restore(cr);
        }

        // Three upward arcs of radius 3.2, 6.4 and 9.6, each spanning 90° from −135° to −45°
        // around a centre 5 below `c`, over a small filled dot just above that centre.
        void wifiIcon(cairo_t* cr, Point c, const Color& color)
        {
            cairo_save(cr);
            cairo_set_line_width(cr, 1.7);
            cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
            setColor(cr, color);
            for (int i = 1; i <= 3; ++i) {
                cairo_new_path(cr);
                cairo_arc(cr, c.x, c.y + 5, 3.2 * i, -M_PI * 0.75, -M_PI * 0.25);
                cairo_stroke(cr);
            }
            cairo_new_path(cr);
            cairo_arc(cr, c.x, c.y + 4.5, 1.3, 0, 2 * M_PI);
            cairo_fill(cr);
            cairo_restore(cr);
        }

        // Two pill-shaped tracks, 15 × 5 and 6 apart, each with a filled knob: on the left in the
        // upper track and on the right in the lower one.
        void controlCentreIcon(cairo_t* cr, Point c, const Color& color)
        {
            cairo_save(cr);
            setColor(cr, color);
            cairo_set_line_width(cr, 1.3);
            for (int row = 0; row < 2; ++row) {
                double y = c.y - 3 + row * 6;
                cairo_new_path(cr);
                chrome::roundedRect(cr, Rect(c.x - 7.5, y - 2.5, 15, 5), 2.5);
                cairo_stroke(cr);
                double knob = row == 0 ? c.x - 5 : c.x + 5;
                cairo_new_path(cr);
                cairo_arc(cr, knob, y, 2.6, 0, 2 * M_PI);
                cairo_fill(cr);
            }
            cairo_restore(cr);
        }
    }

    Color menuBarText(ColorScheme scheme)
    {
        return scheme == ColorScheme::dark ? Color::white(0.94) : Color(0, 0, 0, 0.88);
    }

    // Paints a translucent bar, the logo, and the titles in the frames from menuBarTitleFrames,
    // then lays out the system's items from the right edge leftwards.
    void drawMenuBar(cairo_t* cr, const MenuBarLook& look)
    {
        const bool dark = look.scheme == ColorScheme::dark;
        const double h = look.height;
        setColor(cr, dark ? Color(0.10, 0.10, 0.13, 0.55) : Color(1, 1, 1, 0.55));
        cairo_rectangle(cr, 0, 0, look.width, h);
        cairo_fill(cr);
        const Color text = menuBarText(look.scheme);
        appleLogo(cr, Point {22, h / 2}, 15, text);
        auto frames = menuBarTitleFrames(look);
        for (size_t i = 0; i < frames.size(); ++i) {
            const Rect& f = frames[i];
            // Frame 0 is the app name, so openMenu −1 highlights it and openMenu n highlights menu
            // n, while −2 matches no frame.
            if (int(i) - 1 == look.openMenu)
                fillRounded(cr, Rect(f.x, 3, f.width, h - 6), 5, dark ? Color::white(0.22) : Color(0, 0, 0, 0.12));
            const std::string& title = i == 0 ? look.appName : look.menus[i - 1];
            // Titles stop at the first one whose frame reaches into the system area on the right,
            // and every title after it is dropped too.
            if (f.maxX() > look.width - menubar::systemAreaWidth)
                break;
            chrome::drawLabel(
                cr, title, f.x + 10, h / 2, Font::system(13, i == 0 ? FontWeight::bold : FontWeight::regular), text,
                f.width);
        }
        // The system's part: Wi-Fi, Control Centre, then the clock at the right edge.
        double right = look.width - menubar::rightMargin;
        // The clock is right-aligned by its measured width so that it ends at the right margin,
        // but it reserves a fixed clockWidth slot, so the icons to its left keep their places as
        // the width of the time text changes.
        Size clock = measureLine(look.clock, Font::system(13));
        chrome::drawLabel(cr, look.clock, right - clock.width, h / 2, Font::system(13), text, menubar::clockWidth);
        right -= menubar::clockWidth;
        // Each system icon is centred in a slot of systemIconWidth, moving leftwards: first the
        // controls icon, then the Wi-Fi icon one pixel higher.
        controlCentreIcon(cr, Point {right - menubar::systemIconWidth / 2, h / 2}, text);
        right -= menubar::systemIconWidth;
        wifiIcon(cr, Point {right - menubar::systemIconWidth / 2, h / 2 - 1}, text);
    }

    namespace {
        // Decoded bundle pictures, by the bytes they came from, for as long as
        // an icon holds those bytes. None for bytes that are no picture.
        std::optional<Bitmap> decodedIcon(const std::shared_ptr<const std::string>& bytes)
        {
            // The cache is keyed by the address of the bytes and shared by every caller behind one
            // mutex. The weak pointer in each entry tells whether those bytes still exist without
            // keeping them alive.
            static std::mutex mutex;
            static std::map<const std::string*, std::pair<std::weak_ptr<const std::string>, std::optional<Bitmap>>>
                decoded;
            std::lock_guard lock(mutex);
            // Entries whose bytes are gone are dropped before the lookup, so a new string that
            // reuses a freed address cannot pick up the old string's picture.
            std::erase_if(decoded, [](const auto& entry) { return entry.second.first.expired(); });
            auto found = decoded.find(bytes.get());
            if (found == decoded.end())
                found = decoded.emplace(bytes.get(), std::pair {bytes, ImageDecoder::decode(*bytes, 1024)}).first;
            return found->second.second;
        }
    }

    // The picture path returns early; only a missing image, one that does not decode, or a box
    // with no width or height reaches the coloured tile.
    void drawAppIcon(cairo_t* cr, const Rect& box, const platform::AppIcon& icon)
    {
        if (icon.image) {
            // The bundle's picture fills the box: it keeps its own margin.
            if (auto picture = decodedIcon(icon.image); picture && box.width > 0 && box.height > 0) {
                cairo_save(cr);
                cairo_translate(cr, box.x, box.y);
                // Each axis is scaled on its own, so the picture fills the box exactly and is
                // stretched when the box's proportions differ from the picture's.
                cairo_scale(cr, box.width / picture->pixelWidth(), box.height / picture->pixelHeight());
                cairo_set_source_surface(cr, picture->surface(), 0, 0);
                cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
                cairo_paint(cr);
                cairo_restore(cr);
                return;
            }
        }
        // The tile's colour comes packed as 0xRRGGBBAA. Its alpha is not used, because both
        // gradient stops are opaque.
        Color c = rgba(icon.rgba);
        cairo_pattern_t* p = cairo_pattern_create_linear(box.x, box.y, box.x, box.maxY());
        // The top of the gradient is the colour mixed 18% toward white, fading down to the plain
        // colour at the bottom.
        Color top = c.mix(Color::white(), 0.18).resolved(ColorScheme::light);
        cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, 1);
        cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 1);
        cairo_new_path(cr);
        // The tile is inset 6% on each side, with corners of 20% of the box width: a 64 box gives
        // a 56.32 tile, inset 3.84, with radius 12.8.
        chrome::roundedRect(cr, box.insetBy(box.width * 0.06, box.height * 0.06), box.width * 0.2);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        cairo_pattern_destroy(p);
        // The label is centred, in white, 42% of the box height tall (26.88 for a 64 box), and
        // clipped to the box width.
        if (!icon.label.empty())
            chrome::drawLabel(
                cr, icon.label, box.midX(), box.midY(), Font::system(box.height * 0.42, FontWeight::semibold),
                Color::white(1), box.width, true);
    }

    // Lays out a centred shelf sized to its icons, with 10 of padding at each end. Icons are
    // height − 16 square and 6 apart, so a 64-high Dock with 5 icons gets 48-wide icons and a
    // shelf 5 × 54 + 14 = 284 wide.
    void drawDock(cairo_t* cr, const DockLook& look)
    {
        const bool dark = look.scheme == ColorScheme::dark;
        const double icon = look.height - 16;
        const double width = look.icons.size() * (icon + 6) + 14;
        Rect shelf(look.width / 2 - width / 2, 2, width, look.height - 6);
        fillRounded(cr, shelf, 18, dark ? Color(0.18, 0.18, 0.20, 0.62) : Color(1, 1, 1, 0.38));
        cairo_new_path(cr);
        // The half-pixel inset keeps the 1-wide border within the shelf's filled area.
        chrome::roundedRect(cr, shelf.insetBy(0.5, 0.5), 18);
        setColor(cr, dark ? Color(1, 1, 1, 0.18) : Color(1, 1, 1, 0.5));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        double x = shelf.x + 10;
        for (size_t i = 0; i < look.icons.size(); ++i) {
            drawAppIcon(cr, Rect(x, shelf.y + 4, icon, icon), look.icons[i]);
            // `running` may be shorter than `icons`, and an icon past its end shows no dot.
            if (i < look.running.size() && look.running[i]) {
                cairo_new_path(cr);
                // The running dot sits 3.5 above the shelf's bottom, centred under its icon.
                cairo_arc(cr, x + icon / 2, shelf.maxY() - 3.5, 2, 0, 2 * M_PI);
                setColor(cr, dark ? Color::white(0.8) : Color(0, 0, 0, 0.7));
                cairo_fill(cr);
            }
            x += icon + 6;
        }
    }

    // Fills the notch in black, flared at the top: the top edge runs 6 past each side and curves
    // into the sides over the first 6 of height, and the bottom corners are rounded with radius 9.
    void drawNotch(cairo_t* cr, const Rect& notch)
    {
        cairo_new_path(cr);
        const double r = 9;
        cairo_move_to(cr, notch.x - 6, notch.y);
        cairo_line_to(cr, notch.maxX() + 6, notch.y);
        cairo_curve_to(cr, notch.maxX(), notch.y, notch.maxX(), notch.y + 2, notch.maxX(), notch.y + 6);
        cairo_line_to(cr, notch.maxX(), notch.maxY() - r);
        cairo_arc(cr, notch.maxX() - r, notch.maxY() - r, r, 0, M_PI / 2);
        cairo_line_to(cr, notch.x + r, notch.maxY());
        cairo_arc(cr, notch.x + r, notch.maxY() - r, r, M_PI / 2, M_PI);
        cairo_line_to(cr, notch.x, notch.y + 6);
        cairo_curve_to(cr, notch.x, notch.y + 2, notch.x, notch.y, notch.x - 6, notch.y);
        cairo_close_path(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_fill(cr);
    }

} // namespace desktop
} // namespace irvo::ui
