/*
 * The message loop and the window procedure.  The window system has no
 * thread of its own: whoever polls (the interpreter's countdown, a wait
 * for input, close) gathers what the back end reports, and the window
 * procedure turns it into changes of the window states and events on
 * their queues.  Canvases are shown, by their changed rectangles, at poll
 * time only, never per drawing primitive.
 */
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <pthread.h>

#include "runtime/builtin.h"
#include "runtime/exit.h"
#include "runtime/filestat.h"
#include "runtime/hooks.h"
#include "runtime/threads.h"
#include "runtime/graphics/plat/plat.h"
#include "runtime/graphics/wmedia.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/graphics/wsystem.h"
#include "runtime/graphics/3d/gl3d.h"
#include "runtime/graphics/widgets/wcontrols.h"
#include "runtime/graphics/widgets/wmenu.h"
#include "runtime/graphics/widgets/wnative.h"

/* Set by the window procedure when the user closed a window that asked
   for no close events: the program ends at the end of that poll. */
static std::atomic<bool> quit_requested{false};
/* When the back end was last read, in coarse monotonic milliseconds. */
static std::atomic<int64_t> last_pump_ms{0};
constexpr int64_t PumpInterval = 4;

static int64_t coarse_ms()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

/* The interval code packed into the y word: mantissa x 16^exponent ms. */
void qevent(struct wstate *ws, dptr value, int x, int y, int64_t time, uint32_t mods)
{
    word code = 0;
    if (time != -1) {
        if (ws->lasttime == 0) {
            ws->lasttime = time;
        } else {
            int64_t t = std::max(time, ws->lasttime);
            int64_t d = t - ws->lasttime;
            int e = 0;
            while (d > 4095) {
                d >>= 4;
                e++;
            }
            code = word(d + 4096 * e);
            ws->lasttime = t;
        }
    }
    descrip xw, yw;
    MakeInt(word(mods & 0x70000) | word(x & 0xFFFF), &xw);
    MakeInt(word(y & 0xFFFF) | (code << 16), &yw);
    /* Each append may collect, which updates ws->eventqueue in place. */
    descrip v = *value;
    c_put(&ws->eventqueue, &v);
    c_put(&ws->eventqueue, &xw);
    c_put(&ws->eventqueue, &yw);
}

static void qevent_int(struct wstate *ws, word code, int x, int y, int64_t time, uint32_t mods)
{
    descrip v;
    MakeInt(code, &v);
    qevent(ws, &v, x, y, time, mods);
}

static struct wstate *state_of(void *cookie)
{
    int serial = int(reinterpret_cast<intptr_t>(cookie));
    for (struct wstate *ws = wstates; ws != nullptr; ws = ws->next)
        if (ws->serial == serial)
            return ws;
    return nullptr;
}

/*
 * The native window is gone.  A window the user closed without asking for
 * close events ends the program; with them it queues a close event.  Its
 * file can no longer be written.
 */
static void window_destroyed(struct wstate *ws)
{
    ws->shownwindow = ws->nativewindow = nullptr;
    ws->status.fetch_or(Ws_Destroyed);
    if (ws->refcount > 0 && !(ws->inputmask & Im_Close))
        quit_requested.store(true);
    else if (ws->refcount > 0)
        qevent_int(ws, -11, 0, 0, 0, 0);
    else
        ws->refcount = -ws->refcount;
    if (ws->linkedfile.dword == D_File)
        BlkLoc(ws->linkedfile)->file.status &= ~Fs_Write;
}

