/*
 * Texture canvases and texture records as targets of the 2D builtins:
 * DrawLine, DrawPoint, DrawSegment, DrawRectangle, FillRectangle and
 * EraseArea draw into the entry's pixels with the texture rasteriser
 * (texraster.h), CopyArea copies onto an entry, ReadImage places an image
 * on one, and WAttrib answers its size.  A change is uploaded once, before
 * the next redraw or present, however many drawings came before it: each
 * upload replaces the whole image, so one per picture is all that shows.
 */
#include <cstring>

#include "runtime/builtin.h"
#include "runtime/filestat.h"
#include "runtime/graphics/3d/gl3d_impl.h"
#include "runtime/graphics/3d/gltable.h"
#include "runtime/graphics/3d/tex3d.h"
#include "runtime/graphics/3d/texraster.h"
#include "runtime/graphics/fdraw3d.h"
#include "runtime/graphics/imgfile.h"
#include "runtime/graphics/wargs.h"
#include "runtime/graphics/wcolor.h"
#include "runtime/graphics/wrecords.h"

// Carries out 2D drawing, copying and size queries on the entries of a display's texture table. A
// target is known by its record's constructor or by an index, which tex_entry turns into an entry.
// The pixels are changed in memory, in a buffer whose bottom row comes first, while the callers'
// coordinates count from the top. After a change, drawn flags the entry and asks the 3D windows
// for a redraw, and no upload is made here. The builtin routines answer A_Continue on success and
// A_Resume for plain failure as well as after err_msg has reported an error.
bool is_texture_record(dptr d)
{
    return d->dword == D_Record &&
           BlkLoc(*d)->record.recdesc == reinterpret_cast<union block *>(rec_structor3d(Gl_Texture));
}

// Gives nw a window state and context of its own on the parent's display. The entry must exist
// already, as its size becomes the canvas size.
int make_texture_canvas(struct wbinding *nw, struct wbinding *parent, int index)
{
    struct texentry *e = tex_entry(parent, index);
    if (e == nullptr)
        return Failed;
    struct wstate *ws = alc_winstate();
    if (ws == nullptr)
        return Failed;
    winrsc_lock();
    nw->state = ws;
    ws->display = parent->state->display;
    // The new state now holds the display as well, so it is counted among its users.
    if (ws->display != nullptr)
        ws->display->refcount++;
    winrsc_unlock();
    // The lock is let go for these allocations and taken again to fill in the state.
    struct wcontext *wc = alc_context(nw);
    struct b_list *l = wc != nullptr ? alclist(0, 8) : nullptr;
    if (l == nullptr)
        return Failed;
    winrsc_lock();
    nw->context = wc;
    MakeDesc(D_List, reinterpret_cast<union block *>(l), &ws->eventqueue);
    ws->kind = 4;
    // The canvas refers to its entry by index, since a pointer would go stale when the table
    // grows.
    ws->textureindex = index;
    ws->width = e->width;
    ws->height = e->height;
    /* Builtins without a texture route draw on the canvas as on any
       other, into a pixmap nobody shows. */
    ws->pixmapwidth = e->width;
    ws->pixmapheight = e->height;
    ws->pixmap.assign(size_t(e->width) * size_t(e->height), 0xFFFFFF);
    ws->status.fetch_or(Ws_HiddenCanvas);
    winrsc_unlock();
    return Succeeded;
}

/* Whether drawing through w uploads at once: a 3D window's flag, or the
   canvas context's (buffer=on clears it). */
static bool immediate(struct wbinding *w)
{
    struct ctx3d *c = ctx_of(w);
    if (c != nullptr)
        return c->immediate != 0;
    return !w->context->texbuffer;
}

/* After a drawing: with the flag set the entry is owed an upload, and
   every 3D window of the display a redraw that shows it. */
static void drawn(struct wbinding *w, int index)
{
    struct texentry *e = tex_entry(w, index);
    // With the flag clear the pixels have changed but no upload is owed. A later drawing with it
    // set shows them too, since an upload sends the whole image.
    if (e == nullptr || !immediate(w))
        return;
    e->changed = true;
    struct wdisplay *d = w->state->display;
    // All 3D windows of the display bind from the same table, so any of them may be showing this
    // entry.
    for (struct wstate *ws = wstates; ws != nullptr; ws = ws->next)
        if (ws->is3d && ws->display == d)
            gl3d_want_redraw(ws);
}

