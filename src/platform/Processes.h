#pragma once

#include "base/Error.h"

#include <memory>
#include <string>
#include <vector>

namespace irvo::platform {

// What a program that ran to its end wrote to its standard output, and how
// it ended.
struct ProcessOutput {
    std::string standardOutput;
    int exitStatus = 0; // the exit code; 128 + the signal's number when a signal ended it
};

// One program started by `Processes::launch`.
class ProcessRun {
public:
    virtual ~ProcessRun() = default;
    // Blocks: reads the standard output to its end, then waits for the program
    // to exit. Call once, never on the main thread. After `kill` the error
    // is "process.killed".
    virtual base::Result<ProcessOutput> wait() = 0;
    // From any thread: ends the program at once. Does nothing once it exited
    // and was waited for.
    virtual void kill() = 0;
};

// Child processes. Programs are started with an argument vector, never
// through a command line built from text.
class Processes {
public:
    virtual ~Processes() = default;
    // Starts a program and does not wait for it.
    virtual base::Result<void> spawnDetached(const std::string& executable, const std::vector<std::string>& arguments)
        = 0;
    // Starts a program whose standard output the caller reads through the
    // result; its standard input and error are the null device. A program
    // that cannot be started is the error "process.spawn". Any thread.
    virtual base::Result<std::shared_ptr<ProcessRun>>
    launch(const std::string& executable, const std::vector<std::string>& arguments) = 0;
};

} // namespace irvo::platform
