/*
 * Draws a link row as a plain button whose action hands its address to the platform workspace.
 */
#include "controls/LinkRow.h"

#include "platform/Platform.h"
#include "platform/Workspace.h"
#include "ui/Views.h"

namespace irvo {

using namespace ui;

bool openURL(platform::Platform* platform, const std::string& url)
{
    // A null platform short-circuits to false without touching the workspace.
    return platform && platform->workspace.openURL(url);
}

View LinkRow::body(Context& cx) const
{
    Children content {
        Label(title, symbol).foregroundStyle(Color::primary()),
        Spacer(),
    };
    if (value)
        content.push_back(Text(*value).foregroundStyle(Color::secondary()));
    content.push_back(SystemImage("arrow.up.right").font(Font::caption()).foregroundStyle(Color::tertiary()));
    // The button copies the address and the platform pointer found at body time; the result of
    // `openURL` is not used.
    return Button(
               HStack(std::move(content)).contentShape(Shape {}),
               [platform = cx.envIf<platform::Platform>(), url = url] { openURL(platform, url); })
        .buttonStyle(ButtonStyle::plain);
}

} // namespace irvo
