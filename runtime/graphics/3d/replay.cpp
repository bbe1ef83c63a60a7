/*
 * Drawing a 3D window from its display list, and picking: the same replay
 * run in OpenGL's selection mode around the pointer names the sections
 * under it.  The replay walks the list's element blocks in place and
 * dispatches on each entry's code; it allocates nothing, so the blocks
 * cannot move under it.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/builtin.h"
#include "runtime/graphics/3d/gl3d_impl.h"
#include "runtime/graphics/3d/gltable.h"
#include "runtime/graphics/3d/tex3d.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/graphics/wsystem.h"

namespace {
// SelectWords is the size of the selection buffer in GLuints, not bytes; a pick reporting more
// than MaxHits hits is rejected as a whole.
constexpr int SelectWords = 1024, MaxHits = 256;

// The field count is worked out from the block size, less the header before the fields, so
// optional trailing fields can be tested for before they are read.
word record_fields(const struct b_record *r)
{
    return (r->blksize - word(offsetof(b_record, fields))) / word(sizeof(descrip));
}

/* Element i (0-based) of a list, packed or not: false beyond its end. */
bool list_elem(struct b_list *lp, word i, dptr out)
{
    if (i < 0 || i >= lp->size)
        return false;
    // A null listtail marks a packed list, whose listhead is one block of raw integers or reals.
    // The element is wrapped in a descriptor here; other lists go through c_traverse.
    if (lp->listtail == nullptr) {
        union block *a = lp->listhead;
        if (a->title == T_Intarray)
            MakeInt(a->intarray.a[i], out);
        else
            MakeReal(a->realarray.a[i], out);
        return true;
    }
    return c_traverse(lp, out, i) != 0;
}

/* The reals of a list stored as a real array, or null. */
const double *real_list(dptr d, word *n)
{
    if (d->dword != D_List)
        return nullptr;
    struct b_list *lp = &BlkLoc(*d)->list;
    if (lp->listtail != nullptr || lp->listhead->title != T_Realarray)
        return nullptr;
    *n = lp->size;
    return lp->listhead->realarray.a;
}

void invalid_entry(dptr name)
{
    if (Qual(*name))
        std::fprintf(stderr, "invalid displaylist entry '%.*s'\n", int(StrLen(*name)), StrLoc(*name));
    else
        std::fprintf(stderr, "invalid displaylist entry '%s'\n", "(corrupted)");
}

struct replay_state {
    struct wbinding *w;
    struct ctx3d *c;
    // Entries still to be passed over; set by a section entry and counted down in
    // traversefunctionlist.
    word skip = 0;
};

// 1 only when a texture mode is set and coordinates are automatic, because the solids switch
// generation off and on again around their own coordinates.
int texturing(const ctx3d *c)
{
    return c->texmode != 0 && c->texcoordsauto ? 1 : 0;
}

// Names are pushed and popped only during the pick pass, and only while the list itself has
// selection mode on.
bool picking(const ctx3d *c)
{
    return c->selectionmode && c->selectionpass;
}

