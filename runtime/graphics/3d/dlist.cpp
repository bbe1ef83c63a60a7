/*
 * Display lists: the names and codes of their entries, the record types
 * the solids and transforms are kept in, the list entries of the other
 * operations, and the section marks of WSection.  A display list is a
 * list of the language, so a program reads and changes the scene with the
 * ordinary list and record operations and redraws it.
 */
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "runtime/builtin.h"
#include "runtime/exit.h"
#include "runtime/lookup.h"
#include "runtime/graphics/3d/gl3d_impl.h"
#include "runtime/graphics/wrecords.h"

namespace {
struct name_code {
    std::string_view name;
    int code;
};
/* Sorted by name in byte order; each code is 16 x opcode + the number of
   numeric fields the replay converts. */
constexpr name_code redraw3Dnames[] = {
    {"DrawCube", 20},      {"DrawCylinder", 38}, {"DrawDisk", 55},    {"DrawLine", 64},
    {"DrawPoint", 80},     {"DrawPolygon", 96},  {"DrawSegment", 112}, {"DrawSphere", 132},
    {"DrawString3d", 403}, {"DrawTorus", 149},   {"EndMark", 432},    {"Fg", 160},
    {"FillPolygon", 176},  {"Font3d", 384},      {"Identity", 192},   {"Mark", 416},
    {"MatrixMode", 208},   {"MeshMode", 448},    {"MultMatrix", 480}, {"Normals", 496},
    {"Pick", 464},         {"PopMatrix", 224},   {"PushMatrix", 240}, {"Rotate", 260},
    {"Scale", 275},        {"Texcoord", 304},    {"Texture", 288},    {"Translate", 323},
    {"dim", 336},          {"linewidth", 352},   {"normode", 512},    {"rings", 544},
    {"slices", 528},       {"texmode", 368},
};
static_assert(std::size(redraw3Dnames) == 34);
constexpr bool names_sorted()
{
    for (size_t i = 1; i < std::size(redraw3Dnames); i++)
        if (!(redraw3Dnames[i - 1].name < redraw3Dnames[i].name))
            return false;
    return true;
}
static_assert(names_sorted(), "redraw3Dnames must be sorted for the binary search");

struct rec_type {
    const char *name;
    std::array<const char *, 9> fields;
    int nfields;
};
constexpr rec_type rec_types[Gl_NTypes] = {
    {"gl_torus", {"name", "code", "x", "y", "z", "radius1", "radius2"}, 7},
    {"gl_cube", {"name", "code", "x", "y", "z", "length"}, 6},
    {"gl_sphere", {"name", "code", "x", "y", "z", "radius"}, 6},
    {"gl_cylinder", {"name", "code", "x", "y", "z", "height", "radius1", "radius2"}, 8},
    {"gl_disk", {"name", "code", "x", "y", "z", "radius1", "radius2", "angle1", "angle2"}, 9},
    {"gl_rotate", {"name", "code", "x", "y", "z", "angle"}, 6},
    {"gl_translate", {"name", "code", "x", "y", "z"}, 5},
    {"gl_scale", {"name", "code", "x", "y", "z"}, 5},
    {"gl_popmatrix", {"name", "code"}, 2},
    {"gl_pushmatrix", {"name", "code"}, 2},
    {"gl_identity", {"name", "code"}, 2},
    {"gl_matrixmode", {"name", "code", "mode"}, 3},
    {"gl_meshmode", {"name", "code", "mode"}, 3},
    {"gl_texture", {"name", "code", "texture_handle", "window_binding"}, 4},
    {"gl_font3d", {"name", "code", "font_ptr"}, 3},
    {"gl_drawstring3d", {"name", "code", "x", "y", "z", "str"}, 6},
    {"gl_endmark", {"name", "code", "section_name"}, 3},
    {"gl_mark", {"name", "code", "section_name", "skip", "count", "int_code", "depth"}, 7},
};
}

word section_depth = 1;

int redraw3D_code(const char *name, size_t len)
{
    std::string_view n(name, len);
    auto e = std::end(redraw3Dnames);
    auto i = std::lower_bound(std::begin(redraw3Dnames), e, n,
                              [](const name_code &r, std::string_view k) { return r.name < k; });
    return i != e && i->name == n ? i->code : -1;
}

static void literal(const char *s, dptr d)
{
    MakeStr(const_cast<char *>(s), word(std::strlen(s)), d);
}

