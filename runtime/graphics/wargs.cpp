/*
 * The common frame of the graphics builtins (wargs.h).
 */
#include <cstddef>
#include <cstdint>

#include "runtime/builtin.h"
#include "runtime/filestat.h"
#include "runtime/graphics/3d/gl3d.h"
#include "runtime/graphics/wargs.h"
#include "runtime/graphics/wrecords.h"

// Sorts out the arguments of the graphics builtins: first the window or texture a call works on,
// then the conversion and range tests of the rest. argv[0] receives the result and arguments start
// at argv[1]. The window finders answer 1 to go on, 0 for a window that cannot be used and -1
// after raising an error, while the converters raise their own error and answer false. The binding
// is kept in the file block's fp, so a value must be known to be a window before it is fetched.
struct wbinding *file_wbinding(dptr f)
{
    return static_cast<struct wbinding *>(BlkLoc(*f)->file.fd.fp);
}

bool window_usable(dptr f)
{
    struct b_file *fb = &BlkLoc(*f)->file;
    if (!(fb->status & (Fs_Read | Fs_Write)))
        return false;
    struct wbinding *w = file_wbinding(f);
    return w != nullptr && w->state != nullptr && !(w->state->status.load() & Ws_Destroyed);
}

bool is_window(dptr f)
{
    // The type is tested first because the block may be read as a file only when the descriptor
    // says it is one.
    return f->dword == D_File && (BlkLoc(*f)->file.status & Fs_Window);
}

int wattrib_arg(dptr arg)
{
    if (arg->dword == D_Null) {
        err_msg(109, arg);
        return -1;
    }
    // Numbers are turned away before cnv_str sees them, so none can pass as an attribute string.
    if (arg->dword == D_Integer || arg->dword == D_Real || arg->dword == D_Lrgint) {
        err_msg(145, arg);
        return -1;
    }
    if (arg->dword == D_File) {
        if (!is_window(arg)) {
            err_msg(140, arg);
            return -1;
        }
        return 0;
    }
    // Converts in place: on the answer 1 the caller finds the string in arg itself, while 0 means
    // arg is a window.
    if (!cnv_str(arg, arg)) {
        err_msg(109, arg);
        return -1;
    }
    return 1;
}

int window_arg(int nargs, dptr argv, struct wargs *a)
{
    a->texture = -1;
    if (nargs > 0 && argv[1].dword == D_File) {
        /* A file that is no window is an error, never a reason to fall
           back on &window. */
        if (!is_window(&argv[1])) {
            err_msg(140, &argv[1]);
            return -1;
        }
        a->file = &argv[1];
        a->first = 2;
    } else {
        a->file = &curpstate->k_window;
        a->first = 1;
        if (!is_window(a->file)) {
            err_msg(140, a->file);
            return -1;
        }
    }
    // Counts the arguments after the window: with nargs = 3 it is 2 if a window was given and 3 if
    // &window stands in.
    a->nown = nargs - a->first + 1;
    if (a->nown < 0)
        a->nown = 0;
    // On the answer 0, file, first and nown are set but a->w is not.
    if (!window_usable(a->file))
        return 0;
    a->w = file_wbinding(a->file);
    if (a->w->state->kind == 4)
        a->texture = a->w->state->textureindex;
    return 1;
}

int window_or_texture_arg(int nargs, dptr argv, struct wargs *a)
{
    if (nargs > 0 && argv[1].dword == D_Record) {
        struct b_record *r = &BlkLoc(argv[1])->record;
        // The field count comes from the block's size, and must be found to be at least 4 before
        // fields[2] and fields[3] are read.
        word nf = (r->blksize - word(offsetof(struct b_record, fields))) / word(sizeof(descrip));
        word tex;
        /* Only a gl_texture record is a texture: another record's
           third and fourth fields are nothing of the kind. */
        if (!is_texture_record(&argv[1]) || nf < 4 || !is_window(&r->fields[3]) ||
            r->fields[2].dword != D_Integer) {
            err_msg(140, &argv[1]);
            return -1;
        }
        tex = IntVal(r->fields[2]);
        a->file = &r->fields[3];
        a->first = 2;
        a->nown = nargs - 1;
        a->w = file_wbinding(a->file);
        /* The record's window value may be one the closing of the window
           never saw: the binding must still be a live one. */
        bool live = false;
        winrsc_lock();
        // Only addresses are compared, under the lock, so a stale a->w is not followed; its state
        // is looked at only once it has been found in the list.
        for (struct wbinding *b = wbndngs; b != nullptr && !live; b = b->next)
            live = b == a->w;
        winrsc_unlock();
        if (!live || a->w->state == nullptr || a->w->context == nullptr ||
            (a->w->state->status.load() & Ws_Destroyed))
            return 0;
        a->texture = int(tex);
        return 1;
    }
    return window_arg(nargs, argv, a);
}

