/*
 * Watches folder trees with inotify and delivers changed paths to each stream's batch callback on
 * a run loop, coalesced by the stream's latency. watch gives each stream its own inotify
 * descriptor over the folder and every subfolder. drain runs on the loop: it reads each live
 * stream's events, watches new subfolders, collects paths and schedules at most one delivery per
 * stream. Callers either invoke drain directly after a change or let the reader thread from
 * startReader post it whenever epoll reports a stream's descriptor. Streams are owned by the
 * returned handle and held here only weakly.
 */
#include "sim/SimFileEvents.h"

#include "base/ThreadName.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <utility>

namespace irvo::sim {

struct SimFileEvents::StreamState {
    int fd = -1;
    // Entries are erased when the kernel reports IN_IGNORED for that watch.
    std::map<int, std::filesystem::path> folders; // watch descriptor → folder
    base::Duration latency {};
    Batch onBatch;
    std::vector<std::filesystem::path> pending;
    std::optional<base::Duration> lastDelivery; // uptime
    // At most one delivery is scheduled per stream; events read meanwhile only join `pending`.
    bool scheduled = false;
    bool stopped = false;

    static constexpr uint32_t mask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB
        | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;

    // Recurses into subfolders but not through symlinks. A folder that cannot be watched is
    // skipped silently, and listing stops at the first error.
    void add(const std::filesystem::path& folder)
    {
        const int wd = inotify_add_watch(fd, folder.c_str(), mask | IN_ONLYDIR);
        if (wd < 0)
            return;
        folders[wd] = folder;
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->is_directory(error) && !it->is_symlink(error))
                add(it->path());
    }

    // Marks the stream stopped and clears `pending`, so an already scheduled delivery finds it
    // stopped and does nothing.
    void close()
    {
        stopped = true;
        pending.clear();
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
};

namespace sim_file_events_detail {
    class Stream final : public platform::FileEventStream {
    public:
        explicit Stream(std::shared_ptr<SimFileEvents::StreamState> state)
            : m_state(std::move(state))
        {
        }
        ~Stream() override { stop(); }
        void stop() override { m_state->close(); }