/* Constructors are kept per process, like the cache dynrecord keeps. */
struct b_proc *rec_structor3d(int type)
{
    static struct b_proc *made[Gl_NTypes];
    if (type < 0 || type >= Gl_NTypes)
        return nullptr;
    if (made[type] == nullptr) {
        const rec_type &t = rec_types[type];
        descrip name, fields[9];
        literal(t.name, &name);
        for (int i = 0; i < t.nfields; i++)
            literal(t.fields[size_t(i)], &fields[i]);
        made[type] = dynrecord(&name, fields, t.nfields);
        if (made[type] == nullptr)
            syserr("failed to create opengl record constructor");
    }
    return made[type];
}

bool make_record3d(int type, const char *name, dptr result)
{
    int code = redraw3D_code(name, std::strlen(name));
    if (code < 0)
        return false;
    struct b_proc *bp = rec_structor3d(type);
    struct b_record *rp = alcrecd(rec_types[type].nfields, reinterpret_cast<union block *>(bp));
    if (rp == nullptr) {
        err_msg(0, nullptr);
        return false;
    }
    for (int i = 0; i < rec_types[type].nfields; i++)
        rp->fields[i] = nulldesc;
    literal(name, &rp->fields[0]);
    MakeInt(code, &rp->fields[1]);
    MakeDesc(D_Record, reinterpret_cast<union block *>(rp), result);
    return true;
}

int create3Dlisthdr(dptr result, const char *name, word room)
{
    int code = redraw3D_code(name, std::strlen(name));
    if (code < 0)
        return RunError;
    struct b_list *l = alclist(0, std::max<word>(room, 2));
    if (l == nullptr)
        return RunError;
    MakeDesc(D_List, reinterpret_cast<union block *>(l), result);
    descrip v;
    literal(name, &v);
    if (c_put(result, &v) == nullptr)
        return RunError;
    MakeInt(code, &v);
    if (c_put(result, &v) == nullptr)
        return RunError;
    return Succeeded;
}

int create_display_list(struct wbinding *w, word room)
{
    struct b_list *l = alclist(0, room);
    if (l == nullptr)
        return Failed;
    if (w->state != nullptr)
        MakeDesc(D_List, reinterpret_cast<union block *>(l), &w->state->displaylist);
    return Succeeded;
}

bool append_entry(struct wbinding *w, dptr entry)
{
    if (w->state == nullptr || w->state->displaylist.dword != D_List)
        return true;
    if (c_put(&w->state->displaylist, entry) == nullptr) {
        err_msg(0, nullptr);
        return false;
    }
    return true;
}

/* The code of a record entry: by its name, or by its code field when the
   name is one the table lacks (3D text is recorded as "DrawString"); -1
   when neither says. */
static int record_code(struct b_record *r)
{
    word nf = (r->blksize - word(offsetof(b_record, fields))) / word(sizeof(descrip));
    if (nf >= 1 && Qual(r->fields[0])) {
        int c = redraw3D_code(StrLoc(r->fields[0]), size_t(StrLen(r->fields[0])));
        if (c >= 0)
            return c;
    }
    if (nf >= 2 && r->fields[1].dword == D_Integer)
        return int(IntVal(r->fields[1]));
    return -1;
}

/*
 * Close the innermost open section: walk back from the last entry to the
 * first mark whose count is still 0.  The walk reads the element blocks
 * of the list itself and allocates nothing.
 */
int section_length(struct wbinding *w)
{
    struct wstate *ws = w->state;
    if (ws == nullptr || ws->displaylist.dword != D_List)
        return 0;
    struct b_list *lp = &BlkLoc(ws->displaylist)->list;
    if (lp->size == 0)
        return 0;
    if (lp->listtail == nullptr)
        return Failed;
    struct ctx3d *c = ctx_of(w);
    word passed = 0;
    for (union block *b = lp->listtail; b != nullptr && b->title == T_Lelem; b = b->lelem.listprev) {
        struct b_lelem *e = &b->lelem;
        for (word k = e->nused - 1; k >= 0; k--) {
            word s = e->first + k;
            if (s >= e->nslots)
                s -= e->nslots;
            descrip d = e->lslots[s];
            if (d.dword == D_Record) {
                struct b_record *r = &BlkLoc(d)->record;
                int code = record_code(r);
                if (code < 0)
                    return Failed;
                word nf = (r->blksize - word(offsetof(b_record, fields))) / word(sizeof(descrip));
                if (code == 416 && nf >= 5) {
                    word count;
                    if (!cnv_c_int(&r->fields[4], &count))
                        return Failed;
                    if (count == 0) {
                        MakeInt(passed + (c != nullptr && c->selectionmode ? 1 : 0), &r->fields[4]);
                        return Succeeded;
                    }
                }
            }
            passed++;
        }
    }
    return Succeeded;
}
