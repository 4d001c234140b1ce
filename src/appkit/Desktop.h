#pragma once

// Drawing of what the simulated Mac shows around the app: the wallpaper, other
// apps' windows, the menu bar, the Dock and the notch. Pure drawing: the
// compositor decides what to draw where and caches the results.

#include "platform/Workspace.h"
#include "ui/Canvas.h"
#include "ui/Color.h"
#include "ui/Geometry.h"

#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace irvo::ui::desktop {

// The desktop picture, filling `size`.
void drawWallpaper(cairo_t* cr, Size size, ColorScheme scheme);

// Another app's window: title bar with its buttons and title, and a content
// that suggests the app (a Finder browser, a web browser, or a plain document).
struct AppWindowLook {
    std::string title;
    std::string ownerName;
    bool active = false;
    ColorScheme scheme = ColorScheme::light;
};
void drawAppWindow(cairo_t* cr, Size size, const AppWindowLook& look);

// The menu bar of one screen (without the app's status items, which are windows).
struct MenuBarLook {
    double width = 0;
    double height = 24;
    std::string appName; // bold, after the Apple menu
    std::vector<std::string> menus;
    std::string clock;
    // The notch, in the bar's coordinates (x and width); menus skip it.
    double notchX = 0;
    double notchWidth = 0;
    // Which title is open (highlighted): -1 the app menu, 0… a menu, -2 none.
    int openMenu = -2;
    ColorScheme scheme = ColorScheme::light;
};
void drawMenuBar(cairo_t* cr, const MenuBarLook& look);
// The colour of the menu bar's titles, the system's items and the clock; the
// app's template images in the bar take it too.
Color menuBarText(ColorScheme scheme);
// Where the titles of `drawMenuBar` sit: the app name first, then each menu.
std::vector<Rect> menuBarTitleFrames(const MenuBarLook& look);

// The Dock along the bottom of a screen.
struct DockLook {
    double width = 0;
    double height = 64;
    std::vector<platform::AppIcon> icons;
    std::vector<bool> running;
    ColorScheme scheme = ColorScheme::light;
};
void drawDock(cairo_t* cr, const DockLook& look);

// An app icon: the bundle's picture scaled to the box, else a rounded tile with
// its colour and label.
void drawAppIcon(cairo_t* cr, const Rect& box, const platform::AppIcon& icon);

// The camera housing at the top centre of a notched display.
void drawNotch(cairo_t* cr, const Rect& notch);

} // namespace irvo::ui::desktop
