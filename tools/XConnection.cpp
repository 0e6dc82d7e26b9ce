// Kept apart from the JUCE sources: Xlib's macros (None, Bool, Status) clash with JUCE's names.
#include "tools/XConnection.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

namespace HostBench
{
namespace
{
// The header keeps the connection as void* so that it needs no Xlib include; every method casts it
// back here.
Display* asDisplay (void* display) noexcept
{
    return static_cast<Display*> (display);
}

// Reads up to 1024 32-bit units of the named property and keeps it only when its format is 8-bit
// text; a missing property, a failed read or any other format gives an empty string.
std::string textProperty (Display* display, Window window, const char* name)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string text;

    if (XGetWindowProperty (display, window, XInternAtom (display, name, False), 0, 1024, False, AnyPropertyType, &type,
                            &format, &count, &remaining, &data)
            == Success
        && data != nullptr)
    {
        if (format == 8)
            text.assign (reinterpret_cast<const char*> (data), count);
        XFree (data);
    }

    return text;
}

// JUCE writes its window titles as UTF-8 into WM_NAME; other toolkits use _NET_WM_NAME.
std::string titleOf (Display* display, Window window)
{
    // _NET_WM_NAME is tried first, and WM_NAME is used only when it comes back empty.
    const auto title = textProperty (display, window, "_NET_WM_NAME");
    return title.empty() ? textProperty (display, window, "WM_NAME") : title;
}
} // namespace

// XOpenDisplay (nullptr) uses the DISPLAY environment variable; when it fails, display stays null
// and every query returns its empty default.
XConnection::XConnection() : display (XOpenDisplay (nullptr)) {}

XConnection::~XConnection()
{
    if (display != nullptr)
        XCloseDisplay (asDisplay (display));
}

XConnection::Area XConnection::getScreen() const
{
    if (display == nullptr)
        return {};

    auto* d = asDisplay (display);
    // The default screen's full size, always with its origin at 0, 0.
    return { 0, 0, DisplayWidth (d, DefaultScreen (d)), DisplayHeight (d, DefaultScreen (d)) };
}

XConnection::WindowState XConnection::getState (unsigned long window) const
{
    WindowState state;
    if (display == nullptr || window == 0)
        return state;

    auto* d = asDisplay (display);
    XWindowAttributes attributes{};

    // A window that is gone raises BadWindow, which the process's error handler ignores.
    if (XGetWindowAttributes (d, (Window) window, &attributes) == 0)
        return state;

    state.exists = true;
    state.viewable = attributes.map_state == IsViewable;

    int x = 0, y = 0;
    Window child = 0;
    // Translating the window's origin to the root makes the area absolute: a window at 10, 20
    // inside a frame at 100, 50 gets 110, 70.
    XTranslateCoordinates (d, (Window) window, DefaultRootWindow (d), 0, 0, &x, &y, &child);
    state.area = { x, y, attributes.width, attributes.height };
    return state;
}

std::vector<unsigned long> XConnection::getChildren (unsigned long window) const
{
    std::vector<unsigned long> ids;
    if (display == nullptr || window == 0)
        return ids;

    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;

    // When the query fails, an empty list is returned; otherwise the ids are copied out before
    // Xlib's array is freed.
    if (XQueryTree (asDisplay (display), (Window) window, &root, &parent, &children, &count) == 0)
        return ids;

    for (unsigned int i = 0; i < count; ++i)
        ids.push_back (children[i]);

    if (children != nullptr)
        XFree (children);

    return ids;
}

std::vector<XConnection::TopLevelWindow> XConnection::getTopLevelWindows() const
{
    std::vector<TopLevelWindow> windows;
    if (display == nullptr)
        return windows;

    auto* d = asDisplay (display);
    // The root's children arrive in stacking order, bottom first; unmapped windows and ones that
    // vanish in between are skipped.
    for (const auto id : getChildren (DefaultRootWindow (d)))
    {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes (d, (Window) id, &attributes) == 0 || attributes.map_state != IsViewable)
            continue;

        TopLevelWindow window;
        window.id = id;
        window.title = titleOf (d, (Window) id);
        // The parent is the root, so these coordinates are already on the screen.
        window.area = { attributes.x, attributes.y, attributes.width, attributes.height };
        window.overrideRedirect = attributes.override_redirect != 0;
        windows.push_back (window);
    }

    return windows;
}

