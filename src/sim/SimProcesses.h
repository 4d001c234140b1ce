#pragma once

#include "platform/Application.h"
#include "platform/Processes.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

namespace irvo::sim {

class SimWorkspace;

// Child processes on the simulated Mac: every spawn is recorded with its exact
// argument vector. Mac-only programs (opening an app bundle) mean nothing here,
// so nothing is run unless a test asks for it. A program the caller reads
// (`launch`) really runs: the simulated Mac puts a stand-in of its own at the
// Mac's path, and only programs with a stand-in can be started.
class SimProcesses final : public platform::Processes {
public:
    struct Spawn {
        std::string executable;
        std::vector<std::string> arguments;
    };

    base::Result<void> spawnDetached(const std::string& executable, const std::vector<std::string>& arguments) override;
    base::Result<std::shared_ptr<platform::ProcessRun>>
    launch(const std::string& executable, const std::vector<std::string>& arguments) override;

    const std::vector<Spawn>& spawned() const { return m_spawned; }
    void setSpawnFails(bool fails) { m_fails = fails; }

    // Drivers. `file` (an executable of this machine) runs whenever the app
    // launches the Mac program at `macPath`.
    void installStandIn(const std::string& macPath, std::filesystem::path file);
    // Every program launched so far, in order (any thread).
    std::vector<Spawn> launched() const;
    // Launches fail as if the program could not be started.
    void setLaunchFails(bool fails);

private:
    std::vector<Spawn> m_spawned;
    bool m_fails = false;
    mutable std::mutex m_launchMutex;
    std::map<std::string, std::filesystem::path> m_standIns;
    std::vector<Spawn> m_launched;
    bool m_launchFails = false;
};

// The app's own process: a bundle path and the quit request, which the
// composition root answers by running the shutdown path and ending the loop.
class SimApplication final : public platform::Application {
public:
    explicit SimApplication(std::string bundlePath)
        : m_bundlePath(std::move(bundlePath))
    {
    }
    std::string bundlePath() const override
    {
        std::lock_guard lock(m_infoMutex);
        return m_bundlePath;
    }
    std::optional<base::Value> infoDictionaryValue(const std::string& key) const override;
    void terminate() override;
    platform::ActivationPolicy activationPolicy() const override { return m_policy; }
    bool setActivationPolicy(platform::ActivationPolicy policy) override;
    void activate() override;
    bool isActive() const override;
    std::optional<platform::AlertAnswer> takeScriptedAlertAnswer() override;
    std::optional<std::string> environmentValue(const std::string& name) const override;
    void hideOtherApplications() override;
    void unhideAllApplications() override;

    void setTerminateHandler(std::function<void()> handler) { m_onTerminate = std::move(handler); }
    int terminateRequests() const { return m_terminateRequests; }

    // Drivers.
    // Where the app runs from: a real folder under the root for a test that
    // swaps the bundle, or a translocated path.
    void setBundlePath(std::string path)
    {
        std::lock_guard lock(m_infoMutex);
        m_bundlePath = std::move(path);
    }
    // The bundle's information property list: at first its identifier
    // ("app.irvo"), name and microphone usage description; the composition
    // root adds the build's version.
    void setInfoDictionaryValue(const std::string& key, std::optional<base::Value> value);
    // Activation makes the app frontmost in this workspace.
    void attach(SimWorkspace& workspace) { m_workspace = &workspace; }
    // The user's answers to the coming alerts, in order.
    void enqueueAlertAnswer(platform::AlertAnswer answer) { m_answers.push_back(std::move(answer)); }
    size_t pendingAlertAnswers() const { return m_answers.size(); }
    int activationRequests() const { return m_activations; }
    // The process environment starts empty; the composition root copies in
    // the variables the app reads, tests set their own.
    void setEnvironmentValue(const std::string& name, std::optional<std::string> value);

private:
    std::string m_bundlePath;
    mutable std::mutex m_infoMutex;
    base::Dictionary m_info {
        {"CFBundleIdentifier", "app.irvo"},
        {"CFBundleName", "Irvo"},
        {"NSMicrophoneUsageDescription",
         "Irvo, mikrofon düzeyini göstermek ve Siri animasyonunu sesinize göre canlandırmak için mikrofonu kullanır."}};
    std::function<void()> m_onTerminate;
    int m_terminateRequests = 0;
    platform::ActivationPolicy m_policy = platform::ActivationPolicy::accessory;
    SimWorkspace* m_workspace = nullptr;
    std::deque<platform::AlertAnswer> m_answers;
    int m_activations = 0;
    mutable std::mutex m_environmentMutex;
    std::map<std::string, std::string> m_environment;
};

} // namespace irvo::sim
