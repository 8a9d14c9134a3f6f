/*
 * Sends pointer clicks and key presses to the X server by running xdotool as a child process and
 * waiting for it to finish.
 */
#include "ViewInput.h"

namespace
{
constexpr int xdotoolTimeoutMs = 10000;

bool runXdotool (const juce::StringArray& arguments)
{
    juce::StringArray command { "xdotool" };
    command.addArray (arguments);
    juce::ChildProcess xdotool;

    // True only when the tool starts, ends within ten seconds and exits with zero.
    return xdotool.start (command) && xdotool.waitForProcessToFinish (xdotoolTimeoutMs) && xdotool.getExitCode() == 0;
}
} // namespace

bool ViewInput::click (const juce::Component& desktopComponent, juce::Point<int> position)
{
    // The point is converted to screen coordinates, which is what xdotool's mousemove takes.
    const auto onScreen = desktopComponent.localPointToGlobal (position);
    return runXdotool ({ "mousemove", "--sync", juce::String (onScreen.x), juce::String (onScreen.y), "click", "1" });
}

bool ViewInput::pressKeys (const juce::StringArray& keyNames)
{
    juce::StringArray arguments { "key" };
    arguments.addArray (keyNames);
    return runXdotool (arguments);
}
