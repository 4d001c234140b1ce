/*
 * Loads a scenario JSON file, checks the kinds of its known members, and keeps the parsed document
 * for later setup code. Validation is a tree of small functions that share one signature: each
 * takes a value and its path and returns the first problem as text. members, arrayOf and expect
 * combine these functions so that an error names the full path of the offending value. Scenario
 * holds the JSON behind a shared pointer to const, so copies share one document, and an unset
 * description reads as an empty object.
 */
#include "sim/Scenario.h"

#include "base/Json.h"

#include <fstream>
#include <sstream>

namespace irvo::sim {

namespace {
    // The members a scenario may hold and what each must be; a member of the
    // wrong kind is named by its path ("audio.devices[0].name"). Unknown
    // members are left alone.
    using Problem = std::optional<std::string>;
    using Check = Problem (*)(const base::Json&, const std::string& path);

    // Builds the message from the path, so a failed check reads like: member
    // "audio.devices[0].name" is not a string.
    Problem expect(bool ok, const std::string& path, const char* what)
    {
        if (ok)
            return std::nullopt;
        return "member \"" + path + "\" is not " + what;
    }

    Problem string(const base::Json& j, const std::string& path) { return expect(j.is_string(), path, "a string"); }
    Problem boolean(const base::Json& j, const std::string& path)
    {
        return expect(j.is_boolean(), path, "true or false");
    }
    Problem number(const base::Json& j, const std::string& path) { return expect(j.is_number(), path, "a number"); }

    // Checks the array itself, then each element with the item check and an indexed path, and
    // stops at the first bad element.
    template <Check item> Problem arrayOf(const base::Json& j, const std::string& path)
    {
        if (auto problem = expect(j.is_array(), path, "an array"))
            return problem;
        for (size_t i = 0; i < j.size(); ++i)
            if (auto problem = item(j[i], path + "[" + std::to_string(i) + "]"))
                return problem;
        return std::nullopt;
    }

    struct Member {
        const char* key;
        Check check;
    };

    // Only members present in the object are checked, and unknown keys are ignored; at the root
    // the path is empty, so a member's path is its bare key.
    Problem members(const base::Json& j, const std::string& path, std::initializer_list<Member> list)
    {
        if (auto problem = expect(j.is_object(), path, "an object"))
            return problem;
        for (const auto& m : list)
            if (auto it = j.find(m.key); it != j.end())
                if (auto problem = m.check(*it, path.empty() ? m.key : path + "." + m.key))
                    return problem;
        return std::nullopt;
    }

    Problem direction(const base::Json& j, const std::string& path)
    {
        return members(
            j, path,
            {{"channels", number},
             {"volume", number},
             {"volumeSettable", boolean},
             {"mute", boolean},
             {"muteSettable", boolean},
             {"balance", number},
             {"balanceSettable", boolean}});
    }

    // One rate, or a range of two.
    Problem sampleRate(const base::Json& j, const std::string& path)
    {
        if (j.is_number())
            return std::nullopt;
        // Reuses arrayOf<number> and then requires exactly two numbers: [44100, 48000] passes,
        // while [44100] fails.
        if (auto problem = arrayOf<number>(j, path))
            return problem;
        return expect(j.size() == 2, path, "a number or two numbers");
    }

    Problem device(const base::Json& j, const std::string& path)
    {
        return members(
            j, path,
            {{"uid", string},
             {"name", string},
             {"transport", string},
             {"output", direction},
             {"input", direction},
             {"sampleRate", number},
             {"sampleRates", arrayOf<sampleRate>},
             {"plugged", boolean},
             {"default", boolean}});
    }

    // true, false, or the test signal's settings.
    Problem signal(const base::Json& j, const std::string& path)
    {
        if (j.is_boolean())
            return std::nullopt;
        return members(j, path, {{"frequency", number}, {"level", number}, {"kind", string}});
    }

    Problem helper(const base::Json& j, const std::string& path)
    {
        return members(
            j, path,
            {{"bundleID", string},
             {"name", string},
             {"path", string},
             {"application", boolean},
             {"playing", signal},
             {"recording", boolean},
             {"audio", boolean}});
    }

    Problem app(const base::Json& j, const std::string& path)
    {
        // An app is checked as a helper first and then for its own members, so it accepts both
        // sets of keys.
        if (auto problem = helper(j, path))
            return problem;
        return members(j, path, {{"frontmost", boolean}, {"helpers", arrayOf<helper>}});
    }

    // The app's settings to start with: texts, numbers and switches.
    Problem settings(const base::Json& j, const std::string& path)
    {
        if (auto problem = expect(j.is_object(), path, "an object"))
            return problem;
        // Any key is allowed here; only the value's kind is checked, with the key appended to the
        // path.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (auto problem = expect(
                    it->is_string() || it->is_number() || it->is_boolean(), path + "." + it.key(),
                    "a string, a number or true or false"))
                return problem;
        return std::nullopt;
    }

    Problem audio(const base::Json& j, const std::string& path)
    {
        return members(j, path, {{"devices", arrayOf<device>}, {"apps", arrayOf<app>}});
    }

    Problem scenario(const base::Json& j)
    {
        return members(
            j, "",
            {{"name", string},
             {"appearance", string},
             {"preferredLanguages", arrayOf<string>},
             {"audio", audio},
             {"notch", boolean},
             {"permissions", string},
             {"settings", settings}});
    }
}

Scenario Scenario::makeDefault() { return Scenario {}; }

const base::Json& Scenario::description() const
{
    // A function-local static, so a reference can still be returned when no description was ever
    // set.
    static const base::Json empty = base::Json::object();
    return m_description ? *m_description : empty;
}

void Scenario::setDescription(base::Json description)
{
    // Wraps the document in a new shared const object; copies made before this call keep the old
    // one.
    m_description = std::make_shared<const base::Json>(std::move(description));
}

base::Result<Scenario> Scenario::load(const std::filesystem::path& file)
{
    std::error_code ec;
    // The error_code overload keeps a missing path from throwing; such a path then fails to open
    // below.
    if (std::filesystem::is_directory(file, ec))
        return base::fail("scenario.unreadable", file.string() + ": is a folder, not a scenario file");
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return base::fail("scenario.unreadable", file.string() + ": cannot open the scenario file");
    std::ostringstream text;
    // Reads the whole file in binary mode, so the parser sees the bytes unchanged.
    text << in.rdbuf();
    auto json = base::parseJson(text.str());
    if (!json)
        return base::fail("scenario.malformed", file.string() + ": " + json.error().message);
    if (!json->is_object())
        return base::fail("scenario.malformed", file.string() + ": the scenario must be a JSON object");
    if (auto problem = scenario(*json))
        return base::fail("scenario.malformed", file.string() + ": " + *problem);
    Scenario loaded;
    // The name member has already passed the string check; without it, "quiet.json" gives the name
    // "quiet".
    if (auto name = json->find("name"); name != json->end())
        loaded.name = name->get<std::string>();
    else
        loaded.name = file.stem().string();
    // The document is moved in last, after the name has been read from it.
    loaded.setDescription(std::move(*json));
    return loaded;
}

} // namespace irvo::sim
