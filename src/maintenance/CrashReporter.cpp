#include "maintenance/CrashReporter.h"

#include "base/Defaults.h"

namespace irvo {

std::string_view CrashReporter::rawValue(Policy policy)
{
    switch (policy) {
    case Policy::ask:
        return "ask";
    case Policy::always:
        return "always";
    case Policy::never:
        return "never";
    }
    return "ask";
}

std::optional<CrashReporter::Policy> CrashReporter::policyFromRawValue(std::string_view raw)
{
    for (Policy policy : allPolicies)
        if (rawValue(policy) == raw)
            return policy;
    return std::nullopt;
}

CrashReporter::Policy CrashReporter::policy(const base::Defaults& defaults)
{
    const auto stored = defaults.string(policyKey);
    return stored ? policyFromRawValue(*stored).value_or(Policy::ask) : Policy::ask;
}

} // namespace irvo