// Replays an entry stored as a record: field 0 is its name, field 1 its code, and its arguments
// start at field 2.
int replay_record(replay_state &rs, struct b_record *r)
{
    struct ctx3d *c = rs.c;
    word nf = record_fields(r);
    word code;
    if (nf < 2 || !cnv_c_int(&r->fields[1], &code) || code == -1)
        return Failed;
    // The low four bits of the code count the numeric arguments and the rest selects the
    // operation. A code of 20 is operation 1 with 4 numbers, so the record needs at least 6
    // fields. The count cannot exceed 15, the size of v.
    int n = int(code & 15);
    if (nf < 2 + n)
        return Failed;
    double v[15];
    for (int i = 0; i < n; i++)
        if (!cnv_c_dbl(&r->fields[2 + i], &v[i]))
            return Failed;
    int tex = texturing(c);
    switch (code / 16) {
    case 1:
        // The solids keep their position in v[0] to v[2] and their sizes after it, while the
        // functions take the sizes first, hence the reordering.
        cube(v[3], v[0], v[1], v[2], tex);
        break;
    case 2:
        cylinder(v[4], v[5], v[3], v[0], v[1], v[2], c->slices, c->rings, tex);
        break;
    case 3:
        disk(v[3], v[4], v[5], v[6], v[0], v[1], v[2], c->slices, c->rings, tex);
        break;
    case 8:
        sphere(v[3], v[0], v[1], v[2], c->slices, c->rings, tex);
        break;
    case 9:
        torus(v[3], v[4], v[0], v[1], v[2], c->slices, c->rings, tex);
        break;
    case 12:
        gl.LoadIdentity();
        break;
    case 13: {
        char buf[MaxCvtLen];
        descrip s;
        if (nf < 3 || !cnv_tstr(buf, &r->fields[2], &s))
            return Failed;
        setmatrixmode(StrLoc(s), size_t(StrLen(s)));
        break;
    }
    case 14:
        // Goes through the checked version, so a list that pops too often ends the replay with
        // Failed.
        if (popmatrix() != Succeeded)
            return Failed;
        break;
    case 15:
        if (pushmatrix() != Succeeded)
            return Failed;
        break;
    case 16:
        gl.Rotated(v[3], v[0], v[1], v[2]);
        break;
    case 17:
        gl.Scaled(v[0], v[1], v[2]);
        break;
    case 18: {
        word h;
        if (nf < 3 || !cnv_c_int(&r->fields[2], &h))
            return Failed;
        /* A handle a program set outside the table binds nothing. */
        if (tex_entry(rs.w, int(h)) == nullptr)
            break;
        bindtexture(rs.w, int(h));
        if (c->texmode != 0)
            gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, c->texmode);
        break;
    }
    case 20:
        gl.Translated(v[0], v[1], v[2]);
        break;
    case 24:
    case 25:
        break;
    case 26: {
        word count = 0;
        // Start of a section. If field 3 is 1 and field 4 is a nonzero count, that many following
        // entries are passed over and no name is pushed: a count of 3 drops the next three.
        if (nf >= 5 && r->fields[3].dword == D_Integer && IntVal(r->fields[3]) == 1 &&
            cnv_c_int(&r->fields[4], &count) && count != 0) {
            rs.skip = count;
        } else if (picking(c)) {
            // The id in field 5 is an index into selnames, which pick_strings turns back into
            // text. Without that field the id is 0.
            word id = 0;
            if (nf >= 6)
                cnv_c_int(&r->fields[5], &id);
            gl.PushName(GLuint(id));
        }
        break;
    }
    case 27:
        if (picking(c))
            gl.PopName();
        break;
    case 28: {
        word m;
        if (nf < 3 || !cnv_c_int(&r->fields[2], &m))
            return Failed;
        // Later polygon entries pass this number to gl.Begin as the primitive, so it follows the
        // numbering of GL's constants.
        c->meshmode = int(m);
        break;
    }
    default:
        invalid_entry(&r->fields[0]);
        return Failed;
    }
    return Succeeded;
}

// Draws one geometry entry. Element 2 must be a packed real array, because drawpoly reads the
// reals in place; other lists are reported on stdout and end the replay.
int draw_entry(replay_state &rs, struct b_list *lp, int kind, const char *what)
{
    descrip a;
    word n;
    const double *v = list_elem(lp, 2, &a) ? real_list(&a, &n) : nullptr;
    if (v == nullptr) {
        std::fprintf(stdout, "%s: NOT a real Array!!..\n", what);
        return Failed;
    }
    drawpoly(rs.w, v, n, kind, rs.c->dim);
    return Succeeded;
}

bool int_elem(struct b_list *lp, word i, word *out)
{
    descrip d;
    return list_elem(lp, i, &d) && cnv_c_int(&d, out);
}

