#include "sim/Scenario.h"

#include <fstream>
#include <sstream>

namespace irvo::sim {

Scenario Scenario::makeDefault() { return Scenario {}; }

base::Result<Scenario> Scenario::load(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return base::fail("scenario.unreadable", file.string() + ": cannot open the scenario file");
    std::ostringstream text;
    text << in.rdbuf();
    auto json = base::parseJson(text.str());
    if (!json)
        return base::fail("scenario.malformed", file.string() + ": " + json.error().message);
    if (!json->is_object())
        return base::fail("scenario.malformed", file.string() + ": the scenario must be a JSON object");
    Scenario scenario;
    scenario.name = json->value("name", file.stem().string());
    scenario.description = std::move(*json);
    return scenario;
}

} // namespace irvo::sim
