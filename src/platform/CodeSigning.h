#pragma once

#include "base/Error.h"

#include <filesystem>
#include <string>

namespace irvo::platform {

// Code signatures: the running app's designated requirement, and the check of
// another copy of code (a bundle on disk) against a requirement, covering
// every architecture and all nested code. Any thread. Errors: "codesign.…"
// with what failed.
class CodeSigning {
public:
    virtual ~CodeSigning() = default;
    // The designated requirement of the running app's own code, as text.
    virtual base::Result<std::string> designatedRequirement() = 0;
    // Validates the static code at `bundle` and checks that it satisfies
    // `requirement`.
    virtual base::Result<void> validate(const std::filesystem::path& bundle, const std::string& requirement) = 0;
};

} // namespace irvo::platform
