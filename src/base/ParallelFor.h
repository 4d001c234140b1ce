#pragma once

#include <functional>

namespace irvo::base {

// Runs `work` over [begin, end) in two parts at once where the machine has a
// second core: the first part on a helper thread kept for this, the second
// on the caller's; returns once both are done. A range shorter than twice
// `minimum`, a machine of one core, or a helper already busy (another
// caller's work, or a call from within `work`) runs it whole on the caller's
// thread. For loops over pixel rows that each write their own rows.
void parallelFor(int begin, int end, int minimum, const std::function<void(int from, int to)>& work);

} // namespace irvo::base
