/*
 * A window's input (wevents.h): waiting for events, taking them with the
 * event keywords, reading typed lines, choosing a window with input, and
 * the &x/&y/&row/&col conversions.
 */
#include <ctime>
#include <string>

#include "runtime/builtin.h"
#include "runtime/filestat.h"
#include "runtime/hooks.h"
#include "runtime/threads.h"
#include "runtime/graphics/plat/plat.h"
#include "runtime/graphics/wargs.h"
#include "runtime/graphics/wevents.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/graphics/wsystem.h"
#include "runtime/graphics/wtext.h"

// Takes events from a window's queue for the running program: readers block until the queue holds
// a value, take it under the resource lock and unpack the coordinates behind it into the event
// keywords. The character and line readers sit on top of wgetevent, so typing sets the keywords
// too, and non-empty strings taken also enter a 256-entry ring that evquesub looks back into.
// Waits happen with the resource lock released, since whoever fills the queue needs it. The
// keyword conversions and the cached metrics of the last event window share a second lock,
// MtxLastEventWin.
static int64_t now_ms()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

static word queue_size(struct wstate *ws)
{
    return ws->eventqueue.dword == D_List ? BlkLoc(ws->eventqueue)->list.size : 0;
}

/*
 * Block until the window system has something or ms pass, outside the
 * running count.  While other threads run, one of them may dispatch what
 * arrives (or queue input itself), so the wait is cut into slices after
 * which the queues are looked at again.
 */
static void wait_for_input(int ms)
{
    const plat_backend *b = window_backend();
    if (b == nullptr)
        return;
    // With other threads running, an endless wait or one of 400 ms becomes 50, while 20 stays 20.
    // Returning early does no harm because the callers loop and test the queues again.
    int slice = ms;
    if (is_concurrent && (slice < 0 || slice > 50))
        slice = 50;
    leave_running();
    b->wait(slice);
    enter_running();
}

/* Until w's queue holds a value: 1, Ev_Gone or Ev_Timeout. */
static int wait_nonempty(struct wbinding *w, int ms)
{
    // The deadline is fixed once, so however many slices the wait is cut into, they add up to ms.
    // The clock is monotonic, so setting the system time cannot stretch it.
    int64_t deadline = ms >= 0 ? now_ms() + ms : -1;
    bool polled = false;
    for (;;) {
        winrsc_lock();
        struct wstate *ws = w->state;
        bool ready = ws != nullptr && queue_size(ws) > 0;
        bool gone = ws == nullptr || ws->nativewindow == nullptr || (ws->status.load() & Ws_Destroyed);
        winrsc_unlock();
        // Tested before the loss of the window, so values still queued when it is destroyed can be
        // read before Ev_Gone is answered.
        if (ready)
            return 1;
        if (gone)
            return Ev_Gone;
        // After each wait come a test, a poll and another test before the deadline is looked at,
        // so a late arrival is still found. With ms at 0 this polls once and then times out.
        if (!polled) {
            /* What the window system already reported comes first. */
            wpoll(true);
            polled = true;
            continue;
        }
        int left = -1;
        if (deadline >= 0) {
            int64_t d = deadline - now_ms();
            if (d <= 0)
                return Ev_Timeout;
            left = int(d);
        }
        wait_for_input(left);
        polled = false;
    }
}

/* The first value of the queue, under the queue's lock: false when it is
   empty.  A typed character goes into the ring that erasing reads. */
static bool take_value(struct wstate *ws, dptr res)
{
    if (queue_size(ws) == 0)
        return false;
    c_get(&BlkLoc(ws->eventqueue)->list, res);
    if (Qual(*res) && StrLen(*res) > 0) {
        // Only the first byte of the string is kept. typedindex is the next slot to fill and wraps
        // from 255 to 0; typedbase is the slot just filled.
        ws->typed[ws->typedindex] = static_cast<unsigned char>(StrLoc(*res)[0]);
        ws->typedbase = ws->typedindex;
        ws->typedindex = (ws->typedindex + 1) & 255;
    }
    return true;
}

// Takes one value, not one event: the two coordinate values stay in the queue for the caller, and
// the event keywords are left alone.
int wgetq(struct wbinding *w, dptr res, int ms)
{
    for (;;) {
        int r = wait_nonempty(w, ms);
        if (r != 1)
            return r;
        winrsc_lock();
        bool got = w->state != nullptr && take_value(w->state, res);
        winrsc_unlock();
        /* Another reader may have taken it meanwhile. */
        if (got)
            return 1;
    }
}

