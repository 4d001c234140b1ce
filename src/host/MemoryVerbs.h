#pragma once

namespace irvo::sim {
class ScriptCommands;
}
namespace irvo::ui {
class Compositor;
}

namespace irvo::host {

// What the process holds, for scripts/idle-cost and end-to-end tests:
//   memory PATH              the process's memory as JSON: "residentKB" and
//                            "peakKB" (VmRSS, VmHWM), "anonymousKB" (the
//                            resident pages that are no file's), "heapInUseKB"
//                            (what malloc has handed out and not had back),
//                            "libraries" (the shared libraries mapped, by file
//                            name, sorted) and "caches" (bytes of pixels or
//                            an estimate, per picture and text cache)
void addMemoryVerbs(sim::ScriptCommands& verbs, ui::Compositor& compositor);

} // namespace irvo::host
