#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Reads a window's pixels back from the X server, including the child windows that foreign code
    (such as a plug-in's view) has embedded in it, which the framework's own snapshots cannot see. */
class WindowCapture final
{
public:
    WindowCapture() = delete;

    /** The on-screen contents of the component's desktop window; invalid when it has none. */
    static juce::Image capture (const juce::Component& desktopComponent);

    /** How many top-level windows are on screen, whoever owns them; a pop-up menu opened inside a
        plug-in's view adds one. */
    static int countViewableTopLevelWindows();
};
