#pragma once

// What the simulated apps show inside their windows, below the title bar, so
// that a window (and a screenshot of it) reads as its app at a glance: a
// document, a list of notes, a shell, a music library, a video. Pure drawing.

#include "appkit/Desktop.h"

#include <string>

typedef struct _cairo cairo_t;

namespace irvo::ui::desktop {

// The content of a window of an app other than Finder and the browsers,
// filling `content` (points, in the window's coordinates).
void drawAppContent(cairo_t* cr, const Rect& content, const AppWindowLook& look);

// Apps whose window is dark whatever the appearance.
bool hasDarkWindow(const std::string& ownerName);

// A browser showing a video site's watch page (its window title names the site).
bool isVideoSitePage(const std::string& title);
void drawVideoSitePage(cairo_t* cr, const Rect& content, const std::string& title, ColorScheme scheme);

} // namespace irvo::ui::desktop
