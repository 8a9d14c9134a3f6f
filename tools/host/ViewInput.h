#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Clicks and types into windows through the X server's input-test extension (by way of xdotool), so the
    input reaches whatever window lies under the pointer or holds the focus, such as a plug-in's embedded view, as a
    user's would. */
class ViewInput final
{
public:
    ViewInput() = delete;

    /** Presses and releases the left button at a point given in the desktop component's own
        pixels; false when the click could not be sent. */
    static bool click (const juce::Component& desktopComponent, juce::Point<int> position);

    /** Types the named keys ("Down", "Return", ...) into whichever window has the keyboard focus. */
    static bool pressKeys (const juce::StringArray& keyNames);
};
