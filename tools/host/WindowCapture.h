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

    /** Where the top-level windows on screen lie, whoever owns them (such as a dialog that a
        plug-in opens), bottom to top; in screen pixels as long as no window manager frames them,
        as on the virtual display. */
    static juce::Array<juce::Rectangle<int>> viewableTopLevelWindowBounds();

    /** The pixels of an area of the screen as they are shown, whichever windows lie there;
        invalid when it cannot be read. */
    static juce::Image captureScreen (juce::Rectangle<int> area);
};
