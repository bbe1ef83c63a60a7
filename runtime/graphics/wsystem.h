/*
 * The window system's entry points for the rest of the run time: opening
 * and closing window files, the message loop and the event queue.
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_WSYSTEM_H
#define VEQENT_RUNTIME_GRAPHICS_WSYSTEM_H

#include <cstdint>

#include "runtime/value.h"

struct b_file;
struct wbinding;
struct wstate;
struct plat_backend;

/* The back end the first window chose (null before it). */
const plat_backend *window_backend();

/* open's window kind: the file block of a new window named by argv[1],
   with the attribute strings argv[3..nargs]; null after an error was
   raised or with &errornumber set for a failure. */
struct b_file *open_window_file(dptr name, word status, int nargs, dptr argv);
/* close of a window file. */
void close_window_file(struct b_file *f);

/* Make a window; null with *err the failing attribute's index, -1 after
   &errornumber was set, -2 when records or lists cannot be had. */
struct wbinding *wopen(const char *name, dptr eventlist, dptr attrs, int nattrs, int *err);
/* The same for a 3D window (mode "gl"). */
struct wbinding *wopengl(const char *name, dptr eventlist, dptr attrs, int nattrs, int *err);
int wclose(struct wbinding *w);

/* Dispatch what the window system reports; answers the next poll count. */
int pollevent();
/* The same; with force set, whenever it last ran (close, Pending). */
int wpoll(bool force);
/* Append one event (three values) to a window's queue; time -1: none. */
void qevent(struct wstate *ws, dptr value, int x, int y, int64_t time, uint32_t mods);

#endif