// Replays an entry stored as a list: element 0 is its name, element 1 its code, and its arguments
// start at element 2. Lists shorter than two elements are ignored.
int replay_list(replay_state &rs, struct b_list *lp)
{
    struct ctx3d *c = rs.c;
    if (lp->size < 2)
        return Succeeded;
    descrip name, code;
    list_elem(lp, 0, &name);
    list_elem(lp, 1, &code);
    if (code.dword != D_Integer)
        return RunError;
    word x;
    // The low four bits are masked off before the choice, so 100 is handled as 96.
    switch (IntVal(code) & ~word(15)) {
    case 64:
        return lp->size >= 3 ? draw_entry(rs, lp, GL_LINE_STRIP, "REDRAW_LINE") : Succeeded;
    case 80:
        return draw_entry(rs, lp, GL_POINTS, "REDRAW_POINT");
    case 96:
        return draw_entry(rs, lp, c->meshmode, "REDRAW_POLYGON");
    case 112:
        return draw_entry(rs, lp, GL_LINES, "REDRAW_SEGMENT");
    case 176:
        return draw_entry(rs, lp, c->meshmode, "REDRAW_FILLPOLYGON");
    case 160: {
        descrip e, p;
        char buf[MaxCvtLen];
        word v[4];
        if (!list_elem(lp, 2, &e) || !cnv_tstr(buf, &e, &p))
            return Failed;
        // Elements 3 to 6 are the four integers that go with the string in element 2.
        for (int i = 0; i < 4; i++)
            if (!int_elem(lp, 3 + i, &v[i]))
                return Failed;
        determinematerial(rs.w, StrLoc(p), size_t(StrLen(p)), long(v[0]), long(v[1]), long(v[2]), long(v[3]));
        return Succeeded;
    }
    case 304: {
        if (!int_elem(lp, 2, &x))
            return Failed;
        // A nonzero flag turns on automatic coordinates and needs no array. Zero must be followed
        // by a real array in element 3.
        if (x != 0) {
            applyAutomaticTextureCoords(1);
            c->texcoordsauto = 1;
            return Succeeded;
        }
        descrip a;
        word n = 0;
        const double *v = list_elem(lp, 3, &a) ? real_list(&a, &n) : nullptr;
        if (v == nullptr) {
            std::fputs("traversefunctionlist/Texcoord: real array expected\n", stderr);
            return Failed;
        }
        applyAutomaticTextureCoords(0);
        c->texcoordsauto = 0;
        // Copied into the context, because later polygons use the coordinates after this entry has
        // been passed.
        c->texcoords.assign(v, v + n);
        return Succeeded;
    }
    case 368:
        if (!int_elem(lp, 2, &x))
            return Failed;
        /* The GL follows the entry even when the mode was set before the
           context could be made current. */
        apply_texmode(c, int(x));
        if (x != 0)
            gl.Enable(GL_TEXTURE_2D);
        else
            gl.Disable(GL_TEXTURE_2D);
        return Succeeded;
    case 336:
        // A dimension of 1 is accepted here, but drawpoly then draws nothing until another entry
        // changes it.
        if (!int_elem(lp, 2, &x) || x < 1 || x > 4)
            return Failed;
        c->dim = int(x);
        return Succeeded;
    case 352:
        if (!int_elem(lp, 2, &x))
            return Failed;
        c->linewidth = int(x);
        // The width is kept in both contexts as well as in GL, and redraw3D resets all three, so
        // they should change together.
        rs.w->context->linewidth = int(x);
        gl.LineWidth(GLfloat(x));
        return Succeeded;
    case 464:
        if (!int_elem(lp, 2, &x))
            return Failed;
        c->selectionmode = int(x);
        return Succeeded;
    case 480:
    case 496: {
        descrip a;
        word n = 0;
        const double *v = list_elem(lp, 2, &a) ? real_list(&a, &n) : nullptr;
        bool matrix = (IntVal(code) & ~word(15)) == 480;
        // A matrix entry needs exactly 16 reals, as gl.MultMatrixd reads that many. It multiplies
        // whichever stack the list last selected.
        if (v == nullptr || (matrix && n != 16)) {
            std::fputs(matrix ? "REDRAW_MULTMATRIX: NOT a real Array!!..\n" : "REDRAW_NORMALS: NOT a real Array!!..\n",
                       stdout);
            return Failed;
        }
        if (matrix)
            gl.MultMatrixd(v);
        else
            c->normals.assign(v, v + n);
        return Succeeded;
    }
    case 512:
        if (!int_elem(lp, 2, &x))
            return Failed;
        // Values other than 0 and 2 become 1, so a 7 is stored as 1.
        c->normode = x == 0 ? 0 : x == 2 ? 2 : 1;
        return Succeeded;
    case 528:
    case 544:
        if (!int_elem(lp, 2, &x))
            return Failed;
        // Counts of zero or less are ignored and the previous value stays, which keeps such a
        // count from reaching the divisions in torus.
        if (x > 0)
            ((IntVal(code) & ~word(15)) == 528 ? c->slices : c->rings) = int(x);
        return Succeeded;
    default:
        invalid_entry(&name);
        return Failed;
    }
}
}

