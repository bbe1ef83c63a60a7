/*
 * The window records.  A window value is a file block whose handle is a
 * binding; the binding joins a window state (the native window, its canvas
 * and its event queue) with a graphics context (colours, font, clipping).
 * Several bindings may share a state or a context, so all records are
 * reference-counted C-heap records on process-wide lists, newest first.
 * The lists change only under the resource lock: threads open and close
 * windows concurrently.
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_WRECORDS_H
#define VEQENT_RUNTIME_GRAPHICS_WRECORDS_H

#include <atomic>
#include <cstdint>
#include <vector>

#include "runtime/value.h"

struct plat_window;
struct gl3d_surface;
struct ctx3d;
struct imgdata;
struct wcontrols;

/* Bits of wstate.status (changed only atomically). */
constexpr uint32_t Ws_Cursor = 0x2, Ws_Destroyed = 0x40, Ws_Resizable = 0x80, Ws_Exposed = 0x100,
                   Ws_Echo = 0x400, Ws_HiddenCanvas = 0x1000, Ws_TitleBar = 0x2000;
/* Bits of wstate.inputmask. */
constexpr uint32_t Im_Motion = 1, Im_Close = 2, Im_Keys = 4;

struct wdisplay {
    int refcount;
    char name[128];
    struct wdisplay *previous, *next;
    struct textable *textures;   /* the 3D windows' textures (3d/tex3d.h) */
};

struct wface;

struct wfont {
    char *name;
    int ascent, descent, maxwidth, height;
    const struct wface *face;   /* glyphs and metrics (wfont.h); null until measured */
};

struct wstate {
    int refcount;        /* negative while a close asked by the program runs */
    int serial;
    struct wstate *previous, *next;
    int kind;
    int textureindex;
    uint32_t inputmask;
    int pixmapheight, pixmapwidth;
    char *windowlabel, *iconlabel;
    int y, x;            /* text cursor; y is the baseline */
    int pointery, pointerx;
    int posy, posx;
    int height, width;
    std::atomic<uint32_t> status;
    int64_t lasttime;
    unsigned char typed[256];
    int typedindex, typedbase;
    char *pointername;
    descrip linkedfile;  /* roots of the collector */
    descrip eventqueue;
    struct wbinding *parent;
    struct wdisplay *display;
    int fullscreen;
    plat_window *shownwindow;
    plat_window *nativewindow;
    std::vector<uint32_t> pixmap;   /* the canvas's pixels, 0x00RRGGBB, pixmapwidth to a row */
    /* The canvas's rows from the top, pointers into pixmap: a line feed at
       the bottom turns this table instead of moving the pixels, so only
       canvas_rows knows which row is where. */
    std::vector<uint32_t *> pixrows;
    const uint32_t *pixrowsbase;
    int pixrowswidth;
    int dirtyx0, dirtyy0, dirtyx1, dirtyy1;   /* shown yet? empty when x0 >= x1 */
    int is3d;
    int childid;
    int canvas;          /* shown as 0 normal, 1 iconic, 2 maximal */
    /* 3D windows: the scene as a list of the language (a collector root),
       the off-screen surface the rendering context draws into, whether
       the canvas was prepared, and a redraw owed at the next poll. */
    descrip displaylist;
    struct gl3d_surface *glsurf;
    int glready;
    int redrawpending;
    struct imgdata *initimage;   /* the image attribute, drawn once the canvas exists */
    struct wcontrols *controls;   /* buttons, scroll bars, edit regions, menu bar */
};

struct wcontext {
    int refcount;
    int serial;
    struct wcontext *previous, *next;
    int clipx, clipy, clipw, cliph;
    struct wfont *font;
    int dx, dy;
    int drawop;
    int rgbmode;
    double gamma;
    struct wdisplay *display;
    uint32_t fg, bg;     /* 0x00BBGGRR */
    char *fgname, *bgname;
    int leading;
    int is3d;
    /* Lines, fills and patterns, as the rasteriser draws them. */
    uint32_t fgpen;      /* what pens and brushes draw with: fg, or (fg ^ bg) in reverse drawing */
    int linestyle;       /* pen style: 0 solid, 1 long dashes, 2 short dashes, 3 dash-dot, 4 dash-dot-dot */
    int linewidth;
    int bkmode;          /* 1 transparent, 2 opaque: the gaps of dashes and patterns */
    int fillstyle;       /* 0 solid, 3 the pattern */
    int fillkind;        /* 0 solid, 1 masked, 2 textured: as last set */
    int modebits;        /* Cm_Reverse, Cm_ReverseVideo */
    char *patternname;   /* the pattern text last accepted, or null ("black") */
    uint8_t patternbits[8];   /* rows from the top; bit 0 the leftmost pixel, 1 bits in fg */
    struct ctx3d *ctx3d;   /* the camera and drawing settings of a 3D context */
    int texbuffer;         /* texture canvases: drawing leaves the texture as shown (buffer=on) */
};

/* Bits of wcontext.modebits. */
constexpr int Cm_ReverseVideo = 0x8, Cm_Reverse = 0x10;

struct wbinding {
    int refcount;
    struct wbinding *previous, *next;
    struct wcontext *context;
    struct wstate *state;
};

extern struct wbinding *wbndngs;
extern struct wstate *wstates;
extern struct wcontext *wcntxts;
extern struct wdisplay *wdsplys;

/* The resource lock: nothing while the program is single-threaded. */
void winrsc_lock();
void winrsc_unlock();

/* Allocators answer null with the pending error 305 set. */
struct wbinding *alc_wbinding();
struct wstate *alc_winstate();
struct wcontext *alc_context(struct wbinding *w);
struct wdisplay *alc_display(const char *name);
/* A new context with src's settings (null with error 305 pending). */
struct wcontext *clone_context(struct wbinding *w, struct wcontext *src);
void free_binding(struct wbinding *w);
void free_window(struct wstate *ws);
void free_context(struct wcontext *wc);
/* Whether ws is still on wstates (the caller holds the resource lock). */
bool live_state(struct wstate *ws);
/* At the end of the program: every record, whatever its count. */
void wfreersc();

/* The window state's canvas marked as not shown in the rectangle. */
void wstate_dirty(struct wstate *ws, int x, int y, int w, int h);

/* The canvas's rows, top first (null while there is no canvas).  A pixmap
   made or replaced anew starts with its rows in storage order. */
uint32_t *const *canvas_rows(struct wstate *ws);
/* Grow the canvas to at least w x h, keeping what it shows; new pixels
   are white.  The caller holds the resource lock. */
void canvas_grow(struct wstate *ws, int w, int h);
/* Rows [0, n) of the canvas move up by k (0 < k < n): row r shows what
   row r + k showed, and rows n - k to n - 1 what rows 0 to k - 1 did, at
   the cost of turning n pointers. */
void canvas_rotate_rows(struct wstate *ws, int n, int k);

#endif
