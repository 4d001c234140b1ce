/*
 * Simulates the hot-key service, with all data in one shared State behind a mutex: registered
 * combinations, installed handlers, and combinations other apps hold. Registering a key or
 * installing a handler returns a handle that keeps only a weak pointer and a token. Its destructor
 * removes the matching entry, so dropping a handle unregisters it, and dropping it after the
 * service is gone does nothing. consume matches key events against the registrations, and report
 * calls the handlers newest first.
 */
#include "sim/SimHotKeys.h"

#include "base/RunLoop.h"
#include "platform/EventSystem.h"

#include <algorithm>
#include <mutex>

namespace irvo::sim {

using platform::HotKeyID;

struct SimHotKeys::State {
    struct Key {
        uint64_t token;
        Registration registration;
    };
    struct HandlerEntry {
        uint64_t token;
        Handler handler;
    };
    mutable std::mutex mutex;
    std::vector<Key> keys;
    std::vector<HandlerEntry> handlers;
    std::vector<std::pair<uint32_t, uint32_t>> heldByOthers;
    // One counter serves both keys and handlers, so each token is unique across both lists.
    uint64_t next = 1;
};

namespace sim_hot_keys_detail {
    class SimHotKey final : public platform::HotKey {
    public:
        SimHotKey(std::weak_ptr<SimHotKeys::State> state, uint64_t token)
            : m_state(std::move(state))
            , m_token(token)
        {
        }
        ~SimHotKey() override
        {
            if (auto state = m_state.lock()) {
                std::lock_guard lock(state->mutex);
                std::erase_if(state->keys, [this](const auto& k) { return k.token == m_token; });
            }
        }

    private:
        std::weak_ptr<SimHotKeys::State> m_state;
        uint64_t m_token;
    };

    class SimHandler final : public platform::HotKeyHandler {
    public:
        SimHandler(std::weak_ptr<SimHotKeys::State> state, uint64_t token)
            : m_state(std::move(state))
            , m_token(token)
        {
        }
        ~SimHandler() override
        {
            if (auto state = m_state.lock()) {
                std::lock_guard lock(state->mutex);
                std::erase_if(state->handlers, [this](const auto& h) { return h.token == m_token; });
            }
        }

    private:
        std::weak_ptr<SimHotKeys::State> m_state;
        uint64_t m_token;
    };
}

using namespace sim_hot_keys_detail;

SimHotKeys::SimHotKeys(base::RunLoop& main)
    : m_main(main)
    , m_state(std::make_shared<State>())
{
}

SimHotKeys::~SimHotKeys() = default;

std::unique_ptr<platform::HotKeyHandler> SimHotKeys::installHotKeyPressedHandler(Handler handler)
{
    std::lock_guard lock(m_state->mutex);
    const uint64_t token = m_state->next++;
    m_state->handlers.push_back({token, std::move(handler)});
    return std::make_unique<SimHandler>(m_state, token);
}

std::expected<std::unique_ptr<platform::HotKey>, int32_t>
SimHotKeys::registerHotKey(uint32_t keyCode, uint32_t modifiers, HotKeyID id)
{
    std::lock_guard lock(m_state->mutex);
    const std::pair combo {keyCode, modifiers};
    // A combination is refused when another app holds it or the app has already registered it, so
    // no two entries in keys share a combination.
    const bool taken = std::ranges::find(m_state->heldByOthers, combo) != m_state->heldByOthers.end()
        || std::ranges::any_of(m_state->keys, [&](const auto& k) {
                           return k.registration.keyCode == keyCode && k.registration.modifiers == modifiers;
                       });
    if (taken)
        return std::unexpected(hotKeyExistsErr);
    const uint64_t token = m_state->next++;
    m_state->keys.push_back({token, {keyCode, modifiers, id}});
    return std::make_unique<SimHotKey>(m_state, token);
}

std::vector<SimHotKeys::Registration> SimHotKeys::registered() const
{
    std::lock_guard lock(m_state->mutex);
    std::vector<Registration> out;
    for (const auto& k : m_state->keys)
        out.push_back(k.registration);
    return out;
}

size_t SimHotKeys::handlerCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->handlers.size();
}

void SimHotKeys::holdByOtherApp(uint32_t keyCode, uint32_t modifiers)
{
    std::lock_guard lock(m_state->mutex);
    m_state->heldByOthers.emplace_back(keyCode, modifiers);
}

uint32_t SimHotKeys::modifiers(uint64_t flags)
{
    namespace F = platform::EventFlags;
    namespace M = platform::HotKeyModifiers;
    uint32_t out = 0;
    // Each event flag maps to its hot-key bit, and other flag bits are dropped. For example,
    // command plus shift flags give M::command | M::shift.
    if (flags & F::command)
        out |= M::command;
    if (flags & F::shift)
        out |= M::shift;
    if (flags & F::alternate)
        out |= M::option;
    if (flags & F::control)
        out |= M::control;
    return out;
}

bool SimHotKeys::consume(const platform::Event& event)
{
    if (event.type != platform::EventType::keyDown && event.type != platform::EventType::keyUp)
        return false;
    const uint32_t code = event.keyCode();
    const uint32_t mods = modifiers(event.flags);
    std::optional<HotKeyID> id;
    {
        std::lock_guard lock(m_state->mutex);
        for (const auto& k : m_state->keys)
            if (k.registration.keyCode == code && k.registration.modifiers == mods)
                id = k.registration.id;
    }
    // A key up of a registered combination is still taken out of the stream, but only the key down
    // reaches report.
    if (!id)
        return false;
    if (event.type == platform::EventType::keyDown) {
        if (base::RunLoop::isMainThread())
            report(*id);
        else
            m_main.post([state = std::weak_ptr<State>(m_state), this, id = *id] {
                if (state.lock())
                    report(id);
            });
    }
    return true;
}

void SimHotKeys::report(HotKeyID id)
{
    // The newest handler first; one that answers 0 has handled the press.
    std::vector<Handler> handlers;
    {
        std::lock_guard lock(m_state->mutex);
        // Handlers are copied under the lock and called after it is released, so a handler may
        // install or remove handlers, or register keys, without deadlocking on the mutex.
        for (auto it = m_state->handlers.rbegin(); it != m_state->handlers.rend(); ++it)
            handlers.push_back(it->handler);
    }
    for (auto& handler : handlers)
        if (handler(id) == 0)
            break;
}

} // namespace irvo::sim
