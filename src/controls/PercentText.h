#pragma once

#include <string>

namespace irvo {

// A level as a whole percentage with the percent sign first, as Turkish writes
// it: 0.5 gives "%50", 1.5 gives "%150". The level is scaled in single
// precision and rounded half away from zero. The text is the same in every
// language. A level that is not a number, or infinite, reads "%0".
std::string percentText(float level);

} // namespace irvo
