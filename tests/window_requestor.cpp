// A clipboard requestor that cannot be answered: asks the owner of CLIPBOARD for its text on
// behalf of a window that is gone (destroyed before the request is sent), of a window id that
// was never made, or of a live window with a property name that no atom has. Sends the
// request itself, waits for the server to pass it on, and ends: 0 once sent, 1 without an owner.
// usage: window_requestor destroyed|bogus|bogus-property
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    const char* mode = argc > 1 ? argv[1] : "";
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_requestor: no display\n");
        return 2;
    }
    Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    Window owner = XGetSelectionOwner(display, clipboard);
    if (owner == None) {
        std::fprintf(stderr, "window_requestor: CLIPBOARD has no owner\n");
        return 1;
    }
    Window root = DefaultRootWindow(display);
    Window requestor = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    Atom property = XInternAtom(display, "WINDOW_REQUESTOR_PASTE", False);
    if (std::strcmp(mode, "destroyed") == 0) {
        XDestroyWindow(display, requestor);  // a paste requester that quit before the answer
    } else if (std::strcmp(mode, "bogus") == 0) {
        requestor = XAllocID(display);  // an id of this client's that names nothing
    } else if (std::strcmp(mode, "bogus-property") == 0) {
        property = 0x1FFFFFFF;  // far past every atom the server has made
    } else {
        std::fprintf(stderr, "usage: window_requestor destroyed|bogus|bogus-property\n");
        return 2;
    }
    XSync(display, False);
    XEvent request{};
    request.xselectionrequest.type = SelectionRequest;
    request.xselectionrequest.owner = owner;
    request.xselectionrequest.requestor = requestor;
    request.xselectionrequest.selection = clipboard;
    request.xselectionrequest.target = XInternAtom(display, "UTF8_STRING", False);
    request.xselectionrequest.property = property;
    request.xselectionrequest.time = CurrentTime;
    XSendEvent(display, owner, False, NoEventMask, &request);
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
