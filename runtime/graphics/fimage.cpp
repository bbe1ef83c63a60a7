/*
 * The image builtins: ReadImage puts an image file on a window's canvas,
 * WriteImage saves a rectangle of the canvas as an image file, DrawImage
 * draws an image string.  They work on the canvas itself, so what they
 * read and write is what the window shows.  An unreadable file, an
 * unwritable one, an empty rectangle or a malformed image string is a
 * failure, never an error.
 */
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "runtime/builtin.h"
#include "runtime/filestat.h"
#include "runtime/graphics/3d/gl3d.h"
#include "runtime/graphics/imgfile.h"
#include "runtime/graphics/raster/wdraw.h"
#include "runtime/graphics/wargs.h"
#include "runtime/graphics/wcolor.h"
#include "runtime/graphics/wcontext.h"
#include "runtime/graphics/wrecords.h"

static void canvas_size(struct wstate *ws, int *w, int *h)
{
    winrsc_lock();
    *w = ws->pixmapwidth;
    *h = ws->pixmapheight;
    winrsc_unlock();
}

/* The file name argument, cut to 1024 bytes; false after error 103. */
static bool image_name(const struct wargs &a, dptr argv, char name[1025])
{
    if (a.nown < 1) {
        err_msg(103, &nulldesc);
        return false;
    }
    dptr d = &argv[a.first];
    if (!cnv_c_str(d, d)) {
        err_msg(103, d);
        return false;
    }
    size_t n = std::min<size_t>(strlen(StrLoc(*d)), 1024);
    memcpy(name, StrLoc(*d), n);
    name[n] = '\0';
    return true;
}

/* An optional position: absent or null puts it at the canvas origin
   (-offset), and the offset is added.  Far-off values are pinned where no
   canvas reaches, so that adding sizes to them never overflows. */
static bool image_coord(const struct wargs &a, dptr argv, int k, int offset, int *out)
{
    word v = -offset;
    if (k < a.nown && !def_int_warg(&argv[a.first + k], -offset, &v))
        return false;
    *out = static_cast<int>(std::clamp<word>(v + offset, -(word(1) << 30), word(1) << 30));
    return true;
}

/* Reads the file onto the window at (x, y), reduced to palette p first
   when p is not 0; Failed when no reader takes the file, RunError after
   raising error 305. */
static int read_image_at(struct wbinding *w, const char *name, int x, int y, int p)
{
    struct imgdata imd = {};
    imd.format = Img_BGR;
    if (readImage(name, &imd) != Succeeded)
        return Failed;
    if (p != 0 && coerceimg(w, &imd, p) != Succeeded) {
        free_imgdata(&imd);
        err_msg(305, nullptr);
        return RunError;
    }
    /* Transparent pixels show the canvas; where that cannot be read, the
       palette is only made linear and they stay as they are. */
    if (imd.paltbl != nullptr && p == 0 && imgtorgb(w, &x, &y, &imd) != Succeeded)
        linearpal(w, imd.paltbl);
    if (imd.width > 0) {
        size_t len = size_t(imd.width) * size_t(imd.height) * (imd.paltbl != nullptr ? 1 : 3);
        if (strimage(w, x, y, imd.width, imd.height, imd.paltbl, reinterpret_cast<const char *>(imd.data), len) ==
            -1) {
            free_imgdata(&imd);
            err_msg(305, nullptr);
            return RunError;
        }
    }
    free_imgdata(&imd);
    return Succeeded;
}

int read_image_onto(struct wbinding *w, const char *name, int x, int y)
{
    return read_image_at(w, name, x, y, 0);
}

int ZReadImage(int nargs, dptr argv)
{
    struct wargs a;
    if (window_or_texture_arg(nargs, argv, &a) <= 0)
        return A_Resume;
    char name[1025];
    if (!image_name(a, argv, name))
        return A_Resume;
    struct wcontext *wc = a.w->context;
    int x, y;
    if (!image_coord(a, argv, 1, wc->dx, &x) || !image_coord(a, argv, 2, wc->dy, &y))
        return A_Resume;
    int p = 0;
    if (a.nown > 3 && argv[a.first + 3].dword != D_Null) {
        p = palnum(&argv[a.first + 3]);
        if (p == -1) {
            err_msg(103, &argv[a.first + 3]);
            return A_Resume;
        }
        if (p == 0)
            return A_Resume;
    }
    if (a.texture >= 0) {
        if (readimage_texture(a.w, a.texture, name, &argv[a.first], x, y, p) != A_Continue)
            return A_Resume;
    } else if (read_image_at(a.w, name, x, y, p) != Succeeded) {
        return A_Resume;
    }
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
    if (strcmp(end, ".jpg") == 0 || strcmp(end, ".JPG") == 0)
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
    struct wargs a;
    if (window_arg(nargs, argv, &a) <= 0)
        return A_Resume;
    char name[1025];
    if (!image_name(a, argv, name))
        return A_Resume;
    int x, y, width, height;
    int bad = rectargs(a.w, a.first + a.nown - 1, argv, a.first + 1, &x, &y, &width, &height);
    if (bad >= 0) {
        err_msg(101, &argv[bad]);
        return A_Resume;
    }
    int cw, ch;
    canvas_size(a.w->state, &cw, &ch);
    int64_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    int64_t x1 = std::min<int64_t>(int64_t(x) + width, cw), y1 = std::min<int64_t>(int64_t(y) + height, ch);
    if (x1 <= x0 || y1 <= y0)
        return A_Resume;
    if (write_image_file(a.w, name, int(x0), int(y0), int(x1 - x0), int(y1 - y0)) != Succeeded)
        return A_Resume;
    return window_result(&a, argv);
}

