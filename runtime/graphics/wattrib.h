/*
 * Window attributes by name: the one entry, wattrib, through which open,
 * WAttrib and Clone set and query every property of a window, with the
 * size and position setters it shares with them, and the window-state
 * settings (canvas, labels, cursor, pointer, display, selection, stacking)
 * that the attributes and the window builtins change.
 *
 * Answers: -7 done, -5 refused (the attribute fails), -8 an error is
 * pending in the thread (set_pending_error) for the caller to raise.
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_WATTRIB_H
#define VEQENT_RUNTIME_GRAPHICS_WATTRIB_H

#include <cstddef>

#include "runtime/sys/stringint.h"
#include "runtime/value.h"

struct wbinding;

/* The attribute names and their codes 1 to 90. */
extern const stringint attribs[];

/*
 * Set ("name=value") or query ("name") one attribute.  After a set, abuf
 * holds the text as given (cut to bufsize - 1); after a query, *answer
 * holds the value: an integer, a real, the null value, or a string whose
 * characters are in abuf or, when longer, a string of its own in the
 * string region (answer must then be a tended descriptor).
 */
int wattrib(struct wbinding *w, const char *s, long len, dptr answer, char *abuf, size_t bufsize);

int setwidth(struct wbinding *w, int n);
int setheight(struct wbinding *w, int n);
/* Bit set: 1 a size was read, 2 a position; 0 the text is malformed. */
int parsegeometry(const char *s, int *x, int *y, int *width, int *height);
int setgeometry(struct wbinding *w, const char *s);
int setpos(struct wbinding *w, const char *s);
int setsize(struct wbinding *w, const char *s);
int setrgbmode(struct wbinding *w, const char *s);

/* Apply recorded position (bit 1) and size (bit 2) changes to the native
   window. */
int do_config(struct wbinding *w, int bits);

/* ---- window-state settings ------------------------------------------ */
int setcanvas(struct wbinding *w, const char *s);
const char *getcanvas(struct wbinding *w);
int setwindowlabel(struct wbinding *w, const char *s, size_t len);
int seticonlabel(struct wbinding *w, const char *s, size_t len);
int setcursor(struct wbinding *w, int on);
int setpointer(struct wbinding *w, const char *s);
int setdisplay(struct wbinding *w, const char *s);
const char *getdisplay(struct wbinding *w);
/* Discards a pending initial image: always -5. */
int setimage(struct wbinding *w);
int setfullscreen(struct wbinding *w, int on);
int allowresize(struct wbinding *w, int on);
/* The clipboard: -7, or -5 when it cannot be written. */
int setselection(struct wbinding *w, const char *s, size_t len);
/* The clipboard text as a new string in *answer (tended): 1, or 0 when
   there is none. */
int getselection(struct wbinding *w, dptr answer);
/* The pointer in the window's client area, or on the screen: -7; -5 when
   it cannot be had. */
int query_pointer(struct wbinding *w, int *x, int *y);
int query_rootpointer(int *x, int *y);
int lowerWindow(struct wbinding *w);
int raiseWindow(struct wbinding *w);
/* w uses w2's graphics context from now on. */
int rebind(struct wbinding *w, struct wbinding *w2);
int walert();

#endif