    private:
        std::shared_ptr<SimFileEvents::StreamState> m_state;
    };
}

SimFileEvents::SimFileEvents(base::RunLoop& loop, base::Clock& clock)
    : m_loop(loop)
    , m_clock(clock)
{
}

SimFileEvents::~SimFileEvents()
{
    // The eventfd write wakes epoll_wait so readerLoop returns; without it the join would block
    // forever.
    if (m_reader.joinable()) {
        const uint64_t one = 1;
        (void)::write(m_wake, &one, sizeof one);
        m_reader.join();
    }
    if (m_wake >= 0)
        ::close(m_wake);
    if (m_epoll >= 0)
        ::close(m_epoll);
}

std::unique_ptr<platform::FileEventStream>
SimFileEvents::watch(const std::filesystem::path& folder, double latency, Batch onBatch)
{
    auto state = std::make_shared<StreamState>();
    state->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (state->fd < 0)
        return nullptr;
    state->add(folder);
    // No watch could be added, for instance because the folder does not exist, so no stream is
    // made.
    if (state->folders.empty()) {
        state->close();
        return nullptr;
    }
    state->latency = base::seconds(latency);
    state->onBatch = std::move(onBatch);
    // Added to epoll only when the reader's epoll exists; streams made earlier are added by
    // startReader. Edge-triggered, so each drain reads the descriptor until it is empty.
    if (m_epoll >= 0) {
        epoll_event event {};
        event.events = EPOLLIN | EPOLLET;
        event.data.fd = state->fd;
        (void)epoll_ctl(m_epoll, EPOLL_CTL_ADD, state->fd, &event);
    }
    // Forgets streams whose handles are gone, keeping the list from growing with each watch.
    std::erase_if(m_streams, [](const auto& s) { return s.expired(); });
    m_streams.push_back(state);
    return std::make_unique<sim_file_events_detail::Stream>(std::move(state));
}

size_t SimFileEvents::liveStreams() const
{
    return std::ranges::count_if(m_streams, [](const auto& weak) {
        auto s = weak.lock();
        return s && !s->stopped;
    });
}

void SimFileEvents::drain()
{
    // Cleared first, so a wake-up that arrives during this drain posts another drain instead of
    // being lost.
    m_drainPosted = false;
    for (const auto& weak : m_streams) {
        auto state = weak.lock();
        if (!state || state->stopped)
            continue;
        alignas(inotify_event) std::array<char, 16384> buffer;
        bool noted = false;
        for (;;) {
            // The descriptor is non-blocking, so read returns -1 once no events are left, ending
            // the loop.
            const ssize_t length = ::read(state->fd, buffer.data(), buffer.size());
            if (length <= 0)
                break;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                // Each record is the fixed header followed by `len` bytes of name.
                at += ssize_t(sizeof(inotify_event) + event->len);
                auto folder = state->folders.find(event->wd);
                if (folder == state->folders.end())
                    continue;
                const std::filesystem::path path
                    = event->len ? folder->second / std::string(event->name) : folder->second;
                // A subfolder created or moved in is watched too, so changes inside it are
                // reported from then on.
                if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO)))
                    state->add(path);
                // The kernel dropped this watch, for instance because its folder was deleted; the
                // descriptor is forgotten and no path is recorded.
                if (event->mask & IN_IGNORED) {
                    state->folders.erase(folder);
                    continue;
                }
                state->pending.push_back(path);
                noted = true;
            }
        }
        if (!noted || state->scheduled)
            continue;
        // Quiet for the latency: at once; else the latency after the last batch.
        const auto now = m_clock.uptime();
        base::Duration delay {};
        // Example: latency 1 s, last delivery at 10.0 s and now 10.3 s give a delay of 0.7 s; at
        // 11.5 s it would be 0.
        if (state->lastDelivery && now - *state->lastDelivery < state->latency)
            delay = *state->lastDelivery + state->latency - now;
        state->scheduled = true;
        // The callback holds only weak references, so it does nothing once the stream is dropped
        // or stopped or m_alive has expired.
        m_loop.postAfter(delay, [this, weak, alive = std::weak_ptr<bool>(m_alive)] {
            auto s = weak.lock();
            if (alive.expired() || !s || s->stopped)
                return;
            s->scheduled = false;
            s->lastDelivery = m_clock.uptime();
            // exchange empties `pending` before the callback, so changes the callback causes start
            // a new batch.
            auto batch = std::exchange(s->pending, {});
            if (!batch.empty() && s->onBatch)
                s->onBatch(batch);
        });
    }
}

void SimFileEvents::startReader()
{
    if (m_reader.joinable())
        return;
    m_epoll = epoll_create1(EPOLL_CLOEXEC);
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // If either fails, no reader runs and drain must be called by hand; any descriptor that did
    // open is closed by the destructor.
    if (m_epoll < 0 || m_wake < 0)
        return;
    epoll_event wake {};
    wake.events = EPOLLIN;
    wake.data.fd = m_wake;
    (void)epoll_ctl(m_epoll, EPOLL_CTL_ADD, m_wake, &wake);
    for (const auto& weak : m_streams)
        if (auto s = weak.lock(); s && !s->stopped) {
            epoll_event event {};
            event.events = EPOLLIN | EPOLLET;
            event.data.fd = s->fd;
            (void)epoll_ctl(m_epoll, EPOLL_CTL_ADD, s->fd, &event);
        }
    m_reader = base::namedThread("sim.fileevents", [this] { readerLoop(); });
}

void SimFileEvents::readerLoop()
{
    std::array<epoll_event, 16> events;
    for (;;) {
        // Blocks until a stream or the wake eventfd is readable; EINTR retries and any other error
        // ends the thread.
        const int count = epoll_wait(m_epoll, events.data(), int(events.size()), -1);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return;
        bool news = false;
        for (int i = 0; i < count; ++i) {
            // The wake eventfd ends the thread at once, even if stream events came in the same
            // wait.
            if (events[size_t(i)].data.fd == m_wake)
                return;
            news = true;
        }
        // One drain at a time is enough: it reads everything noted by then.
        if (news && !m_drainPosted.exchange(true))
            m_loop.post([this, alive = std::weak_ptr<bool>(m_alive)] {
                if (!alive.expired())
                    drain();
            });
    }
}

} // namespace irvo::sim