/* The metrics the keyword conversions use: column width, leading and
   ascent of the window's context. */
static void metrics_of(struct wbinding *w, int32_t *fw, int32_t *lead, int32_t *asc)
{
    *fw = w->context->font->maxwidth;
    *lead = w->context->leading;
    *asc = w->context->font->ascent;
}

/* Division by a metric a program may have set to 0 divides by 1. */
static word per(word n, word d)
{
    return n / (d != 0 ? d : 1);
}

// An event is a value, a packed x and a packed y, optionally followed by a list that becomes the
// pick value. They are taken under one hold of the lock, so two readers cannot split an event
// between them.
int wgetevent(struct wbinding *w, dptr res, int ms)
{
    descrip xw, yw, pick = nulldesc;
    for (;;) {
        int r = wait_nonempty(w, ms);
        if (r != 1)
            return r;
        winrsc_lock();
        struct wstate *ws = w->state;
        if (ws == nullptr || !take_value(ws, res)) {
            winrsc_unlock();
            continue;
        }
        // The event's value is already consumed at this point, so Ev_Malformed does not leave the
        // queue as it was.
        if (queue_size(ws) < 2) {
            winrsc_unlock();
            return Ev_Malformed;
        }
        take_value(ws, &xw);
        take_value(ws, &yw);
        // The next entry is inspected before it is taken: unless it is a list it belongs to the
        // following event and has to stay queued.
        if (queue_size(ws) > 0) {
            struct b_list *q = &BlkLoc(ws->eventqueue)->list;
            descrip next;
            if (list_element_var(q, 1, &next) != 0) {
                deref(&next, &next);
                if (next.dword == D_List)
                    c_get(q, &pick);
            }
        }
        winrsc_unlock();
        break;
    }
    if (xw.dword != D_Integer || yw.dword != D_Integer)
        return Ev_Malformed;
    struct progstate *p = curpstate;
    p->k_pick = pick;
    word xv = IntVal(xw), yv = IntVal(yw);
    // The low 16 bits are signed, so 0xFFFF gives -1. The higher bits carry the modifiers in x and
    // the interval in y.
    word x = int16_t(xv & 0xFFFF), y = int16_t(yv & 0xFFFF);
    int32_t fw, lead, asc;
    metrics_of(w, &fw, &lead, &asc);
    mutex_lock(MtxLastEventWin);
    x -= w->context->dx;
    y -= w->context->dy;
    MakeInt(x, &p->k_x);
    MakeInt(y, &p->k_y);
    MakeInt(fw != 0 ? x / fw + 1 : x + 1, &p->k_col);
    // With an ascent of 11 and a leading of 14, y = 25 gives (25 - 11) / 14 + 1 = row 2, and
    // xyrowcol turns row 2 back into 25.
    MakeInt(per(y - asc, lead) + 1, &p->k_row);
    p->xmod_control = xv & 0x10000;
    p->xmod_shift = xv & 0x40000;
    p->xmod_meta = xv & 0x20000;
    // The interval is a 12-bit number and a 3-bit count of hex digits to shift it by: upper bits
    // of 0x2123 give 0x123 << 8, which is 74496.
    MakeInt(((yv >> 16) & 0xFFF) << (4 * ((yv >> 28) & 7)), &p->k_interval);
    mutex_unlock(MtxLastEventWin);
    return 0;
}

/* The next event whose value is a string. */
static int next_char(struct wbinding *w, dptr res, unsigned char *c)
{
    // Events with other values are consumed and dropped on the way, though they still set the
    // keywords. The wait has no limit, so Ev_Timeout cannot come back from here.
    for (;;) {
        int r = wgetevent(w, res, -1);
        if (r != 0)
            return r;
        if (Qual(*res) && StrLen(*res) > 0) {
            *c = static_cast<unsigned char>(StrLoc(*res)[0]);
            return 1;
        }
    }
}

int wgetchne(struct wbinding *w, dptr res)
{
    unsigned char c = 0;
    int r = next_char(w, res, &c);
    if (r != 1)
        return r;
    return c == 26 ? Ev_Eof : 1;
}