/* The window procedure: one message, with the resource lock held. */
static void window_procedure(const plat_backend *b, struct wstate *ws, const plat_msg &m)
{
    switch (m.kind) {
    case PM_Size:
        if (m.a != ws->width || m.b != ws->height) {
            ws->width = m.a;
            ws->height = m.b;
            canvas_grow(ws, m.a, m.b);
            if (ws->is3d)
                gl3d_resized(ws);
            if (ws->status.load() & Ws_Exposed)
                qevent_int(ws, -10, m.a, m.b, -1, 0);
            else
                ws->status.fetch_or(Ws_Exposed);
        }
        break;
    case PM_Move:
        ws->posx = m.a;
        ws->posy = m.b;
        break;
    case PM_Paint:
        ws->status.fetch_or(Ws_Exposed);
        wstate_dirty(ws, 0, 0, ws->width, ws->height);
        if (ws->is3d)
            gl3d_want_redraw(ws);
        break;
    case PM_Close:
        if (ws->inputmask & Im_Close) {
            qevent_int(ws, -11, 0, 0, 0, 0);
        } else if (ws->nativewindow != nullptr) {
            b->destroy(ws->nativewindow);
            window_destroyed(ws);
        }
        break;
    case PM_Destroy:
        /* Destroyed from outside: the back end's record of it goes too
           (destroying it again is harmless). */
        if (ws->nativewindow != nullptr) {
            b->destroy(ws->nativewindow);
            window_destroyed(ws);
        }
        break;
    case PM_Char: {
        descrip v;
        MakeStr(&allchars[m.a & 0xFF], 1, &v);
        qevent(ws, &v, m.b, m.c, m.time, m.mods);
        break;
    }
    case PM_Key:
        qevent_int(ws, m.a, m.b, m.c, m.time, m.mods);
        break;
    case PM_KeyCode:
        if (ws->inputmask & Im_Keys)
            qevent_int(ws, m.a, m.b, m.c, m.time, m.mods);
        break;
    case PM_KeyUp:
        if (ws->inputmask & Im_Keys)
            qevent_int(ws, -128 - m.a, m.b, m.c, m.time, m.mods);
        break;
    case PM_Button:
    case PM_ButtonUp: {
        static const word down[] = {-1, -2, -3}, up[] = {-4, -5, -6};
        if (m.a >= 1 && m.a <= 3) {
            ws->pointerx = m.b;
            ws->pointery = m.c;
            qevent_int(ws, m.kind == PM_Button ? down[m.a - 1] : up[m.a - 1], m.b, m.c, m.time,
                       m.mods & (PlatControl | PlatShift));
            if (ws->is3d && m.kind == PM_Button)
                gl3d_pressed(ws);
        }
        break;
    }
    case PM_Motion:
        ws->pointerx = m.b;
        ws->pointery = m.c;
        if (m.a & 1)
            qevent_int(ws, -7, m.b, m.c, m.time, m.mods & (PlatControl | PlatShift));
        else if (m.a & 4)
            qevent_int(ws, -9, m.b, m.c, m.time, m.mods & (PlatControl | PlatShift));
        else if (m.a & 2)
            qevent_int(ws, -8, m.b, m.c, m.time, m.mods & (PlatControl | PlatShift));
        else if (ws->inputmask & Im_Motion)
            qevent_int(ws, -12, m.b, m.c, m.time, m.mods & (PlatControl | PlatShift));
        break;
    case PM_Wheel: {
        /* One event per notch, and one for a turn of less than a notch. */
        int d = m.a;
        do {
            qevent_int(ws, d > 0 ? -13 : -14, m.b, m.c, m.time, m.mods & (PlatControl | PlatShift));
            d += d > 0 ? -120 : 120;
        } while (d != 0 && (m.a > 0 ? d > 0 : d < 0));
        break;
    }
    }
}

/* Where the pointer is on the screen, as the position of a control's or
   a menu's event. */
static void screen_position(const plat_backend *b, struct wstate *ws, const plat_msg &m, int *x, int *y)
{
    if (b->query_rootpointer == nullptr || !b->query_rootpointer(x, y)) {
        *x = ws->posx + m.b;
        *y = ws->posy + m.c;
    }
}

/*
 * A control's event: the low 16 bits of the control word are its number,
 * the high 16 its notification.  A click (0) queues the control's name at
 * the screen position; the edit notifications queue nothing; any other
 * notification queues it at x, x.
 */
static void handle_child(const plat_backend *b, struct wstate *ws, int x, int controlword, const plat_msg &m)
{
    struct childcontrol *c = control_by_number(ws, controlword & 0xFFFF);
    if (c == nullptr)
        return;
    int note = (controlword >> 16) & 0xFFFF, qx, qy;
    if (note == 0) {
        screen_position(b, ws, m, &qx, &qy);
    } else if ((note >= 0x100 && note <= 0x500) || note == 0x501 || note == 0x601 || note == 0x602) {
        return;
    } else {
        qx = qy = x & 0xFFFF;
    }
    char *p = alcstr(c->name.data(), word(c->name.size()));
    if (p == nullptr)
        return;
    descrip v;
    MakeStr(p, word(c->name.size()), &v);
    qevent(ws, &v, qx, qy, m.time, 0);
}

