/*
 * What the attributes depth, displaywidth and displayheight ask of the
 * device, and the pointer moves that pointerx, pointery, pointercol and
 * pointerrow make: answered by the back end the windows run on, so the
 * null back end has a screen (and a pointer) of its own to report.
 */
#include "runtime/builtin.h"
#include "runtime/graphics/plat/plat.h"
#include "runtime/graphics/wcontext.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/graphics/wsystem.h"

static void screen_of(int *width, int *height, int *depth)
{
    const plat_backend *b = window_backend();
    *width = *height = 0;
    *depth = 24;
    if (b != nullptr)
        b->screen(width, height, depth);
}

int getdepth(struct wbinding *)
{
    int width, height, depth;
    screen_of(&width, &height, &depth);
    return depth;
}

int devicecaps(struct wbinding *, int index)
{
    int width, height, depth;
    screen_of(&width, &height, &depth);
    return index == 8 ? width : index == 10 ? height : 0;
}

/*
 * The window system places the pointer relative to the window itself, so
 * the window's position on the screen need not be added here.
 */
int warpPointer(struct wbinding *w, int x, int y)
{
    const plat_backend *b = window_backend();
    struct wstate *ws = w != nullptr ? w->state : nullptr;
    plat_window *win = ws != nullptr ? (ws->shownwindow != nullptr ? ws->shownwindow : ws->nativewindow) : nullptr;
    if (b == nullptr || win == nullptr)
        return Failed;
    b->warp_pointer(win, x, y);
    return Succeeded;
}
