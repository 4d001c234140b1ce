#pragma once

#include <atomic>
#include <chrono>

namespace irvo::base {

using Duration = std::chrono::nanoseconds;
using Date = std::chrono::system_clock::time_point;
using namespace std::chrono_literals;

// Seconds as a double, the unit most delays are written in.
constexpr Duration seconds(double s) { return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(s)); }
constexpr double toSeconds(Duration d) { return std::chrono::duration<double>(d).count(); }

// Wall date and monotonic uptime from one source. Uptime also stands for the
// continuous clock, absolute time and host time. Readable from any thread.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
    virtual Duration uptime() const = 0;
    virtual bool isManual() const { return false; }
};

class RealClock final : public Clock {
public:
    RealClock();
    Date now() const override;
    Duration uptime() const override;

private:
    std::chrono::steady_clock::time_point m_start;
};

// Virtual time for tests: nothing moves until `advance` or `setUptime` is called.
// Wall time moves together with uptime.
class ManualClock final : public Clock {
public:
    explicit ManualClock(Date start = defaultStart());
    Date now() const override;
    Duration uptime() const override;
    bool isManual() const override { return true; }

    void advance(Duration d);
    void setUptime(Duration uptime); // never moves backwards
    void setNow(Date date); // moves the wall clock alone, as a user changing the date would

    static Date defaultStart();

private:
    std::atomic<int64_t> m_uptimeNs {0};
    std::atomic<int64_t> m_wallOffsetNs;
};

} // namespace irvo::base