// Runs the display list from the start and stops at the first entry that does not succeed,
// returning its code. Changes made by the entries before it remain in the context and in GL.
int traversefunctionlist(struct wbinding *w)
{
    struct wstate *ws = w->state;
    replay_state rs{w, ctx_of(w)};
    if (ws == nullptr || rs.c == nullptr || ws->displaylist.dword != D_List)
        return Succeeded;
    struct b_list *lp = &BlkLoc(ws->displaylist)->list;
    if (lp->size == 0)
        return Succeeded;
    // A packed list holds only numbers and so cannot contain entries.
    if (lp->listtail == nullptr)
        return Failed;
    // The title test ends the walk as soon as the chain leads to something other than an element
    // block.
    for (union block *b = lp->listhead; b != nullptr && b->title == T_Lelem; b = b->lelem.listnext) {
        struct b_lelem *e = &b->lelem;
        for (word k = 0; k < e->nused; k++) {
            word s = e->first + k;
            // The slots of a block form a ring: with 8 slots, first 6 and 4 used, the entries are
            // in slots 6, 7, 0 and 1.
            if (s >= e->nslots)
                s -= e->nslots;
            // The count carries over from one block to the next, and a skipped entry is not looked
            // at.
            if (rs.skip > 0) {
                rs.skip--;
                continue;
            }
            descrip d = e->lslots[s];
            int rc;
            if (d.dword == D_Record)
                rc = replay_record(rs, &BlkLoc(d)->record);
            else if (d.dword == D_List)
                rc = replay_list(rs, &BlkLoc(d)->list);
            else
                rc = Failed;
            if (rc != Succeeded)
                return rc;
        }
    }
    return Succeeded;
}

// gluLookAt takes eyedir as the point looked at, not as a direction from the eye. It multiplies
// the current matrix, so callers load the identity first.
static void look(const ctx3d *c)
{
    gl.LookAt(c->eyepos[0], c->eyepos[1], c->eyepos[2], c->eyedir[0], c->eyedir[1], c->eyedir[2], c->eyeup[0],
              c->eyeup[1], c->eyeup[2]);
}

// Multiplies the current projection matrix, so it must follow either the identity or the pick
// matrix.
static void frustum(struct wbinding *w)
{
    double hw, hh;
    gl_view_extent(w, w->state->width, w->state->height, &hw, &hh);
    gl.Frustum(-hw, hw, -hh, hh, 0.25, 50000);
}

/* Back to the model-view stack the redraw began with, whatever the list
   pushed or switched to, so leftovers never pile up from paint to paint. */
static void unwind(GLint depth)
{
    // The list may have ended in projection mode, so the mode is set before the depth is read and
    // matrices are popped.
    gl.MatrixMode(GL_MODELVIEW);
    GLint d = 0;
    gl.GetIntegerv(GL_MODELVIEW_STACK_DEPTH, &d);
    // Does nothing if the list already popped below the starting depth, and never pops the last
    // matrix.
    for (; d > depth && d > 1; d--)
        gl.PopMatrix();
}

struct hit {
    GLuint mindepth;
    // Index in the selection buffer where this hit's record begins.
    size_t at;
};

