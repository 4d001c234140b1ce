/*
 * Lists the system's audio process objects and hashes them. The listing reads the process array
 * from the system object, then each object's pid, running flags and bundle ID. It skips this app
 * by comparing each pid with the current application's.
 */
#include "audio/AudioProcess.h"

#include "audio/AudioObject.h"
#include "audio/Hashing.h"

namespace irvo {

namespace hal = platform::hal;
namespace sel = platform::hal::selector;

std::vector<AudioProcess> AudioProcess::all(platform::AudioHardware& hardware, platform::Workspace& workspace)
{
    auto ownPID = workspace.currentApplication().processIdentifier;
    std::vector<AudioProcess> processes;
    auto ids
        = AudioObject(hardware, hal::systemObject).readArray<platform::AudioObjectID>(propertyAddress(sel::processes));
    for (auto id : ids) {
        AudioObject object(hardware, id);
        auto pid = object.read<int32_t>(propertyAddress(sel::processPID), -1);
        if (!pid || *pid <= 0 || *pid == ownPID)
            continue;
        AudioProcess process;
        process.objectID = id;
        process.pid = *pid;
        // An unreadable flag counts as not running.
        process.isRunningOutput
            = object.read<uint32_t>(propertyAddress(sel::processIsRunningOutput), 0).value_or(0) != 0;
        process.isRunningInput = object.read<uint32_t>(propertyAddress(sel::processIsRunningInput), 0).value_or(0) != 0;
        process.bundleID = object.readString(propertyAddress(sel::processBundleID));
        processes.push_back(std::move(process));
    }
    return processes;
}

} // namespace irvo

size_t std::hash<irvo::AudioProcess>::operator()(const irvo::AudioProcess& process) const noexcept
{
    size_t h = 0;
    irvo::hashCombine(h, process.objectID);
    irvo::hashCombine(h, process.pid);
    // An absent bundle ID hashes a fixed fallback string, and the presence flag after it keeps
    // that apart from a real ID equal to the fallback. All five fields that equality compares go
    // in, so equal processes hash equal.
    irvo::hashCombine(h, process.bundleID.value_or(std::string("\x01")));
    irvo::hashCombine(h, process.bundleID.has_value());
    irvo::hashCombine(h, process.isRunningOutput);
    irvo::hashCombine(h, process.isRunningInput);
    return h;
}
