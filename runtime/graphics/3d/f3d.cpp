/*
 * The 3D builtins: solids, the camera, the matrix operations, normals,
 * matrix products, named sections, redrawing and the display list itself.
 * Each records what it did in the window's display list; what is drawn at
 * once is shown by one redraw at the next present, however many calls
 * came before it.
 */
#include <cstring>

#include "runtime/builtin.h"
#include "runtime/exit.h"
#include "runtime/filestat.h"
#include "runtime/graphics/3d/gl3d_impl.h"
#include "runtime/graphics/3d/gltable.h"
#include "runtime/graphics/wrecords.h"

/*
 * The window of a 3D builtin: argument 1 when it is a file, else &window.
 * Null after an error was raised, or for failure (a window not open,
 * already closed or destroyed).  *first is the index of the first value.
 */
struct wbinding *window3d(int nargs, dptr argv, int *first, dptr *wfile)
{
    dptr w = &argv[1];
    *first = 2;
    // A first argument that is not a file is no error; it counts as the first value. A sphere
    // given as four numbers yields first = 1, and with a window in front first = 2, so nargs -
    // first + 1 is 4 either way.
    if (nargs < 1 || argv[1].dword != D_File) {
        w = &curpstate->k_window;
        *first = 1;
    }
    if (w->dword != D_File || !(BlkLoc(*w)->file.status & Fs_Window)) {
        err_msg(140, w);
        return nullptr;
    }
    // A file that is no window has raised 140 by now. A closed window fails silently here, and so
    // does a destroyed one below.
    struct b_file *f = &BlkLoc(*w)->file;
    if (!(f->status & (Fs_Read | Fs_Write)))
        return nullptr;
    struct wbinding *b = static_cast<struct wbinding *>(f->fd.fp);
    if (b == nullptr || b->state == nullptr || b->context == nullptr ||
        (b->state->status.load() & Ws_Destroyed))
        return nullptr;
    // Callers use ctx_of(w) and w->state right after this function without testing them, so both
    // must be known to exist before it returns a binding.
    if (ctx_of(b) == nullptr) {
        err_msg(150, w);
        return nullptr;
    }
    *wfile = w;
    return b;
}

static bool real_arg(dptr d, double *x)
{
    if (!cnv_c_dbl(d, x)) {
        err_msg(102, d);
        return false;
    }
    return true;
}

/* Record t[0] goes to the display list and becomes the result. */
static int append_result(struct wbinding *w, Tended<1> &t, dptr argv)
{
    if (!append_entry(w, &t[0]))
        return A_Resume;
    argv[0] = t[0];
    return A_Continue;
}

/* ---- solids --------------------------------------------------------------- */

enum solid { S_Torus, S_Cube, S_Sphere, S_Cylinder, S_Disk };

// v holds the values in argument order, the position first and then the sizes, while the drawing
// functions take the sizes first. For a cylinder v[3] is the height and v[4] and v[5] are the
// radii, as in the fields of gl_cylinder.
static void draw_solid(solid s, const double *v, const ctx3d *c)
{
    // Texture coordinates are asked for only when texturing is on and the coordinates are
    // automatic.
    int tex = c->texmode != 0 && c->texcoordsauto ? 1 : 0;
    switch (s) {
    case S_Torus: torus(v[3], v[4], v[0], v[1], v[2], c->slices, c->rings, tex); break;
    case S_Cube: cube(v[3], v[0], v[1], v[2], tex); break;
    case S_Sphere: sphere(v[3], v[0], v[1], v[2], c->slices, c->rings, tex); break;
    case S_Cylinder: cylinder(v[4], v[5], v[3], v[0], v[1], v[2], c->slices, c->rings, tex); break;
    case S_Disk: disk(v[3], v[4], v[5], v[6], v[0], v[1], v[2], c->slices, c->rings, tex); break;
    }
}

