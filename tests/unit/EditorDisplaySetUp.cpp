#include <X11/Xlib.h>

#include <initializer_list>

namespace
{
/*
    Prepares the virtual display the way a desktop and a plug-in host would, before any test opens a
    window:
    - The framework uses several window-manager atoms (WM_PROTOCOLS, _NET_FRAME_EXTENTS, ...) without
      checking that they exist; on a bare virtual display with no window manager they do not, and the
      first dialog then dies with BadAtom. One connection creates them and stays open, since the
      display server forgets its atoms when its last client leaves.
    - Inside a plug-in the framework leaves X error handling to the host, and Xlib's default handler
      ends the process. Errors such as a query racing a window's destruction are harmless, so, like
      a host, the tests ignore them.
*/
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

struct HostLikeDisplay
{
    HostLikeDisplay()
    {
        XSetErrorHandler (ignoreXError);

        if (display == nullptr)
            return;

        for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_STATE", "WM_CHANGE_STATE",
                                  "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                                  "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
                                  "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE", "_NET_FRAME_EXTENTS",
                                  "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS" })
            XInternAtom (display, name, False);

        XSync (display, False);
    }

    Display* display = XOpenDisplay (nullptr);
};

const HostLikeDisplay hostLikeDisplay;
} // namespace