/* The names of the hits, nearest first, as the pick strings to queue. */
static void pick_strings(const ctx3d *c, const GLuint *buf, GLint hits, std::vector<std::string> *out)
{
    std::vector<hit> order;
    size_t i = 0;
    for (GLint h = 0; h < hits; h++) {
        if (i * sizeof(GLuint) > 4080 || i + 3 > size_t(SelectWords))
            break;
        // A hit record is the number of names, the least and greatest depth, then the names,
        // outermost first. A hit with 2 names takes 5 words, so the next one starts at i + 5.
        GLuint m = buf[i];
        if (i + 3 + m > size_t(SelectWords))
            break;
        order.push_back({buf[i + 1], i});
        i += 3 + m;
    }
    // The sort is stable, so hits of equal depth stay in the order in which GL reported them.
    std::stable_sort(order.begin(), order.end(), [](const hit &a, const hit &b) { return a.mindepth < b.mindepth; });
    for (const hit &h : order) {
        std::string s;
        GLuint m = buf[h.at];
        for (GLuint k = 0; k < m; k++) {
            GLuint idx = buf[h.at + 3 + k];
            // Ids without an entry in selnames are left out. The others are joined by dashes, so
            // nested sections "house" and "door" give "house-door"; a hit left with no text is
            // dropped.
            if (idx >= c->selnames.size())
                continue;
            if (!s.empty())
                s += '-';
            s += c->selnames[idx];
        }
        if (!s.empty())
            out->push_back(s);
    }
}

// Puts all picks on the event queue as one event, a list of strings. With no picks nothing is
// queued.
static int queue_picks(struct wstate *ws, const std::vector<std::string> &picks)
{
    if (picks.empty())
        return Succeeded;
    // Allocating a string can move blocks, so the list and the current string are reached through
    // tended descriptors and not through l.
    Tended<2> t;
    struct b_list *l = alclist(0, 8);
    if (l == nullptr)
        return Failed;
    MakeDesc(D_List, reinterpret_cast<union block *>(l), &t[0]);
    for (const std::string &s : picks) {
        char *p = alcstr(s.data(), word(s.size()));
        if (p == nullptr)
            return RunError;
        MakeStr(p, word(s.size()), &t[1]);
        if (c_put(&t[0], &t[1]) == nullptr)
            return Failed;
    }
    return c_put(&ws->eventqueue, &t[0]) == nullptr ? Failed : Succeeded;
}

