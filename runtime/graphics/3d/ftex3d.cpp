/*
 * Texture and Texcoord: loading a texture from a file, an image string, a
 * window or an earlier texture record, optionally into an entry that
 * exists already, and setting the texture coordinates.  Both record what
 * they did in the window's display list.
 */
#include <cstring>

#include "runtime/builtin.h"
#include "runtime/filestat.h"
#include "runtime/lists.h"
#include "runtime/graphics/3d/gl3d_impl.h"
#include "runtime/graphics/3d/gltable.h"
#include "runtime/graphics/3d/tex3d.h"
#include "runtime/graphics/wrecords.h"

/* A record whose name field reads "Texture". */
static bool texture_named(dptr d)
{
    // Callers read fields 2 and 3 of a record that passes, which is why at least four fields are
    // required. The field count is worked out from the block size, so a short record of the
    // program's own is refused before its fields are touched.
    if (d->dword != D_Record)
        return false;
    struct b_record *r = &BlkLoc(*d)->record;
    char buf[MaxCvtLen];
    descrip s;
    word nf = (r->blksize - word(offsetof(struct b_record, fields))) / word(sizeof(descrip));
    // Strings carry a length and no terminator, so the length 7 is compared before the bytes.
    return nf >= 4 && cnv_tstr(buf, &r->fields[0], &s) && StrLen(s) == 7 && std::memcmp(StrLoc(s), "Texture", 7) == 0;
}

/* The source into entry index (count: a new entry), the record in t[0]
   completed and appended.  A_Continue or A_Resume. */
static int load_source(struct wbinding *w, dptr src, int index, Tended<2> &t, dptr argv)
{
    // A file source is copied from its window; anything else must convert to a string, which
    // settexture_record takes as a file name or an image.
    struct textable *tab = textab_of(w);
    struct ctx3d *c = ctx_of(w);
    if (tab == nullptr || c == nullptr)
        return A_Resume;
    if (src->dword == D_File) {
        struct b_file *f = &BlkLoc(*src)->file;
        if (!(f->status & Fs_Window)) {
            err_msg(140, src);
            return A_Resume;
        }
        struct wbinding *sw = static_cast<struct wbinding *>(f->fd.fp);
        // A window that is closed or destroyed raises 142, while a file that is no window has
        // raised 140 above.
        if (!(f->status & (Fs_Read | Fs_Write)) || sw == nullptr || sw->state == nullptr ||
            (sw->state->status.load() & Ws_Destroyed)) {
            err_msg(142, src);
            return A_Resume;
        }
        // An index equal to count stands for a new entry, and only then is room made in the table.
        bool fresh = index == tab->count;
        if (fresh && make_enough_texture_space(w) != Succeeded)
            return A_Resume;
        if (texwindow(w, sw, index) != Succeeded)
            return A_Resume;
        bindtexture(w, index);
        // The handle is written once the window's contents have been loaded, so a failed load
        // appends no record.
        MakeInt(index, &BlkLoc(t[0])->record.fields[2]);
        if (!append_entry(w, &t[0]))
            return A_Resume;
        argv[0] = t[0];
        return A_Continue;
    }
    // The converted string goes to t[1], which leaves the caller's argument as it was.
    if (!cnv_str(src, &t[1])) {
        err_msg(103, src);
        return A_Resume;
    }
    bool fresh = index == tab->count;
    // Here a new entry is asked for with -1, not with the index; an existing entry is passed by
    // its number.
    if (settexture_record(w, StrLoc(t[1]), long(StrLen(t[1])), &t[0], fresh ? -1 : index) != Succeeded)
        return A_Resume;
    argv[0] = t[0];
    return A_Continue;
}

