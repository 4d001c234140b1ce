/*
 * Folds the audio processes reported by the system into user-visible applications. Each process is
 * credited to the application responsible for it when that application has a bundle identifier,
 * and otherwise to its own running application. Processes whose application is missing or is not
 * an ".app" bundle are dropped. Processes of the same identifier are merged into one entry in the
 * order first met, and their playing and recording flags are combined. Icons are looked up live by
 * owner pid, and the hash covers every compared field.
 */
#include "audio/AudioApp.h"

#include "app/Localization.h"
#include "audio/Hashing.h"
#include "base/Text.h"

#include <map>

namespace irvo {

namespace {
    // The path extension of a bundle location, as the Mac reads it: a
    // trailing slash does not hide it.
    std::string pathExtension(const std::filesystem::path& location)
    {
        auto text = location.string();
        // Trailing slashes are stripped, but never the last character, so "/" stays "/". Thus
        // "/Applications/X.app/" yields "app".
        while (text.size() > 1 && text.back() == '/')
            text.pop_back();
        auto extension = std::filesystem::path(text).extension().string();
        // The standard extension includes the dot, which is dropped here. No extension gives an
        // empty string.
        return extension.empty() ? extension : extension.substr(1);
    }
}

std::vector<AudioApp> AudioApp::group(const std::vector<AudioProcess>& processes, platform::Workspace& workspace)
{
    // The responsibility function may be absent, in which case every process stands for itself.
    auto responsible = workspace.responsibilityFunction();
    std::vector<AudioApp> apps;
    std::map<std::string, size_t> byID;
    for (const auto& process : processes) {
        std::optional<platform::RunningApplication> application;
        if (responsible) {
            auto owner = responsible(process.pid);
            // Only a real owner pid (1 or more) different from the process itself is tried. Its
            // application replaces the process's own only if it has a bundle identifier.
            if (owner >= 1 && owner != process.pid) {
                auto candidate = workspace.runningApplication(owner);
                if (candidate && candidate->bundleIdentifier)
                    application = std::move(candidate);
            }
        }
        if (!application)
            application = workspace.runningApplication(process.pid);
        if (!application)
            continue;
        if (!application->bundleURL || pathExtension(*application->bundleURL) != "app")
            continue;

        std::string id;
        if (application->bundleIdentifier)
            id = *application->bundleIdentifier;
        else if (process.bundleID)
            id = *process.bundleID;
        else
            id = "pid." + std::to_string(application->processIdentifier);

        // A second process of a known identifier only adds its object and turns on any flag it
        // has. The name and owner of the first process met are kept.
        if (auto found = byID.find(id); found != byID.end()) {
            auto& app = apps[found->second];
            app.processObjects.push_back(process.objectID);
            app.isPlaying = app.isPlaying || process.isRunningOutput;
            app.isRecording = app.isRecording || process.isRunningInput;
            continue;
        }
        AudioApp app;
        app.id = id;
        app.name = application->localizedName.value_or(fallbackName(process.pid, process.bundleID));
        app.ownerPID = application->processIdentifier;
        app.processObjects = {process.objectID};
        app.isPlaying = process.isRunningOutput;
        app.isRecording = process.isRunningInput;
        // The index is recorded before the push, so it equals the new app's position in apps.
        byID.emplace(id, apps.size());
        apps.push_back(std::move(app));
    }
    return apps;
}

platform::AppIcon AudioApp::icon(platform::Workspace& workspace) const
{
    // The application is looked up again at call time. If it has quit or has no icon, the generic
    // icon is used.
    if (auto application = workspace.runningApplication(ownerPID); application && application->icon)
        return *application->icon;
    return workspace.genericApplicationIcon();
}

std::string AudioApp::fallbackName(int32_t pid, const std::optional<std::string>& bundleID)
{
    if (bundleID) {
        std::string last;
        size_t start = 0;
        // Walks the dot-separated pieces and keeps the last non-empty one. The <= lets a trailing
        // dot yield a final empty piece, which is ignored, so "a.b.Player." gives "Player".
        while (start <= bundleID->size()) {
            auto dot = bundleID->find('.', start);
            auto piece = bundleID->substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            if (!piece.empty())
                last = piece;
            if (dot == std::string::npos)
                break;
            start = dot + 1;
        }
        if (!last.empty())
            return last;
    }
    // An identifier made only of dots, like no identifier at all, falls back to the localised name
    // with the pid.
    return base::format(L("Süreç %d"), {base::arg(pid)});
}

} // namespace irvo

size_t std::hash<irvo::AudioApp>::operator()(const irvo::AudioApp& app) const noexcept
{
    // Hashes every field that the defaulted operator== compares, objects in order, so equal apps
    // always hash equal.
    size_t h = 0;
    irvo::hashCombine(h, app.id);
    irvo::hashCombine(h, app.name);
    irvo::hashCombine(h, app.ownerPID);
    for (auto object : app.processObjects)
        irvo::hashCombine(h, object);
    irvo::hashCombine(h, app.isPlaying);
    irvo::hashCombine(h, app.isRecording);
    return h;
}
