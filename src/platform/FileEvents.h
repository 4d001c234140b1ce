#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace irvo::platform {

// A started file-system event stream on one folder. Stopping it (or
// destroying it) ends the deliveries at once; a stopped stream cannot start
// again.
class FileEventStream {
public:
    virtual ~FileEventStream() = default;
    virtual void stop() = 0;
};

// File-system event streams, as FSEvents gives them: every change below a
// folder, from now on, gathered into batches. A batch is delivered on the
// main loop at once when the stream has been quiet for `latency` seconds,
// else `latency` after the previous one. Main thread.
class FileEvents {
public:
    // The paths a batch names; the receiver may ignore them.
    using Batch = std::function<void(const std::vector<std::filesystem::path>& paths)>;

    virtual ~FileEvents() = default;
    // A started stream on `folder`; none when it cannot be created (no such
    // folder, no watch left).
    virtual std::unique_ptr<FileEventStream> watch(const std::filesystem::path& folder, double latency, Batch onBatch)
        = 0;
};

} // namespace irvo::platform