/* A chosen menu entry: its text at the screen position. */
static void handle_menu(const plat_backend *b, struct wstate *ws, int id, const plat_msg &m)
{
    if (ws->controls == nullptr || id < 0 || size_t(id) >= ws->controls->menustrings.size())
        return;
    const std::string &t = ws->controls->menustrings[size_t(id)];
    char *p = alcstr(t.data(), word(t.size()));
    if (p == nullptr)
        return;
    descrip v;
    MakeStr(p, word(t.size()), &v);
    int qx, qy;
    screen_position(b, ws, m, &qx, &qy);
    qevent(ws, &v, qx, qy, m.time, 0);
}

/* A scroll bar's code: the arrows step within the range, the thumb and the
   ends set the position, the track leaves it; the event is queued in any
   case. */
static void handle_scroll(const plat_backend *b, struct wstate *ws, struct childcontrol *c, int code, int thumb,
                          const plat_msg &m)
{
    int lo = std::min(c->minimum, c->maximum), hi = std::max(c->minimum, c->maximum);
    switch (code) {
    case 0:
        if (c->position > lo)
            c->position--;
        break;
    case 1:
        if (c->position < hi)
            c->position++;
        break;
    case 4:
    case 5:
        c->position = thumb;
        break;
    case 6:
        c->position = c->minimum;
        break;
    case 7:
        c->position = c->maximum;
        break;
    default:
        break;
    }
    ctl_redraw(c);
    handle_child(b, ws, 0, c->id, m);
}

/* A message of a control's own window. */
static void control_message(const plat_backend *b, struct wstate *ws, struct childcontrol *c, const plat_msg &m)
{
    switch (m.kind) {
    case PM_Paint:
        ctl_show(c);
        return;
    case PM_Destroy:
        ctl_destroy(c);
        return;
    case PM_Size:
    case PM_Move:
    case PM_Close:
        return;
    default:
        break;
    }
    ctl_action act = ctl_input(ws, c, m);
    switch (act.kind) {
    case Act_Command:
        handle_child(b, ws, 273, (act.code << 16) | c->id, m);
        break;
    case Act_Scroll:
        handle_scroll(b, ws, c, act.code, act.thumb, m);
        break;
    case Act_Forward: {
        /* Keys a button or scroll bar has no use for are the window's. */
        plat_msg f = m;
        f.b += c->x;
        f.c += c->y;
        window_procedure(b, ws, f);
        break;
    }
    default:
        break;
    }
}

/* The keys of a window whose focus is on an edit region are the edit
   region's. */
static bool focused_control_takes(const plat_backend *b, struct wstate *ws, const plat_msg &m)
{
    if (ws->controls == nullptr || ws->controls->focuschild == 0)
        return false;
    if (m.kind != PM_Char && m.kind != PM_Key && m.kind != PM_KeyCode && m.kind != PM_KeyUp)
        return false;
    struct childcontrol *c = control_by_number(ws, ws->controls->focuschild);
    if (c == nullptr || c->kind != Ctl_EditRegion || c->native == nullptr)
        return false;
    control_message(b, ws, c, m);
    return true;
}

/* Show every canvas's changed part. */
static void present_all(const plat_backend *b)
{
    gl3d_run_redraws();
    for (struct wstate *ws = wstates; ws != nullptr; ws = ws->next) {
        if (ws->shownwindow == nullptr || ws->dirtyx0 >= ws->dirtyx1 || gl3d_shows_itself(ws))
            continue;
        b->present(ws->shownwindow, canvas_rows(ws), ws->pixmapwidth, ws->pixmapheight, ws->dirtyx0,
                   ws->dirtyy0, ws->dirtyx1 - ws->dirtyx0, ws->dirtyy1 - ws->dirtyy0);
        ws->dirtyx0 = ws->dirtyx1 = 0;
    }
}

/*
 * Showing a large changed area costs the X server milliseconds; a program
 * that draws without pause would spend its time showing half-done
 * pictures.  An unforced poll shows the canvases only once twice the last
 * showing's time has passed, so at most a third of the time goes to it;
 * a forced poll (Pending, WFlush, close) always shows them.
 */
