/*
 * Registers the "support" verb, which acts in place of the support staff. After checking its
 * arguments it does one of three things: it starts a join through the session provider, writes the
 * settings schema as JSON to a file, or parses a JSON value and applies it under a key. A new
 * SupportSettings is built over the services for each json or set call.
 */
#include "host/SupportVerbs.h"

#include "base/Json.h"
#include "sim/Script.h"
#include "support/SupportSession.h"
#include "support/settings/SupportSettings.h"

#include <fstream>

namespace irvo::host {

namespace support_verbs_detail {
    using Args = std::vector<std::string>;

    base::Result<void> check(const Args& a)
    {
        // json and join take one argument, and set takes two. For example, "support set KEY 0.5"
        // passes, while "support set KEY" fails with the usage message.
        if ((a.size() == 2 && (a[0] == "json" || a[0] == "join")) || (a.size() == 3 && a[0] == "set"))
            return {};
        return base::fail("script.argument", "support takes json PATH, set KEY VALUE or join CODE");
    }
}

void addSupportVerbs(sim::ScriptCommands& verbs, SupportServices& services, std::function<SupportSession&()> session)
{
    namespace d = support_verbs_detail;
    verbs.add("support", d::check, [&services, session](const d::Args& a) -> base::Result<void> {
        if (auto checked = d::check(a); !checked)
            return checked;
        if (a[0] == "join") {
            // An empty provider means this host has no session, so join fails instead of calling
            // an empty std::function.
            if (!session)
                return base::fail("script.support", "there is no support session here");
            // The join goes on while the script waits; its failure shows on the Support page.
            session().join(a[1], [](std::optional<SupportSession::JoinError>) {});
            return {};
        }
        SupportSettings schema(services);
        if (a[0] == "json") {
            std::ofstream file(a[1]);
            file << schema.json().dump(1) << "\n";
            // Checked after writing, so a file that could not be opened and a write that failed
            // both report the path.
            if (!file)
                return base::fail("script.support", "cannot write " + a[1]);
            return {};
        }
        // VALUE is parsed as JSON, so a string must bring its own quotes. A parse failure is an
        // argument error, while a rejected key or value reports the schema's own description.
        auto value = base::parseJson(a[2]);
        if (!value)
            return base::fail("script.argument", "support set takes a JSON value: " + value.error().message);
        auto result = schema.apply(a[1], *value);
        if (!result)
            return base::fail("script.support", SupportSettings::description(result.error()));
        return {};
    });
}

} // namespace irvo::host
