#pragma once

#include <string>
#include <vector>

namespace HostBench
{
/** The harness's own connection to the X server, beside the ones that the host's and the
    plug-in's copies of JUCE keep. It looks at windows, the pointer and the server's clients
    the way a user's X tools would, never through either copy of JUCE.

    Xlib stays inside the .cpp file: its macros (None, Bool, Status) clash with JUCE's names.
    Window ids are X ids; an id of 0 is never a window. Areas are in screen pixels.
*/
class XConnection
{
public:
    struct Area
    {
        int x = 0, y = 0, width = 0, height = 0;
    };

    struct WindowState
    {
        bool exists = false;
        bool viewable = false; // mapped, with every ancestor mapped
        Area area;             // on the screen
    };

    struct TopLevelWindow
    {
        unsigned long id = 0;
        std::string title;
        Area area;
        bool overrideRedirect = false; // menus and tooltips; dialogs are not
    };

    struct Pointer
    {
        int x = 0, y = 0;         // on the screen
        unsigned long window = 0; // the deepest viewable window under it
        unsigned int buttons = 0; // bit 0 for button 1, bit 1 for button 2, ...
    };

    /** A pointer event that the X server delivered to a watched window. */
    struct PointerSighting
    {
        unsigned long window = 0;
        int x = 0, y = 0;     // in the window's own pixels
        bool entered = false; // an EnterNotify rather than a MotionNotify
    };

    XConnection();
    ~XConnection();

    bool isOpen() const noexcept { return display != nullptr; }

    Area getScreen() const;
    WindowState getState (unsigned long window) const;
    std::vector<unsigned long> getChildren (unsigned long window) const;

    /** The viewable children of the root window, bottom to top. */
    std::vector<TopLevelWindow> getTopLevelWindows() const;

    Pointer getPointer() const;

    /** The window that has the keyboard focus (0 when none; 1 means the one under the pointer). */
    unsigned long getInputFocus() const;

    /** True when inner is outer or lies inside it. */
    bool isWithin (unsigned long inner, unsigned long outer) const;

    /** True while the client that created the given window (or any other resource id of
        it) is still connected to the server. Asked through the X-Resource extension. */
    bool isClientConnected (unsigned long resourceOfClient) const;

    /** Starts listening for pointer motion and enter events of the window. Several clients
        may listen for these at once, so this takes nothing away from the window's owner;
        while a button is held they go to the grabbing client alone. */
    void watchPointer (unsigned long window);

    /** The pointer events delivered to watched windows since the last call. */
    std::vector<PointerSighting> takePointerSightings();

private:
    void* display = nullptr;

    XConnection (const XConnection&) = delete;
    XConnection& operator= (const XConnection&) = delete;
};
} // namespace HostBench
