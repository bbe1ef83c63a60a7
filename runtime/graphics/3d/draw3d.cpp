/*
 * The 3D route of the 2D drawing builtins: on a 3D window their
 * coordinates become display-list entries of real arrays, dim numbers a
 * vertex, and text and fonts are recorded for the replay to pass over.
 */
#include <cstring>

#include "runtime/builtin.h"
#include "runtime/graphics/3d/gl3d_impl.h"
#include "runtime/graphics/3d/gltable.h"
#include "runtime/graphics/fdraw3d.h"
#include "runtime/graphics/wargs.h"
#include "runtime/graphics/wrecords.h"

namespace {
// The order is the index into rules, so a shape added here needs its row at the same place there.
enum shape { Line, Point, Polygon, Fill, Segment };
struct shape_rule {
    const char *name;
    // Used just for drawing at once; the display-list entry carries the name and its code but not
    // this mode.
    GLenum mode;
    int mindims;   /* the least number of vertices */
    int multiple;  /* the count is a multiple of this many vertices */
};
constexpr shape_rule rules[] = {
    {"DrawLine", GL_LINE_STRIP, 2, 1},   {"DrawPoint", GL_POINTS, 0, 1},     {"DrawPolygon", GL_LINE_LOOP, 3, 1},
    {"FillPolygon", GL_POLYGON, 3, 1},   {"DrawSegment", GL_LINES, 0, 2},
};
}

// Builds a three-element list of name, code and one real array, appends it to the display list and
// returns it. The five wrappers below differ only in the row of rules they pick.
static int draw_shape(shape k, struct wbinding *w, int nargs, dptr argv, int first, dptr result)
{
    const shape_rule &r = rules[k];
    struct ctx3d *c = ctx_of(w);
    Tended<2> t;
    if (create3Dlisthdr(&t[0], r.name, 3) != Succeeded)
        return A_Resume;
    bool is_list = first <= nargs && argv[first].dword == D_List;
    word m = is_list ? BlkLoc(argv[first])->list.size : nargs - first + 1;
    int d = c->dim;
    // With dim 3 a segment needs 3 x 2 = 6 numbers, so 12 make two segments and 9 raise error 146.
    // A polygon needs at least 3 x 3 = 9. Points and segments have a minimum of 0, so an empty
    // list passes.
    if (m < 0 || m % (d * r.multiple) != 0 || m < word(d) * r.mindims) {
        err_msg(146, nullptr);
        return A_Resume;
    }
    int rc = is_list ? list_to_realarray(&argv[first], &t[1], 0, m, 0)
                     : list_to_realarray(&argv[first], &t[1], 0, m, 0);
    if (rc != Succeeded) {
        err_msg(305, first <= nargs ? &argv[first] : nullptr);
        return A_Resume;
    }
    if (c_put(&t[0], &t[1]) == nullptr || !append_entry(w, &t[0])) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    if (c->immediate) {
        // The array is reached again through t[1] after the entry has been stored, so no raw
        // pointer into it is held across the list calls.
        drawpoly(w, BlkLoc(t[1])->list.listhead->realarray.a, m, int(r.mode), d);
        gl3d_want_redraw(w->state);
    }
    if (k != Fill)
        gl3d_want_redraw(w->state);
    *result = t[0];
    return A_Continue;
}

int gl_drawline3d(struct wbinding *w, int nargs, dptr argv, int first, dptr result)
{
    return draw_shape(Line, w, nargs, argv, first, result);
}
int gl_drawpoint3d(struct wbinding *w, int nargs, dptr argv, int first, dptr result)
{
    return draw_shape(Point, w, nargs, argv, first, result);
}
int gl_drawpolygon3d(struct wbinding *w, int nargs, dptr argv, int first, dptr result)
{
    return draw_shape(Polygon, w, nargs, argv, first, result);
}
int gl_fillpolygon3d(struct wbinding *w, int nargs, dptr argv, int first, dptr result)
{
    return draw_shape(Fill, w, nargs, argv, first, result);
}
int gl_drawsegment3d(struct wbinding *w, int nargs, dptr argv, int first, dptr result)
{
    return draw_shape(Segment, w, nargs, argv, first, result);
}

/* Text is not rendered in 3D: the record keeps it for programs that read
   the display list, under the name its builtin has. */