XConnection::Pointer XConnection::getPointer() const
{
    Pointer pointer;
    if (display == nullptr)
        return pointer;

    auto* d = asDisplay (display);
    Window root = 0, child = 0;
    int windowX = 0, windowY = 0;
    unsigned int mask = 0;

    if (XQueryPointer (d, DefaultRootWindow (d), &root, &child, &pointer.x, &pointer.y, &windowX, &windowY, &mask) == 0)
        return pointer;

    // For example, holding button 1 sets mask bit 0x100, which gives buttons == 1.
    pointer.buttons = (mask >> 8) & 0x1f; // Button1Mask is bit 8

    // Down the tree to the deepest viewable window under the pointer.
    while (child != 0)
    {
        // Each level records the child before asking for the next, so a failed query still leaves
        // the deepest window found so far.
        pointer.window = child;
        Window next = 0;
        int rootX = 0, rootY = 0;
        if (XQueryPointer (d, child, &root, &next, &rootX, &rootY, &windowX, &windowY, &mask) == 0)
            break;
        child = next;
    }

    return pointer;
}

unsigned long XConnection::getInputFocus() const
{
    if (display == nullptr)
        return 0;

    Window focus = 0;
    int revertTo = 0;
    // As the header says, 0 means no focus and 1 means the window under the pointer.
    XGetInputFocus (asDisplay (display), &focus, &revertTo);
    return focus;
}

bool XConnection::isWithin (unsigned long inner, unsigned long outer) const
{
    if (display == nullptr || inner == 0 || outer == 0)
        return false;

    auto* d = asDisplay (display);
    // Walks up through the parents, starting at inner itself, and stops at the root. An outer that
    // is the root therefore never matches.
    for (auto window = inner; window != 0 && window != DefaultRootWindow (d);)
    {
        if (window == outer)
            return true;

        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (d, (Window) window, &root, &parent, &children, &count) == 0)
            return false;
        if (children != nullptr)
            XFree (children);
        window = parent;
    }

    return false;
}

bool XConnection::isClientConnected (unsigned long resourceOfClient) const
{
    if (display == nullptr)
        return false;

    auto* d = asDisplay (display);
    int eventBase = 0, errorBase = 0;
    if (XResQueryExtension (d, &eventBase, &errorBase) == 0)
        return true; // the server cannot tell: never claim that a client is gone

    int count = 0;
    XResClient* clients = nullptr;
    // A failed query is also treated as still connected.
    if (XResQueryClients (d, &count, &clients) == 0)
        return true;

    auto connected = false;
    for (int i = 0; i < count; ++i)
        if ((resourceOfClient & ~clients[i].resource_mask) == clients[i].resource_base)
            connected = true;

    if (clients != nullptr)
        XFree (clients);

    return connected;
}

void XConnection::watchPointer (unsigned long window)
{
    if (display == nullptr || window == 0)
        return;

    auto* d = asDisplay (display);
    // Sets this connection's own event mask on the window. XSync makes the selection take effect
    // before the method returns.
    XSelectInput (d, (Window) window, PointerMotionMask | EnterWindowMask);
    XSync (d, False);
}

std::vector<XConnection::PointerSighting> XConnection::takePointerSightings()
{
    std::vector<PointerSighting> sightings;
    if (display == nullptr)
        return sightings;

    auto* d = asDisplay (display);
    // XSync waits for the server, so events it has already generated are queued before the queue
    // is drained.
    XSync (d, False);

    // Drains everything pending; events other than motion and enter are read and dropped.
    while (XPending (d) > 0)
    {
        XEvent event{};
        XNextEvent (d, &event);

        if (event.type == MotionNotify)
            sightings.push_back ({ event.xmotion.window, event.xmotion.x, event.xmotion.y, false });
        else if (event.type == EnterNotify)
            sightings.push_back ({ event.xcrossing.window, event.xcrossing.x, event.xcrossing.y, true });
    }

    return sightings;
}
} // namespace HostBench
