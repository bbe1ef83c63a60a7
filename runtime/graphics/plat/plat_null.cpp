/*
 * The null back end: windows with no screen behind them.  Programs that
 * open windows run the same without a display (in tests, on servers): the
 * canvas holds every pixel as on a real screen, and the back end sends the
 * messages a window system would, a size message when a window gets its
 * size and a paint message when it is shown.
 */
#include <mutex>
#include <unistd.h>

#include "runtime/graphics/plat/plat.h"

struct plat_window {
    void *cookie;
    int w, h;
};

namespace {

/* Messages not yet gathered; windows are made by any thread. */
std::mutex null_lock;
std::vector<plat_msg> null_pending;

void post(plat_msg_kind k, void *cookie, int a, int b)
{
    null_pending.push_back(plat_msg{k, cookie, a, b, 0, 0, -1});
}

bool null_connect() { return true; }

void null_screen(int *w, int *h, int *d)
{
    *w = 1280;
    *h = 1024;
    *d = 24;
}

plat_window *null_create(void *cookie, const char *, int, int, int w, int h)
{
    plat_window *pw = new plat_window{cookie, w, h};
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
void null_present(plat_window *, const uint32_t *, int, int, int, int, int, int) {}
void null_bell() {}

bool null_pump(std::vector<plat_msg> *out)
{
    std::lock_guard<std::mutex> g(null_lock);
    out->insert(out->end(), null_pending.begin(), null_pending.end());
    null_pending.clear();
    return true;
}

/* Nothing ever arrives from outside: a wait is a sleep. */
void null_wait(int ms)
{
    if (ms > 0)
        usleep(useconds_t(ms) * 1000);
}

void null_disconnect() {}

}  // namespace

const plat_backend plat_null_backend = {
    "null", null_connect, null_screen, null_create, null_destroy, null_map,
    null_set_title, null_present, null_bell, null_pump, null_wait, null_disconnect,
};
