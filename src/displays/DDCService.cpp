/*
 * Talks to external displays over their I2C channel through AV-service functions looked up by
 * name, once each. match walks the registry to pair display IDs with services. Each service then
 * runs all its traffic on its own serial queue, so its pending level, writing flag and maximum are
 * touched only by queue tasks. Brightness writes are coalesced, so only the latest level waiting
 * behind a write goes out, and reads report the current level as a fraction of the display's
 * maximum.
 */
#include "displays/DDCService.h"

#include "base/RunLoop.h"
#include "base/SerialQueue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace irvo {

DDCFunctions::DDCFunctions(platform::DisplayServices& services)
    : m_services(services)
{
}

// The lookup runs once per function; a failed or empty lookup leaves the slot empty for good, so
// every later call returns null.
template <typename F> const F* DDCFunctions::resolve(std::once_flag& once, std::optional<F>& slot, const char* name)
{
    std::call_once(once, [&] {
        auto found = m_services.lookupIOKitFunction(name);
        if (auto* f = std::get_if<F>(&found); f && *f)
            slot = std::move(*f);
    });
    return slot ? &*slot : nullptr;
}

const platform::AVServiceCreateWithService* DDCFunctions::createWithService()
{
    return resolve(m_createOnce, m_create, "IOAVServiceCreateWithService");
}

const platform::AVServiceWriteI2C* DDCFunctions::writeI2C()
{
    return resolve(m_writeOnce, m_write, "IOAVServiceWriteI2C");
}

const platform::AVServiceReadI2C* DDCFunctions::readI2C() { return resolve(m_readOnce, m_read, "IOAVServiceReadI2C"); }

namespace ddcservice_detail {
    constexpr size_t nameLimit = 128;
    constexpr int readAttempts = 3;
    constexpr base::Duration beforeTransfer = std::chrono::milliseconds(10);
    constexpr base::Duration beforeReply = std::chrono::milliseconds(50);

    // The registry's name: at most 128 bytes, up to the first zero byte.
    std::string entryName(const platform::DisplayServices& services, uint64_t entry)
    {
        auto name = services.entryName(entry);
        // find gives npos when there is no zero byte, so the min cuts at 128; a name "AppleCLCD2"
        // followed by a zero and more bytes becomes just "AppleCLCD2".
        name = name.substr(0, std::min(name.find('\0'), nameLimit));
        return name;
    }

    const base::Dictionary* dictionary(const base::Value& value) { return std::get_if<base::Dictionary>(&value.v); }

    std::optional<int64_t> integer(const base::Dictionary& dict, const char* key)
    {
        auto it = dict.find(key);
        if (it == dict.end())
            return std::nullopt;
        if (const auto* i = std::get_if<int64_t>(&it->second.v))
            return *i;
        return std::nullopt;
    }

    bool matches(const std::optional<base::Dictionary>& attributes, const platform::DisplayServices::Identity& id)
    {
        if (!attributes)
            return false;
        auto product = attributes->find("ProductAttributes");
        if (product == attributes->end())
            return false;
        const auto* p = dictionary(product->second);
        if (!p)
            return false;
        const auto vendor = integer(*p, "LegacyManufacturerID");
        const auto model = integer(*p, "ProductID");
        // Vendor and model must both be present and equal; a missing serial counts like 0.
        if (!vendor || *vendor != int64_t(id.vendor) || !model || *model != int64_t(id.model))
            return false;
        // A serial of 0 on either side matches any.
        const auto serial = integer(*p, "SerialNumber");
        return !serial || *serial == 0 || id.serial == 0 || *serial == int64_t(id.serial);
    }

    struct Candidate {
        std::shared_ptr<DDCService> service;
        std::optional<base::Dictionary> attributes;
    };
}

using namespace ddcservice_detail;