/* ---------------------------------------------------------- DrawImage */

static const char *skip_spaces(const char *s, const char *end)
{
    while (s < end && *s == ' ')
        s++;
    return s;
}

/* Decimal digits as a positive int; 0 when there are none or too many. */
static int read_count(const char **s, const char *end)
{
    int64_t n = 0;
    bool any = false;
    while (*s < end && **s >= '0' && **s <= '9') {
        n = std::min<int64_t>(n * 10 + (**s - '0'), int64_t(1) << 31);
        any = true;
        (*s)++;
    }
    return any && n <= INT32_MAX ? static_cast<int>(n) : 0;
}

int ZDrawImage(int nargs, dptr argv)
{
    struct wargs a;
    if (window_arg(nargs, argv, &a) <= 0)
        return A_Resume;
    if (a.nown < 3) {
        err_msg(103, nullptr);
        return A_Resume;
    }
    struct wcontext *wc = a.w->context;
    int x, y;
    if (!image_coord(a, argv, 0, wc->dx, &x) || !image_coord(a, argv, 1, wc->dy, &y))
        return A_Resume;
    char sbuf[MaxCvtLen];
    descrip str;
    if (!cnv_tstr(sbuf, &argv[a.first + 2], &str)) {
        err_msg(103, &argv[a.first + 2]);
        return A_Resume;
    }
    const char *s = StrLoc(str), *end = s + StrLen(str);
    s = skip_spaces(s, end);
    int width = read_count(&s, end);
    s = skip_spaces(s, end);
    if (width <= 0 || s == end || *s != ',')
        return A_Resume;
    s = skip_spaces(s + 1, end);
    if (s < end && (*s == '#' || *s == '~')) {
        /* Bilevel: rows of hexadecimal digits, four pixels a digit. */
        char marker = *s++;
        const char *digits = s;
        size_t n = 0;
        for (; s < end; s++) {
            if (isxdigit(static_cast<unsigned char>(*s)))
                n++;
            else if (*s != ' ' && *s != ',')
                return A_Resume;
        }
        size_t perrow = (static_cast<size_t>(width) + 3) / 4;
        if (n == 0 || n % perrow != 0)
            return A_Resume;
        blimage(a.w, x, y, width, static_cast<int>(n / perrow), marker, digits, size_t(end - digits));
        argv[0] = nulldesc;
        return A_Continue;
    }
    if (s == end || (*s != 'c' && *s != 'g'))
        return A_Resume;
    char kind = *s++;
    int n = read_count(&s, end);
    s = skip_spaces(s, end);
    if (n == 0 || s == end || *s != ',')
        return A_Resume;
    int p = kind == 'c' && n <= 6 ? n : kind == 'g' && n >= 2 && n <= 256 ? -n : 0;
    if (p == 0)
        return A_Resume;
    const struct palentry *table = palsetup(p);
    if (table == nullptr) {
        err_msg(305, nullptr);
        return A_Resume;
    }
    struct palentry pal[256];
    memcpy(pal, table, sizeof pal);
    for (auto &e : pal)
        e.used = 0;
    const char *pixels = ++s;
    size_t count = 0;
    for (; s < end; s++) {
        struct palentry &e = pal[static_cast<unsigned char>(*s)];
        e.used = 1;
        if (e.valid || e.transparent)
            count++;
        else if (*s != ' ' && *s != ',')
            return A_Resume;
    }
    if (count == 0 || count % static_cast<size_t>(width) != 0)
        return A_Resume;
    if (strimage(a.w, x, y, width, static_cast<int>(count / size_t(width)), pal, pixels, size_t(end - pixels)) == -1) {
        err_msg(305, nullptr);
        return A_Resume;
    }
    argv[0] = nulldesc;
    return A_Continue;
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
    if ((imd->paltbl == nullptr || imgtorgb(w, &x, &y, imd) == Succeeded) && imd->width > 0)
        strimage(w, x, y, imd->width, imd->height, nullptr, reinterpret_cast<const char *>(imd->data),
                 size_t(imd->width) * size_t(imd->height) * 3);
    free_initimage(ws);
}
