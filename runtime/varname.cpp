/*
 * Names of variables, for the builtin `name`, the monitor's variable events
 * and the arguments of pattern images.
 *
 * A plain variable is named by where its cell lies: among the globals, the
 * statics, or the argument and local slots of the current procedure.  A
 * variable of a procedure other than the current one therefore has no name
 * ("(temp)"): only the current frame's layout is known without walking the
 * stack.  Structure cells are named by structure and position, trapped
 * variables by what they trap.  Fixed texts are static; made names go to
 * the string region, so the routine keeps what it holds tended.
 */
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/alloc.h"
#include "runtime/coexpr.h"
#include "runtime/exit.h"
#include "runtime/valimage.h"
#include "runtime/interp.h"
#include "runtime/lookup.h"
#include "runtime/pstate.h"
#include "runtime/traceback.h"

static int fixed_name(const char *s, dptr result)
{
    MakeStr(const_cast<char *>(s), word(strlen(s)), result);
    return Succeeded;
}

static int no_name(const char *s, dptr result)
{
    fixed_name(s, result);
    return Failed;
}

/* A name of at most one line of formatted text, copied into the region. */
static int made_name(const char *text, dptr result)
{
    word n = word(strlen(text));
    char *p = alcstr(text, n);
    if (p == nullptr)
        return RunError;
    MakeStr(p, n, result);
    return Succeeded;
}

static descrip text_desc(const char *s)
{
    descrip d;
    MakeStr(const_cast<char *>(s), word(strlen(s)), &d);
    return d;
}

int table_subscript_name(union block *bp, dptr result)
{
    Tended<3> t;   /* the element, the key's image, the prefix */
    MakeDesc(bp->title == T_Tvtbl ? D_Tvtbl : D_Telem, bp, &t[0]);
    dptr key = bp->title == T_Tvtbl ? &bp->tvtbl.tref : &bp->telem.tref;
    if (value_image(key, &t[1]) != Succeeded)
        return RunError;
    bp = BlkLoc(t[0]);

    union block *owner;
    if (bp->title == T_Tvtbl) {
        owner = bp->tvtbl.clink;
    } else {
        owner = bp;
        while (owner->title == T_Telem)
            owner = owner->telem.clink;
    }
    if (owner->title == T_File) {
        descrip open = text_desc("dbmfile("), close = text_desc(")[");
        if (cat3_strings(&open, &owner->file.fname, &close, &t[2]) != Succeeded)
            return RunError;
    } else {
        char buf[48];
        snprintf(buf, sizeof buf, "table_%lld[", (long long)owner->table.id);
        if (made_name(buf, &t[2]) != Succeeded)
            return RunError;
    }
    descrip end = text_desc("]");
    return cat3_strings(&t[2], &t[1], &end, result);
}

/*
 * The keyword an integer or event keyword variable designates.  The
 * keyword builtin hands out the cells of other programs and other thread
 * states too, so every program and thread state is a place to look; the
 * running ones come first, as they are what nearly every variable names.
 */
static const char *program_cell_name(dptr cell, struct progstate *p, bool event)
{
    if (event) {
        if (cell == &p->eventsource) return "&eventsource";
        if (cell == &p->eventval) return "&eventvalue";
        if (cell == &p->eventcode) return "&eventcode";
        return nullptr;
    }
    if (cell == &p->k_trace) return "&trace";
    if (cell == &p->k_error) return "&error";
    if (cell == &p->k_col) return "&col";
    if (cell == &p->k_row) return "&row";
    if (cell == &p->k_x) return "&x";
    if (cell == &p->k_y) return "&y";
    if (cell == &p->k_interval) return "&interval";
    if (cell == &p->eventcount) return "&eventcount";
    return nullptr;
}

static const char *thread_cell_name(dptr cell, struct threadstate *ts)
{
    if (cell == &ts->k_random) return "&random";
    if (cell == &ts->k_errno) return "&errno";
    return nullptr;
}

static const char *keyword_cell_name(dptr var)
{
    dptr cell = var->vword.descptr;
    bool event = Type(*var) == T_Kywdevent;
    if (!event && cell == &k_dump) return "&dump";
    const char *name = program_cell_name(cell, curpstate, event);
    for (struct progstate *p = &rootpstate; name == nullptr && p != nullptr; p = p->next)
        name = program_cell_name(cell, p, event);
    if (name == nullptr && !event) {
        name = thread_cell_name(cell, get_curtstate());
        for (struct threadstate *ts = &roottstate; name == nullptr && ts != nullptr; ts = ts->next)
            name = thread_cell_name(cell, ts);
        for (struct progstate *p = &rootpstate; name == nullptr && p != nullptr; p = p->next)
            if (p->tstate != nullptr)
                name = thread_cell_name(cell, p->tstate);
    }
    if (name == nullptr)
        syserr(event ? "name: unknown event keyword variable" : "name: unknown integer keyword variable");
    return name;
}

/* s[i:j]: the name of s, then the bounds. */
static int substring_name(dptr var, dptr result)
{
    struct b_tvsubs *tv = &BlkLoc(*var)->tvsubs;
    word pos = tv->sspos, len = tv->sslen;
    Tended<2> t;
    t[0] = tv->ssvar;
    if (get_name(&t[0], &t[1]) == RunError)
        return RunError;
    char buf[64];
    snprintf(buf, sizeof buf, "[%lld:%lld]", (long long)pos, (long long)(pos + len));
    descrip bounds = text_desc(buf), none = emptystr;
    if (cat3_strings(&t[1], &bounds, &none, result) != Succeeded)
        return RunError;
    return Succeeded;
}

