#pragma once

namespace irvo::sim {
class ScriptCommands;
}

namespace irvo {
class LanguageStore;
class ThemeStore;
}

namespace irvo::host {

// The user's own choices of the app's language and appearance, as the
// settings window makes them, for tours that show a face in each:
//   sim language tr|en|es
//   sim appearance light|dark|system
// They join the simulated Mac's other "sim" commands, which keep theirs.
void addChoiceVerbs(sim::ScriptCommands& verbs, LanguageStore& languages, ThemeStore& themes);

} // namespace irvo::host
