#pragma once

#include "ui/Color.h"
#include "ui/Environment.h"
#include "ui/Font.h"
#include "ui/Styles.h"

#include <functional>
#include <optional>
#include <utility>

namespace irvo::ui {
class View;
}

// The kit's own environment values. Pages may read them (`cx.env(keys::font)`);
// the modifiers of the same names set them.
namespace irvo::ui::keys {

inline const EnvironmentKey<ColorScheme> colorScheme {ColorScheme::light};
inline const EnvironmentKey<Font> font {Font::body()};
inline const EnvironmentKey<std::optional<FontWeight>> fontWeight {};
inline const EnvironmentKey<bool> monospacedDigit {false};
inline const EnvironmentKey<std::optional<Paint>> foreground {};
inline const EnvironmentKey<std::optional<Color>> tint {};
inline const EnvironmentKey<std::optional<int>> lineLimit {};
inline const EnvironmentKey<TruncationMode> truncationMode {TruncationMode::tail};
inline const EnvironmentKey<TextAlignment> multilineTextAlignment {TextAlignment::leading};
inline const EnvironmentKey<double> minimumScaleFactor {1.0};
inline const EnvironmentKey<std::optional<Color>>
    strikethrough {}; // set: struck through, in this colour (clear = text colour)
inline const EnvironmentKey<SymbolRenderingMode> symbolRenderingMode {SymbolRenderingMode::monochrome};
inline const EnvironmentKey<std::optional<std::pair<Color, Color>>> symbolPalette {};
inline const EnvironmentKey<bool> isEnabled {true};
inline const EnvironmentKey<ButtonStyle> buttonStyle {ButtonStyle::automatic};
inline const EnvironmentKey<std::function<View(View, bool)>> buttonStyleBody {};
inline const EnvironmentKey<ToggleStyle> toggleStyle {ToggleStyle::automatic};
inline const EnvironmentKey<PickerStyle> pickerStyle {PickerStyle::automatic};
inline const EnvironmentKey<TextFieldStyle> textFieldStyle {TextFieldStyle::automatic};
inline const EnvironmentKey<ListStyle> listStyle {ListStyle::automatic};
inline const EnvironmentKey<ControlSize> controlSize {ControlSize::regular};
inline const EnvironmentKey<bool> labelsHidden {false};
inline const EnvironmentKey<bool> menuIndicatorHidden {false};
// Set by a grouped form on its rows: controls put their label on the leading side
// and the control on the trailing side.
inline const EnvironmentKey<bool> inGroupedForm {false};
// A one-line text field passes Up and Down on to the views around it (a list
// that moves its selection), after moving the caret to its start or end.
inline const EnvironmentKey<bool> arrowKeysLeaveField {false};
// Set on the rows of a sidebar list: the row is selected (drawn on the accent colour).
inline const EnvironmentKey<bool> isSelectedRow {false};
inline const EnvironmentKey<std::function<void()>> onSubmit {};

} // namespace irvo::ui::keys
