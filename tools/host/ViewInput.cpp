#include "ViewInput.h"

namespace
{
constexpr int xdotoolTimeoutMs = 10000;
}

bool ViewInput::click (const juce::Component& desktopComponent, juce::Point<int> position)
{
    const auto onScreen = desktopComponent.localPointToGlobal (position);
    juce::ChildProcess xdotool;

    if (! xdotool.start (juce::StringArray { "xdotool", "mousemove", "--sync", juce::String (onScreen.x),
                                             juce::String (onScreen.y), "click", "1" }))
        return false;

    return xdotool.waitForProcessToFinish (xdotoolTimeoutMs) && xdotool.getExitCode() == 0;
}
