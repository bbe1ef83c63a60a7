/*
 * The null back end: windows with no screen behind them.  Programs that
 * open windows run the same without a display (in tests, on servers): the
 * canvas holds every pixel as on a real screen, and the back end sends the
 * messages a window system would, a size message when a window gets its
 * size and a paint message when it is shown.
 */
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>

#include "runtime/graphics/plat/plat.h"

struct plat_window {
    void *cookie;
    int x, y, w, h;
    int px, py;         /* the pointer, which only a warp moves */
    int savedx, savedy, savedw, savedh; /* the place before maximising */
};

namespace {

/* Messages not yet gathered; windows are made by any thread. */
std::mutex null_lock;
std::vector<plat_msg> null_pending;
/* Signalled when a message is posted or the program queued input, so
   that a wait ends then and not at its time limit. */
std::condition_variable null_posted;
bool null_woken = false;
/* The clipboard of the process: there is no other program to share one
   with. */
std::string null_clipboard;
bool null_clipboard_set = false;

void post(plat_msg_kind k, void *cookie, int a, int b)
{
    null_pending.push_back(plat_msg{k, cookie, a, b, 0, 0, -1});
    null_woken = true;
    null_posted.notify_all();
}

bool null_connect() { return true; }

void null_screen(int *w, int *h, int *d)
{
    *w = 1280;
    *h = 1024;
    *d = 24;
}

plat_window *null_create(void *cookie, const char *, int x, int y, int w, int h)
{
    plat_window *pw = new plat_window{cookie, x, y, w, h, 0, 0, x, y, w, h};
    std::lock_guard<std::mutex> g(null_lock);
    post(PM_Size, cookie, w, h);
    return pw;
}

/* The window is gone at once, so no message may name it afterwards. */
void null_destroy(plat_window *w)
{
    std::lock_guard<std::mutex> g(null_lock);
    std::erase_if(null_pending, [w](const plat_msg &m) { return m.cookie == w->cookie; });
    delete w;
}

void null_map(plat_window *w)
{
    std::lock_guard<std::mutex> g(null_lock);
    post(PM_Paint, w->cookie, 0, 0);
}

void null_set_title(plat_window *, const char *) {}
void null_present(plat_window *, const uint32_t *const *, int, int, int, int, int, int) {}
void null_bell() {}

bool null_pump(std::vector<plat_msg> *out)
{
    std::lock_guard<std::mutex> g(null_lock);
    out->insert(out->end(), null_pending.begin(), null_pending.end());
    null_pending.clear();
    return true;
}

/* Nothing arrives from outside: a wait lasts until a message is posted
   or the program queues input itself (wake), or until ms pass; a
   negative ms has no limit. */
void null_wait(int ms)
{
    std::unique_lock<std::mutex> g(null_lock);
    if (!null_pending.empty() || null_woken) {
        null_woken = false;
        return;
    }
    if (ms < 0)
        null_posted.wait(g, [] { return null_woken; });
    else if (ms > 0)
        null_posted.wait_for(g, std::chrono::milliseconds(ms), [] { return null_woken; });
    null_woken = false;
}

void null_wake()
{
    std::lock_guard<std::mutex> g(null_lock);
    null_woken = true;
    null_posted.notify_all();
}

int null_connection_fd() { return -1; }

bool null_query_rootpointer(int *x, int *y)
{
    *x = *y = 0;
    return true;
}

bool null_set_selection(plat_window *, const char *text, size_t len)
{
    std::lock_guard<std::mutex> g(null_lock);
    null_clipboard.assign(text, len);
    null_clipboard_set = true;
    return true;
}

void null_unmap(plat_window *) {}

plat_window *null_create_child(plat_window *, void *cookie, int x, int y, int w, int h)
{
    return null_create(cookie, "", x, y, w, h);
}

bool null_get_selection(plat_window *, std::string *text)
{
    std::lock_guard<std::mutex> g(null_lock);
    *text = null_clipboard;
    return null_clipboard_set;
}

void null_disconnect() {}

/* The messages a window system would send for a new place or size. */
void null_move_resize(plat_window *w, int x, int y, int width, int height)
{
    std::lock_guard<std::mutex> g(null_lock);
    if (x >= 0 && (x != w->x || y != w->y)) {
        w->x = x;
        w->y = y;
        post(PM_Move, w->cookie, x, y);
    }
    if (width > 0 && (width != w->w || height != w->h)) {
        w->w = width;
        w->h = height;
        post(PM_Size, w->cookie, width, height);
    }
}

void null_raise(plat_window *) {}
void null_lower(plat_window *) {}
void null_iconify(plat_window *) {}

void null_set_state(plat_window *w, bool, bool on)
{
    if (on) {
        w->savedx = w->x;
        w->savedy = w->y;
        w->savedw = w->w;
        w->savedh = w->h;
        null_move_resize(w, 0, 0, 1280, 1024);
    } else {
        null_move_resize(w, w->savedx, w->savedy, w->savedw, w->savedh);
    }
}

void null_size_lock(plat_window *, bool, int, int) {}

void null_frame_extents(plat_window *, int *l, int *r, int *t, int *b)
{
    *l = *r = *t = *b = 0;
}

bool null_query_pointer(plat_window *w, int *x, int *y)
{
    std::lock_guard<std::mutex> g(null_lock);
    *x = w->px;
    *y = w->py;
    return true;
}

void null_warp_pointer(plat_window *w, int x, int y)
{
    std::lock_guard<std::mutex> g(null_lock);
    w->px = x;
    w->py = y;
}

/* The shapes the X back end knows, so that both accept the same names. */
bool null_set_cursor(plat_window *, const char *name)
{
    static const char *const names[] = {"arrow", "cross", "ibeam", "uparrow", "wait", "starting", "icon",
                                        "size", "sizenesw", "sizens", "sizenwse", "sizewe", "no"};
    for (const char *n : names)
        if (strcmp(n, name) == 0)
            return true;
    return false;
}

}  // namespace

const plat_backend plat_null_backend = {
    "null", null_connect, null_screen, null_create, null_destroy, null_map,
    null_set_title, null_present, null_bell, null_pump, null_wait, null_disconnect,
    null_move_resize, null_raise, null_lower, null_iconify, null_set_state, null_size_lock,
    null_frame_extents, null_query_pointer, null_warp_pointer, null_set_cursor,
    null_query_rootpointer, null_connection_fd, null_wake, null_set_selection, null_get_selection,
    null_unmap, nullptr, nullptr, null_create_child, nullptr, nullptr, nullptr,
};
