/*
 * Builds keyboard layouts as maps from a virtual key code to a plain and a shifted string, and
 * serves them as the simulated Mac's input sources. The two Turkish tables start from a copy of
 * the U.S. table and overwrite entries, so any key they leave alone keeps its U.S. text.
 * TableLayout answers translate with a single lookup, and SimInputSources holds four sources in a
 * fixed order, with U.S. at index 0 as the starting current source. The current index, the
 * no-source flag and the change callback are shared under m_mutex, and select runs the callback
 * only after it has released that lock.
 */
#include "sim/SimInputSources.h"

#include <algorithm>

#include <map>

namespace irvo::sim {

namespace {
    using platform::KeyModifiers::alphaLock;
    using platform::KeyModifiers::shift;

    // The pair a key produces: plain is chosen when neither shift nor caps lock is held, shifted
    // when either one is. An empty string makes translate report no text.
    struct Keys {
        std::string plain, shifted;
    };
    using Table = std::map<uint16_t, Keys>;

    // The U.S. layout by virtual key code.
    Table usTable()
    {
        // Only codes 0–51, 53 and 76 are listed. Any other code, such as 52 or 54–75, makes
        // translate return nullopt.
        return {
            {0, {"a", "A"}},  {1, {"s", "S"}},        {2, {"d", "D"}},        {3, {"f", "F"}},        {4, {"h", "H"}},
            {5, {"g", "G"}},  {6, {"z", "Z"}},        {7, {"x", "X"}},        {8, {"c", "C"}},        {9, {"v", "V"}},
            {10, {"§", "±"}}, {11, {"b", "B"}},       {12, {"q", "Q"}},       {13, {"w", "W"}},       {14, {"e", "E"}},
            {15, {"r", "R"}}, {16, {"y", "Y"}},       {17, {"t", "T"}},       {18, {"1", "!"}},       {19, {"2", "@"}},
            {20, {"3", "#"}}, {21, {"4", "$"}},       {22, {"6", "^"}},       {23, {"5", "%"}},       {24, {"=", "+"}},
            {25, {"9", "("}}, {26, {"7", "&"}},       {27, {"-", "_"}},       {28, {"8", "*"}},       {29, {"0", ")"}},
            {30, {"]", "}"}}, {31, {"o", "O"}},       {32, {"u", "U"}},       {33, {"[", "{"}},       {34, {"i", "I"}},
            {35, {"p", "P"}}, {36, {"\r", "\r"}},     {37, {"l", "L"}},       {38, {"j", "J"}},       {39, {"'", "\""}},
            {40, {"k", "K"}}, {41, {";", ":"}},       {42, {"\\", "|"}},      {43, {",", "<"}},       {44, {"/", "?"}},
            {45, {"n", "N"}}, {46, {"m", "M"}},       {47, {".", ">"}},       {48, {"\t", "\t"}},     {49, {" ", " "}},
            {50, {"`", "~"}}, {51, {"\x08", "\x08"}}, {53, {"\x1b", "\x1b"}}, {76, {"\x03", "\x03"}}, // keypad Enter
        };
    }

    // Turkish Q keeps the U.S. positions and replaces nine keys. For example, code 34, the U.S.
    // "i" key, now gives dotless "ı", and the dotted "i" moves to code 39.
    Table turkishQTable()
    {
        Table t = usTable();
        t[34] = {"ı", "I"};
        t[39] = {"i", "İ"};
        t[41] = {"ş", "Ş"};
        t[33] = {"ğ", "Ğ"};
        t[30] = {"ü", "Ü"};
        t[43] = {"ö", "Ö"};
        t[47] = {"ç", "Ç"};
        t[44] = {".", ":"};
        t[42] = {",", ";"};
        return t;
    }

