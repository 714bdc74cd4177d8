// The window host's X connection under SDL: the descriptor it sleeps on, the events the X
// library has already read, and, for the CPU path, the window's pixels in memory shared with
// the X server, sent without waiting for the server to take them. Other video drivers have none.
#include "window.h"
// After the program's headers: the X library's names (CursorShape among them) are macros.
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xproto.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>

#include <cstdlib>

namespace {

Display* Connection = nullptr;
int ConnectionFd = -1;
xcb_connection_t* Xcb = nullptr;
xcb_window_t Target = 0;
bool Shared = false;  // the server takes shared memory and the window's pixels are 0xRRGGBB
uint8_t WindowDepth = 0;

// The canvas: one shared segment, and the request that follows the last put.
struct {
    xcb_shm_seg_t Segment = 0;
    int Id = -1;
    uint32_t* Pixels = nullptr;
    int W = 0, H = 0;
    xcb_gcontext_t Gc = 0;
    bool InFlight = false;
    xcb_get_input_focus_cookie_t Cookie{};
} Canvas;

// The server answers requests in order: once it answered the one after the put, it has taken
// the pixels, and they may be drawn on again.
void AwaitServer()
{
    if (!Canvas.InFlight) return;
    std::free(xcb_get_input_focus_reply(Xcb, Canvas.Cookie, nullptr));
    Canvas.InFlight = false;
}

void FreeCanvas()
{
    AwaitServer();
    if (Canvas.Segment) xcb_shm_detach(Xcb, Canvas.Segment);
    if (Canvas.Pixels) shmdt(Canvas.Pixels);
    Canvas.Segment = 0;
    Canvas.Pixels = nullptr;
    Canvas.W = Canvas.H = 0;
}

// The server's errors and the connection's loss, in the window host's own words: the X
// library's own handlers print the raw request and end the run with 1.
XErrorHandler PreviousErrorHandler = nullptr;
XIOErrorHandler PreviousIoHandler = nullptr;
bool Gone = false;  // the window was destroyed by another client

// An answer to a clipboard request writes a property on the requestor's window and sends it an
// event: a requestor that is gone, or that named no window or no property at all, refuses both.
// The answer is lost to nobody; the run goes on.
bool RefusedSelectionAnswer(const XErrorEvent& error)
{
    bool answering = error.request_code == X_ChangeProperty || error.request_code == X_SendEvent;
    return answering && (error.error_code == BadAtom || (error.error_code == BadWindow && error.resourceid != Target));
}

int OnError(Display* display, XErrorEvent* error)
{
    if (RefusedSelectionAnswer(*error)) return 0;
    // Once the window is gone, every request on it or on what hangs off it fails: all expected.
    if (error->resourceid == Target || Gone) {
        Gone = true;
        return 0;
    }
    return PreviousErrorHandler ? PreviousErrorHandler(display, error) : 0;
}

int OnConnectionLost(Display*) { WindowDisplayLost(); }

bool PixelsAreRgb(const XWindowAttributes& attributes)
{
    const Visual* v = attributes.visual;
    if (!v || v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF) return false;
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(Connection, &count);
    bool wide = false;
    for (int i = 0; i < count; ++i)
        if (formats[i].depth == attributes.depth) wide = formats[i].bits_per_pixel == 32 && formats[i].scanline_pad == 32;
    if (formats) XFree(formats);
    return wide;
}

}  // namespace

int WindowX11Connect(SDL_Window* window)
{
    if (Connection) FreeCanvas();
    if (Canvas.Gc) xcb_free_gc(Xcb, Canvas.Gc);
    Canvas.Gc = 0;
    Connection = nullptr;
    ConnectionFd = -1;
    Xcb = nullptr;
    Shared = false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info)) return -1;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        Connection = info.info.x11.display;
        Target = static_cast<xcb_window_t>(info.info.x11.window);
    }