/* A typed character shown where it was typed, when the window echoes. */
static void echo(struct wbinding *w, unsigned char c)
{
    // Bytes from 128 up are not shown. A return is followed by a newline of its own, because
    // typing sends only the return.
    if (w->state == nullptr || !(w->state->status.load() & Ws_Echo) || c >= 128)
        return;
    wputc(c, w);
    if (c == '\r')
        wputc('\n', w);
}

int wgetche(struct wbinding *w, dptr res)
{
    int r = wgetchne(w, res);
    if (r == 1)
        echo(w, static_cast<unsigned char>(StrLoc(*res)[0]));
    return r;
}

/* The loop of wgetstrg and wlongread: lines end it only when `lines`. */
static long read_chars(char *s, long max, struct wbinding *w, bool lines)
{
    long n = 0;
    int stop;
    for (;;) {
        descrip v;
        unsigned char c = 0;
        int r = next_char(w, &v, &c);
        if (r != 1) {
            stop = r;
            break;
        }
        if (c == 26) {
            stop = Ev_Eof;
            break;
        }
        // Erase keys and line ends are echoed as well, since the tests for them come later; Ctrl-Z
        // has already left the loop.
        echo(w, c);
        // Takes back one stored character and does nothing at the start: a, b, backspace, c leaves
        // "ac" and n = 2.
        if (c == 8 || c == 127) {
            if (n > 0)
                n--;
            continue;
        }
        if (lines && (c == '\n' || c == '\r'))
            return n;
        s[n++] = char(c);
        // A full line buffer keeps its max characters in s, without a NUL, so the caller can carry
        // on after them. For the block reader a full buffer is simply success.
        if (n >= max)
            return lines ? Ev_Full : n;
    }
    // Characters read before Ctrl-Z are answered first: "ab" and Ctrl-Z give 2, and the Ctrl-Z is
    // used up. Any other stop is answered in place of the count.
    if (n > 0)
        return stop == Ev_Eof ? n : stop;
    return stop;
}

long wgetstrg(char *s, long maxlen, struct wbinding *w)
{
    if (maxlen <= 0)
        return Ev_Full;
    return read_chars(s, maxlen, w, true);
}

long wlongread(char *s, long size, long count, struct wbinding *w)
{
    if (size <= 0 || count <= 0)
        return 0;
    return read_chars(s, size * count, w, false);
}

int waitkey(struct wbinding *w)
{
    winrsc_lock();
    // Discarded strings still pass through take_value, so evquesub can find them afterwards.
    if (w->state != nullptr && w->state->eventqueue.dword == D_List) {
        descrip v;
        while (take_value(w->state, &v)) {
        }
    }
    winrsc_unlock();
    descrip v;
    return wgetevent(w, &v, -1);
}

unsigned char *evquesub(struct wbinding *w, int i)
{
    if (i >= 0 || i < -255 || w->state == nullptr)
        return nullptr;
    struct wstate *ws = w->state;
    // typedindex lies one past the newest entry. With typedindex 0 and i = -1 this reads slot (0 -
    // 1 + 256) & 255 = 255.
    return &ws->typed[(ws->typedindex + i + 256) & 255];
}

struct wstate *getactivewindow()
{
    // Kept between calls so that windows take turns: the search starts one past the window
    // answered last, and a busy window cannot starve the others.
    static int position = 0;
    for (;;) {
        wpoll(true);
        winrsc_lock();
        int n = 0;
        for (struct wstate *ws = wstates; ws != nullptr; ws = ws->next)
            n++;
        if (n == 0) {
            winrsc_unlock();
            return nullptr;
        }
        // The number of windows may have shrunk since the last call, so position is brought into
        // range before the list is walked with it.
        position %= n;
        struct wstate *start = wstates;
        for (int k = 0; k < position; k++)
            start = start->next;
        struct wstate *ws = start;
        int at = position;
        for (int k = 0; k < n; k++) {
            if (queue_size(ws) > 0 && ws->linkedfile.dword == D_File) {
                position = at + 1;
                winrsc_unlock();
                return ws;
            }
            ws = ws->next;
            at++;
            if (ws == nullptr) {
                ws = wstates;
                at = 0;
            }
        }
        winrsc_unlock();
        wait_for_input(-1);
    }
}