std::array<uint8_t, 6> DDCService::setVCPMessage(uint8_t control, uint16_t value)
{
    // The 16-bit value goes high byte first, so 300 gives 0x01 then 0x2C. The last byte is the XOR
    // of two fixed bytes and the five before it.
    std::array<uint8_t, 6> message {0x84, 0x03, control, uint8_t(value >> 8), uint8_t(value & 0xFF), 0};
    message[5] = uint8_t(0x6E ^ 0x51 ^ message[0] ^ message[1] ^ message[2] ^ message[3] ^ message[4]);
    return message;
}

std::array<uint8_t, 4> DDCService::getVCPRequest(uint8_t control)
{
    std::array<uint8_t, 4> request {0x82, 0x01, control, 0};
    request[3] = uint8_t(0x6E ^ 0x51 ^ request[0] ^ request[1] ^ request[2]);
    return request;
}

DDCService::Channels DDCService::match(const std::vector<uint32_t>& displays, const Context& context)
{
    const auto* create = context.functions->createWithService();
    // With no create function or no displays there is nothing to pair.
    if (!create || displays.empty())
        return {};
    const auto entries = context.services.serviceEntries();
    if (!entries)
        return {};

    std::vector<Candidate> candidates;
    std::optional<base::Dictionary> attributes;
    // Registry order matters: each external proxy takes the attributes of the last framebuffer
    // entry before it, and several proxies after one framebuffer share them.
    for (const auto entry : *entries) {
        const auto name = entryName(context.services, entry);
        if (name == "AppleCLCD2" || name == "IOMobileFramebufferShim") {
            attributes.reset();
            if (auto value = context.services.entryProperty(entry, "DisplayAttributes"))
                if (const auto* dict = dictionary(*value))
                    attributes = *dict;
        } else if (name == "DCPAVServiceProxy") {
            auto location = context.services.entryProperty(entry, "Location");
            const auto* text = location ? std::get_if<std::string>(&location->v) : nullptr;
            // Proxies whose Location is missing, not text, or anything other than External are
            // skipped.
            if (!text || *text != "External")
                continue;
            if (auto service = (*create)(entry))
                candidates.push_back({std::make_shared<DDCService>(std::move(service), context), attributes});
        }
    }

    Channels paired;
    for (const auto display : displays) {
        const auto identity = context.services.identity(display);
        // Each display takes the first candidate that matches, which is then removed, so no
        // service serves two displays.
        auto found
            = std::ranges::find_if(candidates, [&](const Candidate& c) { return matches(c.attributes, identity); });
        if (found == candidates.end())
            continue;
        paired[display] = std::move(found->service);
        candidates.erase(found);
    }
    // With one display and one external service, and no match between them, they are paired
    // anyway.
    if (paired.empty() && displays.size() == 1 && candidates.size() == 1)
        paired[displays.front()] = std::move(candidates.front().service);
    return paired;
}

// Each service gets its own serial queue, so traffic to different displays does not queue behind
// each other.
DDCService::DDCService(platform::AVService service, const Context& context)
    : m_service(std::move(service))
    , m_functions(context.functions)
    , m_clock(context.clock)
    , m_mainLoop(context.mainLoop)
    , m_queue(std::make_unique<base::SerialQueue>("app.irvo.ddc", base::QualityOfService::userInitiated))
{
}

DDCService::~DDCService() = default;

void DDCService::release(std::shared_ptr<DDCService> self)
{
    // If the queue task held the last reference, the service and its queue are destroyed on the
    // main loop rather than inside one of that queue's own tasks.
    m_mainLoop.post([keep = std::move(self)] {});
}

// On the tests' virtual clock a wait moves time on instead of blocking, so a
// monitor's log shows the protocol's timing exactly.
void DDCService::pause(base::Duration duration)
{
    if (auto* manual = dynamic_cast<base::ManualClock*>(&m_clock))
        manual->advance(duration);
    else
        std::this_thread::sleep_for(duration);
}

