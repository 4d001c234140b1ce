// Transfers: the Downloads watcher's reports as island state, the demo's
// made-up transfer, and the two switches that need a permission first.
#include "base/FileURL.h"
#include "island/DownloadsWatcher.h"
#include "island/IslandPermissions.h"
#include "island/NotchIsland.h"
#include "platform/Files.h"
#include "platform/Platform.h"

namespace irvo {

// Returns true only when a new request must be sent. Turning off bumps the generation, so an
// answer still on its way is dropped. For example, on (gen 1), off (gen 2), on (gen 3): gen 1's
// answer is ignored.
bool NotchIsland::startAsking(PermissionAsk& ask, bool on)
{
    if (!on) {
        // Any answer still on its way is for a request the user took back.
        ++ask.generation;
        ask.pending = false;
        return false;
    }
    if (ask.pending)
        return false; // one request at a time; its answer decides
    ask.pending = true;
    ++ask.generation;
    return true;
}

// The answer is applied only if the island still exists and no later on or off has changed the
// generation. Only then is pending cleared. ask is dereferenced only after the alive check.
base::Task<void> NotchIsland::askPermission(
    std::weak_ptr<bool> alive, PermissionAsk* ask, uint64_t generation, base::Task<bool> request,
    std::function<void(bool)> apply)
{
    const bool granted = co_await request;
    if (alive.expired() || generation != ask->generation)
        co_return;
    ask->pending = false;
    apply(granted);
}

// Turning on while a request is pending changes nothing. A grant enables transfers and starts the
// watcher once. Turning off disables transfers, stops and drops the watcher, and clears any shown
// transfer.
void NotchIsland::setTransfers(bool on)
{
    if (startAsking(m_transfersAsk, on)) {
        base::launch(
            m_platform.mainLoop,
            askPermission(
                m_alive, &m_transfersAsk, m_transfersAsk.generation, IslandPermissions::requestDownloads(m_platform),
                [this](bool granted) {
                    transfersEnabled = granted;
                    if (granted && !m_downloads)
                        watchTransfers();
                }));
        return;
    }
    if (on)
        return;
    transfersEnabled = false;
    if (m_downloads)
        m_downloads->stop();
    m_downloads.reset();
    transfer = std::nullopt;
}

// The same asking rules as transfers, with no watcher to start or stop.
void NotchIsland::setSeek(bool on)
{
    if (startAsking(m_seekAsk, on)) {
        base::launch(
            m_platform.mainLoop,
            askPermission(
                m_alive, &m_seekAsk, m_seekAsk.generation,
                IslandPermissions::requestAutomation(m_platform, seekPlayer, "Spotify"),
                [this](bool granted) { seekEnabled = granted; }));
        return;
    }
    if (!on)
        seekEnabled = false;
}

void NotchIsland::watchTransfers()
{
    m_downloads = std::make_unique<DownloadsWatcher>(m_platform);
    // An active item replaces the transfer. A null item clears the transfer only if one is shown,
    // and closes the expanded view if it showed the transfer.
    m_downloads->onActive = [this, alive = std::weak_ptr<bool>(m_alive)](const auto& item) {
        if (alive.expired())
            return;
        if (item) {
            transfer = Transfer {item->name, item->url, item->airdrop, item->fraction};
            return;
        }
        if (!transfer.peek())
            return;
        transfer = std::nullopt;
        if (expanded.peek() == Live::transfer())
            expanded = std::nullopt;
    };
    m_downloads->onFinished = [this, alive = std::weak_ptr<bool>(m_alive)](const std::string& url, bool airdrop) {
        if (alive.expired())
            return;
        // The file name comes from the URL's path; a URL that is not a file URL is shown whole.
        const auto path = base::pathFromFileURL(url);
        finishTransfer({path ? path->filename().string() : url, url, airdrop, 1.0}, true);
    };
}

// A banner appears only for a completed transfer that has a URL.
void NotchIsland::finishTransfer(const Transfer& finished, bool completed)
{
    transfer = std::nullopt;
    if (expanded.peek() == Live::transfer())
        expanded = std::nullopt;
    if (completed && finished.url)
        show(Banner::Received {finished.name, *finished.url, finished.airdrop}, receivedBannerSeconds);
}

// There is no demo when the Downloads folder cannot be found.
void NotchIsland::simulateTransfer(bool airdrop)
{
    const auto folder = m_platform.files.folder(platform::Files::Folder::downloads);
    if (folder.empty())
        return;
    transfer = Transfer {airdrop ? "IMG_2048.HEIC" : "Irvo.dmg", base::fileURLString(folder), airdrop, 0.0};
    base::launch(m_platform.mainLoop, playDemoTransfer(m_alive));
}

// Every demoStep seconds the fraction becomes step / demoSteps; with 4 steps it goes 0.25, 0.5,
// 0.75, 1. Reassigning notifies observers. A transfer cleared mid-way skips the steps and gets no
// banner.
base::Task<void> NotchIsland::playDemoTransfer(std::weak_ptr<bool> alive)
{
    for (int step = 1; step <= demoSteps; ++step) {
        co_await base::sleepFor(base::seconds(demoStep));
        if (alive.expired())
            co_return;
        if (auto now = transfer.peek()) {
            now->fraction = double(step) / demoSteps;
            transfer = std::move(now);
        }
    }
    if (auto now = transfer.peek())
        finishTransfer(*now, true);
}

} // namespace irvo
