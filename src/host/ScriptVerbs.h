#pragma once

#include <iosfwd>

namespace irvo::sim {
class Mac;
class ScriptCommands;
}

namespace irvo::ui {
class Application;
class Compositor;
}

namespace irvo::host {

class HardwareInput;

// The script verbs that drive and look at the screen. Coordinates are global
// top-left points and must lie on a screen.
//   move X Y                 the pointer moves there
//   click X Y / doubleclick X Y / rightclick X Y
//   drag X1 Y1 X2 Y2 [hold]  press, move in steps, release (with "hold" the
//                            button stays down: "move" drags on, "mouseup" lets go)
//   mouseup                  releases a held left button where the pointer is
//   scroll DX DY [X Y]       a mouse wheel turned by DX, DY lines (positive DY:
//                            away from the user), at X Y or where the pointer is
//   key COMBO                "cmd+tab", "escape", "return", "shift+f5"
//   type "TEXT"              one key press per character
//   screenshot PATH [SCREEN] the screen at that index of the screen list (0 is
//                            the primary) as a PNG; without SCREEN every screen,
//                            each to PATH with "-INDEX" before its extension
// Verbs that look inside, for end-to-end checks:
//   windows PATH             the window list, front to back, as JSON
//   expect text "TEXT"       fails unless one of the app's windows on screen
//                            shows TEXT (a text, a control's title, or what a
//                            text field holds)
//   taplog PATH              a listen-only session tap (as the app's features
//                            install them) writes every event it sees to PATH,
//                            one JSON object a line
//   post key COMBO           the app posts a key press on the user's behalf
//   post button N [X Y]      …or a click of mouse button N (2 middle, 3 back, 4 forward)
//   reopen                   the user opens Irvo again (from the Finder or the Dock)
//   audio PATH               the simulated audio hardware as JSON: how many taps,
//                            aggregate devices and IOProcs exist, and each input
//                            device's volume and mute
// The app's heads-up display, until the features that raise it exist:
//   hud SYMBOL "TITLE" [LEVEL [MAXIMUM]]   shows the volume HUD with a system
//                            symbol, a title and optionally a level bar
// And, added to the simulated Mac's own "sim" commands:
//   sim accessibility on|off     the user grants or withdraws Accessibility
//   sim screenrecording on|off   …or Screen Recording
//   sim layout us|turkish-q|turkish-f   the keyboard layout in use
// `out` receives one line per file written ("screenshot: PATH").
void addScreenVerbs(
    sim::ScriptCommands& verbs, sim::Mac& mac, ui::Application& application, HardwareInput& input,
    ui::Compositor& compositor, std::ostream& out);

} // namespace irvo::host
