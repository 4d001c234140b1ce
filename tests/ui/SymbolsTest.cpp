#include "UiFixture.h"

#include "ui/Symbols.h"

#include <cairo.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace irvo;
using namespace irvo::ui;

namespace {

// ---- The names the sources use -----------------------------------------------------------

bool symbolShaped(std::string_view s)
{
    if (s.empty() || s.front() < 'a' || s.front() > 'z' || s.back() == '.')
        return false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c == '.' && s[i - 1] != '.');
        if (!ok)
            return false;
    }
    return true;
}

// The string literals of a source file, each with where it starts.
std::vector<std::pair<size_t, std::string>> literals(const std::string& text)
{
    std::vector<std::pair<size_t, std::string>> out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            i = text.find('\n', i);
            if (i == std::string::npos)
                break;
        } else if (text[i] == '\'' && i > 0 && std::isdigit(static_cast<unsigned char>(text[i - 1]))) {
            continue; // a digit separator
        } else if (text[i] == '\'' && i + 2 < text.size()) {
            i = text.find('\'', i + (text[i + 1] == '\\' ? 3 : 2)); // a character literal
        } else if (text[i] == '"') {
            std::string value;
            size_t j = i + 1;
            for (; j < text.size() && text[j] != '"'; ++j) {
                if (text[j] == '\\')
                    ++j;
                else
                    value += text[j];
            }
            out.emplace_back(i, std::move(value));
            i = j;
        }
        if (i == std::string::npos)
            break;
    }
    return out;
}

// The arguments of the call whose opening parenthesis is at `open`, split at
// its top-level commas (parentheses, brackets, braces and strings nest).
std::vector<std::string> callArguments(const std::string& text, size_t open)
{
    std::vector<std::string> args(1);
    int depth = 0;
    for (size_t i = open; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            size_t j = i + 1;
            while (j < text.size() && text[j] != '"')
                j += text[j] == '\\' ? 2 : 1;
            args.back() += text.substr(i, j - i + 1);
            i = j;
            continue;
        }
        if (c == '(' || c == '[' || c == '{') {
            if (depth++ == 0)
                continue;
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0)
                return args;
        } else if (c == ',' && depth == 1) {
            args.emplace_back();
            continue;
        }
        args.back() += c;
    }
    return {};
}

struct Finding {
    std::string name;
    std::string where;
};

// Every symbol name the sources hand to a view, found two ways. A call that
// takes a symbol: any literal in that argument (a choice between two counts
// too). And a dotted name shaped like the system's anywhere: one that ends in a
// variant, or whose first word is that of a built-in glyph ("speaker.…").
std::vector<Finding> symbolNamesInSources()
{
    // The calls that take a symbol, and which argument holds it (-1: any).
    static const std::map<std::string, int> calls {
        {"SystemImage", 0},   {"Label", 1},         {"SettingsIcon", 0},   {"NoticeRow", 0},    {"LinkRow", 1},
        {"setImage", 0},      {"makeIndicator", 0}, {"HeaderButton", 0},   {"IslandButton", 0}, {"PillButton", 0},
        {"ControlButton", 0}, {"CardButton", 0},    {"DeviceBadge", 0},    {"drawSymbol", 0},   {"drawSymbolInto", 1},
        {"symbol", -1},       {"show", 0},          {"borderless", 0},     {"symbolTile", 0},   {"hint", 1},
        {"bullet", 0},        {"cardTitle", 0},     {"durationCircle", 0}, {"endSymbol", 0}};
    // Settings keys and file names that read like symbols.
    static const std::set<std::string> notSymbols {
        "clipboard.enabled", "clipboard.json", "clipboard.limit", "clipboard.shortcut", "keyboard.indicator"};
    std::set<std::string> firstWords;
    for (const auto& name : builtInSymbolNames())
        firstWords.insert(name.substr(0, name.find('.')));

    std::vector<Finding> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(IRVO_SOURCE_DIR)) {
        const auto& path = entry.path();
        if (!entry.is_regular_file() || (path.extension() != ".cpp" && path.extension() != ".h")
            || path.filename().string().starts_with("Symbols."))
            continue;
        std::ifstream in(path);
        std::stringstream buffer;
        buffer << in.rdbuf();
        const std::string text = buffer.str();
        const std::string file = std::filesystem::relative(path, IRVO_SOURCE_DIR).string();

        for (const auto& [at, value] : literals(text)) {
            if (!symbolShaped(value) || value.find('.') == std::string::npos || value.starts_with("app.irvo")
                || notSymbols.contains(value))
                continue;
            const std::string first = value.substr(0, value.find('.'));
            const std::string last = value.substr(value.rfind('.') + 1);
            if (firstWords.contains(first) || last == "fill" || last == "circle" || last == "slash" || last == "square")
                found.push_back({value, file});
        }
        for (size_t i = 0; i < text.size(); ++i) {
            if (!std::isalpha(static_cast<unsigned char>(text[i]))
                || (i > 0 && std::isalnum(static_cast<unsigned char>(text[i - 1]))))
                continue;
            size_t j = i;
            while (j < text.size() && (std::isalnum(static_cast<unsigned char>(text[j])) || text[j] == '_'))
                ++j;
            auto call = calls.find(text.substr(i, j - i));
            if (call != calls.end() && j < text.size() && text[j] == '(') {
                const auto args = callArguments(text, j);
                for (size_t a = 0; a < args.size(); ++a) {
                    if (call->second >= 0 && size_t(call->second) != a)
                        continue;
                    for (const auto& [at, value] : literals(args[a]))
                        if (symbolShaped(value))
                            found.push_back({value, file + " (" + call->first + ")"});
                }
            }
            i = j;
        }
    }
    return found;
}

} // namespace

