/*
 * Enables Xlib threading and installs an X error handler that ignores every error.
 */
#include "HostDisplay.h"

#include <X11/Xlib.h>

namespace
{
int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void HostDisplay::initialise()
{
    XInitThreads();
    XSetErrorHandler (ignoreError);
}
