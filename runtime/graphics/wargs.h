/*
 * The frame every graphics builtin shares: taking the window from its
 * arguments (argument 1 when it is a file, else &window), reading
 * integers, point coordinates and rectangles, checking argument groups,
 * and returning the window.  One place raises the errors of that step
 * (140 not a window, 101, 102, 103, 146), so that every builtin reports
 * them alike.
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_WARGS_H
#define VEQENT_RUNTIME_GRAPHICS_WARGS_H

#include "runtime/value.h"

struct wbinding;

/* What the window step found. */
struct wargs {
    dptr file;            /* the window value: &argv[1] or &k_window */
    struct wbinding *w;   /* its binding */
    int first;            /* index of the builtin's first own argument */
    int nown;             /* how many own arguments follow it */
    int texture;          /* texture number, or -1 */
};

/*
 * The window argument.  1 with *a filled; 0 when the builtin must fail
 * (the window is not open, or its canvas is closed); -1 after a run-time
 * error was raised (and converted to failure).  A builtin answers
 * A_Resume for 0 and -1 alike.
 */
int window_arg(int nargs, dptr argv, struct wargs *a);
/* The same, also accepting a texture record as argument 1: its fourth
   field is the window, its third the texture number. */
int window_or_texture_arg(int nargs, dptr argv, struct wargs *a);

/* The builtin's result: the window (argument 1 or &window). */
int window_result(const struct wargs *a, dptr argv);

/* The binding of a window value, null when it holds none any more. */
struct wbinding *file_wbinding(dptr f);
/* Whether a window value's file is open for reading or writing and its
   canvas is not closed. */
bool window_usable(dptr f);
/* A window file: a file of the window system, open or not. */
bool is_window(dptr f);
/* What every argument of WAttrib must be: a window file (0) or a text,
   converted in place (1); -1 after the error raised for anything else. */
int wattrib_arg(dptr arg);

/* Conversions with their run-time errors: false after the error. */
bool int_warg(dptr a, word *out);                  /* 101 */
bool def_int_warg(dptr a, word dflt, word *out);   /* null: the default */
bool real_warg(dptr a, double *out);               /* 102 */
bool str_warg(dptr a, dptr out);                   /* 103; out tended */

/* A point coordinate, -32768 to 32767 before the offset is added. */
bool coord_warg(dptr a, int offset, int *out);

/*
 * x, y, width, height at argv[i..i+3] (each absent when past argc or
 * null): x and y default to the origin, dx and dy are added, width and
 * height default to the rest of the window, and a negative width or
 * height moves the origin left or up.  -1, or the index of the argument
 * that is not an integer.
 */
int rectargs(struct wbinding *w, int argc, dptr argv, int i, int *x, int *y, int *width, int *height);

/* A whole number of groups of `size`, at least `min` arguments: false
   after error 146. */
bool group_args(int n, int size, int min);

#endif