TEST(Symbols, EveryNameTheSourcesUseHasAGlyph)
{
    const auto found = symbolNamesInSources();
    std::set<std::string> names;
    for (const auto& f : found) {
        names.insert(f.name);
        EXPECT_TRUE(symbolKnown(f.name)) << f.name << " (" << f.where << ") would draw the placeholder";
    }
    // The scan is alive: names of each kind that the sources hold today.
    for (const char* sentinel :
         {"speaker.wave.2.fill", "nosign", "cursorarrow.click.2", "chevron.up.chevron.down",
          "rectangle.dashed.badge.record", "cloud.bolt.rain.fill", "battery.25percent"})
        EXPECT_TRUE(names.contains(sentinel)) << sentinel << " was not found: the scan has gone blind";
    EXPECT_GT(names.size(), 100u);
}

TEST(Symbols, NamesThatTablesAndFunctionsGiveHaveGlyphs)
{
    // Names that reach a view through a table or a function's result, where
    // the scan cannot tell them from other words; each is in the sources as it
    // stands, or is a page's symbol without ".fill" (the sidebar's outlines).
    const std::vector<std::string> names {
        // Devices (by kind and by name) and headphones on the island.
        "laptopcomputer", "mic", "headphones", "airpods", "airpodspro", "airpodsmax", "airpods.gen3",
        "beats.headphones", "iphone", "airplay.audio", "display", "waveform", "hifispeaker",
        // Permissions, pages and their sidebar outlines.
        "accessibility", "rectangle.dashed.badge.record", "command", "info", "rectangle.on.rectangle", "computermouse",
        "sun.max", "folder", "doc.on.clipboard", "gearshape", "hand.raised", "lifepreserver",
        // The pointer page's devices, the quick toggles, the island's showcase and the ready step.
        "rectangle.and.hand.point.up.left.fill", "timer", "infinity", "music.note", "arrow.up", "arrow.down",
        // The Finder window's sidebar.
        "clock", "app", "doc"};
    std::string sources;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(IRVO_SOURCE_DIR))
        if (entry.is_regular_file() && !entry.path().filename().string().starts_with("Symbols.")) {
            std::ifstream in(entry.path());
            std::stringstream buffer;
            buffer << in.rdbuf();
            sources += buffer.str();
        }
    for (const auto& name : names) {
        EXPECT_TRUE(symbolKnown(name)) << name << " would draw the placeholder";
        EXPECT_TRUE(
            sources.find('"' + name + '"') != std::string::npos
            || sources.find('"' + name + ".fill\"") != std::string::npos)
            << name << " is no longer in the sources: take it off the list";
    }
}

namespace {

// A name drawn alone on a transparent square, `side` points at 2×.
Bitmap drawn(const std::string& name, double side, Color color = Color(0, 0, 0))
{
    Bitmap b = Bitmap::create(int(side * 2) + 8, int(side * 2) + 8, 2);
    cairo_t* cr = cairo_create(b.surface());
    cairo_scale(cr, 2, 2);
    Size s = symbolSize(name, side / 1.2);
    drawSymbolInto(cr, name, Rect(2, 2, s.width, s.height), color, color.opacity(0.5), FontWeight::regular);
    cairo_destroy(cr);
    cairo_surface_flush(b.surface());
    return b;
}

} // namespace

TEST(Symbols, EveryGlyphInksItsBoxAndStaysInsideIt)
{
    for (const auto& name : builtInSymbolNames()) {
        SCOPED_TRACE(name);
        const double side = 24;
        Bitmap b = drawn(name, side);
        const Size box = symbolSize(name, side / 1.2);
        int inside = 0, outside = 0;
        for (int y = 0; y < b.pixelHeight(); ++y)
            for (int x = 0; x < b.pixelWidth(); ++x) {
                if (b.pixel(x, y).a < 0.25)
                    continue;
                const double px = x / 2.0, py = y / 2.0;
                const bool in = px >= 1 && py >= 1 && px <= 3 + box.width && py <= 3 + box.height;
                (in ? inside : outside) += 1;
            }
        EXPECT_GT(inside, 40);
        EXPECT_EQ(outside, 0);
    }
}

TEST(Symbols, ATranslucentColourLaysDownEvenlyWhereStrokesAndFillsMeet)
{
    // Filled bodies are stroked as well; a slash crosses its glyph.
    for (const char* name : {"phone.fill", "hare.fill", "mic.slash.fill", "checkmark.circle.fill"}) {
        SCOPED_TRACE(name);
        Bitmap b = drawn(name, 24, Color(0, 0, 0, 0.5));
        double most = 0;
        for (int y = 0; y < b.pixelHeight(); ++y)
            for (int x = 0; x < b.pixelWidth(); ++x)
                most = std::max(most, b.pixel(x, y).a);
        EXPECT_NEAR(most, 0.5, 0.01);
    }
}

TEST(Symbols, APlaceholderIsRecordedOnceByNameAndAGlyphIsNot)
{
    resetPlaceholderSymbolsDrawn();
    drawn("gearshape.fill", 17);
    EXPECT_TRUE(placeholderSymbolsDrawn().empty());
    drawn("irvo.no.such.symbol", 17);
    drawn("irvo.no.such.symbol", 13);
    drawn("irvo.also.missing", 13);
    EXPECT_EQ(placeholderSymbolsDrawn(), (std::vector<std::string> {"irvo.also.missing", "irvo.no.such.symbol"}));
    resetPlaceholderSymbolsDrawn();
    EXPECT_TRUE(placeholderSymbolsDrawn().empty());
}