int window_result(const struct wargs *a, dptr argv)
{
    argv[0] = *a->file;
    return A_Continue;
}

bool int_warg(dptr a, word *out)
{
    if (a->dword == D_Integer) {
        *out = IntVal(*a);
        return true;
    }
    if (!cnv_c_int(a, out)) {
        err_msg(101, a);
        return false;
    }
    return true;
}

bool def_int_warg(dptr a, word dflt, word *out)
{
    if (a->dword == D_Null) {
        *out = dflt;
        return true;
    }
    return int_warg(a, out);
}

bool real_warg(dptr a, double *out)
{
    if (!cnv_c_dbl(a, out)) {
        err_msg(102, a);
        return false;
    }
    return true;
}

bool str_warg(dptr a, dptr out)
{
    if (!cnv_str(a, out)) {
        err_msg(103, a);
        return false;
    }
    return true;
}

bool coord_warg(dptr a, int offset, int *out)
{
    word v;
    if (!int_warg(a, &v))
        return false;
    // The range applies to the value as given, before the offset: 32767 with offset 10 passes and
    // yields 32777.
    if (v < -32768 || v > 32767) {
        err_msg(101, a);
        return false;
    }
    *out = int(v) + offset;
    return true;
}

int rectargs(struct wbinding *w, int argc, dptr argv, int i, int *px, int *py, int *pw, int *ph)
{
    struct wcontext *wc = w->context;
    struct wstate *ws = w->state;
    word v[4];
    bool given[4];
    for (int k = 0; k < 4; k++) {
        dptr a = &argv[i + k];
        // Arguments past argc count as omitted, and the test comes first so that their slots are
        // not read.
        given[k] = i + k <= argc && a->dword != D_Null;
        if (!given[k])
            continue;
        if (a->dword == D_Integer)
            v[k] = IntVal(*a);
        else if (!cnv_c_int(a, &v[k]))
            return i + k;
        /* Beyond 32 bits no canvas has a place: the argument is out of
           range, as a conversion would say. */
        if (v[k] < INT32_MIN / 2 || v[k] > INT32_MAX / 2)
            return i + k;
    }
    // An omitted corner starts at minus the offset, which the next step cancels, giving the
    // window's own edge at 0. An omitted size then reaches the far edge: x = 20, dx = 10 and a
    // window 100 wide give x = 30 and width 70.
    int x = given[0] ? int(v[0]) : -wc->dx;
    int y = given[1] ? int(v[1]) : -wc->dy;
    x += wc->dx;
    y += wc->dy;
    int width = given[2] ? int(v[2]) : ws->width - x;
    int height = given[3] ? int(v[3]) : ws->height - y;
    // A negative size extends the other way from the corner: x = 50 with width -20 becomes x = 30
    // with width 20.
    if (width < 0) {
        width = -width;
        x -= width;
    }
    if (height < 0) {
        height = -height;
        y -= height;
    }
    *px = x;
    *py = y;
    *pw = width;
    *ph = height;
    return -1;
}

bool group_args(int n, int size, int min)
{
    // With size 5, n = 10 passes and n = 7 fails; n = 0 passes only if min allows it. size must
    // not be 0.
    if (n < min || n % size != 0) {
        err_msg(146, nullptr);
        return false;
    }
    return true;
}
