#pragma once

#include "base/Error.h"

#include <string>
#include <vector>

namespace irvo::sim {

class SimPasteboard;

// "sim copy …": another app copies to the general pasteboard.
//   sim copy text WORDS…             plain text (the words joined by spaces)
//   sim copy concealed WORDS…        text marked as a password manager's secret
//   sim copy files PATH…             files, as the Finder copies them (names as text too)
//   sim copy image WIDTH HEIGHT      an image of that size in points
//   sim copy image FILE.png          that picture, one point a pixel
bool isClipboardCommand(const std::vector<std::string>& args);
base::Result<void> checkClipboardCommand(const std::vector<std::string>& args);
base::Result<void> runClipboardCommand(const std::vector<std::string>& args, SimPasteboard& pasteboard);

} // namespace irvo::sim
