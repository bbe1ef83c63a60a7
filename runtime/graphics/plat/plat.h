/*
 * The window system's platform layer: the little the portable window code
 * needs of a real window system, behind names of our own.  A back end
 * makes native windows, shows a window's canvas (32-bit pixels that our
 * own drawing code fills, so every back end holds the same pixels), and
 * turns what its window system reports into the messages of `plat_msg`,
 * which the portable message loop (wmsgloop.cpp) hands to the window
 * procedure.
 *
 * Two back ends exist: X11 (plat_x11.cpp) and the null back end
 * (plat_null.cpp), which has no screen and sends the messages X would.
 * The first window chooses one (plat_select.cpp); nothing is connected
 * before that.
 */
#ifndef VEQENT_RUNTIME_GRAPHICS_PLAT_PLAT_H
#define VEQENT_RUNTIME_GRAPHICS_PLAT_PLAT_H

#include <cstdint>
#include <cstddef>
#include <string>
#include <vector>

struct plat_window;   /* a back end's native window */

/* What a window system reports, in the window procedure's vocabulary. */
enum plat_msg_kind {
    PM_Size,        /* a = width, b = height of the client area */
    PM_Move,        /* a, b: outer position of the frame */
    PM_Paint,       /* the window (or part of it) must be shown again */
    PM_Close,       /* the user asked to close the window */
    PM_Destroy,     /* the native window is gone */
    PM_Char,        /* a = the character byte */
    PM_Key,         /* a = the key number (the virtual-key numbers) */
    PM_KeyUp,       /* a = the key number */
    PM_Button,      /* a = button 1..3 (down), b = x, c = y */
    PM_ButtonUp,    /* a = button, b = x, c = y */
    PM_Motion,      /* a = buttons held (bit 0 left, 1 middle, 2 right), b, c */
    PM_Wheel,       /* a = signed delta (+-120 a notch), b = x, c = y */
    PM_KeyCode,     /* a = the key number of a key that also types a
                       character (sent before its PM_Char) */
};

/* Modifier bits as the event format carries them. */
constexpr uint32_t PlatControl = 0x10000, PlatMeta = 0x20000, PlatShift = 0x40000;

struct plat_msg {
    plat_msg_kind kind;
    void *cookie;       /* the window's owner (its window state) */
    int a, b, c;
    uint32_t mods;      /* PlatControl | PlatMeta | PlatShift */
    int64_t time;       /* server time in ms, -1 when the message has none */
};

struct plat_backend {
    const char *name;
    /* Connect; false when the window system cannot be reached. */
    bool (*connect)();
    void (*screen)(int *width, int *height, int *depth);
    /* A hidden native window of client size w x h at (x, y); null on a
       window-system error.  cookie comes back in every message. */
    plat_window *(*create)(void *cookie, const char *title, int x, int y, int w, int h);
    void (*destroy)(plat_window *w);
    void (*map)(plat_window *w);
    void (*set_title)(plat_window *w, const char *title);
    /* Show the rectangle (x, y, w, h) of a canvas of cw x ch pixels, given
       by its rows from the top. */
    void (*present)(plat_window *w, const uint32_t *const *rows, int cw, int ch, int x, int y, int rw, int rh);
    void (*bell)();
    /* Gather what the window system reports, without waiting; false when
       the connection was lost. */
    bool (*pump)(std::vector<plat_msg> *out);
    /* Wait until the window system has something to report or ms pass. */
    void (*wait)(int ms);
    /* At the end of the run, after every window went. */
    void (*disconnect)();

    /* Place and size: a negative x (or w) keeps the position (or size);
       the window system confirms with move and size messages. */
    void (*move_resize)(plat_window *w, int x, int y, int width, int height);
    void (*raise)(plat_window *w);
    void (*lower)(plat_window *w);
    void (*iconify)(plat_window *w);
    /* Maximised or full screen on or off (the window system's own states
       when a window manager runs, else a size of the whole screen). */
    void (*set_state)(plat_window *w, bool fullscreen, bool on);
    /* A locked size is the only size the user can give the window. */
    void (*size_lock)(plat_window *w, bool lock, int width, int height);
    /* The frame's sizes around the client area; 0 without a manager. */
    void (*frame_extents)(plat_window *w, int *left, int *right, int *top, int *bottom);
    /* The pointer in client coordinates; false when it is on another
       screen. */
    bool (*query_pointer)(plat_window *w, int *x, int *y);
    void (*warp_pointer)(plat_window *w, int x, int y);
    /* The pointer's shape by the language's name ("arrow", "cross",
       "ibeam", "wait", ...); false for a name the back end does not
       know. */
    bool (*set_cursor)(plat_window *w, const char *name);

    /* The pointer on the screen; false when it cannot be had. */
    bool (*query_rootpointer)(int *x, int *y);
    /* The descriptor a wait polls (the connection), or -1 when waits go
       through wait() alone. */
    int (*connection_fd)();
    /* Ends a wait() of another thread early: input was queued by the
       program itself. */
    void (*wake)();
    /* The clipboard, owned by the window w: false when it cannot be
       taken.  get_selection answers false when it holds no text; it waits
       at most a bounded time for the owner. */
    bool (*set_selection)(plat_window *w, const char *text, size_t len);
    bool (*get_selection)(plat_window *w, std::string *text);
    /* Hide a shown window (map shows it again). */
    void (*unmap)(plat_window *w);
    /* For a window system with a GL of its own (null in the others): a
       window of the visual the GL layer chose (server-wide id, depth),
       null when it cannot be made; and a native window's id. */
    plat_window *(*create_visual)(void *cookie, const char *title, int x, int y, int w, int h,
                                  unsigned long visual, int depth);
    unsigned long (*native_id)(plat_window *w);
    /* A hidden native window inside parent, at (x, y) of its client area,
       as create makes a top-level one. */
    plat_window *(*create_child)(plat_window *parent, void *cookie, int x, int y, int w, int h);
    /* A strip h high along the top of a top-level window, outside its
       client area: the window grows by h, while the client area, its
       size, its coordinates and its children stay as they were.  The strip
       follows the window's width. */
    plat_window *(*create_strip)(plat_window *parent, void *cookie, int h);
    /* A shown window at (x, y) of the screen that no window manager
       frames or moves (a pop-up menu); it holds the pointer while it is
       shown, so a press outside every window of ours comes to it. */
    plat_window *(*create_popup)(void *cookie, const char *title, int x, int y, int w, int h);
    /* Every key goes to w (a modal dialog) until it is destroyed; false
       while that cannot be had yet (w not yet shown). */
    bool (*grab_keys)(plat_window *w);
};

extern const plat_backend plat_null_backend;
extern const plat_backend plat_x11_backend;

/* The back end of this process, chosen at the first call: VEQENT_WINSYS
   (x11 or null) when set, else X11 when DISPLAY is set and not empty,
   else the null back end.  Null when the chosen one cannot connect. */
const plat_backend *plat_choose();

#endif