int active_windows_of(dptr list, dptr result)
{
    *result = nulldesc;
    wpoll(true);
    Tended<3> t;
    t[0] = *list;
    for (word i = 1; i <= BlkLoc(t[0])->list.size; i++) {
        if (list_element_var(&BlkLoc(t[0])->list, i, &t[1]) == 0)
            continue;
        deref(&t[1], &t[1]);
        if (t[1].dword != D_File)
            continue;
        struct wbinding *w = file_wbinding(&t[1]);
        winrsc_lock();
        bool has = w != nullptr && w->state != nullptr && queue_size(w->state) > 0;
        winrsc_unlock();
        if (!has)
            continue;
        // The list is made at the first hit, so when no window has input the result stays null
        // instead of an empty list.
        if (t[2].dword != D_List) {
            struct b_list *l = alclist(0, 8);
            if (l == nullptr)
                return -1;
            MakeDesc(D_List, reinterpret_cast<union block *>(l), &t[2]);
        }
        c_put(&t[2], &t[1]);
    }
    if (t[2].dword == D_List)
        *result = t[2];
    return 0;
}

void set_lasteventwin(dptr f)
{
    struct wbinding *w = file_wbinding(f);
    struct progstate *p = curpstate;
    // Window and metrics change under one lock, so xyrowcol cannot pair one window with the
    // metrics of another.
    mutex_lock(MtxLastEventWin);
    p->lastEventWin = *f;
    if (w != nullptr && w->context != nullptr)
        metrics_of(w, &p->lastEvFWidth, &p->lastEvLeading, &p->lastEvAscent);
    mutex_unlock(MtxLastEventWin);
}

void linkfiletowindow(struct wbinding *w, struct b_file *f)
{
    descrip d;
    MakeDesc(D_File, reinterpret_cast<union block *>(f), &d);
    winrsc_lock();
    if (w->state != nullptr)
        w->state->linkedfile = d;
    winrsc_unlock();
    struct progstate *p = curpstate;
    mutex_lock(MtxLastEventWin);
    // A newly linked window becomes the last event window only while there is none; later links
    // leave the choice alone.
    if (p->lastEventWin.dword == D_Null) {
        p->lastEventWin = d;
        if (w->context != nullptr)
            metrics_of(w, &p->lastEvFWidth, &p->lastEvLeading, &p->lastEvAscent);
    }
    mutex_unlock(MtxLastEventWin);
}

/*
 * The metrics are those of the last event window while it is open, else
 * the ones cached when it became the last event window.  A width or
 * leading of 0 converts as if it were 1.
 */
int xyrowcol(dptr x)
{
    struct progstate *p = curpstate;
    dptr cell = x->vword.descptr;
    // The keyword is recognised by the address of its cell, not by its value. 0 means that nothing
    // was converted.
    if (cell != &p->k_x && cell != &p->k_y && cell != &p->k_row && cell != &p->k_col)
        return 0;
    mutex_lock(MtxLastEventWin);
    word fw = p->lastEvFWidth, lead = p->lastEvLeading, asc = p->lastEvAscent;
    if (p->lastEventWin.dword == D_File && (BlkLoc(p->lastEventWin)->file.status & Fs_Window) &&
        (BlkLoc(p->lastEventWin)->file.status & (Fs_Read | Fs_Write))) {
        struct wbinding *w = file_wbinding(&p->lastEventWin);
        if (w != nullptr && w->context != nullptr) {
            fw = w->context->font->maxwidth;
            lead = w->context->leading;
            asc = w->context->font->ascent;
        }
    }
    if (cell == &p->k_x)
        MakeInt(per(IntVal(p->k_x), fw) + 1, &p->k_col);
    else if (cell == &p->k_y)
        MakeInt(per(IntVal(p->k_y) - asc, lead) + 1, &p->k_row);
    else if (cell == &p->k_col)
        MakeInt((IntVal(p->k_col) - 1) * fw, &p->k_x);
    else
        MakeInt((IntVal(p->k_row) - 1) * lead + asc, &p->k_y);
    mutex_unlock(MtxLastEventWin);
    return 1;
}

int setinputmask(struct wbinding *w, const char *s)
{
    uint32_t m = 0;
    // The mask is built afresh, not added to: "mk" asks for motion and keys and drops close. Other
    // letters contribute nothing.
    for (const char *c = s; *c != '\0'; c++)
        m |= *c == 'm' ? Im_Motion : *c == 'k' ? Im_Keys : *c == 'c' ? Im_Close : 0;
    w->state->inputmask = m;
    return -7;
}

static const vq_hook_filler fill_events([] { vq_hooks.xyrowcol = xyrowcol; });
