/*
 * The X11 back end, through Xlib.  Every Xlib call is made under one lock
 * of our own (besides XInitThreads), and never while the language heap is
 * touched: the pump only gathers messages, which the portable layer then
 * delivers.  A canvas is shown with XShmPutImage when the server offers
 * shared memory, else with XPutImage, through an image of the canvas's
 * size that each window keeps until its canvas grows: showing a canvas
 * costs no segment and, most of the time, no round trip.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>
#include <X11/extensions/XShm.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>
#include <unordered_map>

#include "runtime/graphics/plat/plat.h"

struct plat_window {
    Window win;
    void *cookie;
    int w, h;
    Cursor cursor;
    int savedx, savedy, savedw, savedh;   /* before a maximise without a manager */
    /* A child's parent; a top-level window's strip above its client area
       and that strip's height, by which the client area lies lower. */
    plat_window *parent = nullptr;
    plat_window *strip = nullptr;
    int top = 0;
    /* The image the canvas is shown through (null until first shown): in
       a shared segment when shm, and then busy from a put until the
       server reports it done, the segment not to be written meanwhile. */
    XImage *image = nullptr;
    XShmSegmentInfo shminfo{};
    bool shm = false, busy = false;
};

namespace {

std::mutex xlock;
Display *dpy = nullptr;
int screen_no = 0;
Atom wm_protocols, wm_delete, net_wm_name, utf8_string;
GC gc;
bool have_shm = false;
int shm_completion = -1;   /* the event type of a finished XShmPutImage */
/* Windows by their X id, so that events of a window already destroyed
   find nothing. */
std::unordered_map<Window, plat_window *> windows;
/* A window-system error seen by the error handler (under xlock). */
bool x_error = false;
/* The clipboard: the text we serve while one of our windows owns it. */
Atom clipboard_atom, targets_atom, veqent_sel_atom;
Window clip_owner = None;
std::string clip_text;
/* A pipe whose reading end a wait polls beside the connection, so that
   input the program queues itself ends another thread's wait. */
int wake_pipe[2] = {-1, -1};

int on_x_error(Display *, XErrorEvent *)
{
    x_error = true;
    return 0;
}

/* Xlib allows no return from a lost connection: say so, and end. */
[[noreturn]] int on_io_error(Display *)
{
    static const char msg[] = "window system error: the display connection was lost\n";
    ssize_t r = write(2, msg, sizeof msg - 1);
    (void)r;
    _exit(1);
}

bool x11_connect()
{
    XInitThreads();
    std::lock_guard<std::mutex> g(xlock);
    const char *name = getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
        return false;
    dpy = XOpenDisplay(name);
    if (dpy == nullptr)
        return false;
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_io_error);
    screen_no = DefaultScreen(dpy);
    wm_protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
    wm_delete = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
    net_wm_name = XInternAtom(dpy, "_NET_WM_NAME", False);
    utf8_string = XInternAtom(dpy, "UTF8_STRING", False);
    clipboard_atom = XInternAtom(dpy, "CLIPBOARD", False);
    targets_atom = XInternAtom(dpy, "TARGETS", False);
    veqent_sel_atom = XInternAtom(dpy, "VEQENT_SELECTION", False);
    if (wake_pipe[0] < 0 && pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        wake_pipe[0] = wake_pipe[1] = -1;
    gc = XCreateGC(dpy, RootWindow(dpy, screen_no), 0, nullptr);
    have_shm = XShmQueryExtension(dpy) && getenv("VEQENT_NOSHM") == nullptr;
    if (have_shm)
        shm_completion = XShmGetEventBase(dpy) + ShmCompletion;
    return true;
}

void x11_screen(int *w, int *h, int *d)
{
    std::lock_guard<std::mutex> g(xlock);
    *w = DisplayWidth(dpy, screen_no);
    *h = DisplayHeight(dpy, screen_no);
    *d = DefaultDepth(dpy, screen_no);
}

/* A window of the default visual, or of the given one (with a colormap
   of its own) for the GL layer; the caller holds xlock. */
static plat_window *create_window(void *cookie, const char *title, int x, int y, int w, int h, Visual *visual,
                                  int depth)
{
    x_error = false;
    XSetWindowAttributes a;
    a.background_pixel = WhitePixel(dpy, screen_no);
    a.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                   ExposureMask | StructureNotifyMask;
    unsigned long mask = CWBackPixel | CWEventMask;
    if (visual != nullptr) {
        a.colormap = XCreateColormap(dpy, RootWindow(dpy, screen_no), visual, AllocNone);
        a.border_pixel = 0;
        mask |= CWColormap | CWBorderPixel;
    }
    Window win = XCreateWindow(dpy, RootWindow(dpy, screen_no), x, y, unsigned(w), unsigned(h), 0,
                               visual != nullptr ? depth : CopyFromParent, InputOutput,
                               visual != nullptr ? visual : CopyFromParent, mask, &a);
    XSync(dpy, False);
    if (x_error || win == 0)
        return nullptr;
    XStoreName(dpy, win, title);
    XChangeProperty(dpy, win, net_wm_name, utf8_string, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(title), int(strlen(title)));
    XSetWMProtocols(dpy, win, &wm_delete, 1);
    XSizeHints *hints = XAllocSizeHints();
    hints->flags = PPosition | PSize;
    hints->x = x;
    hints->y = y;
    hints->width = w;
    hints->height = h;
    XSetWMNormalHints(dpy, win, hints);
    XFree(hints);
    plat_window *pw = new plat_window{win, cookie, w, h, 0, x, y, w, h};
    windows[win] = pw;
    return pw;
}

plat_window *x11_create(void *cookie, const char *title, int x, int y, int w, int h)
{
    std::lock_guard<std::mutex> g(xlock);
    return create_window(cookie, title, x, y, w, h, nullptr, 0);
}

plat_window *x11_create_visual(void *cookie, const char *title, int x, int y, int w, int h, unsigned long visual,
                               int depth)
{
    std::lock_guard<std::mutex> g(xlock);
    XVisualInfo want{};
    want.visualid = visual;
    want.screen = screen_no;
    int n = 0;
    XVisualInfo *vi = XGetVisualInfo(dpy, VisualIDMask | VisualScreenMask, &want, &n);
    if (vi == nullptr || n < 1)
        return nullptr;
    plat_window *pw = create_window(cookie, title, x, y, w, h, vi->visual, depth);
    XFree(vi);
    return pw;
}

unsigned long x11_native_id(plat_window *w)
{
    return w->win;
}

/* A finished put of w's image, still queued (for the predicate of
   XCheckIfEvent, which must not call Xlib). */
Bool is_completion_of(Display *, XEvent *e, XPointer arg)
{
    const plat_window *w = reinterpret_cast<const plat_window *>(arg);
    return e->type == shm_completion &&
           reinterpret_cast<const XShmCompletionEvent *>(e)->drawable == w->win;
}

/* Until the server is done with the last put, the segment is its to read.
   Its report is usually in by the next showing; else one round trip, after
   which the server has done it whatever it reports. */
void await_put(plat_window *w)
{
    if (!w->busy)
        return;
    XEvent e;
    if (!XCheckIfEvent(dpy, &e, is_completion_of, reinterpret_cast<XPointer>(w))) {
        XSync(dpy, False);
        XCheckIfEvent(dpy, &e, is_completion_of, reinterpret_cast<XPointer>(w));
    }
    w->busy = false;
}

/* The caller holds xlock. */
void drop_image(plat_window *w)
{
    if (w->image == nullptr)
        return;
    if (w->shm) {
        XShmDetach(dpy, &w->shminfo);
        shmdt(w->shminfo.shmaddr);
        w->image->data = nullptr;
    }
    XDestroyImage(w->image);
    w->image = nullptr;
    w->shm = w->busy = false;
}

/* An image in a shared segment, or null (and no more shared memory for
   the run) when the server cannot attach one.  The segment is marked for
   removal once both sides hold it, so that it goes with us whatever
   happens. */
XImage *make_shm_image(plat_window *w, Visual *vis, int depth, int cw, int ch)
{
    XShmSegmentInfo &info = w->shminfo;
    info = XShmSegmentInfo{};
    XImage *im = XShmCreateImage(dpy, vis, unsigned(depth), ZPixmap, nullptr, &info, unsigned(cw), unsigned(ch));
    if (im == nullptr)
        return nullptr;
    info.shmid = shmget(IPC_PRIVATE, size_t(im->bytes_per_line) * size_t(ch), IPC_CREAT | 0600);
    if (info.shmid < 0) {
        XDestroyImage(im);
        return nullptr;
    }
    info.shmaddr = im->data = static_cast<char *>(shmat(info.shmid, nullptr, 0));
    info.readOnly = True;
    bool attached = false;
    if (info.shmaddr != reinterpret_cast<char *>(-1)) {
        x_error = false;
        attached = XShmAttach(dpy, &info) && (XSync(dpy, False), !x_error);
    }
    shmctl(info.shmid, IPC_RMID, nullptr);
    if (!attached) {
        if (info.shmaddr != reinterpret_cast<char *>(-1))
            shmdt(info.shmaddr);
        im->data = nullptr;
        XDestroyImage(im);
        return nullptr;
    }
    return im;
}

/* The window's image for a canvas of cw x ch, made anew when the canvas
   grew; the caller holds xlock. */
XImage *image_for(plat_window *w, int cw, int ch)
{
    if (w->image != nullptr && w->image->width == cw && w->image->height == ch)
        return w->image;
    await_put(w);
    drop_image(w);
    Visual *vis = DefaultVisual(dpy, screen_no);
    int depth = DefaultDepth(dpy, screen_no);
    if (have_shm) {
        w->image = make_shm_image(w, vis, depth, cw, ch);
        w->shm = w->image != nullptr;
        have_shm = w->shm;
        if (w->shm)
            return w->image;
    }
    char *data = static_cast<char *>(malloc(size_t(cw) * size_t(ch) * 4));
    if (data == nullptr)
        return nullptr;
    w->image = XCreateImage(dpy, vis, unsigned(depth), ZPixmap, 0, data, unsigned(cw), unsigned(ch), 32, cw * 4);
    if (w->image == nullptr)
        free(data);
    return w->image;
}

void x11_destroy(plat_window *w)
{
    std::lock_guard<std::mutex> g(xlock);
    windows.erase(w->win);
    for (auto &kv : windows) {
        if (kv.second->parent == w)
            kv.second->parent = nullptr;
        if (kv.second->strip == w) {
            kv.second->strip = nullptr;
            kv.second->top = 0;
        }
    }
    if (clip_owner == w->win) {
        clip_owner = None;
        clip_text.clear();
    }
    XDestroyWindow(dpy, w->win);
    if (w->cursor)
        XFreeCursor(dpy, w->cursor);
    drop_image(w);
    XFlush(dpy);
    delete w;
}

void x11_map(plat_window *w)
{
    std::lock_guard<std::mutex> g(xlock);
    XMapRaised(dpy, w->win);
    XFlush(dpy);
}

void x11_set_title(plat_window *w, const char *title)
{
    std::lock_guard<std::mutex> g(xlock);
    XStoreName(dpy, w->win, title);
}

/* The rectangle's rows go into the window's image at their place, and
   that part of the image to the server. */
void x11_present(plat_window *w, const uint32_t *const *rows, int cw, int ch, int x, int y, int rw, int rh)
{
    if (rows == nullptr || rw <= 0 || rh <= 0 || x < 0 || y < 0 || x + rw > cw || y + rh > ch)
        return;
    std::lock_guard<std::mutex> g(xlock);
    XImage *im = image_for(w, cw, ch);
    if (im == nullptr)
        return;
    await_put(w);
    for (int r = y; r < y + rh; r++)
        memcpy(im->data + ptrdiff_t(r) * im->bytes_per_line + ptrdiff_t(x) * 4, rows[r] + x, size_t(rw) * 4);
    if (w->shm) {
        XShmPutImage(dpy, w->win, gc, im, x, y, x, y + w->top, unsigned(rw), unsigned(rh), True);
        w->busy = true;
    } else {
        XPutImage(dpy, w->win, gc, im, x, y, x, y + w->top, unsigned(rw), unsigned(rh));
    }
    XFlush(dpy);
}

void x11_bell()
{
    std::lock_guard<std::mutex> g(xlock);
    XBell(dpy, 0);
    XFlush(dpy);
}

uint32_t mods_of(unsigned state)
{
    uint32_t m = 0;
    if (state & ControlMask)
        m |= PlatControl;
    if (state & ShiftMask)
        m |= PlatShift;
    if (state & Mod1Mask)
        m |= PlatMeta;
    return m;
}

/* The special keys as the key numbers programs test for. */
int special_key(KeySym k)
{
    if (k >= XK_F1 && k <= XK_F12)
        return 112 + int(k - XK_F1);
    switch (k) {
    case XK_Left: return 37;
    case XK_Up: return 38;
    case XK_Right: return 39;
    case XK_Down: return 40;
    case XK_Prior: return 33;
    case XK_Next: return 34;
    case XK_End: return 35;
    case XK_Home: return 36;
    case XK_Insert: return 45;
    case XK_Pause: return 19;
    case XK_Print: return 44;
    case XK_Scroll_Lock: return 145;
    case XK_Help: return 47;
    case XK_Select: return 41;
    case XK_Execute: return 43;
    case XK_Clear: return 12;
    default: return 0;
    }
}

void translate(XEvent *e, std::vector<plat_msg> *out)
{
    auto it = windows.find(e->xany.window);
    if (it == windows.end())
        return;
    plat_window *pw = it->second;
    plat_msg m{PM_Paint, pw->cookie, 0, 0, 0, 0, -1};
    switch (e->type) {
    case Expose:
        if (e->xexpose.count == 0)
            out->push_back(m);
        break;
    case ConfigureNotify:
        /* Without a window manager the window is the frame, and its
           position is the frame's. */
        m.kind = PM_Move;
        m.a = e->xconfigure.x;
        m.b = e->xconfigure.y;
        out->push_back(m);
        m.kind = PM_Size;
        m.a = e->xconfigure.width;
        m.b = e->xconfigure.height - pw->top;
        out->push_back(m);
        if (pw->strip != nullptr)
            XResizeWindow(dpy, pw->strip->win, unsigned(std::max(e->xconfigure.width, 1)), unsigned(pw->top));
        break;
    case DestroyNotify:
        m.kind = PM_Destroy;
        out->push_back(m);
        break;
    case ClientMessage:
        if (e->xclient.message_type == wm_protocols && Atom(e->xclient.data.l[0]) == wm_delete) {
            m.kind = PM_Close;
            out->push_back(m);
        }
        break;
    case KeyPress:
    case KeyRelease: {
        /* An autorepeat shows as a release at the time of the next press:
           drop the release, keep the press. */
        if (e->type == KeyRelease && XEventsQueued(dpy, QueuedAfterReading)) {
            XEvent next;
            XPeekEvent(dpy, &next);
            if (next.type == KeyPress && next.xkey.time == e->xkey.time && next.xkey.keycode == e->xkey.keycode)
                break;
        }
        char buf[8];
        KeySym ks = 0;
        int n = XLookupString(&e->xkey, buf, sizeof buf, &ks, nullptr);
        m.b = e->xkey.x;
        m.c = e->xkey.y - pw->top;
        m.mods = mods_of(e->xkey.state);
        m.time = int64_t(e->xkey.time);
        int sk = special_key(ks);
        /* A letter key's number is its capital, whatever the shift. */
        int vk = sk ? sk : (ks >= XK_a && ks <= XK_z) ? int(ks - XK_a + 'A') : int(ks & 0xFF);
        if (e->type == KeyRelease) {
            m.kind = PM_KeyUp;
            m.a = vk;
            out->push_back(m);
            break;
        }
        /* Alt+F4 asks to close the window, as a window manager would. */
        if (ks == XK_F4 && (e->xkey.state & Mod1Mask)) {
            m.kind = PM_Close;
            out->push_back(m);
            break;
        }
        if (ks == XK_Delete || ks == XK_KP_Delete) {
            m.kind = PM_Char;
            m.a = 127;
        } else if (sk) {
            m.kind = PM_Key;
            m.a = sk;
        } else if (n == 1) {
            m.kind = PM_KeyCode;
            m.a = vk;
            out->push_back(m);
            m.kind = PM_Char;
            m.a = static_cast<unsigned char>(buf[0]);
        } else {
            break;
        }
        out->push_back(m);
        break;
    }
    case ButtonPress:
    case ButtonRelease: {
        m.b = e->xbutton.x;
        m.c = e->xbutton.y - pw->top;
        m.mods = mods_of(e->xbutton.state);
        m.time = int64_t(e->xbutton.time);
        unsigned bt = e->xbutton.button;
        if (bt == 4 || bt == 5) {
            if (e->type == ButtonPress) {
                m.kind = PM_Wheel;
                m.a = bt == 4 ? 120 : -120;
                out->push_back(m);
            }
            break;
        }
        if (bt < 1 || bt > 3)
            break;
        m.kind = e->type == ButtonPress ? PM_Button : PM_ButtonUp;
        /* X numbers the middle button 2 and the right 3, as we do. */
        m.a = int(bt) == 1 ? 1 : int(bt) == 2 ? 2 : 3;
        out->push_back(m);
        break;
    }
    case MotionNotify:
        m.kind = PM_Motion;
        m.b = e->xmotion.x;
        m.c = e->xmotion.y - pw->top;
        m.mods = mods_of(e->xmotion.state);
        m.time = int64_t(e->xmotion.time);
        m.a = ((e->xmotion.state & Button1Mask) ? 1 : 0) | ((e->xmotion.state & Button2Mask) ? 2 : 0) |
              ((e->xmotion.state & Button3Mask) ? 4 : 0);
        out->push_back(m);
        break;
    default:
        break;
    }
}

/* The program's bytes are Latin-1. */
std::string latin1_to_utf8(const std::string &s)
{
    std::string u;
    for (unsigned char c : s) {
        if (c < 0x80) {
            u += char(c);
        } else {
            u += char(0xC0 | (c >> 6));
            u += char(0x80 | (c & 0x3F));
        }
    }
    return u;
}

/* Characters beyond Latin-1 have no byte: they become "?". */
std::string utf8_to_latin1(const std::string &u)
{
    std::string s;
    for (size_t i = 0; i < u.size();) {
        unsigned char c = static_cast<unsigned char>(u[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        unsigned cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < n && i + size_t(k) < u.size(); k++)
            cp = (cp << 6) | (static_cast<unsigned char>(u[i + size_t(k)]) & 0x3F);
        s += cp < 256 ? char(cp) : '?';
        i += size_t(n);
    }
    return s;
}

/* Another client asks for the clipboard we own: the targets we offer,
   the text as Latin-1 (STRING) or converted (UTF8_STRING). */
void serve_selection(XSelectionRequestEvent *r)
{
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = r->display;
    reply.requestor = r->requestor;
    reply.selection = r->selection;
    reply.target = r->target;
    reply.time = r->time;
    reply.property = None;
    Atom prop = r->property != None ? r->property : r->target;
    if (r->selection == clipboard_atom && clip_owner != None) {
        if (r->target == targets_atom) {
            Atom offered[] = {targets_atom, XA_STRING, utf8_string};
            XChangeProperty(dpy, r->requestor, prop, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<unsigned char *>(offered), 3);
            reply.property = prop;
        } else if (r->target == XA_STRING || r->target == utf8_string) {
            std::string t = r->target == XA_STRING ? clip_text : latin1_to_utf8(clip_text);
            XChangeProperty(dpy, r->requestor, prop, r->target, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(t.data()), int(t.size()));
            reply.property = prop;
        }
    }
    XSendEvent(dpy, r->requestor, False, 0, reinterpret_cast<XEvent *>(&reply));
    XFlush(dpy);
}

bool x11_set_selection(plat_window *w, const char *text, size_t len)
{
    std::lock_guard<std::mutex> g(xlock);
    XSetSelectionOwner(dpy, clipboard_atom, w->win, CurrentTime);
    if (XGetSelectionOwner(dpy, clipboard_atom) != w->win)
        return false;
    clip_owner = w->win;
    clip_text.assign(text, len);
    return true;
}

/* Asks the owner for one target and waits, at most a second, for its
   answer; the other events stay queued for the pump. */
bool convert_selection(Window win, Atom target, std::string *text)
{
    XDeleteProperty(dpy, win, veqent_sel_atom);
    XConvertSelection(dpy, clipboard_atom, target, veqent_sel_atom, win, CurrentTime);
    XFlush(dpy);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    XEvent e;
    while (!XCheckTypedWindowEvent(dpy, win, SelectionNotify, &e)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        struct pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
        poll(&p, 1, int(left.count() < 20 ? left.count() : 20));
        XEventsQueued(dpy, QueuedAfterReading);
    }
    if (e.xselection.property == None)
        return false;
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(dpy, win, veqent_sel_atom, 0, 1 << 24, True, AnyPropertyType, &type, &format, &n,
                           &after, &data) != Success || data == nullptr)
        return false;
    std::string raw(reinterpret_cast<char *>(data), n);
    XFree(data);
    if (format != 8)
        return false;
    *text = type == utf8_string ? utf8_to_latin1(raw) : raw;
    return true;
}

bool x11_get_selection(plat_window *w, std::string *text)
{
    std::lock_guard<std::mutex> g(xlock);
    Window owner = XGetSelectionOwner(dpy, clipboard_atom);
    if (owner == None)
        return false;
    if (owner == clip_owner) {
        *text = clip_text;
        return true;
    }
    return convert_selection(w->win, utf8_string, text) || convert_selection(w->win, XA_STRING, text);
}

plat_window *x11_create_child(plat_window *parent, void *cookie, int x, int y, int w, int h)
{
    std::lock_guard<std::mutex> g(xlock);
    x_error = false;
    XSetWindowAttributes a;
    a.background_pixel = WhitePixel(dpy, screen_no);
    a.event_mask = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                   ExposureMask | StructureNotifyMask;
    Window win = XCreateWindow(dpy, parent->win, x, y + parent->top, unsigned(w), unsigned(h), 0, CopyFromParent,
                               InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
    XSync(dpy, False);
    if (x_error || win == 0)
        return nullptr;
    plat_window *pw = new plat_window{win, cookie, w, h, 0, x, y, w, h};
    pw->parent = parent;
    windows[win] = pw;
    return pw;
}

plat_window *x11_create_strip(plat_window *parent, void *cookie, int h)
{
    std::lock_guard<std::mutex> g(xlock);
    if (parent->strip != nullptr || h <= 0)
        return nullptr;
    XWindowAttributes pa;
    if (!XGetWindowAttributes(dpy, parent->win, &pa))
        return nullptr;
    x_error = false;
    XSetWindowAttributes a;
    a.background_pixel = WhitePixel(dpy, screen_no);
    a.event_mask = KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ExposureMask |
                   StructureNotifyMask;
    Window win = XCreateWindow(dpy, parent->win, 0, 0, unsigned(std::max(pa.width, 1)), unsigned(h), 0,
                               CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
    XSync(dpy, False);
    if (x_error || win == 0)
        return nullptr;
    /* The children of the client area move down with it. */
    for (auto &[id, kid] : windows) {
        XWindowAttributes ka;
        if (kid->parent == parent && XGetWindowAttributes(dpy, id, &ka))
            XMoveWindow(dpy, id, ka.x, ka.y + h);
    }
    plat_window *pw = new plat_window{win, cookie, pa.width, h, 0, 0, 0, pa.width, h};
    windows[win] = pw;
    parent->strip = pw;
    parent->top = h;
    XResizeWindow(dpy, parent->win, unsigned(std::max(pa.width, 1)), unsigned(pa.height + h));
    XMapRaised(dpy, win);
    XFlush(dpy);
    return pw;
}

bool x11_grab_keys(plat_window *w)
{
    std::lock_guard<std::mutex> g(xlock);
    bool ok = XGrabKeyboard(dpy, w->win, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    /* The focus too, so that others can see where the keys go; it goes
       back to the pointer's window when w goes. */
    if (ok)
        XSetInputFocus(dpy, w->win, RevertToPointerRoot, CurrentTime);
    XFlush(dpy);
    return ok;
}

plat_window *x11_create_popup(void *cookie, const char *title, int x, int y, int w, int h)
{
    std::lock_guard<std::mutex> g(xlock);
    x_error = false;
    XSetWindowAttributes a;
    a.background_pixel = WhitePixel(dpy, screen_no);
    a.override_redirect = True;
    a.event_mask = KeyPressMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | ExposureMask;
    Window win = XCreateWindow(dpy, RootWindow(dpy, screen_no), x, y, unsigned(w), unsigned(h), 1, CopyFromParent,
                               InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect | CWEventMask, &a);
    XSync(dpy, False);
    if (x_error || win == 0)
        return nullptr;
    XStoreName(dpy, win, title);
    XMapRaised(dpy, win);
    XSync(dpy, False);
    XGrabPointer(dpy, win, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                 GrabModeAsync, None, None, CurrentTime);
    XFlush(dpy);
    plat_window *pw = new plat_window{win, cookie, w, h, 0, x, y, w, h};
    windows[win] = pw;
    return pw;
}

void x11_unmap(plat_window *w)
{
    std::lock_guard<std::mutex> g(xlock);
    XUnmapWindow(dpy, w->win);
    XFlush(dpy);
}

bool x11_query_rootpointer(int *x, int *y)
{
    std::lock_guard<std::mutex> g(xlock);
    Window root, child;
    int wx, wy;
    unsigned mask;
    return XQueryPointer(dpy, RootWindow(dpy, screen_no), &root, &child, x, y, &wx, &wy, &mask) == True;
}

int x11_connection_fd()
{
    std::lock_guard<std::mutex> g(xlock);
    return ConnectionNumber(dpy);
}

void x11_wake()
{
    if (wake_pipe[1] >= 0) {
        char c = 1;
        ssize_t r = write(wake_pipe[1], &c, 1);
        (void)r;
    }
}

bool x11_pump(std::vector<plat_msg> *out)
{
    std::lock_guard<std::mutex> g(xlock);
    while (XPending(dpy) > 0) {
        XEvent e;
        XNextEvent(dpy, &e);
        if (e.type == shm_completion) {
            auto it = windows.find(reinterpret_cast<XShmCompletionEvent *>(&e)->drawable);
            if (it != windows.end())
                it->second->busy = false;
        } else if (e.type == SelectionRequest)
            serve_selection(&e.xselectionrequest);
        else if (e.type == SelectionClear && e.xselectionclear.selection == clipboard_atom) {
            clip_owner = None;
            clip_text.clear();
        } else
            translate(&e, out);
    }
    return true;
}

/* The wait is on the connection itself, outside the Xlib lock. */
void x11_wait(int ms)
{
    int fd;
    {
        std::lock_guard<std::mutex> g(xlock);
        if (XEventsQueued(dpy, QueuedAfterFlush) > 0)
            return;
        fd = ConnectionNumber(dpy);
    }
    struct pollfd p[2] = {{fd, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    poll(p, wake_pipe[0] >= 0 ? 2 : 1, ms);
    if (p[1].revents & POLLIN) {
        char buf[64];
        while (read(wake_pipe[0], buf, sizeof buf) > 0) {
        }
    }
}

void x11_disconnect()
{
    std::lock_guard<std::mutex> g(xlock);
    if (dpy == nullptr)
        return;
    for (auto &entry : windows)
        drop_image(entry.second);
    XFreeGC(dpy, gc);
    XCloseDisplay(dpy);
    dpy = nullptr;
}

void x11_move_resize(plat_window *w, int x, int y, int width, int height)
{
    std::lock_guard<std::mutex> g(xlock);
    if (w->parent != nullptr)
        y += w->parent->top;
    if (width > 0)
        height += w->top;
    if (x >= 0 && width > 0)
        XMoveResizeWindow(dpy, w->win, x, y, unsigned(width), unsigned(height));
    else if (x >= 0)
        XMoveWindow(dpy, w->win, x, y);
    else if (width > 0)
        XResizeWindow(dpy, w->win, unsigned(width), unsigned(height));
    XFlush(dpy);
}

void x11_raise(plat_window *w)
{
    std::lock_guard<std::mutex> g(xlock);
    XRaiseWindow(dpy, w->win);
    XFlush(dpy);
}

void x11_lower(plat_window *w)
{
    std::lock_guard<std::mutex> g(xlock);
    XLowerWindow(dpy, w->win);
    XFlush(dpy);
}

void x11_iconify(plat_window *w)
{
    std::lock_guard<std::mutex> g(xlock);
    XIconifyWindow(dpy, w->win, screen_no);
    XFlush(dpy);
}

/* A window manager that supports the extended hints is asked for the
   state; without one the window is sized to the screen and back. */
void x11_set_state(plat_window *w, bool fullscreen, bool on)
{
    std::lock_guard<std::mutex> g(xlock);
    Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", True);
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char *prop = nullptr;
    bool managed = check != None &&
                   XGetWindowProperty(dpy, RootWindow(dpy, screen_no), check, 0, 1, False, XA_WINDOW, &type,
                                      &format, &n, &after, &prop) == Success && n == 1;
    if (prop)
        XFree(prop);
    if (managed) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w->win;
        e.xclient.message_type = XInternAtom(dpy, "_NET_WM_STATE", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = on ? 1 : 0;
        if (fullscreen) {
            e.xclient.data.l[1] = long(XInternAtom(dpy, "_NET_WM_STATE_FULLSCREEN", False));
        } else {
            e.xclient.data.l[1] = long(XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_VERT", False));
            e.xclient.data.l[2] = long(XInternAtom(dpy, "_NET_WM_STATE_MAXIMIZED_HORZ", False));
        }
        e.xclient.data.l[3] = 1;
        XSendEvent(dpy, RootWindow(dpy, screen_no), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    } else if (on) {
        Window root, child;
        int x, y;
        unsigned ww, hh, bw, depth;
        XGetGeometry(dpy, w->win, &root, &x, &y, &ww, &hh, &bw, &depth);
        w->savedx = x;
        w->savedy = y;
        w->savedw = int(ww);
        w->savedh = int(hh);
        (void)child;
        XMoveResizeWindow(dpy, w->win, 0, 0, unsigned(DisplayWidth(dpy, screen_no)),
                          unsigned(DisplayHeight(dpy, screen_no)));
    } else {
        XMoveResizeWindow(dpy, w->win, w->savedx, w->savedy, unsigned(w->savedw), unsigned(w->savedh));
    }
    XFlush(dpy);
}

void x11_size_lock(plat_window *w, bool lock, int width, int height)
{
    std::lock_guard<std::mutex> g(xlock);
    XSizeHints *hints = XAllocSizeHints();
    if (hints == nullptr)
        return;
    long supplied;
    XGetWMNormalHints(dpy, w->win, hints, &supplied);
    if (lock) {
        hints->flags |= PMinSize | PMaxSize;
        hints->min_width = hints->max_width = width;
        hints->min_height = hints->max_height = height + w->top;
    } else {
        hints->flags &= ~(PMinSize | PMaxSize);
    }
    XSetWMNormalHints(dpy, w->win, hints);
    XFree(hints);
    XFlush(dpy);
}

void x11_frame_extents(plat_window *w, int *l, int *r, int *t, int *b)
{
    std::lock_guard<std::mutex> g(xlock);
    *l = *r = *t = *b = 0;
    Atom ext = XInternAtom(dpy, "_NET_FRAME_EXTENTS", True);
    if (ext == None)
        return;
    Atom type;
    int format;
    unsigned long n = 0, after;
    unsigned char *prop = nullptr;
    if (XGetWindowProperty(dpy, w->win, ext, 0, 4, False, XA_CARDINAL, &type, &format, &n, &after, &prop) ==
            Success &&
        n == 4 && format == 32) {
        const long *v = reinterpret_cast<const long *>(prop);
        *l = int(v[0]);
        *r = int(v[1]);
        *t = int(v[2]);
        *b = int(v[3]);
    }
    if (prop)
        XFree(prop);
}

bool x11_query_pointer(plat_window *w, int *x, int *y)
{
    std::lock_guard<std::mutex> g(xlock);
    Window root, child;
    int rx, ry;
    unsigned mask;
    if (XQueryPointer(dpy, w->win, &root, &child, &rx, &ry, x, y, &mask) != True)
        return false;
    *y -= w->top;
    return true;
}

void x11_warp_pointer(plat_window *w, int x, int y)
{
    std::lock_guard<std::mutex> g(xlock);
    XWarpPointer(dpy, None, w->win, 0, 0, 0, 0, x, y + w->top);
    XFlush(dpy);
}

bool x11_set_cursor(plat_window *w, const char *name)
{
    static const struct {
        const char *name;
        unsigned shape;
    } shapes[] = {
        {"arrow", XC_left_ptr},        {"cross", XC_crosshair},         {"ibeam", XC_xterm},
        {"uparrow", XC_sb_up_arrow},   {"wait", XC_watch},              {"starting", XC_watch},
        {"icon", XC_icon},             {"size", XC_fleur},              {"sizenesw", XC_bottom_left_corner},
        {"sizens", XC_sb_v_double_arrow}, {"sizenwse", XC_bottom_right_corner},
        {"sizewe", XC_sb_h_double_arrow}, {"no", XC_X_cursor},
    };
    for (const auto &s : shapes) {
        if (strcmp(s.name, name) != 0)
            continue;
        std::lock_guard<std::mutex> g(xlock);
        Cursor c = XCreateFontCursor(dpy, s.shape);
        XDefineCursor(dpy, w->win, c);
        if (w->cursor)
            XFreeCursor(dpy, w->cursor);
        w->cursor = c;
        XFlush(dpy);
        return true;
    }
    return false;
}

}  // namespace

const plat_backend plat_x11_backend = {
    "x11", x11_connect, x11_screen, x11_create, x11_destroy, x11_map,
    x11_set_title, x11_present, x11_bell, x11_pump, x11_wait, x11_disconnect,
    x11_move_resize, x11_raise, x11_lower, x11_iconify, x11_set_state, x11_size_lock,
    x11_frame_extents, x11_query_pointer, x11_warp_pointer, x11_set_cursor,
    x11_query_rootpointer, x11_connection_fd, x11_wake, x11_set_selection, x11_get_selection,
    x11_unmap, x11_create_visual, x11_native_id, x11_create_child, x11_create_strip, x11_create_popup,
    x11_grab_keys,
};
