#include "support/SupportPin.h"

#include "app/InstallID.h"
#include "app/SupportLog.h"
#include "base/Defaults.h"
#include "base/Json.h"
#include "net/HttpClient.h"
#include "support/VendorService.h"

namespace irvo::SupportPin {

namespace support_pin_detail {

    struct State {
        Fetch fetch;
        std::function<void()> onRelease;
        bool polling = false;
    };

    State& state()
    {
        static State s;
        return s;
    }

} // namespace support_pin_detail

// A new client (or none) starts with no request out: one still in flight on
// the old client can no longer hold up the next poll.
void setFetch(Fetch fetch)
{
    support_pin_detail::state().fetch = std::move(fetch);
    support_pin_detail::state().polling = false;
}

void setOnRelease(std::function<void()> onRelease) { support_pin_detail::state().onRelease = std::move(onRelease); }

bool polling() { return support_pin_detail::state().polling; }

bool releases(std::string_view body)
{
    // The answer is a few bytes; anything far larger is not one.
    const auto json = base::parseJsonObject(body, {.maxBytes = 64 * 1024});
    if (!json)
        return false;
    const auto unlock = json->find("unlock");
    return unlock != json->end() && unlock->is_boolean() && unlock->get<bool>();
}

void pollLock(base::Defaults& defaults)
{
    using namespace support_pin_detail;
    State& s = state();
    if (!defaults.has(pinnedVersionKey) || s.polling)
        return;
    // A stored ID is used as it is, whatever it holds: encoded, it cannot
    // change what the request asks.
    const std::string url
        = VendorService::url("/update-lock.php?id=" + net::percentEncoded(InstallID::getOrCreate(defaults)));
    if (!s.fetch)
        return; // no web client: as a failed transfer
    s.polling = true;
    s.fetch(url, [&defaults](std::optional<std::string> body) {
        State& s = state();
        if (body && releases(*body) && defaults.has(pinnedVersionKey)) {
            defaults.remove(pinnedVersionKey);
            SupportLog::log("support", "Güncelleme kilidi panelden açıldı");
            if (s.onRelease)
                s.onRelease();
        }
        s.polling = false;
    });
}

} // namespace irvo::SupportPin
