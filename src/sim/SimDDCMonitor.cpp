/*
 * Answers the host's DDC/CI traffic. `write` checks the addressing and framing, then either stores
 * a brightness value or remembers which control a Get VCP request asked about. The next `read`
 * turns that remembered code into a reply. All state sits behind one mutex, so drivers can change
 * faults, levels, connection and hold from other threads. Every transfer, failed or not, goes into
 * the log with the clock's uptime.
 */
#include "sim/SimDDCMonitor.h"

#include <algorithm>

namespace irvo::sim {

namespace simddcmonitor_detail {
    constexpr uint8_t destination = 0x6E; // the display, as the host addresses it
    constexpr uint8_t brightness = 0x10;

    // DDC/CI: the XOR of both addresses and every byte before the checksum.
    uint8_t checksum(uint8_t first, const uint8_t* bytes, size_t count)
    {
        uint8_t sum = first;
        for (size_t i = 0; i < count; ++i)
            sum ^= bytes[i];
        return sum;
    }
}

using namespace simddcmonitor_detail;

SimDDCMonitor::SimDDCMonitor(const base::Clock& clock, uint16_t maximum, uint16_t current)
    : m_clock(clock)
    , m_maximum(maximum)
    , m_current(current)
{
}

bool SimDDCMonitor::faultApplies(Fault kind)
{
    // A count of 2 answers true twice and then clears the fault. A negative count never reaches
    // zero, so the fault stays. Only the injected kind is consumed.
    if (m_fault != kind || m_faultCount == 0)
        return false;
    if (m_faultCount > 0 && --m_faultCount == 0)
        m_fault = Fault::none;
    return true;
}

void SimDDCMonitor::record(
    Transfer::Kind kind, uint32_t chip, uint32_t dataAddress, std::vector<uint8_t> bytes, int32_t status)
{
    m_transfers.push_back({m_clock.uptime(), kind, chip, dataAddress, std::move(bytes), status});
}

int32_t SimDDCMonitor::write(uint32_t chip, uint32_t dataAddress, const uint8_t* buffer, uint32_t count)
{
    std::unique_lock lock(m_mutex);
    // The waiter count and the notify let `waitUntilHeld` wake. The transfer is recorded only
    // after `release`, so its time is the release time.
    if (m_held) {
        ++m_waitingInHold;
        m_cv.notify_all();
        m_cv.wait(lock, [this] { return !m_held; });
        --m_waitingInHold;
    }
    std::vector<uint8_t> bytes(buffer, buffer + count);
    const bool addressed = chip == chipAddress && dataAddress == hostAddress;
    const int32_t status = (!m_connected || !addressed || faultApplies(Fault::writeStatus)) ? ioError : 0;
    record(Transfer::Kind::write, chip, dataAddress, bytes, status);
    if (status != 0 || count < 2)
        return status;
    // The first byte is 0x80 + the length of the message that follows.
    const size_t length = bytes[0] & 0x7F;
    // Setting brightness to 50, for example, arrives as 0x84 0x03 0x10 0x00 0x32 plus a checksum:
    // length 4 and count 6. Any frame that disagrees is counted here and otherwise ignored.
    if (length + 2 != count || checksum(destination ^ hostAddress, bytes.data(), count - 1) != bytes[count - 1]) {
        ++m_badChecksums;
        return status;
    }
    // The 16-bit value is big-endian and is clamped to the current maximum.
    if (bytes[1] == 0x03 && length == 4 && bytes[2] == brightness)
        m_current = std::min<uint16_t>(uint16_t(bytes[3] << 8 | bytes[4]), m_maximum);
    else if (bytes[1] == 0x01 && length == 2)
        m_requested = bytes[2];
    return status;
}

int32_t SimDDCMonitor::read(uint32_t chip, uint32_t dataAddress, uint8_t* buffer, uint32_t count)
{
    std::lock_guard lock(m_mutex);
    const bool addressed = chip == chipAddress && dataAddress == hostAddress;
    if (!m_connected || !addressed || faultApplies(Fault::readStatus)) {
        record(Transfer::Kind::read, chip, dataAddress, {}, ioError);
        return ioError;
    }
    // The fixed 11-byte reply holds the destination, the length byte, opcode, result, code, a zero
    // byte, the maximum, the current value and the checksum.
    std::vector<uint8_t> reply(11, 0);
    reply[0] = destination;
    reply[1] = 0x80 | 8;
    // With no pending request, the reply carries only the address and length bytes, with zeros
    // after them.
    if (m_requested >= 0) {
        const bool known = m_requested == brightness;
        const uint16_t maximum = faultApplies(Fault::maximumZero) ? 0 : m_maximum;
        reply[2] = faultApplies(Fault::wrongOpcode) ? 0x03 : 0x02;
        // Short-circuit: an unknown code reports result 0x01 without consuming an errorResult
        // fault.
        reply[3] = (!known || faultApplies(Fault::errorResult)) ? 0x01 : 0x00;
        reply[4] = uint8_t(m_requested);
        if (known) {
            reply[6] = uint8_t(maximum >> 8);
            reply[7] = uint8_t(maximum);
            reply[8] = uint8_t(m_current >> 8);
            reply[9] = uint8_t(m_current);
        }
        reply[10] = checksum(0x50, reply.data(), 10);
        // Each request is answered by exactly one read.
        m_requested = -1;
    }
    // A shorter `count` truncates the reply, and a longer one pads it with zeros. The log holds
    // this resized copy.
    reply.resize(count, 0);
    std::copy(reply.begin(), reply.end(), buffer);
    record(Transfer::Kind::read, chip, dataAddress, reply, 0);
    return 0;
}

void SimDDCMonitor::setFault(Fault fault, int count)
{
    std::lock_guard lock(m_mutex);
    m_fault = fault;
    m_faultCount = count;
}

void SimDDCMonitor::setLevels(uint16_t maximum, uint16_t current)
{
    // Both values are stored as given. Only a later Set VCP clamps the current value to the
    // maximum.
    std::lock_guard lock(m_mutex);
    m_maximum = maximum;
    m_current = current;
}

uint16_t SimDDCMonitor::maximum() const
{
    std::lock_guard lock(m_mutex);
    return m_maximum;
}

uint16_t SimDDCMonitor::current() const
{
    std::lock_guard lock(m_mutex);
    return m_current;
}

std::vector<SimDDCMonitor::Transfer> SimDDCMonitor::transfers() const
{
    std::lock_guard lock(m_mutex);
    return m_transfers;
}

void SimDDCMonitor::clearTransfers()
{
    std::lock_guard lock(m_mutex);
    m_transfers.clear();
}

int SimDDCMonitor::badChecksums() const
{
    std::lock_guard lock(m_mutex);
    return m_badChecksums;
}

void SimDDCMonitor::setConnected(bool connected)
{
    std::lock_guard lock(m_mutex);
    m_connected = connected;
}

void SimDDCMonitor::hold()
{
    std::lock_guard lock(m_mutex);
    m_held = true;
}

void SimDDCMonitor::release()
{
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
    }
    m_cv.notify_all();
}

void SimDDCMonitor::waitUntilHeld()
{
    std::unique_lock lock(m_mutex);
    // Returns as soon as any write is blocked in a hold, counted by `write` itself.
    m_cv.wait(lock, [this] { return m_waitingInHold > 0; });
}

} // namespace irvo::sim
