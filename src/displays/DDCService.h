#pragma once

#include "base/Clock.h"
#include "platform/DisplayServices.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace irvo::base {
class RunLoop;
class SerialQueue;
}

namespace irvo {

// The I/O framework's three AV-service functions, each looked up by name once,
// on first use; one that cannot be found stays unavailable for the life of
// this object (the controller keeps one for the life of the app).
// Thread-safe.
class DDCFunctions {
public:
    explicit DDCFunctions(platform::DisplayServices& services);

    const platform::AVServiceCreateWithService* createWithService();
    const platform::AVServiceWriteI2C* writeI2C();
    const platform::AVServiceReadI2C* readI2C();

private:
    template <typename F> const F* resolve(std::once_flag& once, std::optional<F>& slot, const char* name);

    platform::DisplayServices& m_services;
    std::once_flag m_createOnce, m_writeOnce, m_readOnce;
    std::optional<platform::AVServiceCreateWithService> m_create;
    std::optional<platform::AVServiceWriteI2C> m_write;
    std::optional<platform::AVServiceReadI2C> m_read;
};

// The hardware brightness channel of one external display: DDC/CI over the
// display's I2C channel, brightness control 0x10 only. All I2C traffic and
// the channel's state live on its own serial queue ("app.irvo.ddc"), whose
// thread blocks for the protocol's waits; nothing here blocks the caller.
// Queued work keeps the channel alive until it ends. Writes coalesce: while
// one is on the wire only the latest level waits behind it.
class DDCService : public std::enable_shared_from_this<DDCService> {
public:
    using Channels = std::map<uint32_t, std::shared_ptr<DDCService>>;
    struct Context {
        platform::DisplayServices& services;
        std::shared_ptr<DDCFunctions> functions;
        base::Clock& clock;
        base::RunLoop& mainLoop;
    };

    static constexpr uint8_t chipAddress = 0x37;
    static constexpr uint8_t dataAddress = 0x51;
    static constexpr uint8_t brightnessControl = 0x10;

    // Pairs the displays (in order) with the registry's external AV-service
    // proxies. Main thread.
    static Channels match(const std::vector<uint32_t>& displays, const Context& context);

    DDCService(platform::AVService service, const Context& context);
    ~DDCService();
    DDCService(const DDCService&) = delete;
    DDCService& operator=(const DDCService&) = delete;

    // A level 0...1, written as level × the maximum last read.
    void writeBrightness(double level);
    // The completion runs on the channel's queue: current ÷ maximum, or none
    // when the display did not answer or reported a maximum of 0.
    void readBrightness(std::function<void(std::optional<double>)> completion);
    // Blocks until the queue has finished every read and write queued so far
    // (tests and the bench; never from the queue).
    void waitUntilIdle();

    // The DDC/CI messages.
    static std::array<uint8_t, 6> setVCPMessage(uint8_t control, uint16_t value);
    static std::array<uint8_t, 4> getVCPRequest(uint8_t control);

    struct Reading {
        uint16_t current = 0;
        uint16_t maximum = 0;
    };

private:
    std::optional<Reading> readVCP(uint8_t control);
    void writeRaw(uint16_t value);
    void writeNext();
    // Runs `work` on the queue, keeping the channel alive meanwhile.
    void enqueue(std::function<void(DDCService&)> work);
    void pause(base::Duration duration);
    // Hands the last reference of queued work back to the main loop, so the
    // queue is never destroyed from its own thread.
    void release(std::shared_ptr<DDCService> self);

    platform::AVService m_service;
    std::shared_ptr<DDCFunctions> m_functions;
    base::Clock& m_clock;
    base::RunLoop& m_mainLoop;
    std::unique_ptr<base::SerialQueue> m_queue;
    // On the queue only.
    std::optional<uint16_t> m_pending;
    bool m_writing = false;
    uint16_t m_maximum = 100;
};

} // namespace irvo
