#pragma once

#include "base/Json.h"
#include "shell/AppSupportServices.h"
#include "shell/DelegateFixture.h"
#include "support/settings/SupportSettings.h"

#include <memory>
#include <string>

namespace irvo::test {

// The launched app on the default simulated Mac, with the schema over its
// live services.
class SettingsFixture : public DelegateFixture {
protected:
    void SetUp() override
    {
        launch();
        services = std::make_unique<AppSupportServices>(delegate());
        schema = std::make_unique<SupportSettings>(*services);
    }
    void TearDown() override
    {
        schema.reset();
        services.reset();
    }

    // The row object with this key in the current tree; null when absent.
    base::Json row(const std::string& key) const
    {
        const base::Json tree = schema->json();
        for (const auto& screen : tree)
            for (const auto& section : screen["sections"])
                for (const auto& row : section["rows"])
                    if (row.value("key", "") == key)
                        return row;
        return nullptr;
    }
    base::Json screen(const std::string& id) const
    {
        const base::Json tree = schema->json();
        for (const auto& screen : tree)
            if (screen["id"] == id)
                return screen;
        return nullptr;
    }
    std::expected<std::string, SupportSettings::ApplyError> set(const std::string& key, base::Json value)
    {
        auto result = schema->apply(key, value);
        mac->runUntilIdle();
        return result;
    }

    std::unique_ptr<AppSupportServices> services;
    std::unique_ptr<SupportSettings> schema;
};

} // namespace irvo::test
