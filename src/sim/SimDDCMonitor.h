#pragma once

#include "base/Clock.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace irvo::sim {

// The DDC/CI side of a simulated monitor, reached over its I2C channel at
// chip address 0x37. It understands Set VCP Feature and Get VCP Feature,
// ignores messages whose checksum is wrong, holds a maximum and a current
// value for the brightness control (0x10), and records every transfer with
// the uptime it happened at. Faults can be injected for a number of
// exchanges or for good. Thread-safe: the app calls it from its I2C queues.
class SimDDCMonitor {
public:
    static constexpr uint8_t chipAddress = 0x37;
    static constexpr uint8_t hostAddress = 0x51;
    static constexpr int32_t ioError = int32_t(0xE00002BC); // kIOReturnError

    struct Transfer {
        enum class Kind : uint8_t { write, read };
        base::Duration time {};
        Kind kind = Kind::write;
        uint32_t chip = 0;
        uint32_t dataAddress = 0;
        std::vector<uint8_t> bytes; // what was written, or what the read returned
        int32_t status = 0;
        bool operator==(const Transfer&) const = default;
    };
    enum class Fault : uint8_t {
        none,
        writeStatus, // every I2C write returns an error
        readStatus, // every I2C read returns an error
        errorResult, // Get VCP replies carry result 0x01
        wrongOpcode, // Get VCP replies carry another opcode
        maximumZero, // Get VCP replies report a maximum of 0
    };

    explicit SimDDCMonitor(const base::Clock& clock, uint16_t maximum = 100, uint16_t current = 100);

    // The I2C functions' side; `count` bytes from or into `buffer`.
    int32_t write(uint32_t chip, uint32_t dataAddress, const uint8_t* buffer, uint32_t count);
    int32_t read(uint32_t chip, uint32_t dataAddress, uint8_t* buffer, uint32_t count);

    // Drivers.
    // The fault applies to the next `count` replies or writes it concerns
    // (negative: for good), after which the monitor answers normally again.
    void setFault(Fault fault, int count = -1);
    void setLevels(uint16_t maximum, uint16_t current);
    uint16_t maximum() const;
    uint16_t current() const;
    std::vector<Transfer> transfers() const;
    void clearTransfers();
    // Messages that arrived with a wrong checksum.
    int badChecksums() const;
    // An unplugged monitor fails every transfer.
    void setConnected(bool connected);
    // While held, a write waits inside the I2C call until `release`.
    void hold();
    void release();
    // Blocks until a write waits in a hold.
    void waitUntilHeld();

private:
    bool faultApplies(Fault kind);
    void record(Transfer::Kind kind, uint32_t chip, uint32_t dataAddress, std::vector<uint8_t> bytes, int32_t status);

    const base::Clock& m_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    uint16_t m_maximum;
    uint16_t m_current;
    std::vector<Transfer> m_transfers;
    Fault m_fault = Fault::none;
    int m_faultCount = 0;
    int m_badChecksums = 0;
    bool m_connected = true;
    bool m_held = false;
    int m_waitingInHold = 0;
    // The control code of the last Get VCP request, answered by the next read.
    int m_requested = -1;
};

} // namespace irvo::sim
