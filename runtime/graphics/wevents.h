/*
 * Reading a window's input: its event queue (a language list of three
 * values an event, see qevent), the event keywords that taking an event
 * sets, reading typed lines and characters, and the choice of a window
 * that has input.  The queue is appended to by whoever dispatches window
 * messages and taken from by the reader: both hold the resource lock
 * while they change it, so threads never corrupt the list.
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_WEVENTS_H
#define VEQENT_RUNTIME_GRAPHICS_WEVENTS_H

#include "runtime/value.h"

struct b_file;
struct wbinding;
struct wstate;

/* Answers of the readers besides a count. */
constexpr int Ev_Gone = -1, Ev_Malformed = -2, Ev_Eof = -3, Ev_Full = -4, Ev_Timeout = -5;

/*
 * The first value of the queue, waiting at most ms milliseconds for one
 * (negative: no limit): 1, Ev_Gone when the window is gone and the queue
 * empty, Ev_Timeout.  The waits block on the window system's connection
 * (or, without one, until the program queues input), never spin.
 */
int wgetq(struct wbinding *w, dptr res, int ms);
/* One whole event, setting the event keywords: 0, Ev_Gone, Ev_Malformed
   or Ev_Timeout. */
int wgetevent(struct wbinding *w, dptr res, int ms);
/* The next typed character, without and with echo: 1, Ev_Eof (Ctrl-Z),
   or wgetevent's answer. */
int wgetchne(struct wbinding *w, dptr res);
int wgetche(struct wbinding *w, dptr res);
/* A line of at most maxlen characters into s: the count, Ev_Eof, Ev_Full
   (go on with a larger buffer) or wgetevent's answer. */
long wgetstrg(char *s, long maxlen, struct wbinding *w);
/* size * count characters into s: the count, Ev_Eof or wgetevent's. */
long wlongread(char *s, long size, long count, struct wbinding *w);
/* Throw away the queued events, then wait for one more. */
int waitkey(struct wbinding *w);
/* The typed character i back (-1 the last, down to -255), or null. */
unsigned char *evquesub(struct wbinding *w, int i);

/* A window state with queued events, waiting for one; null when there is
   no window. */
struct wstate *getactivewindow();
/* The windows of a list whose queues are not empty, as a new list in
   *result (or &null): 0, or -1 after the allocator's error. */
int active_windows_of(dptr list, dptr result);

void set_lasteventwin(dptr f);
void linkfiletowindow(struct wbinding *w, struct b_file *f);
/* Keep &x and &col, &y and &row in step after x (a keyword variable) was
   assigned. */
int xyrowcol(dptr x);
int setinputmask(struct wbinding *w, const char *s);

#endif