// With one value, a texture record is bound again and any other source is loaded as a new entry.
// With two, the second names the existing entry to load into, by record or by number.
int ZTexture(int nargs, dptr argv)
{
    int first;
    dptr wf;
    struct wbinding *w = window3d(nargs, argv, &first, &wf);
    if (w == nullptr)
        return A_Resume;
    int n = nargs - first + 1;
    if (n <= 0) {
        err_msg(103, nullptr);
        return A_Resume;
    }
    Tended<2> t;
    if (!make_texture_record(wf, &t[0]))
        return A_Resume;
    struct textable *tab = textab_of(w);
    // The context must be current before the binding and loading below.
    if (tab == nullptr || !makecurrent(w))
        return A_Resume;
    dptr src = &argv[first];
    if (n == 1) {
        if (src->dword == D_Record) {
            if (!texture_named(src)) {
                err_msg(103, src);
                return A_Resume;
            }
            struct b_record *from = &BlkLoc(*src)->record;
            struct b_record *to = &BlkLoc(t[0])->record;
            // The new record takes over the handle and window of the earlier one, so both name the
            // same texture while the display list gets an entry of its own.
            to->fields[2] = from->fields[2];
            to->fields[3] = from->fields[3];
            word h;
            /* A handle outside the table is never bound. */
            if (!cnv_c_int(&to->fields[2], &h) || h < 0 || h >= tab->count)
                return A_Resume;
            bindtexture(w, int(h));
            if (!append_entry(w, &t[0]))
                return A_Resume;
            argv[0] = t[0];
            return A_Continue;
        }
        // Passing count as the index asks load_source for a new entry.
        return load_source(w, src, tab->count, t, argv);
    }
    dptr target = &argv[first + 1];
    word h;
    if (target->dword == D_Record) {
        if (!texture_named(target)) {
            err_msg(103, target);
            return A_Resume;
        }
        // A record whose handle is not an integer just fails; a plain value that is not one raises
        // 101.
        if (!cnv_c_int(&BlkLoc(*target)->record.fields[2], &h))
            return A_Resume;
    } else if (!cnv_c_int(target, &h)) {
        err_msg(101, target);
        return A_Resume;
    }
    // With three textures, 0 to 2 are accepted. An index of 3 must be refused here, since
    // load_source would take it for a new entry.
    if (h < 0 || h >= tab->count)
        return A_Resume;
    ctx_of(w)->textureindex = int(h);
    return load_source(w, src, int(h), t, argv);
}

int ZTexcoord(int nargs, dptr argv)
{
    int first;
    dptr wf;
    struct wbinding *w = window3d(nargs, argv, &first, &wf);
    if (w == nullptr)
        return A_Resume;
    int n = nargs - first + 1;
    if (n <= 0) {
        err_msg(103, nullptr);
        return A_Resume;
    }
    Tended<2> t;
    // The entry holds name, code, a flag and, for given coordinates, their array, which makes the
    // four places asked for. The flag is 1 for automatic coordinates and 0 for given ones.
    if (create3Dlisthdr(&t[0], "Texcoord", 4) != Succeeded)
        return A_Resume;
    struct ctx3d *c = ctx_of(w);
    descrip v;
    // A single value that is not a list can only be the word "auto"; another string fails without
    // an error.
    if (argv[first].dword != D_List && n == 1) {
        char buf[MaxCvtLen];
        descrip s;
        if (!cnv_tstr(buf, &argv[first], &s)) {
            err_msg(103, &argv[first]);
            return A_Resume;
        }
        if (StrLen(s) != 4 || std::memcmp(StrLoc(s), "auto", 4) != 0)
            return A_Resume;
        makecurrent(w);
        // Given coordinates are dropped when automatic ones take over, so the two are not in force
        // together.
        c->texcoords.clear();
        c->texcoordsauto = 1;
        applyAutomaticTextureCoords(1);
        MakeInt(1, &v);
        if (c_put(&t[0], &v) == nullptr || !append_entry(w, &t[0]))
            return A_Resume;
        argv[0] = t[0];
        return A_Continue;
    }
    makecurrent(w);
    applyAutomaticTextureCoords(0);
    MakeInt(0, &v);
    if (c_put(&t[0], &v) == nullptr)
        return A_Resume;
    c->texcoordsauto = 0;
    int rc = argv[first].dword == D_List
                 ? list_to_realarray(&argv[first], &t[1], 0, BlkLoc(argv[first])->list.size, 0)
                 : list_to_realarray(&argv[first], &t[1], 0, n, 0);
    if (rc != Succeeded) {
        err_msg(305, &argv[first]);
        return A_Resume;
    }
    c = ctx_of(w);
    struct b_list *lp = &BlkLoc(t[1])->list;
    // The context gets its own copy of the numbers and holds no pointer into the entry's array.
    c->texcoords.assign(lp->listhead->realarray.a, lp->listhead->realarray.a + lp->size);
    if (c_put(&t[0], &t[1]) == nullptr)
        return A_Resume;
    // Coordinates come in pairs, so an odd count such as 7 raises 154 and no entry is appended.
    if (lp->size % 2 != 0) {
        err_msg(154, nullptr);
        return A_Resume;
    }
    if (!append_entry(w, &t[0]))
        return A_Resume;
    argv[0] = t[0];
    return A_Continue;
}