void DDCService::enqueue(std::function<void(DDCService&)> work)
{
    // shared_from_this keeps the service alive until the work has run, so it must be owned by a
    // shared_ptr, as match makes it.
    m_queue->async([self = shared_from_this(), work = std::move(work)]() mutable {
        work(*self);
        self->release(std::move(self));
    });
}

void DDCService::writeBrightness(double level)
{
    enqueue([level](DDCService& self) {
        // Example: 0.5 with a maximum of 100 gives 50. Out-of-range levels are clamped to 0 or 1
        // first, and the result is clamped to 16 bits.
        const double raw = std::round(std::clamp(level, 0.0, 1.0) * self.m_maximum);
        self.m_pending = uint16_t(std::clamp(raw, 0.0, 65535.0));
        // Levels that arrive while a write is on the wire replace each
        // other: the loop takes the latest when that write is done.
        if (!self.m_writing) {
            self.m_writing = true;
            self.enqueue([](DDCService& s) { s.writeNext(); });
        }
    });
}

void DDCService::writeNext()
{
    // No level arrived since the last write: the loop ends, and the next writeBrightness starts a
    // new one.
    if (!m_pending) {
        m_writing = false;
        return;
    }
    const auto value = *m_pending;
    m_pending.reset();
    writeRaw(value);
    // Levels queued meanwhile run before this step, so it finds the latest.
    enqueue([](DDCService& self) { self.writeNext(); });
}

void DDCService::writeRaw(uint16_t value)
{
    const auto* write = m_functions->writeI2C();
    if (!write)
        return;
    const auto message = setVCPMessage(brightnessControl, value);
    pause(beforeTransfer);
    (void)(*write)(m_service, chipAddress, dataAddress, message.data(), uint32_t(message.size()));
    pause(beforeTransfer);
    (void)(*write)(m_service, chipAddress, dataAddress, message.data(), uint32_t(message.size()));
}

std::optional<DDCService::Reading> DDCService::readVCP(uint8_t control)
{
    const auto* write = m_functions->writeI2C();
    const auto* read = m_functions->readI2C();
    if (!write || !read)
        return std::nullopt;
    auto request = getVCPRequest(control);
    for (int attempt = 0; attempt < readAttempts; ++attempt) {
        pause(beforeTransfer);
        if ((*write)(m_service, chipAddress, dataAddress, request.data(), uint32_t(request.size())) != 0)
            continue;
        pause(beforeReply);
        std::array<uint8_t, 12> reply {};
        if ((*read)(m_service, chipAddress, dataAddress, reply.data(), uint32_t(reply.size())) != 0)
            continue;
        // A reply counts only when bytes 2 to 4 hold 0x02, 0 and the control; bytes 8–9 and 6–7
        // then give two big-endian 16-bit values.
        if (reply[2] == 0x02 && reply[3] == 0x00 && reply[4] == control)
            return Reading {uint16_t(reply[8] << 8 | reply[9]), uint16_t(reply[6] << 8 | reply[7])};
    }
    return std::nullopt;
}

void DDCService::readBrightness(std::function<void(std::optional<double>)> completion)
{
    enqueue([completion = std::move(completion)](DDCService& self) {
        const auto reading = self.readVCP(brightnessControl);
        // A maximum of 0 is reported as no reading, so the division never divides by zero. The
        // completion runs on the service's queue.
        if (!reading || reading->maximum == 0) {
            completion(std::nullopt);
        } else {
            self.m_maximum = reading->maximum;
            // Example: a current of 30 on a maximum of 100 gives 0.3, and 100 becomes the scale
            // for later writes.
            completion(double(reading->current) / reading->maximum);
        }
    });
}

void DDCService::waitUntilIdle()
{
    bool busy = true;
    // Each sync waits for the tasks ahead of it, including write steps, and reads the flag on the
    // queue. It returns once the write loop has ended, blocking the caller until then.
    while (busy)
        m_queue->sync([&] { busy = m_writing; });
}

} // namespace irvo
