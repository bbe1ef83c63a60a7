/*
 * Windows as text terminals: write, writes and stop on a window, the echo
 * of typed input, the console window and GotoRC/GotoXY draw text at the
 * window state's text cursor (x, and y the baseline) in the context's
 * font and colours.
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_WTEXT_H
#define VEQENT_RUNTIME_GRAPHICS_WTEXT_H

#include <cstddef>

struct wbinding;
struct wcontext;

/* Draw one run of printable bytes at the text cursor and advance it. */
void xdis(struct wbinding *w, const char *s, size_t n);
/* One byte as a terminal writes it (backspace, tab, line feed, ...). */
int wputc(int c, struct wbinding *w);
/* A counted string: runs of printable bytes, each control byte by wputc. */
void wputstr(struct wbinding *w, const char *s, size_t n);
void gotorc(struct wbinding *w, int row, int col);
void gotoxy(struct wbinding *w, int x, int y);

/* The context's face, loaded from its font name on first use: the
   metrics of a context are those of its face from then on. */
void wfont_measure(struct wcontext *wc);

#endif