    // Turkish F: the letters move to their own places ("v" sits on the U.S. "c" key).
    Table turkishFTable()
    {
        Table t = usTable();
        const char* rows[][2] = {
            {"f", "F"}, {"g", "G"}, {"ğ", "Ğ"}, {"ı", "I"}, {"o", "O"}, {"d", "D"},
            {"r", "R"}, {"n", "N"}, {"h", "H"}, {"p", "P"}, {"q", "Q"}, {"w", "W"}, //
            {"u", "U"}, {"i", "İ"}, {"e", "E"}, {"a", "A"}, {"ü", "Ü"}, {"t", "T"},
            {"k", "K"}, {"m", "M"}, {"l", "L"}, {"y", "Y"}, {"ş", "Ş"}, //
            {"j", "J"}, {"ö", "Ö"}, {"v", "V"}, {"c", "C"}, {"ç", "Ç"}, {"z", "Z"},
            {"s", "S"}, {"b", "B"}, {".", ":"}, {",", ";"},
        };
        // U.S. key codes of the three letter rows, left to right.
        const uint16_t codes[] = {12, 13, 14, 15, 17, 16, 32, 34, 31, 35, 33, 30, //
                                  0,  1,  2,  3,  5,  4,  38, 40, 37, 41, 39, //
                                  6,  7,  8,  9,  11, 45, 46, 43, 47, 44};
        // The loop is bounded by the length of codes, so rows must hold exactly as many pairs (33
        // in each array). For example, index 0 puts f/F on code 12, where the U.S. table has q.
        // Digits, space and the control keys keep their U.S. entries.
        for (size_t i = 0; i < std::size(codes); ++i)
            t[codes[i]] = {rows[i][0], rows[i][1]};
        return t;
    }

    // Counts UTF-16 code units from the UTF-8 lead bytes. A four-byte sequence counts 2 (a
    // surrogate pair) and every other sequence counts 1, so "ş" (two bytes) gives 1 and "a" gives
    // 1.
    int utf16Length(const std::string& s)
    {
        int n = 0;
        for (size_t i = 0; i < s.size();) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            n += len == 4 ? 2 : 1;
            i += len;
        }
        return n;
    }

    class TableLayout final : public platform::KeyLayout {
    public:
        explicit TableLayout(Table table)
            : m_table(std::move(table))
        {
        }
        std::optional<std::string>
        translate(uint16_t keyCode, uint32_t modifiers, uint32_t, uint32_t& deadKeyState, int maxLength) const override
        {
            // Cleared on every call, including the calls that return nullopt, so no dead-key state
            // carries over between keystrokes. The third uint32_t argument is ignored.
            deadKeyState = 0;
            auto it = m_table.find(keyCode);
            if (it == m_table.end())
                return std::nullopt;
            const std::string& text = (modifiers & (shift | alphaLock)) ? it->second.shifted : it->second.plain;
            // maxLength is measured in UTF-16 units. With maxLength 0, every key with text returns
            // nullopt.
            if (text.empty() || utf16Length(text) > maxLength)
                return std::nullopt;
            return text;
        }

    private:
        Table m_table;
    };
}

// The order here fixes the indices stored in m_current: U.S. is 0 and the default. The "No Layout"
// source carries a null layout.
SimInputSources::SimInputSources()
{
    m_sources.push_back({us, "U.S.", std::make_shared<TableLayout>(usTable())});
    m_sources.push_back({turkishQ, "Turkish Q", std::make_shared<TableLayout>(turkishQTable())});
    m_sources.push_back({turkishF, "Turkish F", std::make_shared<TableLayout>(turkishFTable())});
    m_sources.push_back({noLayoutData, "No Layout", nullptr});
}

// While the no-source flag is set this returns nullopt, but m_current is kept, so clearing the
// flag brings back the same source. The result is a copy taken under the lock.
std::optional<platform::InputSource> SimInputSources::currentKeyboardLayoutInputSource() const
{
    std::lock_guard lock(m_mutex);
    if (m_none)
        return std::nullopt;
    return m_sources[m_current];
}

// On an unknown id it returns false, leaves the state unchanged and fires no callback. On success
// it also clears the no-source flag.
bool SimInputSources::select(const std::string& id)
{
    std::function<void()> changed;
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find_if(m_sources.begin(), m_sources.end(), [&](auto& s) { return s.id == id; });
        if (it == m_sources.end())
            return false;
        m_current = static_cast<size_t>(it - m_sources.begin());
        m_none = false;
        // The callback is copied under the lock and called after the lock is released. std::mutex
        // is not recursive, so a callback that calls back into this object would otherwise
        // deadlock.
        changed = m_onChange;
    }
    if (changed)
        changed();
    return true;
}

void SimInputSources::setOnChange(std::function<void()> changed)
{
    std::lock_guard lock(m_mutex);
    m_onChange = std::move(changed);
}

// Reads m_sources without the mutex. In the shown code, m_sources is written only by the
// constructor.
std::vector<std::string> SimInputSources::available() const
{
    std::vector<std::string> ids;
    for (const auto& s : m_sources)
        ids.push_back(s.id);
    return ids;
}

// Unlike select, this fires no change callback.
void SimInputSources::setNoCurrentSource(bool none)
{
    std::lock_guard lock(m_mutex);
    m_none = none;
}

} // namespace irvo::sim
