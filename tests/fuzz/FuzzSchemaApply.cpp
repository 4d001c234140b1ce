// A change by key as the support staff send it: the input is a key (up to the
// first NUL or line feed) and a JSON value (the rest; text that does not parse
// is taken as a string), applied to the launched app's settings schema, as the
// session's "set" command applies it, under that key and under one of the
// schema's own keys, picked by the first byte.

#include "FuzzMac.h"

#include "appkit/Application.h"
#include "base/Defaults.h"
#include "base/Json.h"
#include "shell/AppDelegate.h"
#include "shell/AppSupportServices.h"
#include "shell/IrvoApp.h"
#include "support/SupportSession.h"
#include "support/settings/SupportSettings.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace irvo::fuzz {

namespace fuzz_schema_apply_detail {

    // The app launched on a home whose first run is done, with the schema over
    // its live services, as the support session reaches it.
    class SchemaWorld : public FuzzMac {
    public:
        SchemaWorld()
        {
            auto& defaults = mac->defaults();
            defaults.set("appLanguage", base::Value(std::string("tr")));
            defaults.set("appTheme", base::Value(std::string("system")));
            defaults.set("introTourSeen", base::Value(true));
            defaults.set("whatsNewSeen", base::Value(std::string("1.6")));
            defaults.set("permissionsSnoozedUntil", base::Value(mac->clock().now() + base::seconds(86'400)));
            app = std::make_unique<IrvoApp>(mac->platform(), application);
            app->launch();
            mac->runUntilIdle();
            AppSupportServices services(app->delegate());
            for (const auto& screen : SupportSettings(services).json())
                for (const auto& section : screen["sections"])
                    for (const auto& row : section["rows"])
                        if (auto key = row.find("key"); key != row.end() && key->is_string())
                            keys.push_back(key->get<std::string>());
            if (keys.empty()) {
                std::fprintf(stderr, "the schema has no keys\n");
                std::abort();
            }
        }

        ui::Application application {mac->platform()};
        std::unique_ptr<IrvoApp> app;
        std::vector<std::string> keys;
    };

    void run(std::string_view input)
    {
        auto& w = world<SchemaWorld>();
        w.endInput();
        const size_t cut = std::min(input.find('\0'), input.find('\n'));
        const std::string key(input.substr(0, cut));
        const std::string_view rest = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);
        base::Json value
            = base::parseJson(rest, {.maxBytes = SupportSession::replyLimit}).value_or(base::Json(std::string(rest)));
        const std::string& known = w.keys[input.empty() ? 0 : uint8_t(input[0]) % w.keys.size()];
        // A row whose action asks first is declined.
        w.answerAlerts(1, 4);
        // Through the session's own adapter, as a "set" command reaches the schema.
        SupportApp& desk = *w.app->delegate().support().app;
        for (const std::string* name : {&key, &known}) {
            auto result = desk.applySetting(*name, value);
            // What the session acks and records.
            (void)base::jsonText(base::Json(result ? *result : result.error()));
            w.mac->runUntilIdle();
        }
        // The snapshot the session's next sync would send.
        (void)w.app->delegate().support().stateJSON();
        w.dropAnswers();
    }

} // namespace fuzz_schema_apply_detail

} // namespace irvo::fuzz

using namespace irvo::fuzz::fuzz_schema_apply_detail;

// Values past the limits, made here rather than kept as files.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    auto& w = irvo::fuzz::world<SchemaWorld>();
    for (const std::string& value : {
             std::string(5'000, '[') + std::string(5'000, ']'),
             "\"" + std::string(256 << 10, 'a') + "\"",
             std::string("1e308"),
             std::string("-1e308"),
             std::string("18446744073709551615"),
         })
        for (const std::string& key : w.keys)
            run(key + "\n" + value);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    run(irvo::fuzz::text(data, size));
    return 0;
}