/* A cell of the globals, the statics, or the current procedure. */
static int plain_name(dptr cell, dptr result)
{
    struct progstate *p = curpstate;
    struct threadstate *ts = get_curtstate();
    if (cell >= p->globals && cell < p->eglobals) {
        *result = p->gnames[cell - p->globals];
        return 0;
    }
    dptr argp = ts->glbl_argp;
    struct b_proc *bp = argp != nullptr && argp[0].dword == D_Proc ? &BlkLoc(argp[0])->proc : nullptr;
    dptr params = argp != nullptr ? argp + 1 : nullptr, locals = nullptr;
    struct proc_frame *pf = ts->c != nullptr ? ts->c->pfp : nullptr;
    if (pf != nullptr)
        locals = pf->locals;
    struct native_frame nf;
    if (ts->c != nullptr && native_frames(ts->c)) {
        bp = native_frame_at(ts->c, 0, &nf) ? nf.proc : nullptr;
        params = nf.params;
        locals = nf.locals;
    }
    if (cell >= p->statics && cell < p->estatics) {
        /* A static of another procedure (variable hands those out by
           level) is named like that procedure's other variables. */
        word i = (cell - p->statics) - (bp != nullptr ? bp->fstatic : 0);
        if (bp == nullptr || bp->ndynam < 0 || i < 0 || i >= bp->nstatic)
            return no_name("(temp)", result);
        *result = bp->lnames[std::abs(bp->nparam) + bp->ndynam + i];
        return 1;
    }
    if (bp != nullptr) {
        word np = std::abs(bp->nparam);
        if (cell >= params && cell < params + np) {
            *result = bp->lnames[cell - params];
            return 2;
        }
        if (locals != nullptr && cell >= locals && cell < locals + bp->ndynam) {
            *result = bp->lnames[np + (cell - locals)];
            return 3;
        }
    }
    return no_name("(temp)", result);
}

/*
 * An element of a list, numbered in the whole list: its place in its own
 * element block (a ring buffer from `first`) plus the elements of every
 * block before it, found by walking back to the header.
 */
static int list_element_name(union block *bp, word off, dptr result)
{
    struct b_lelem *eb = &bp->lelem;
    word slot = (off - word(offsetof(b_lelem, lslots) / 8)) / 2;
    word pos = (slot - eb->first + eb->nslots) % eb->nslots + 1;
    union block *b = eb->listprev;
    while (b->title == T_Lelem) {
        pos += b->lelem.nused;
        b = b->lelem.listprev;
    }
    char buf[64];
    snprintf(buf, sizeof buf, "list_%lld[%lld]", (long long)b->list.id, (long long)pos);
    return made_name(buf, result);
}

static int record_field_name(union block *bp, word off, dptr result)
{
    struct b_record *rp = &bp->record;
    struct b_proc *c = &rp->recdesc->proc;
    word field = (off - word(offsetof(b_record, fields) / 8)) / 2;
    char buf[48];
    snprintf(buf, sizeof buf, "_%lld.", (long long)rp->id);
    Tended<1> head;
    descrip rec = text_desc("record "), serial = text_desc(buf);
    if (cat3_strings(&rec, &c->pname, &serial, &head[0]) != Succeeded)
        return RunError;
    descrip none = emptystr;
    /* The constructor block is static data: its names stay put. */
    return cat3_strings(&head[0], &c->lnames[field], &none, result);
}

int get_name(dptr var, dptr result)
{
    Tended<1> r;
    int code;
    if (Qual(*var) || !(var->dword & F_Variable)) {
        code = no_name("(non-variable)", &r[0]);
    } else if (Tvar(*var)) {
        switch (Type(*var)) {
        case T_Tvtbl: code = table_subscript_name(BlkLoc(*var), &r[0]); break;
        case T_Tvsubs: code = substring_name(var, &r[0]); break;
        case T_Kywdint:
        case T_Kywdevent: code = fixed_name(keyword_cell_name(var), &r[0]); break;
        case T_Kywdpos: code = fixed_name("&pos", &r[0]); break;
        case T_Kywdsubj: code = fixed_name("&subject", &r[0]); break;
        case T_Kywdwin: code = fixed_name("&window", &r[0]); break;
        case T_Kywdstr: code = fixed_name("&progname", &r[0]); break;
        default: code = no_name("(struct)", &r[0]); break;
        }
    } else if (Offset(*var) == 0) {
        code = plain_name(var->vword.descptr, &r[0]);
    } else {
        union block *bp = BlkLoc(*var);
        word off = Offset(*var);
        switch (bp->title) {
        case T_Lelem: code = list_element_name(bp, off, &r[0]); break;
        case T_Telem: code = table_subscript_name(bp, &r[0]); break;
        case T_Record: code = record_field_name(bp, off, &r[0]); break;
        default: code = no_name("(struct)", &r[0]); break;
        }
    }
    if (code != RunError)
        *result = r[0];
    return code;
}