// Draws and records one solid for each group of values and returns the last record: eight numbers
// to DrawSphere append two records and return the second. A bad value stops the loop, and the
// solids before it stay in the list.
static int draw_solids(int nargs, dptr argv, solid s, int group, int type, const char *name)
{
    int first;
    dptr wf;
    struct wbinding *w = window3d(nargs, argv, &first, &wf);
    if (w == nullptr)
        return A_Resume;
    struct ctx3d *c = ctx_of(w);
    int n = nargs - first + 1;
    // A disk may leave out its two angles, so its count need not be a multiple of the group; it is
    // checked inside the loop instead.
    if (s != S_Disk) {
        if (n <= 0 || n % group != 0) {
            err_msg(146, nullptr);
            return A_Resume;
        }
        if (c->dim == 2) {
            err_msg(150, nullptr);
            return A_Resume;
        }
    } else if (n <= 0) {
        err_msg(146, nullptr);
        return A_Resume;
    }
    bool immediate = c->immediate != 0;
    if (immediate)
        makecurrent(w);
    Tended<1> t;
    for (int i = first; i <= nargs;) {
        // A disk takes seven values while it can, so only the last one may omit its angles. Twelve
        // values split into 7 and 5. Ten split into 7 and 3, and the second group raises 146 after
        // the first disk has been recorded.
        int take = s == S_Disk ? std::min(7, nargs - i + 1) : group;
        if (s == S_Disk && take < 5) {
            err_msg(146, nullptr);
            return A_Resume;
        }
        // The last two places are the disk's angles, which default to 0 and 360; the other solids
        // never read them.
        double v[7] = {0, 0, 0, 0, 0, 0, 360};
        for (int k = 0; k < take; k++)
            if (!real_arg(&argv[i + k], &v[k]))
                return A_Resume;
        c = ctx_of(w);
        if (immediate && c != nullptr)
            draw_solid(s, v, c);
        if (!make_record3d(type, name, &t[0]))
            return A_Resume;
        struct b_record *r = &BlkLoc(t[0])->record;
        // The fields after name and code take the argument values as given, not the converted
        // doubles.
        for (int k = 0; k < take; k++)
            r->fields[2 + k] = argv[i + k];
        // Omitted angles are written out because make_record3d leaves them null, while the code of
        // DrawDisk, 55 = 16 x 3 + 7, tells the replay to convert seven numeric fields.
        if (s == S_Disk) {
            if (take < 6)
                MakeInt(0, &r->fields[7]);
            if (take < 7)
                MakeInt(360, &r->fields[8]);
        }
        if (!append_entry(w, &t[0]))
            return A_Resume;
        i += take;
    }
    // One request after the loop covers all the solids of the call.
    if (immediate && w->state != nullptr)
        gl3d_want_redraw(w->state);
    argv[0] = t[0];
    return A_Continue;
}

// The group size equals the record's field count less name and code: the torus has 7 - 2 = 5, the
// cube 6 - 2 = 4, the cylinder 8 - 2 = 6 and the disk 9 - 2 = 7. A change to rec_types must be
// matched here.
int ZDrawTorus(int nargs, dptr argv) { return draw_solids(nargs, argv, S_Torus, 5, Gl_Torus, "DrawTorus"); }
int ZDrawCube(int nargs, dptr argv) { return draw_solids(nargs, argv, S_Cube, 4, Gl_Cube, "DrawCube"); }
int ZDrawSphere(int nargs, dptr argv) { return draw_solids(nargs, argv, S_Sphere, 4, Gl_Sphere, "DrawSphere"); }
int ZDrawCylinder(int nargs, dptr argv)
{
    return draw_solids(nargs, argv, S_Cylinder, 6, Gl_Cylinder, "DrawCylinder");
}
int ZDrawDisk(int nargs, dptr argv) { return draw_solids(nargs, argv, S_Disk, 7, Gl_Disk, "DrawDisk"); }

/* ---- redraw and camera ------------------------------------------------- */

int ZRefresh(int nargs, dptr argv)
{
    int first;
    dptr wf;
    struct wbinding *w = window3d(nargs, argv, &first, &wf);
    if (w == nullptr)
        return A_Resume;
    argv[0] = *wf;
    // Redraws within the call, unlike the drawing builtins, which leave a request with
    // gl3d_want_redraw.
    redraw3D(w);
    return A_Continue;
}

