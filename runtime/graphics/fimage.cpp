/*
 * The image builtins: ReadImage puts an image file on a window's canvas,
 * WriteImage saves a rectangle of the canvas as an image file.  Both work
 * on the canvas itself under the resource lock, so what they read and
 * write is what the window shows.  An unreadable file, an unwritable one or
 * an empty rectangle is a failure, never an error.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "runtime/builtin.h"
#include "runtime/filestat.h"
#include "runtime/graphics/imgfile.h"
#include "runtime/graphics/raster/raster.h"
#include "runtime/graphics/wcontext.h"
#include "runtime/graphics/wrecords.h"

/* The window: argument 1 when it is a file, else &window; *first is the
   index of the argument after it. */
static struct wbinding *image_window(int nargs, dptr argv, int *first)
{
    dptr w = &argv[1];
    *first = 2;
    if (nargs < 1 || w->dword != D_File) {
        w = &curpstate->k_window;
        *first = 1;
    }
    if (w->dword != D_File || !(BlkLoc(*w)->file.status & Fs_Window)) {
        err_msg(140, w);
        return nullptr;
    }
    argv[0] = *w;
    return static_cast<struct wbinding *>(BlkLoc(*w)->file.fd.fp);
}

/* The file name argument, cut to 1024 bytes; false after error 103. */
static bool image_name(int nargs, dptr argv, int i, char name[1025])
{
    if (i > nargs) {
        err_msg(103, &nulldesc);
        return false;
    }
    if (!cnv_c_str(&argv[i], &argv[i])) {
        err_msg(103, &argv[i]);
        return false;
    }
    size_t n = std::min<size_t>(strlen(StrLoc(argv[i])), 1024);
    memcpy(name, StrLoc(argv[i]), n);
    name[n] = '\0';
    return true;
}

/* An optional coordinate: absent or null gives dflt; dx or dy is added.
   Far-off values are pinned where no canvas reaches, so that adding the
   offset and the image's size never overflows. */
static bool image_coord(int nargs, dptr argv, int i, word dflt, word offset, int *out)
{
    word v = dflt;
    if (i <= nargs && !int_arg(&argv[i], true, dflt, &v))
        return false;
    v = std::clamp<word>(v + offset, -(word(1) << 30), word(1) << 30);
    *out = static_cast<int>(v);
    return true;
}

static void canvas_size(struct wstate *ws, int *w, int *h)
{
    winrsc_lock();
    *w = ws->pixmapwidth;
    *h = ws->pixmapheight;
    winrsc_unlock();
}

/* RGB pixels in blue-green-red order drawn at (x, y) through the
   context's clip rectangle. */
