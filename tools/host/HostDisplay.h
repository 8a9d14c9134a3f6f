#pragma once

/** The X11 set-up a desktop host makes before it opens any window: Xlib's thread support, since
    the plug-in's own framework copy talks to the display from its own thread, and an error handler
    that keeps the process alive, since requests naming window-manager atoms fail harmlessly on a
    bare virtual display. Call first thing in main. */
class HostDisplay final
{
public:
    HostDisplay() = delete;

    static void initialise();
};