// Sets up to nine camera numbers and returns the whole camera as a string; with no values it only
// reports.
int ZEye(int nargs, dptr argv)
{
    int first;
    dptr wf;
    struct wbinding *w = window3d(nargs, argv, &first, &wf);
    if (w == nullptr)
        return A_Resume;
    struct ctx3d *c = ctx_of(w);
    // The order of the arguments is position, direction, up, so the fourth value sets eyedir[0]
    // and the ninth eyeup[2].
    double *f[9] = {&c->eyepos[0], &c->eyepos[1], &c->eyepos[2], &c->eyedir[0], &c->eyedir[1],
                    &c->eyedir[2], &c->eyeup[0], &c->eyeup[1], &c->eyeup[2]};
    int given = 0;
    // Values past the ninth are ignored. Nulls still count in given, which keeps later values in
    // their places.
    for (int i = first; i <= nargs && given < 9; i++, given++) {
        /* A null value keeps that coordinate. */
        if (argv[i].dword == D_Null)
            continue;
        // The value goes straight into the context, so an error in the fifth argument leaves the
        // first four already changed.
        if (!real_arg(&argv[i], f[given]))
            return A_Resume;
    }
    if (given > 0 && c->immediate)
        gl3d_want_redraw(w->state);
    char buf[9 * 32 + 16];
    // The text is produced after the changes, so it shows the camera as it now stands.
    gl3d_query(w, "eye", buf, sizeof buf);
    word len = word(std::strlen(buf));
    // buf lives on the stack, so the result must be a copy in the string space.
    char *s = alcstr(buf, len);
    if (s == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeStr(s, len, &argv[0]);
    return A_Continue;
}

/* ---- transforms ----------------------------------------------------------- */

enum xform { X_Rotate, X_Translate, X_Scale };

/* One group at argv[i]: applied and recorded in t[0].  Rotate takes
   angle, x, y, z and keeps them as x, y, z, angle. */
static bool transform(struct wbinding *w, xform k, dptr a, Tended<1> &t)
{
    double v[4];
    int n = k == X_Rotate ? 4 : 3;
    // The whole group is converted before OpenGL is called, so a bad value leaves the matrix
    // untouched by that group.
    for (int i = 0; i < n; i++)
        if (!real_arg(&a[i], &v[i]))
            return false;
    makecurrent(w);
    // Both tables are indexed by xform and must keep its order.
    static const char *const names[] = {"Rotate", "Translate", "Scale"};
    static const int types[] = {Gl_Rotate, Gl_Translate, Gl_Scale};
    if (k == X_Rotate)
        gl.Rotated(v[0], v[1], v[2], v[3]);
    else if (k == X_Translate)
        gl.Translated(v[0], v[1], v[2]);
    else
        gl.Scaled(v[0], v[1], v[2]);
    if (!make_record3d(types[k], names[k], &t[0]))
        return false;
    struct b_record *r = &BlkLoc(t[0])->record;
    if (k == X_Rotate) {
        // A rotation of 90 about 0, 0, 1 is stored as 0, 0, 1, 90, which matches the fields x, y,
        // z, angle of gl_rotate.
        r->fields[2] = a[1];
        r->fields[3] = a[2];
        r->fields[4] = a[3];
        r->fields[5] = a[0];
    } else {
        for (int i = 0; i < 3; i++)
            r->fields[2 + i] = a[i];
    }
    return append_entry(w, &t[0]);
}

// The entry is made only after the push has succeeded, so a push that was refused with 151 never
// reaches the display list.
static bool pushmatrix_rd(struct wbinding *w, Tended<1> &t)
{
    makecurrent(w);
    if (pushmatrix() != Succeeded) {
        err_msg(151, nullptr);
        return false;
    }
    return make_record3d(Gl_Pushmatrix, "PushMatrix", &t[0]) && append_entry(w, &t[0]);
}

// Applies each group in turn. The plain forms return the record of the last group; the push forms
// first push the matrix and then generate two results, the push record and the last transform's
// record.
static int transforms(int nargs, dptr argv, xform k, bool push)
{
    int first;
    dptr wf;
    struct wbinding *w = window3d(nargs, argv, &first, &wf);
    if (w == nullptr)
        return A_Resume;
    int group = k == X_Rotate ? 4 : 3, n = nargs - first + 1;
    if (n <= 0 || n % group != 0) {
        err_msg(146, nullptr);
        return A_Resume;
    }
    Tended<2> t2;
    Tended<1> t;
    if (push) {
        if (!pushmatrix_rd(w, t))
            return A_Resume;
        // Each transform overwrites t[0], so the push record is saved here for the first result.
        t2[0] = t[0];
    }
    for (int i = first; i <= nargs; i += group)
        if (!transform(w, k, &argv[i], t))
            return A_Resume;
    if (push) {
        t2[1] = t[0];
        argv[0] = t2[0];
        // Suspends with the push record. A_Resume means that another result is wanted; any other
        // signal has to be passed up unchanged. The matrix work is finished before the first
        // suspension, so resuming applies nothing twice.
        int sig = interp_slot(G_Func, argv);
        if (sig != A_Resume)
            return sig;
        argv[0] = t2[1];
        sig = interp_slot(G_Func, argv);
        return sig;
    }
    argv[0] = t[0];
    return A_Continue;
}

int ZRotate(int nargs, dptr argv) { return transforms(nargs, argv, X_Rotate, false); }
int ZTranslate(int nargs, dptr argv) { return transforms(nargs, argv, X_Translate, false); }
int ZScale(int nargs, dptr argv) { return transforms(nargs, argv, X_Scale, false); }
int ZPushRotate(int nargs, dptr argv) { return transforms(nargs, argv, X_Rotate, true); }
int ZPushTranslate(int nargs, dptr argv) { return transforms(nargs, argv, X_Translate, true); }
int ZPushScale(int nargs, dptr argv) { return transforms(nargs, argv, X_Scale, true); }

int ZPushMatrix(int nargs, dptr argv)
{
    int first;
    dptr wf;
    struct wbinding *w = window3d(nargs, argv, &first, &wf);
    if (w == nullptr)
        return A_Resume;
    Tended<1> t;
    if (!pushmatrix_rd(w, t))
        return A_Resume;
    argv[0] = t[0];
    return A_Continue;
}

int ZPopMatrix(int nargs, dptr argv)
{
    int first;
    dptr wf;
    struct wbinding *w = window3d(nargs, argv, &first, &wf);
    if (w == nullptr)
        return A_Resume;
    word n = 1;
    // A missing or null count means one pop.
    if (first <= nargs && argv[first].dword != D_Null && !cnv_c_int(&argv[first], &n)) {
        err_msg(101, &argv[first]);
        return A_Resume;
    }
    makecurrent(w);
    Tended<1> t;
    // With a count of 0 or less the loop does not run, and this null is the result.
    t[0] = nulldesc;
    // Each pop gets its own entry, so a count of 3 appends three records and returns the last. If
    // the second pop fails, the first stays popped and recorded.
    for (word i = 0; i < n; i++) {
        if (popmatrix() != Succeeded) {
            err_msg(151, nullptr);
            return A_Resume;
        }
        if (!make_record3d(Gl_Popmatrix, "PopMatrix", &t[0]) || !append_entry(w, &t[0]))
            return A_Resume;
    }
    argv[0] = t[0];
    return A_Continue;
}

int ZIdentityMatrix(int nargs, dptr argv)
{
    int first;
    dptr wf;
    struct wbinding *w = window3d(nargs, argv, &first, &wf);
    if (w == nullptr)
        return A_Resume;
    Tended<1> t;
    // The entry is stored first here, so when that fails the current matrix has not been changed.
    if (!make_record3d(Gl_Identity, "Identity", &t[0]) || !append_entry(w, &t[0]))
        return A_Resume;
    makecurrent(w);
    gl.LoadIdentity();
    argv[0] = t[0];
    return A_Continue;
}

int ZMatrixMode(int nargs, dptr argv)
{
    int first;
    dptr wf;
    struct wbinding *w = window3d(nargs, argv, &first, &wf);
    if (w == nullptr)
        return A_Resume;
    /* Without a mode there is no value to name. */
    if (first > nargs) {
        err_msg(103, nullptr);
        return A_Resume;
    }
    char buf[MaxCvtLen];
    descrip s;
    if (!cnv_tstr(buf, &argv[first], &s)) {
        err_msg(103, &argv[first]);
        return A_Resume;
    }
    makecurrent(w);
    // The name is tried before anything is recorded, so a mode that setmatrixmode rejects raises
    // 152 and leaves no entry.
    if (setmatrixmode(StrLoc(s), size_t(StrLen(s))) != Succeeded) {
        err_msg(152, &argv[first]);
        return A_Resume;
    }
    Tended<1> t;
    if (!make_record3d(Gl_Matrixmode, "MatrixMode", &t[0]))
        return A_Resume;
    // The record takes the argument itself, not s, because s may point into buf, which ends with
    // this call.
    BlkLoc(t[0])->record.fields[2] = argv[first];
    return append_result(w, t, argv);
}

/* The reals of a list given as the first value, or of all the values. */
static int value_reals(int nargs, dptr argv, int first, dptr result)
{
    // When the first value is a list, its elements are the numbers and any later arguments are not
    // looked at.
    if (argv[first].dword == D_List) {
        word n = BlkLoc(argv[first])->list.size;
        return list_to_realarray(&argv[first], result, 0, n, 0);
    }
    return list_to_realarray(&argv[first], result, 0, nargs - first + 1, 0);
}

// Appends an entry of name, code and one real array for both builtins below; matrix selects
// between multiplying the current matrix and replacing the normals.
static int real_entry(int nargs, dptr argv, const char *name, bool matrix)
{
    int first;
    dptr wf;
    struct wbinding *w = window3d(nargs, argv, &first, &wf);
    if (w == nullptr)
        return A_Resume;
    if (first > nargs) {
        err_msg(103, nullptr);
        return A_Resume;
    }
    Tended<2> t;
    // A matrix must have exactly 16 numbers, while normals may have any count here.
    if (value_reals(nargs, argv, first, &t[1]) != Succeeded ||
        (matrix && BlkLoc(t[1])->list.size != 16)) {
        err_msg(305, nullptr);
        return A_Resume;
    }
    if (create3Dlisthdr(&t[0], name, 3) != Succeeded || c_put(&t[0], &t[1]) == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    // The pointer is taken after the array has been put in the entry and is used up before
    // append_entry runs, so it is not held across another list operation.
    const double *v = BlkLoc(t[1])->list.listhead->realarray.a;
    word n = BlkLoc(t[1])->list.size;
    if (matrix) {
        makecurrent(w);
        // OpenGL reads the 16 numbers column by column, so a translation stands in the 13th to
        // 15th.
        gl.MultMatrixd(v);
    } else {
        // The context copies the numbers and does not depend on the entry's array afterwards.
        ctx_of(w)->normals.assign(v, v + n);
    }
    if (!append_entry(w, &t[0]))
        return A_Resume;
    argv[0] = t[0];
    return A_Continue;
}

int ZNormals(int nargs, dptr argv) { return real_entry(nargs, argv, "Normals", false); }
int ZMultMatrix(int nargs, dptr argv) { return real_entry(nargs, argv, "MultMatrix", true); }

/* ---- sections --------------------------------------------------------- */

int ZWSection(int nargs, dptr argv)
{
    int first;
    dptr wf;
    struct wbinding *w = window3d(nargs, argv, &first, &wf);
    if (w == nullptr)
        return A_Resume;
    // One value opens a section of that name and no value closes the innermost open one; more than
    // one fails without an error.
    int n = nargs - first + 1;
    if (n > 1)
        return A_Resume;
    struct ctx3d *c = ctx_of(w);
    Tended<1> t;
    if (n == 1) {
        if (!cnv_str(&argv[first], &argv[first])) {
            err_msg(103, &argv[first]);
            return A_Resume;
        }
        if (!make_record3d(Gl_Mark, "Mark", &t[0]))
            return A_Resume;
        struct b_record *r = &BlkLoc(t[0])->record;
        r->fields[2] = argv[first];
        MakeInt(0, &r->fields[3]);
        // A count of 0 is what marks the section as open: section_length walks back to the nearest
        // mark that still has it and fills in the length.
        MakeInt(0, &r->fields[4]);
        MakeInt(section_depth++, &r->fields[6]);
        c = ctx_of(w);
        word code = 0;
        // Only selection mode keeps the names. The code is the index of the name just added, so
        // the third name gets 2; otherwise the code stays 0.
        if (c->selectionmode) {
            thread_control(3);
            c->selnames.emplace_back(StrLoc(argv[first]), size_t(StrLen(argv[first])));
            code = word(c->selnames.size() - 1);
            thread_control(2);
        }
        MakeInt(code, &r->fields[5]);
        return append_result(w, t, argv);
    }
    // Must run before the end mark is appended, since it already counts that mark in selection
    // mode. Three solids in a section give a count of 3, or 4 with selection on.
    int rc = section_length(w);
    if (rc == 0)
        syserr("failed to find the section length");
    section_depth--;
    // Outside selection mode the count in the opening mark is the only trace of the close: no end
    // mark is recorded and the result is the integer 1.
    if (!c->selectionmode) {
        MakeInt(1, &argv[0]);
        return A_Continue;
    }
    if (!make_record3d(Gl_Endmark, "EndMark", &t[0]))
        return A_Resume;
    MakeInt(section_depth + 1, &BlkLoc(t[0])->record.fields[2]);
    return append_result(w, t, argv);
}

int ZWindowContents(int nargs, dptr argv)
{
    int first;
    dptr wf;
    struct wbinding *w = window3d(nargs, argv, &first, &wf);
    if (w == nullptr)
        return A_Resume;
    // This is the window's own list, not a copy, so changes to it change the scene. After an erase
    // the window has a new list, and one fetched earlier no longer belongs to it.
    argv[0] = w->state->displaylist;
    return A_Continue;
}
