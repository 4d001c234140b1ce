#pragma once

#include <string>
#include <string_view>
#include <thread>
#include <utility>

namespace irvo::base {

// Names a thread as the system's tools show it (/proc/<pid>/task/*/comm,
// top -H), so that a thread's cost can be told apart. Linux keeps 15 bytes: a
// leading "app.irvo." is dropped and a longer name is cut. Never fails: a
// name the system refuses leaves the thread as it was.
void setThreadName(std::thread& thread, std::string_view name);

// A thread running `fn`, named before this returns (never with its creator's
// name for a moment, as a thread naming itself would be).
template <class F> std::thread namedThread(std::string_view name, F&& fn)
{
    std::thread thread(std::forward<F>(fn));
    setThreadName(thread, name);
    return thread;
}

// The name as it is kept (what `setThreadName` sets).
std::string threadNameFor(std::string_view name);

} // namespace irvo::base