#endif
    if (!Connection) return -1;
    Gone = false;
    if (!PreviousIoHandler) {
        PreviousErrorHandler = XSetErrorHandler(OnError);
        PreviousIoHandler = XSetIOErrorHandler(OnConnectionLost);
    }
    Xcb = XGetXCBConnection(Connection);
    XWindowAttributes attributes;
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(Xcb, &xcb_shm_id);
    if (shm && shm->present && XGetWindowAttributes(Connection, Target, &attributes) && PixelsAreRgb(attributes)) {
        WindowDepth = static_cast<uint8_t>(attributes.depth);
        Canvas.Gc = xcb_generate_id(Xcb);
        xcb_create_gc(Xcb, Canvas.Gc, Target, 0, nullptr);
        Shared = true;
    }
    ConnectionFd = XConnectionNumber(Connection);
    return ConnectionFd;
}

int WindowX11Fd() { return ConnectionFd; }

bool WindowX11Gone() { return Connection && Gone; }

bool WindowX11Unmanaged()
{
    if (!Connection) return false;
    // A window manager that follows the desktop's conventions names its own window on the root.
    Atom check = XInternAtom(Connection, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == 0) return true;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    bool found = XGetWindowProperty(Connection, DefaultRootWindow(Connection), check, 0, 1, False, XA_WINDOW, &type, &format,
                                    &count, &after, &value) == Success &&
                 type == XA_WINDOW && count == 1;
    if (value) XFree(value);
    return !found;
}

int WindowX11Queued() { return Connection ? XQLength(Connection) : 0; }

void WindowX11Flush()
{
    if (Connection) XFlush(Connection);
}

bool WindowX11Canvas(int w, int h, uint32_t** pixels, bool* fresh)
{
    if (!Shared || w <= 0 || h <= 0) return false;
    AwaitServer();
    *fresh = Canvas.W != w || Canvas.H != h;
    if (*fresh) {
        FreeCanvas();
        Canvas.Id = shmget(IPC_PRIVATE, size_t(w) * h * 4, IPC_CREAT | 0600);
        void* at = Canvas.Id >= 0 ? shmat(Canvas.Id, nullptr, 0) : reinterpret_cast<void*>(-1);
        bool attached = false;
        if (at != reinterpret_cast<void*>(-1)) {
            Canvas.Pixels = static_cast<uint32_t*>(at);
            Canvas.Segment = xcb_generate_id(Xcb);
            // A display on another machine cannot share memory: its refusal sends us back to SDL's way.
            xcb_generic_error_t* error = xcb_request_check(Xcb, xcb_shm_attach_checked(Xcb, Canvas.Segment, Canvas.Id, 0));
            attached = !error;
            std::free(error);
        }
        if (Canvas.Id >= 0) shmctl(Canvas.Id, IPC_RMID, nullptr);  // gone once both sides let go
        if (!attached) {
            if (Canvas.Pixels) shmdt(Canvas.Pixels);
            Canvas.Pixels = nullptr;
            Canvas.Segment = 0;
            Shared = false;
            return false;
        }
        Canvas.W = w;
        Canvas.H = h;
    }
    *pixels = Canvas.Pixels;
    return true;
}

void WindowX11Put(const SDL_Rect& rect)
{
    if (!Canvas.Pixels) return;
    XFlush(Connection);  // what SDL asked of the window goes first
    xcb_shm_put_image(Xcb, Target, Canvas.Gc, static_cast<uint16_t>(Canvas.W), static_cast<uint16_t>(Canvas.H),
                      static_cast<uint16_t>(rect.x), static_cast<uint16_t>(rect.y), static_cast<uint16_t>(rect.w),
                      static_cast<uint16_t>(rect.h), static_cast<int16_t>(rect.x), static_cast<int16_t>(rect.y), WindowDepth,
                      XCB_IMAGE_FORMAT_Z_PIXMAP, 0, Canvas.Segment, 0);
    Canvas.Cookie = xcb_get_input_focus(Xcb);
    Canvas.InFlight = true;
    xcb_flush(Xcb);
}

bool WindowX11PutInFlight() { return Canvas.InFlight; }

bool WindowX11Draws() { return Shared; }