static texbuf buf_of(struct texentry *e)
{
    // Borrows the entry's pixels without copying, so it must not be kept across a load into the
    // entry or a growth of the table.
    return texbuf{e->pixels.data(), e->width, e->height};
}

int texture_route(enum draw3d_builtin which, int, dptr argv, const struct wargs *a)
{
    int n = a->nown;
    // Lines take a chain of points, points take pairs, and the other shapes take groups of four.
    bool ok = which == D3_DrawLine ? n >= 4 && n % 2 == 0
              : which == D3_DrawPoint ? n >= 2 && n % 2 == 0
                                      : n >= 4 && n % 4 == 0;
    if (!ok) {
        err_msg(146, nullptr);
        return A_Resume;
    }
    struct texentry *e = tex_entry(a->w, a->texture);
    if (e == nullptr || e->pixels.empty()) {
        err_msg(which == D3_DrawPoint || which == D3_EraseArea ? 102 : 101, &argv[a->first]);
        return A_Resume;
    }
    // All arguments are converted before the first shape is drawn, so a bad one leaves the texture
    // untouched.
    std::vector<word> v(static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
        if (!int_warg(&argv[a->first + i], &v[size_t(i)]))
            return A_Resume;
    e = tex_entry(a->w, a->texture);
    if (e == nullptr)
        return A_Resume;
    texbuf t = buf_of(e);
    tex_rgb fg = a->w->context->fg, bg = a->w->context->bg;
    bool all = true;
    auto I = [&](int i) { return int(v[size_t(i)]); };
    switch (which) {
    case D3_DrawLine:
        // Each point after the first ends one line and starts the next: six numbers draw from
        // points 0 to 1 and 1 to 2, and i = 4 stops the loop.
        for (int i = 0; i + 3 < n; i += 2)
            all &= tex_draw_line(&t, I(i), I(i + 1), I(i + 2), I(i + 3), fg);
        break;
    case D3_DrawPoint:
        for (int i = 0; i < n; i += 2)
            all &= tex_draw_point(&t, I(i), I(i + 1), fg);
        break;
    case D3_DrawSegment:
        for (int i = 0; i < n; i += 4)
            all &= tex_draw_line(&t, I(i), I(i + 1), I(i + 2), I(i + 3), fg);
        break;
    case D3_DrawRectangle:
        for (int i = 0; i < n; i += 4)
            all &= tex_draw_rect(&t, I(i), I(i + 1), I(i + 2), I(i + 3), fg);
        break;
    case D3_FillRectangle:
    case D3_EraseArea:
        for (int i = 0; i < n; i += 4)
            all &= tex_fill_rect(&t, I(i), I(i + 1), I(i + 2), I(i + 3), which == D3_EraseArea ? bg : fg);
        break;
    default:
        return A_Resume;
    }
    // Comes before the test of all: &= does not cut the loops short, so when one shape touched
    // nothing the others may still have changed pixels.
    drawn(a->w, a->texture);
    /* Touching nothing is failure, as it is for the 2D primitives' caller. */
    if (!all)
        return A_Resume;
    // A first of 2 means that the window was passed as argv[1], which is then the result;
    // otherwise it is the current window.
    argv[0] = a->first == 2 ? argv[1] : curpstate->k_window;
    return A_Continue;
}

/* The pixels of a window rectangle as RGB rows from the top. */
static bool read_source(struct wbinding *src, int x, int y, int w, int h, std::vector<unsigned char> *out)
{
    struct wstate *ss = src->state;
    // The rectangle must already lie inside the source, as copy_window_to_tex ensures by clipping;
    // nothing is checked here.
    out->resize(size_t(w) * size_t(h) * 3);
    if (ctx_of(src) != nullptr && ss->glsurf != nullptr) {
        if (!makecurrent(src))
            return false;
        std::vector<unsigned char> rgba(size_t(w) * size_t(h) * 4);
        gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.ReadBuffer(GL_BACK);
        // GL counts rows from the bottom: in a window 100 high, a rectangle at y 10 with height 20
        // starts at row 70.
        gl.ReadPixels(x, ss->height - y - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        gl.PixelStorei(GL_PACK_ALIGNMENT, 4);
        // Turns the rows over to run from the top and drops the alpha byte of each pixel.
        for (int r = 0; r < h; r++)
            for (int c = 0; c < w; c++)
                std::memcpy(&(*out)[(size_t(r) * size_t(w) + size_t(c)) * 3],
                            &rgba[(size_t(h - 1 - r) * size_t(w) + size_t(c)) * 4], 3);
        return true;
    }
    for (int r = 0; r < h; r++) {
        const uint32_t *row = &ss->pixmap[size_t(y + r) * size_t(ss->pixmapwidth)];
        for (int c = 0; c < w; c++) {
            unsigned char *d = &(*out)[(size_t(r) * size_t(w) + size_t(c)) * 3];
            uint32_t p = row[x + c];
            d[0] = (p >> 16) & 0xFF;
            d[1] = (p >> 8) & 0xFF;
            d[2] = p & 0xFF;
        }
    }
    return true;
}

/* TexCopyArea: a rectangle of a window into an entry. */
static int copy_window_to_tex(struct wbinding *src, struct wbinding *dst, int index, int x, int y, int w, int h,
                              int dx, int dy)
{
    struct wstate *ss = src->state;
    // A negative size extends the other way: x 50 with width -20 becomes x 30 with width 20.
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    int sw = ss->pixmapwidth, sh = ss->pixmapheight;
    // A 3D source is read from its GL surface, so the window's size sets the limits and not the
    // pixmap's.
    if (ctx_of(src) != nullptr && ss->glsurf != nullptr) {
        sw = ss->width;
        sh = ss->height;
    }
    /* Clip to the source, then, placed at the destination, to the
       texture. */
    if (x < 0) {
        dx -= x;
        w += x;
        x = 0;
    }
    if (y < 0) {
        dy -= y;
        h += y;
        y = 0;
    }
    w = std::min(w, sw - x);
    h = std::min(h, sh - y);
    struct texentry *e = tex_entry(dst, index);
    if (e == nullptr)
        return Failed;
    // The same cut seen from the texture: dx -3 skips three source columns, and since x only grows
    // while the width shrinks, the rectangle stays inside the source.
    if (dx < 0) {
        x -= dx;
        w += dx;
        dx = 0;
    }
    if (dy < 0) {
        y -= dy;
        h += dy;
        dy = 0;
    }
    w = std::min(w, e->width - dx);
    h = std::min(h, e->height - dy);
    if (w <= 0 || h <= 0)
        return Failed;
    std::vector<unsigned char> rgb;
    if (!read_source(src, x, y, w, h, &rgb))
        return Failed;
    e = tex_entry(dst, index);
    // Row r from the top goes to buffer row height - 1 - (dy + r): in a texture 64 high, row 0 at
    // dy 0 is written to row 63.
    for (int r = 0; r < h; r++)
        std::memcpy(&e->pixels[(size_t(e->height - 1 - (dy + r)) * size_t(e->width) + size_t(dx)) * 3],
                    &rgb[size_t(r) * size_t(w) * 3], size_t(w) * 3);
    drawn(dst, index);
    return Succeeded;
}

int copyarea_to_texture(int nargs, dptr argv, const struct wargs *a, int i)
{
    // Argument i is the target record; x, y, width and height must follow it.
    if (nargs - i < 4) {
        err_msg(146, nullptr);
        return A_Resume;
    }
    struct b_record *r = &BlkLoc(argv[i])->record;
    dptr wf = &r->fields[3];
    struct wbinding *dst = wf->dword == D_File && (BlkLoc(*wf)->file.status & Fs_Window) ? file_wbinding(wf) : nullptr;
    word index;
    // The window in the record decides which display's table the handle belongs to, so it is
    // checked before the index is looked up.
    if (dst == nullptr || dst->state == nullptr || !cnv_c_int(&r->fields[2], &index) ||
        tex_entry(dst, int(index)) == nullptr) {
        err_msg(102, &argv[i + 1]);
        return A_Resume;
    }
    double v[6];
    for (int k = 0; k < 6; k++) {
        dptr d = i + 1 + k <= nargs ? &argv[i + 1 + k] : &nulldesc;
        // Only the target position has a default, namely the source position: x2 takes x and y2
        // takes y. A null in the first four is an error.
        if (k >= 4 && d->dword == D_Null) {
            v[k] = v[k - 4];
            continue;
        }
        if (!cnv_c_dbl(d, &v[k])) {
            err_msg(102, d);
            return A_Resume;
        }
    }
    int x = int(v[0]), y = int(v[1]), w = int(v[2]), h = int(v[3]), x2 = int(v[4]), y2 = int(v[5]);
    int rc;
    if (a->texture >= 0) {
        struct texentry *s = tex_entry(a->w, a->texture), *d = tex_entry(dst, int(index));
        if (s == nullptr || d == nullptr)
            return A_Resume;
        texbuf sb = buf_of(s), db = buf_of(d);
        rc = tex_copy(&sb, x, y, w, h, &db, x2, y2) ? Succeeded : Failed;
        // Only needed on this branch, as copy_window_to_tex calls drawn itself.
        if (rc == Succeeded)
            drawn(dst, int(index));
    } else {
        rc = copy_window_to_tex(a->w, dst, int(index), x, y, w, h, x2, y2);
    }
    if (rc != Succeeded)
        return A_Resume;
    argv[0] = argv[1];
    return A_Continue;
}

// Here y counts from the top. Once the image has been read, each way out releases it.
int readimage_texture(struct wbinding *w, int index, const char *name, dptr namearg, int x, int y, int p)
{
    struct imgdata imd{};
    imd.format = Img_RGB;
    if (readImage(name, &imd) != Succeeded)
        return A_Resume;
    if (p != 0) {
        if (coerceimg(w, &imd, p) != Succeeded) {
            free_imgdata(&imd);
            err_msg(305, nullptr);
            return A_Resume;
        }
        // Corrects the image's own palette in place. With p at 0 the file's colours are used as
        // they come.
        gldisplaypal(w, imd.paltbl);
    }
    struct texentry *e = tex_entry(w, index);
    if (e == nullptr || e->pixels.empty()) {
        free_imgdata(&imd);
        err_msg(102, namearg);
        return A_Resume;
    }
    // The image goes in whole or not at all: width 8 at x 60 in a texture 64 wide reaches 68 and
    // fails. The sums are made in 64 bits so that a large x cannot wrap round.
    bool fits = x >= 0 && y >= 0 && int64_t(x) + imd.width <= e->width && int64_t(y) + imd.height <= e->height;
    if (fits) {
        for (int r = 0; r < imd.height; r++) {
            unsigned char *row = &e->pixels[(size_t(e->height - 1 - (y + r)) * size_t(e->width) + size_t(x)) * 3];
            for (int c = 0; c < imd.width; c++, row += 3) {
                size_t k = size_t(r) * size_t(imd.width) + size_t(c);
                if (imd.paltbl != nullptr) {
                    const struct palentry &pe = imd.paltbl[imd.data[k]];
                    // A pixel without a valid colour leaves the texture's own showing; the loop
                    // header still moves on by one pixel.
                    if (!pe.valid)
                        continue;
                    row[0] = (unsigned char)(pe.red / 256);
                    row[1] = (unsigned char)(pe.green / 256);
                    row[2] = (unsigned char)(pe.blue / 256);
                } else {
                    std::memcpy(row, &imd.data[k * 3], 3);
                }
            }
        }
        drawn(w, index);
    }
    free_imgdata(&imd);
    return fits ? A_Continue : A_Resume;
}

int texture_wattrib(int nargs, dptr argv, const struct wargs *a)
{
    // All arguments are gone through for assignments before a query is answered, so "width"
    // followed by "height=5" is an error and gives no size.
    for (int i = a->first; i <= nargs; i++) {
        dptr arg = &argv[i];
        int kind = wattrib_arg(arg);
        if (kind < 0)
            return A_Resume;
        if (kind == 0)
            continue;
        const char *s = StrLoc(*arg);
        word len = StrLen(*arg);
        if (std::memchr(s, '=', size_t(len)) == nullptr)
            continue;
        // Setting a window label fails quietly, while other assignments raise an error.
        if (len > 12 && std::memcmp(s, "windowlabel=", 12) == 0)
            return A_Resume;
        /* Nothing of a texture can be set through WAttrib. */
        err_msg(147, arg);
        return A_Resume;
    }
    // The first string argument settles the result: its size is returned, or the call fails when
    // it is neither width nor height.
    for (int i = a->first; i <= nargs; i++) {
        dptr arg = &argv[i];
        if (!Qual(*arg))
            continue;
        const char *s = StrLoc(*arg);
        size_t len = size_t(StrLen(*arg));
        const char *eq = static_cast<const char *>(std::memchr(s, '=', len));
        size_t nl = eq != nullptr ? size_t(eq - s) : len;
        struct texentry *e = tex_entry(a->w, a->texture);
        bool wd = nl == 5 && std::memcmp(s, "width", 5) == 0, ht = nl == 6 && std::memcmp(s, "height", 6) == 0;
        if (e == nullptr || !(wd || ht))
            return A_Resume;
        MakeInt(wd ? e->width : e->height, &argv[0]);
        return A_Continue;
    }
    return A_Resume;
}