int gl_drawstring3d(struct wbinding *w, int nargs, dptr argv, int first, dptr result)
{
    // Fewer than three coordinates fail without an error, while three coordinates with no text
    // after them raise 103 below.
    if (nargs - first + 1 < 3)
        return A_Resume;
    for (int i = 0; i < 3; i++) {
        double x;
        // The conversion is only a check: x is dropped, and the record gets the arguments
        // themselves.
        if (!cnv_c_dbl(&argv[first + i], &x)) {
            err_msg(102, &argv[first + i]);
            return A_Resume;
        }
    }
    if (first + 3 > nargs || !cnv_str(&argv[first + 3], &argv[first + 3])) {
        err_msg(103, first + 3 <= nargs ? &argv[first + 3] : nullptr);
        return A_Resume;
    }
    Tended<1> t;
    if (!make_record3d(Gl_Drawstring3d, "DrawString3d", &t[0]))
        return A_Resume;
    struct b_record *r = &BlkLoc(t[0])->record;
    // The record is made as "DrawString3d" because make_record3d refuses a name the table lacks.
    // The visible name is replaced afterwards, and record_code then finds 403 in the code field.
    MakeStr(const_cast<char *>("DrawString"), 10, &r->fields[0]);
    for (int i = 0; i < 4; i++)
        r->fields[2 + i] = argv[first + i];
    if (!append_entry(w, &t[0]))
        return A_Resume;
    gl3d_want_redraw(w->state);
    *result = t[0];
    return A_Continue;
}

// Replaces the window's list with an empty one. Section codes are indexes into selnames, so the
// names are cleared with the marks that used them.
int gl_erasearea3d(struct wbinding *w, dptr result)
{
    if (create_display_list(w, 40000) != Succeeded) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    struct ctx3d *c = ctx_of(w);
    c->selnames.clear();
    // If the context cannot be made current, the screen is left alone, but the list is already new
    // and the call still succeeds.
    if (makecurrent(w)) {
        // The lowest byte is the first component: 0xFF8040 gives 64, 128, 255.
        uint32_t bg = w->context->bg;
        erasetocolor(int(bg & 0xFF), int((bg >> 8) & 0xFF), int((bg >> 16) & 0xFF));
        swapbuffers(w, 0);
    }
    return A_Continue;
}

int gl_font3d(struct wbinding *w, dptr result)
{
    Tended<1> t;
    if (!make_record3d(Gl_Font3d, "Font3d", &t[0]))
        return A_Resume;
    // make_record3d leaves this field null; the entry holds the integer 0 instead, and no font is
    // loaded.
    MakeInt(0, &BlkLoc(t[0])->record.fields[2]);
    if (!append_entry(w, &t[0]))
        return A_Resume;
    *result = t[0];
    return A_Continue;
}

/* The 2D drawing builtins reach the functions above through their route. */
static int route3d(enum draw3d_builtin which, int nargs, dptr argv, const struct wargs *a)
{
    switch (which) {
    case D3_DrawLine: return gl_drawline3d(a->w, nargs, argv, a->first, &argv[0]);
    case D3_DrawPolygon: return gl_drawpolygon3d(a->w, nargs, argv, a->first, &argv[0]);
    case D3_DrawPoint: return gl_drawpoint3d(a->w, nargs, argv, a->first, &argv[0]);
    case D3_DrawSegment: return gl_drawsegment3d(a->w, nargs, argv, a->first, &argv[0]);
    case D3_FillPolygon: return gl_fillpolygon3d(a->w, nargs, argv, a->first, &argv[0]);
    case D3_DrawString: return gl_drawstring3d(a->w, nargs, argv, a->first, &argv[0]);
    case D3_EraseArea:
        // The window is the result, and it must be set here because gl_erasearea3d never writes
        // through its result pointer.
        argv[0] = *a->file;
        return gl_erasearea3d(a->w, &argv[0]);
    // Rectangles have no 3D form, so they leave the switch and fail.
    case D3_DrawRectangle:
    case D3_FillRectangle:
        break;
    }
    return A_Resume;
}

// The constructor of this static object installs the route during static initialization; no other
// call is needed.
static const struct route3d_filler {
    route3d_filler() { draw3d_route = route3d; }
} fill_route3d;