static void draw_image24(struct wbinding *w, int x, int y, const struct imgdata *imd)
{
    winrsc_lock();
    struct wstate *ws = w->state;
    struct wcontext *wc = w->context;
    if (ws != nullptr) {
        struct rs_canvas c = {ws->pixmap.data(), ws->pixmapwidth, ws->pixmapheight};
        struct rs_gc gc;
        rs_gc_init(&gc, 0, 0);
        gc.clipx = wc->clipx;
        gc.clipy = wc->clipy;
        gc.clipw = wc->clipw;
        gc.cliph = wc->cliph;
        struct rs_box box = {0, 0, 0, 0};
        rs_image24(&c, &gc, x, y, imd->width, imd->height, imd->data, &box);
        if (box.x0 < box.x1)
            wstate_dirty(ws, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    }
    winrsc_unlock();
}

/* Reads the file onto the window at (x, y); Failed when no reader takes
   it, RunError after an error was raised. */
int read_image_onto(struct wbinding *w, const char *name, int x, int y)
{
    struct imgdata imd = {};
    imd.format = Img_BGR;
    if (readImage(name, &imd) != Succeeded)
        return Failed;
    if (imd.paltbl != nullptr && imgtorgb(w, &x, &y, &imd) != Succeeded) {
        free_imgdata(&imd);
        err_msg(305, nullptr);
        return RunError;
    }
    if (imd.width > 0)
        draw_image24(w, x, y, &imd);
    free_imgdata(&imd);
    return Succeeded;
}

int ZReadImage(int nargs, dptr argv)
{
    int first;
    struct wbinding *w = image_window(nargs, argv, &first);
    if (w == nullptr)
        return A_Resume;
    char name[1025];
    if (!image_name(nargs, argv, first, name))
        return A_Resume;
    struct wcontext *wc = w->context;
    int x, y;
    if (!image_coord(nargs, argv, first + 1, -wc->dx, wc->dx, &x) ||
        !image_coord(nargs, argv, first + 2, -wc->dy, wc->dy, &y))
        return A_Resume;
    if (w->state == nullptr)
        return A_Resume;
    if (read_image_onto(w, name, x, y) != Succeeded)
        return A_Resume;
    argv[0] = nulldesc;
    return A_Continue;
}

/* The writer chosen by the name's last four characters, each later one
   asked when an earlier one does not take the name, GIF in the end. */
static int write_image_file(struct wbinding *w, const char *name, int x, int y, int width, int height)
{
    size_t n = strlen(name);
    const char *end = n >= 4 ? name + n - 4 : "";
    int rc = NotHandled;
    bool jpeg = strcmp(end, ".jpg") == 0 || strcmp(end, ".JPG") == 0;
    if (jpeg)
        rc = writeJPEG(w, name, x, y, width, height);
    if (rc == NotHandled && (strcmp(end, ".png") == 0 || strcmp(end, ".PNG") == 0))
        rc = writePNG(w, name, x, y, width, height);
    if (rc == NotHandled)
        rc = writeBMP(w, name, x, y, width, height);
    if (rc == NotHandled)
        rc = writeGIF(w, name, x, y, width, height);
    return rc;
}

int ZWriteImage(int nargs, dptr argv)
{
    int first;
    struct wbinding *w = image_window(nargs, argv, &first);
    if (w == nullptr)
        return A_Resume;
    char name[1025];
    if (!image_name(nargs, argv, first, name))
        return A_Resume;
    struct wcontext *wc = w->context;
    if (w->state == nullptr)
        return A_Resume;
    int cw, ch;
    canvas_size(w->state, &cw, &ch);
    int x, y;
    if (!image_coord(nargs, argv, first + 1, -wc->dx, wc->dx, &x) ||
        !image_coord(nargs, argv, first + 2, -wc->dy, wc->dy, &y))
        return A_Resume;
    word width = cw - x, height = ch - y;
    if ((first + 3 <= nargs && !int_arg(&argv[first + 3], true, cw - x, &width)) ||
        (first + 4 <= nargs && !int_arg(&argv[first + 4], true, ch - y, &height)))
        return A_Resume;
    /* A negative extent reaches left of or above the position given. */
    int64_t x0 = x, y0 = y, x1 = x0 + width, y1 = y0 + height;
    if (width < 0)
        std::swap(x0, x1);
    if (height < 0)
        std::swap(y0, y1);
    x0 = std::max<int64_t>(x0, 0);
    y0 = std::max<int64_t>(y0, 0);
    x1 = std::min<int64_t>(x1, cw);
    y1 = std::min<int64_t>(y1, ch);
    if (x1 <= x0 || y1 <= y0)
        return A_Resume;
    int rc = write_image_file(w, name, static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                              static_cast<int>(y1 - y0));
    return rc == Succeeded ? A_Continue : A_Resume;
}

void free_initimage(struct wstate *ws)
{
    if (ws->initimage != nullptr) {
        free_imgdata(ws->initimage);
        free(ws->initimage);
        ws->initimage = nullptr;
    }
}

/* The image is kept as read: its transparent pixels can only be resolved
   against the canvas, which is made after the attributes. */
int setinitimage(struct wbinding *w, const char *filename)
{
    struct wstate *ws = w->state;
    free_initimage(ws);
    struct imgdata *imd = static_cast<struct imgdata *>(calloc(1, sizeof(struct imgdata)));
    if (imd == nullptr)
        return Failed;
    imd->format = Img_BGR;
    if (readImage(filename, imd) != Succeeded) {
        free(imd);
        return Failed;
    }
    ws->initimage = imd;
    ws->width = imd->width;
    ws->height = imd->height;
    return Succeeded;
}

void draw_initimage(struct wbinding *w)
{
    struct wstate *ws = w->state;
    struct imgdata *imd = ws->initimage;
    if (imd == nullptr)
        return;
    int x = 0, y = 0;
    if (imd->paltbl == nullptr || imgtorgb(w, &x, &y, imd) == Succeeded)
        if (imd->width > 0)
            draw_image24(w, x, y, imd);
    free_initimage(ws);
}
