#pragma once

#include "base/Signal.h"

#include <functional>
#include <memory>
#include <vector>

namespace irvo::base {

class RunLoop;

// Anything whose reads can be tracked: a Property, or a model's revision
// counter. `didChange` fires after every real change.
class Observable {
public:
    Observable() = default;
    Observable(const Observable&) = delete;
    Observable& operator=(const Observable&) = delete;
    virtual ~Observable() = default;

    Signal<>& didChange() const { return m_didChange; }
    // Records this read in the tracker active on this thread, if any.
    void recordRead() const;

private:
    mutable Signal<> m_didChange;
};

// Collects the Observables read while it is active on this thread (nested
// trackers each see only their own reads).
class ObservationTracker {
public:
    ObservationTracker();
    ~ObservationTracker();
    ObservationTracker(const ObservationTracker&) = delete;
    ObservationTracker& operator=(const ObservationTracker&) = delete;

    const std::vector<const Observable*>& reads() const { return m_reads; }
    bool didRead(const Observable& o) const;

    static ObservationTracker* current();

private:
    friend class Observable;
    std::vector<const Observable*> m_reads;
    ObservationTracker* m_previous;
};

// A set of change subscriptions to tracked reads: `onChange` runs once, on the
// first change to any of them. Destroying the token drops the subscriptions.
class ObservationToken {
public:
    ObservationToken() = default;
    ObservationToken(const std::vector<const Observable*>& reads, std::function<void()> onChange);
    ObservationToken(ObservationToken&&) noexcept = default;
    ObservationToken& operator=(ObservationToken&&) noexcept = default;
    void reset() { m_subs.clear(); }
    bool isArmed() const { return !m_subs.empty(); }

private:
    std::vector<Subscription> m_subs;
    std::shared_ptr<bool> m_fired;
};

// Runs `body`, recording what it reads; the first later change to any of it
// posts `onChange` once to `loop` (so the handler sees the new values). The
// handler re-arms by calling this again.
ObservationToken
withObservationTracking(RunLoop& loop, const std::function<void()>& body, std::function<void()> onChange);

// An observed member of a model. Setting an equal value notifies nobody;
// `assign` notifies on every assignment, for the setters that must.
template <class T> class Property : public Observable {
public:
    Property()
        : m_value()
    {
    }
    explicit Property(T value)
        : m_value(std::move(value))
    {
    }

    const T& get() const
    {
        recordRead();
        return m_value;
    }
    const T& operator()() const { return get(); }
    // A read that no tracker records.
    const T& peek() const { return m_value; }

    bool set(T value)
    {
        if (value == m_value)
            return false;
        m_value = std::move(value);
        m_changed.emit(m_value);
        didChange().emit();
        return true;
    }
    Property& operator=(T value)
    {
        set(std::move(value));
        return *this;
    }
    void assign(T value)
    {
        m_value = std::move(value);
        m_changed.emit(m_value);
        didChange().emit();
    }
    // In-place change of a container member; always notifies.
    template <class F> void modify(F&& f)
    {
        f(m_value);
        m_changed.emit(m_value);
        didChange().emit();
    }

    [[nodiscard]] Subscription observe(std::function<void(const T&)> fn) { return m_changed.connect(std::move(fn)); }

private:
    T m_value;
    Signal<const T&> m_changed;
};

} // namespace irvo::base
