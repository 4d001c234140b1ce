#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace irvo::base {
class Defaults;
}

namespace irvo {

// Crash reports of the app's earlier runs, sent with the user's consent.
// This holds the consent policy, which the Privacy page edits.
struct CrashReporter {
    // Whether to ask before sending, send without asking, or never send.
    enum class Policy { ask, always, never };
    static constexpr std::array<Policy, 3> allPolicies {Policy::ask, Policy::always, Policy::never};
    static constexpr const char* policyKey = "crashReportPolicy";

    static std::string_view rawValue(Policy policy);
    static std::optional<Policy> policyFromRawValue(std::string_view raw);
    // The stored policy; a missing value or any other text counts as "ask".
    static Policy policy(const base::Defaults& defaults);
};

} // namespace irvo
