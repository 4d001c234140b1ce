/*
 * Backs Shortcut with one static table. rows holds, for each case and in enum order, the raw name,
 * the title to localize, up to five key caps, the key code and the modifier mask. Every accessor
 * indexes the table by the case's value. allCases spells the cases out from 0 to count − 1, and
 * the lookups from a raw name or a hot-key id, as well as the list the page shows, are built on
 * it.
 */
#include "input/Shortcut.h"

#include "app/Localization.h"
#include "platform/HotKeys.h"

#include <utility>

namespace irvo {

namespace shortcut_detail {
    namespace M = platform::HotKeyModifiers;
    constexpr uint32_t ctrlOpt = M::control | M::option;
    constexpr uint32_t cmdShift = M::command | M::shift;
    constexpr uint32_t ctrlOptShift = ctrlOpt | M::shift;
    constexpr uint32_t ctrlOptCmd = ctrlOpt | M::command;
    constexpr uint32_t all = ctrlOptCmd | M::shift;
    // This is the key code of the window-switcher pair, which registers no hot key; keyCode turns
    // it into an empty optional.
    constexpr int none = -1;

    struct Row {
        std::string_view raw;
        const char* title;
        std::array<const char*, 5> keys; // unused slots null
        int keyCode;
        uint32_t modifiers;
    };

    // In declaration order.
    const Row rows[Shortcut::count] = {
        {"frontVolumeUp", "Öndeki uygulamanın sesini aç", {"⌃", "⌥", "↑"}, 126, ctrlOpt},
        {"frontVolumeDown", "Öndeki uygulamanın sesini kıs", {"⌃", "⌥", "↓"}, 125, ctrlOpt},
        {"frontMute", "Öndeki uygulamayı sessize al", {"⌃", "⌥", "M"}, 46, ctrlOpt},
        {"toggleEqualizer", "Ekolayzeri aç / kapat", {"⌃", "⌥", "E"}, 14, ctrlOpt},
        {"nextOutput", "Sonraki çıkış aygıtına geç", {"⌃", "⌥", "O"}, 31, ctrlOpt},
        {"clipboardHistory", "Pano geçmişini göster", {"⌘", "⇧", "V"}, 9, cmdShift},
        {"switchWindows", "Pencereler arasında geçiş (⇧ ile geri, yazarak ara)", {"⌘", "⇥"}, none, M::command},
        {"switchWindowsBackward", "Pencereler arasında geri geçiş", {"⌘", "⇧", "⇥"}, none, cmdShift},
        {"microphoneMute", "Mikrofonu sessize al / aç", {"⌃", "⌥", "⇧", "M"}, 46, ctrlOptShift},
        {"keepAwake", "Uyanık tut (süresiz) / kapat", {"⌃", "⌥", "⇧", "U"}, 32, ctrlOptShift},
        {"snapLeft", "Pencereyi sol yarıya yerleştir", {"⌃", "⌥", "⌘", "←"}, 123, ctrlOptCmd},
        {"snapRight", "Pencereyi sağ yarıya yerleştir", {"⌃", "⌥", "⌘", "→"}, 124, ctrlOptCmd},
        {"snapMaximize", "Pencereyi ekranı kaplayacak şekilde büyüt", {"⌃", "⌥", "⌘", "↑"}, 126, ctrlOptCmd},
        {"snapCenter", "Pencereyi ortala", {"⌃", "⌥", "⌘", "↓"}, 125, ctrlOptCmd},
        {"snapTopHalf", "Pencereyi üst yarıya yerleştir", {"⌃", "⌥", "⌘", "⇧", "↑"}, 126, all},
        {"snapBottomHalf", "Pencereyi alt yarıya yerleştir", {"⌃", "⌥", "⌘", "⇧", "↓"}, 125, all},
        {"snapLeftThird", "Pencereyi sol üçte bire yerleştir", {"⌃", "⌥", "⌘", "D"}, 2, ctrlOptCmd},
        {"snapCenterThird", "Pencereyi orta üçte bire yerleştir", {"⌃", "⌥", "⌘", "F"}, 3, ctrlOptCmd},
        {"snapRightThird", "Pencereyi sağ üçte bire yerleştir", {"⌃", "⌥", "⌘", "G"}, 5, ctrlOptCmd},
        {"snapLeftTwoThirds", "Pencereyi sol üçte ikiye yerleştir", {"⌃", "⌥", "⌘", "E"}, 14, ctrlOptCmd},
        {"snapRightTwoThirds", "Pencereyi sağ üçte ikiye yerleştir", {"⌃", "⌥", "⌘", "T"}, 17, ctrlOptCmd},
    };
}

using shortcut_detail::rows;

std::array<Shortcut, Shortcut::count> Shortcut::allCases()
{
    // Expands to Shortcut(Value(0)), …, Shortcut(Value(20)), so the array order is the enum order
    // and the same as the order of rows.
    return []<size_t... I>(std::index_sequence<I...>) { return std::array<Shortcut, count> {Shortcut(Value(I))...}; }
    (std::make_index_sequence<count>());
}

std::vector<Shortcut> Shortcut::listed()
{
    std::vector<Shortcut> out;
    // Drops only the backward switcher, which leaves twenty of the twenty-one cases.
    for (Shortcut s : allCases())
        if (s != switchWindowsBackward)
            out.push_back(s);
    return out;
}

std::optional<Shortcut> Shortcut::fromRawValue(std::string_view raw)
{
    // A linear search by exact name; an unknown or empty name gives nullopt.
    for (Shortcut s : allCases())
        if (s.rawValue() == raw)
            return s;
    return std::nullopt;
}

std::optional<Shortcut> Shortcut::fromHotKeyID(uint32_t id)
{
    // Ids run from 1 to count: id 1 gives frontVolumeUp and id 21 gives snapRightTwoThirds, while
    // 0 and 22 give nullopt.
    if (id == 0 || id > count)
        return std::nullopt;
    return Shortcut(Value(id - 1));
}

std::string_view Shortcut::rawValue() const { return rows[m_value].raw; }

std::string Shortcut::title() const { return L(rows[m_value].title); }

std::vector<std::string> Shortcut::keys() const
{
    std::vector<std::string> out;
    // Slots past the row's last cap are null and are skipped, so switchWindows yields two caps and
    // snapTopHalf yields five.
    for (const char* key : rows[m_value].keys)
        if (key)
            out.emplace_back(key);
    return out;
}

std::string Shortcut::defaultsKey() const
{
    // switchWindowsBackward reads and writes under the switcher's key, so both give
    // "shortcut.switchWindows".
    const Shortcut owner = m_value == switchWindowsBackward ? switchWindows : m_value;
    return "shortcut." + std::string(owner.rawValue());
}

std::optional<uint16_t> Shortcut::keyCode() const
{
    const int code = rows[m_value].keyCode;
    // Only the two switcher rows hold none; every other case yields its code narrowed to 16 bits.
    return code == shortcut_detail::none ? std::nullopt : std::optional<uint16_t>(uint16_t(code));
}

uint32_t Shortcut::modifiers() const { return rows[m_value].modifiers; }

} // namespace irvo
