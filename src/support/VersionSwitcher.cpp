#include "support/VersionSwitcher.h"

#include "base/Json.h"

namespace irvo {

// Placeholder until the switcher is built: every request is refused as invalid.

std::string VersionSwitcher::description(SwitchError) { return "Sürüm bilgisi geçersiz."; }

base::Error VersionSwitcher::error(SwitchError e) { return base::Error {"switch.invalid", description(e)}; }

std::optional<VersionSwitcher::SwitchError> VersionSwitcher::switchError(const base::Error& e)
{
    if (e.code == "switch.invalid")
        return SwitchError::invalid;
    return std::nullopt;
}

std::expected<VersionSwitcher::Target, VersionSwitcher::SwitchError>
VersionSwitcher::target(const base::Json&, const Context&)
{
    return std::unexpected(SwitchError::invalid);
}

bool VersionSwitcher::confirm(const Target&, const Context&) { return false; }

base::Task<base::Result<std::string>> VersionSwitcher::prepare(Target, Context)
{
    co_return std::unexpected(error(SwitchError::download));
}

base::Result<void> VersionSwitcher::verify(const Context&, const std::string&, const std::string&)
{
    return std::unexpected(error(SwitchError::codeSignature));
}

base::Result<void> VersionSwitcher::startSwap(const Context&, const std::string&)
{
    return std::unexpected(error(SwitchError::invalid));
}

base::Result<void> VersionSwitcher::relaunch(const Context&, const std::string&)
{
    return std::unexpected(error(SwitchError::invalid));
}

} // namespace irvo