static int64_t next_present_ms = 0;

static void dispatch(const plat_backend *b, bool force)
{
    std::vector<plat_msg> msgs;
    if (!b->pump(&msgs)) {
        /* The display went away: nothing can be shown or read again. */
        fputs("window system error: the display connection was lost\n", stderr);
        c_exit(1);
    }
    winrsc_lock();
    for (const plat_msg &m : msgs) {
        struct wstate *ws = state_of(reinterpret_cast<void *>(intptr_t(cookie_serial(m.cookie))));
        if (ws == nullptr)
            continue;
        if (int id = cookie_control(m.cookie); id >= MenuStripNumber) {
            if (int chosen = menu_input(ws, id, m); chosen >= 0)
                handle_menu(b, ws, chosen, m);
        } else if (id != 0) {
            if (struct childcontrol *c = control_by_number(ws, id); c != nullptr)
                control_message(b, ws, c, m);
        } else if (!focused_control_takes(b, ws, m)) {
            window_procedure(b, ws, m);
        }
    }
    int64_t start = coarse_ms();
    if (force || start >= next_present_ms) {
        present_all(b);
        int64_t end = coarse_ms();
        next_present_ms = end + 2 * (end - start);
    }
    winrsc_unlock();
    /* The synthesiser's end is this system's media notice. */
    media_poll();
}

/*
 * The nested loop of a modal dialog, one round: the dialog's own messages
 * go to it; the program's windows are still sized, exposed and shown,
 * but get no input.
 */
void modal_poll(int number, void (*to_dialog)(void *ctx, const plat_msg &m), void *ctx)
{
    const plat_backend *b = window_backend();
    std::vector<plat_msg> msgs;
    if (!b->pump(&msgs)) {
        fputs("window system error: the display connection was lost\n", stderr);
        c_exit(1);
    }
    winrsc_lock();
    for (const plat_msg &m : msgs) {
        int id = cookie_control(m.cookie);
        if (id == number) {
            to_dialog(ctx, m);
            continue;
        }
        if (m.kind != PM_Size && m.kind != PM_Move && m.kind != PM_Paint && m.kind != PM_Destroy)
            continue;
        struct wstate *ws = state_of(reinterpret_cast<void *>(intptr_t(cookie_serial(m.cookie))));
        if (ws == nullptr)
            continue;
        if (id >= MenuStripNumber) {
            menu_input(ws, id, m);
        } else if (id != 0) {
            if (struct childcontrol *c = control_by_number(ws, id); c != nullptr)
                control_message(b, ws, c, m);
        } else {
            window_procedure(b, ws, m);
        }
    }
    present_all(b);
    winrsc_unlock();
    media_poll();
}

/*
 * The poll: nothing at all before the first window; then the back end is
 * read at most every few milliseconds (the coarse clock costs no system
 * call), and by one thread at a time: a thread that finds another polling
 * carries on.
 */
int wpoll(bool force)
{
    const plat_backend *b = window_backend();
    if (b == nullptr)
        return 400;
    int64_t now = coarse_ms();
    if (!force && now - last_pump_ms.load(std::memory_order_relaxed) < PumpInterval && !quit_requested.load())
        return 400;
    last_pump_ms.store(now, std::memory_order_relaxed);
    bool locked = false;
    if (is_concurrent) {
        int rc = pthread_mutex_trylock(pool_mutex(MtxPollEvent));
        if (rc == EBUSY)
            return 400;
        if (rc != 0)
            handle_thread_error(rc, 2, "pollevent");
        locked = true;
    }
    dispatch(b, force);
    if (locked) {
        int rc = pthread_mutex_unlock(pool_mutex(MtxPollEvent));
        if (rc != 0)
            handle_thread_error(rc, 3, "pollevent");
    }
    /* An orderly end: the program's streams are flushed and its files
       removed as by exit(0). */
    if (quit_requested.load())
        c_exit(0);
    return 400;
}

int pollevent()
{
    return wpoll(false);
}

/* At the end of the run every window goes, whatever holds it. */
static void close_windows()
{
    const plat_backend *b = window_backend();
    if (b != nullptr) {
        wfreersc();
        b->disconnect();
    }
}

static const vq_hook_filler fill_message_loop([] {
    vq_hooks.pollevent = pollevent;
    vq_hooks.close_windows = close_windows;
});
