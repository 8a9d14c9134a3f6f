/*
 * Reads pixels and window geometry straight from the X server over a private display connection
 * opened for each call. XGetImage pulls an area of a window or of the root window, and convert
 * turns each pixel into an RGB image by scaling the fields that the image's colour masks select.
 * Top-level windows are listed by querying the root window's children and keeping those that are
 * viewable.
 */
#include "WindowCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
int lowestSetBit (unsigned long mask)
{
    int shift = 0;

    // Counts trailing zero bits: 0x00ff00 gives 8, and an empty mask gives 0.
    while (mask != 0 && (mask & 1UL) == 0)
    {
        mask >>= 1;
        ++shift;
    }

    return shift;
}

juce::uint8 channelValue (unsigned long pixel, unsigned long mask)
{
    // An absent mask reads as zero, which also avoids dividing by a zero maximum.
    if (mask == 0)
        return 0;

    const auto value = (pixel & mask) >> lowestSetBit (mask);
    const auto maximum = mask >> lowestSetBit (mask);
    // Scales the field to 0–255: with a five-bit mask of 0xf800, a field of 31 gives 255 and a
    // field of 16 gives 131.
    return static_cast<juce::uint8> (value * 255UL / maximum);
}

juce::Image convert (XImage& source)
{
    // The image is left uncleared because every pixel is written below.
    juce::Image image (juce::Image::RGB, source.width, source.height, false);
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < source.height; ++y)
    {
        for (int x = 0; x < source.width; ++x)
        {
            // XGetPixel reads the pixel in whatever depth and byte order the server supplied.
            const auto pixel = XGetPixel (&source, x, y);
            pixels.setPixelColour (x, y, juce::Colour (channelValue (pixel, source.red_mask),
                                                       channelValue (pixel, source.green_mask),
                                                       channelValue (pixel, source.blue_mask)));
        }
    }

    return image;
}

using DisplayConnection = std::unique_ptr<Display, decltype (&XCloseDisplay)>;

// A connection of our own, so the framework's display connection and its locking stay untouched.
DisplayConnection openDisplay()
{
    return { XOpenDisplay (nullptr), &XCloseDisplay };
}

// An area of a window's pixels; invalid when the window is not on screen or the area not inside it.
juce::Image captureArea (Display& display, ::Window window, juce::Rectangle<int> area)
{
    XWindowAttributes attributes {};

    // Pixels are only requested when the window is viewable and the requested area lies entirely
    // inside it.
    if (XGetWindowAttributes (&display, window, &attributes) == 0 || attributes.map_state != IsViewable
        || area.isEmpty() || ! juce::Rectangle<int> (attributes.width, attributes.height).contains (area))
        return {};

    // Xlib defines image destruction as a macro, so it is wrapped for the owning pointer.
    const auto destroyImage = [] (XImage* image) { XDestroyImage (image); };
    std::unique_ptr<XImage, decltype (destroyImage)> image (
        XGetImage (&display, window, area.getX(), area.getY(), static_cast<unsigned int> (area.getWidth()),
                   static_cast<unsigned int> (area.getHeight()), AllPlanes, ZPixmap),
        destroyImage);

    if (image == nullptr)
        return {};

    return convert (*image);
}
} // namespace

juce::Image WindowCapture::capture (const juce::Component& desktopComponent)
{
    auto* peer = desktopComponent.getPeer();

    if (peer == nullptr)
        return {};

    const auto display = openDisplay();

    if (display == nullptr)
        return {};

    // The peer's native handle carries the X window ID.
    const auto window = static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (peer->getNativeHandle()));
    XWindowAttributes attributes {};

    if (XGetWindowAttributes (display.get(), window, &attributes) == 0)
        return {};

    // The whole window is captured, starting from its own origin.
    return captureArea (*display, window, { attributes.width, attributes.height });
}

int WindowCapture::countViewableTopLevelWindows()
{
    return viewableTopLevelWindowBounds().size();
}

juce::Array<juce::Rectangle<int>> WindowCapture::viewableTopLevelWindowBounds()
{
    const auto display = openDisplay();

    if (display == nullptr)
        return {};

    ::Window root {};
    ::Window parent {};
    ::Window* children = nullptr;
    unsigned int numChildren = 0;

    // The root's children come back bottom to top in stacking order; the array belongs to Xlib and
    // is freed with XFree.
    if (XQueryTree (display.get(), DefaultRootWindow (display.get()), &root, &parent, &children, &numChildren) == 0)
        return {};

    juce::Array<juce::Rectangle<int>> viewable;

    for (unsigned int index = 0; index < numChildren; ++index)
    {
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (display.get(), children[index], &attributes) != 0 && attributes.map_state == IsViewable)
            viewable.add ({ attributes.x, attributes.y, attributes.width, attributes.height });
    }

    if (children != nullptr)
        XFree (children);

    return viewable;
}

juce::Image WindowCapture::captureScreen (juce::Rectangle<int> area)
{
    const auto display = openDisplay();

    if (display == nullptr)
        return {};

    return captureArea (*display, DefaultRootWindow (display.get()), area);
}
