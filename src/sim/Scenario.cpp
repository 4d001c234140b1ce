#include "sim/Scenario.h"

#include "base/Json.h"

#include <fstream>
#include <sstream>

namespace irvo::sim {

Scenario Scenario::makeDefault() { return Scenario {}; }

const base::Json& Scenario::description() const
{
    static const base::Json empty = base::Json::object();
    return m_description ? *m_description : empty;
}

void Scenario::setDescription(base::Json description)
{
    m_description = std::make_shared<const base::Json>(std::move(description));
}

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
    scenario.setDescription(std::move(*json));
    return scenario;
}

} // namespace irvo::sim