// Replays the list either to paint the window or, when selectionpass is set, to find what lies
// under the pointer. Both share the resets that come first; only painting clears the buffers and
// swaps them.
int redraw3D(struct wbinding *w)
{
    struct wstate *ws = w->state;
    struct ctx3d *c = ctx_of(w);
    if (ws == nullptr || c == nullptr || !ws->glready)
        return Succeeded;
    /* Texture canvases drawn on since the last picture show now. */
    tex_upload_changed();
    if (!makecurrent(w))
        return Succeeded;
    ws->redrawpending = 0;
    // List entries change the line width and the dimension, so each replay starts from the same
    // values and not from what the last one left.
    c->linewidth = 1;
    w->context->linewidth = 1;
    gl.LineWidth(1);
    c->dim = 3;
    gl.MatrixMode(GL_MODELVIEW);
    GLint depth = 1;
    // Read before the push below, so that unwind also removes the matrix pushed here.
    gl.GetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    if (!c->selectionpass) {
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        gl.MatrixMode(GL_PROJECTION);
        gl.LoadIdentity();
        frustum(w);
        gl.MatrixMode(GL_MODELVIEW);
        gl.PushMatrix();
        gl.LoadIdentity();
        look(c);
        static const GLfloat ambient[] = {0.2f, 0.2f, 0.2f, 1}, diffuse[] = {0.8f, 0.8f, 0.8f, 1},
                             specular[] = {0, 0, 0, 1}, emission[] = {0, 0, 0, 1};
        gl.Materialfv(GL_FRONT, GL_AMBIENT, ambient);
        gl.Materialfv(GL_FRONT, GL_DIFFUSE, diffuse);
        gl.Materialfv(GL_FRONT, GL_SPECULAR, specular);
        gl.Materialfv(GL_FRONT, GL_EMISSION, emission);
        gl.Materialf(GL_FRONT, GL_SHININESS, 50);
        // An earlier replay may have ended with explicit coordinates. Going back to automatic ones
        // makes the entries before the first texture coordinate entry draw the same each time.
        if (!c->texcoordsauto) {
            gl.Enable(GL_TEXTURE_GEN_S);
            gl.Enable(GL_TEXTURE_GEN_T);
            c->texcoordsauto = 1;
        }
        int rc = traversefunctionlist(w);
        unwind(depth);
        // A replay that returns Failed leaves before the swap, so the partly drawn picture is not
        // shown.
        if (rc == Failed)
            return Failed;
        swapbuffers(w, 1);
        return Succeeded;
    }

    // GL writes to this buffer until selection mode ends, so it has to outlive the calls that fill
    // it.
    static GLuint selectbuf[SelectWords];
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    GLint vp[4] = {0, 0, 0, 0};
    gl.GetIntegerv(GL_VIEWPORT, vp);
    // GL counts y from the bottom and the pointer from the top: in a viewport 300 high, a pointer
    // at 40 becomes 260. The pick matrix narrows the view to 3 by 3 pixels and must come before
    // the frustum.
    gl.PickMatrix(ws->pointerx, vp[3] - ws->pointery, 3, 3, vp);
    frustum(w);
    gl.MatrixMode(GL_MODELVIEW);
    gl.PushMatrix();
    gl.LoadIdentity();
    look(c);
    // GL needs the buffer before it enters selection mode, and InitNames has an effect only once
    // in that mode.
    gl.SelectBuffer(SelectWords, selectbuf);
    gl.RenderMode(GL_SELECT);
    gl.InitNames();
    int rc = traversefunctionlist(w);
    // Leaving selection mode returns the number of hits, or a negative number if the buffer
    // overflowed, which is refused below.
    GLint hits = gl.RenderMode(GL_RENDER);
    unwind(depth);
    // Puts the ordinary projection back; otherwise the narrow pick view would stay in force.
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    frustum(w);
    gl.MatrixMode(GL_MODELVIEW);
    if (rc == Failed || hits < 0 || hits > MaxHits)
        return Failed;
    std::vector<std::string> picks;
    pick_strings(c, selectbuf, hits, &picks);
    return queue_picks(ws, picks);
}

// Several bindings can share one window state. The first that has a 3D context is used, and null
// means that there is none.
struct wbinding *binding_of_state(struct wstate *ws)
{
    for (struct wbinding *b = wbndngs; b != nullptr; b = b->next)
        if (b->state == ws && ctx_of(b) != nullptr)
            return b;
    return nullptr;
}

// Only marks the window. However many requests come in before gl3d_run_redraws, they lead to one
// paint.
void gl3d_want_redraw(struct wstate *ws)
{
    ws->redrawpending = 1;
}

void gl3d_run_redraws()
{
    tex_upload_changed();
    for (struct wstate *ws = wstates; ws != nullptr; ws = ws->next) {
        if (!ws->is3d || !ws->redrawpending)
            continue;
        // Cleared before the redraw, so a request made while it runs is not wiped out here
        // afterwards.
        ws->redrawpending = 0;
        struct wbinding *b = binding_of_state(ws);
        if (b != nullptr)
            redraw3D(b);
    }
}

void gl3d_resized(struct wstate *ws)
{
    struct wbinding *b = binding_of_state(ws);
    // The projection belongs to the current GL context, so this window's context must be made
    // current before it is changed.
    if (b == nullptr || !ws->glready || !makecurrent(b))
        return;
    apply_projection(b);
    gl3d_want_redraw(ws);
}

void gl3d_pressed(struct wstate *ws)
{
    struct wbinding *b = binding_of_state(ws);
    struct ctx3d *c = ctx_of(b);
    if (c == nullptr || !c->selectionenabled)
        return;
    // The flag sends redraw3D into its pick branch and lets picking() push names. It is cleared
    // straight after, so that the next redraw paints again.
    c->selectionpass = 1;
    redraw3D(b);
    c->selectionpass = 0;
}
