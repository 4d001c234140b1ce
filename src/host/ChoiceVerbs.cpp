/*
 * Adds "language" and "appearance" subcommands to the "sim" script verb, checking them here and
 * writing the choice into the language or theme store. Every other "sim" command goes to the check
 * and run handlers that were registered before. Those handlers are copied out before add replaces
 * the verb, so this has to run after the Mac's own "sim" verbs exist; otherwise every other "sim"
 * command fails its check.
 */
#include "host/ChoiceVerbs.h"

#include "app/LanguageStore.h"
#include "app/ThemeStore.h"
#include "base/Error.h"
#include "sim/Script.h"

namespace irvo::host {

namespace {
    using Args = std::vector<std::string>;

    bool isChoice(const Args& a) { return !a.empty() && (a[0] == "language" || a[0] == "appearance"); }

    // Callers must first pass isChoice, so a[0] exists. A missing value, an extra argument or an
    // unknown value such as "sim language fr" fails with a message that lists the accepted ones.
    base::Result<void> checkChoice(const Args& a)
    {
        if (a[0] == "language") {
            if (a.size() == 2 && AppLanguage::fromRawValue(a[1]))
                return {};
            return base::fail("script.argument", "sim language takes tr, en or es");
        }
        if (a.size() == 2 && AppTheme::fromRawValue(a[1]))
            return {};
        return base::fail("script.argument", "sim appearance takes light, dark or system");
    }
}

void addChoiceVerbs(sim::ScriptCommands& verbs, LanguageStore& languages, ThemeStore& themes)
{
    // The Mac's own "sim" commands stay behind these two.
    const sim::ScriptCommands::Check* check = verbs.check("sim");
    const sim::ScriptCommands::Run* run = verbs.run("sim");
    // Copied by value, so the new lambdas hold the earlier handlers themselves rather than
    // pointers into verbs.
    sim::ScriptCommands::Check otherCheck = check ? *check : sim::ScriptCommands::Check {};
    sim::ScriptCommands::Run otherRun = run ? *run : sim::ScriptCommands::Run {};
    verbs.add(
        "sim",
        [otherCheck](const Args& a) -> base::Result<void> {
            if (isChoice(a))
                return checkChoice(a);
            if (!otherCheck)
                return base::fail("script.verb", "unknown sim command");
            return otherCheck(a);
        },
        [otherRun, &languages, &themes](const Args& a) -> base::Result<void> {
            // With no earlier run handler, a command that is not a choice succeeds and does
            // nothing.
            if (!isChoice(a))
                return otherRun ? otherRun(a) : base::Result<void>();
            // The dereferences rely on the check having accepted these arguments, which guarantees
            // fromRawValue yields a value.
            if (a[0] == "language")
                languages.set(*AppLanguage::fromRawValue(a[1]));
            else
                themes.set(*AppTheme::fromRawValue(a[1]));
            return {};
        });
}

} // namespace irvo::host
