// Kept apart from the JUCE sources: Xlib's macros (None, Bool, Status) clash with JUCE's names.
#include <X11/Xlib.h>

#include <cstdlib>

namespace HostBench
{
namespace
{
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

void prepareXlibForHosting()
{
    const char* display = std::getenv ("DISPLAY");
    if (display == nullptr || *display == 0)
        return;

    XInitThreads();
    XSetErrorHandler (ignoreXError);
}
} // namespace HostBench
