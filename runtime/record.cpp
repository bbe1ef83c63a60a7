/*
 * Records: the shared entry of every record constructor and the field
 * reference r.f.
 *
 * The linker numbers every field name of the program and packs, for each
 * field number, a row of positions indexed by record number (the field
 * table, icode_header).  A reference to a field of a record type the linker
 * saw is one table lookup, whatever the number of record types that share
 * the name.  Constructors made at run time (dynrecord) and those of other
 * programs have no row in this program's table, so their fields are found
 * by comparing names; that is also the only way for a field number below
 * zero, which names a field that no record of the program declares.
 */
#include <cstring>

#include "runtime/alloc.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/interp.h"
#include "runtime/ipcpos.h"
#include "runtime/traceback.h"
#include "runtime/pstate.h"

/* Word offset of field i inside a record block, as the variable that
   designates the field carries it. */
static inline uword FieldWord(word i) { return uword(offsetof(b_record, fields) / 8 + 2 * i); }

static inline bool same_name(const descrip &a, const descrip &b)
{
    return StrLen(a) == StrLen(b) && (StrLen(a) == 0 || std::memcmp(StrLoc(a), StrLoc(b), size_t(StrLen(a))) == 0);
}

/*
 * The record constructor of every record type: argv[0] is its procedure
 * value.  Values beyond the field count are ignored, missing ones leave
 * &null.  The interpreter does not dereference the arguments of a
 * constructor made at run time (its static count, the record number, is
 * negative), so this is done here for all of them.
 */
int mkrec(int nargs, dptr argv)
{
    union block *con = BlkLoc(argv[0]);
    word n = con->proc.nparam;
    word given = nargs < n ? nargs : n;
    for (word k = given; k >= 1; k--)
        if (is_variable(argv[k]))
            deref(&argv[k], &argv[k]);

    struct b_record *rp = alcrecd(n, con);
    if (rp == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    /* The block is new and nothing allocates from here on: argv is read
       where the collection may have left it. */
    for (word k = 0; k < given; k++)
        rp->fields[k] = argv[k + 1];
    MakeDesc(D_Record, reinterpret_cast<union block *>(rp), &argv[0]);
    if (curpstate->eventmask.dword != D_Null)
        report_event(E_RecNew, &argv[0]);
    return A_Continue;
}

/* ------------------------------------------------------------ field table */

/* Field numbers with a row in the program's field table. */
static word table_field_count(const struct progstate *p)
{
    if (p->foffwidth <= 0)
        return 0;
    return word(reinterpret_cast<const unsigned char *>(p->bm) - p->focp) / p->foffwidth;
}

static bool in_records_area(const struct progstate *p, const void *c)
{
    const char *a = reinterpret_cast<const char *>(c);
    return p->records != nullptr && a > reinterpret_cast<const char *>(p->records) &&
           a < reinterpret_cast<const char *>(p->focp);
}

/*
 * The position of field f in record number recnum of program p, by the
 * packed table: -1 when the record has no such field.  Row offsets and
 * 1- and 2-byte entries are unsigned; an entry that is all ones marks an
 * unused slot, which the presence bitmap already rules out for a table the
 * linker wrote, and which is checked again so that a damaged table can
 * never designate a word outside the record.
 */
static word table_lookup(const struct progstate *p, word f, word recnum, word nfields)
{
    word nrec = p->records[0];
    if (f < 0 || f >= table_field_count(p) || recnum < 1 || recnum > nrec)
        return -1;
    word r = recnum - 1;
    const unsigned char *bmrow = reinterpret_cast<const unsigned char *>(p->bm) + f * ((nrec + 7) / 8);
    if (!(bmrow[r / 8] & (0x80 >> (r % 8))))
        return -1;
    word start;
    switch (p->foffwidth) {
    case 1: start = p->focp[f]; break;
    case 2: start = static_cast<uint16_t>(p->fosp[f]); break;
    default: start = p->fo[f]; break;
    }
    word e;
    switch (p->ftabwidth) {
    case 1: e = p->ftabcp[start + r]; if (e == 255) return -1; break;
    case 2: e = static_cast<uint16_t>(p->ftabsp[start + r]); if (e == 65535) return -1; break;
    default: e = p->ftabp[start + r]; break;
    }
    return e >= 0 && e < nfields ? e : -1;
}

/* The name of field number f of the current program; null when f names
   no field of it. */
static dptr field_name(word f)
{
    struct progstate *p = curpstate;
    dptr d = f >= 0 ? p->fnames + f : p->efnames + f;
    return d >= p->fnames && d < p->efnames ? d : nullptr;
}

static word name_lookup(const struct b_proc *c, word f)
{
    dptr name = field_name(f);
    if (name == nullptr)
        return -1;
    for (word k = 0; k < c->nparam; k++)
        if (same_name(c->lnames[k], *name))
            return k;
    return -1;
}

/*
 * The position of field f in records of constructor c.  Only a
 * constructor that lies in the current program's records area has a row
 * in its table; anything else (a constructor made at run time, or one of
 * another loaded program) is searched by name.
 */
static word find_field(const struct b_proc *c, word f)
{
    if (f < 0 || c->nstatic == -1 || !in_records_area(curpstate, c))
        return name_lookup(c, f);
    return table_lookup(curpstate, f, c->nstatic, c->nparam);
}

/*
 * r.f: argv[1] the record, argv[2] the field number.  The result is a
 * variable that designates the field inside the record block, so that an
 * assignment to r.f reaches the record.
 *
 * On an object of a class, a name that is not a field of the object is
 * looked up among its methods (the record in its second field): a method
 * that is itself a record yields a method record pairing it with the
 * object; a method procedure is left in argv[0] with the method mark and
 * the object (or its separately held self) in argv[1], one descriptor
 * above, where the following invocation takes it as the first argument.
 * ts->field_work tells the interpreter which descriptor holds the result.
 */
int operator_field(dptr argv)
{
    struct threadstate *ts = get_curtstate();
    ts->field_work = argv;
    if (is_variable(argv[1]))
        deref(&argv[1], &argv[1]);
    if (argv[1].dword != D_Record) {
        err_msg(107, &argv[1]);
        return A_Resume;
    }
    struct b_record *rec = &BlkLoc(argv[1])->record;
    struct b_proc *c = &rec->recdesc->proc;
    word f = IntVal(argv[2]);
    word i = find_field(c, f);

    if (i < 0) {
        if (c->ndynam != -3) {
            err_msg(207, &argv[1]);
            return A_Resume;
        }
        if (c->nparam < 2 || rec->fields[1].dword != D_Record) {
            err_msg(107, &argv[1]);
            return A_Resume;
        }
        struct b_record *m = &BlkLoc(rec->fields[1])->record;
        struct b_proc *mc = &m->recdesc->proc;
        word k = -1;
        if (f >= 0 && mc->nstatic != -1 && in_records_area(curpstate, mc))
            k = table_lookup(curpstate, f, mc->nstatic, mc->nparam);
        if (k < 0) {
            err_msg(207, &argv[1]);
            return A_Resume;
        }
        argv[0] = m->fields[k];
        if (argv[0].dword == D_Record) {
            /* argv[0] and argv[1] hold the method and the object while
               the method record is allocated. */
            struct b_record *mr = alcrecd(2, reinterpret_cast<union block *>(methodrec_proc));
            if (mr == nullptr) {
                err_msg(0, nullptr);
                return A_Resume;
            }
            mr->fields[0] = argv[1];
            mr->fields[1] = argv[0];
            MakeDesc(D_Record, reinterpret_cast<union block *>(mr), &argv[0]);
            return A_Continue;
        }
        argv[0].dword |= 64;
        if (c->nparam > 0 && StrLen(c->lnames[0]) == 3 && std::memcmp(StrLoc(c->lnames[0]), "__s", 3) == 0)
            argv[1] = rec->fields[0];
        /* The interpreter's stack then ends at argv[1]. */
        ts->field_work = &argv[1];
        return A_Continue;
    }

    if (curpstate->eventmask.dword != D_Null) {
        report_event(E_RecSubsc, &argv[1]);
        report_event_int(E_RecIndex, i + 1);
    }
    argv[0].dword = D_Var | FieldWord(i);
    argv[0].vword.bptr = BlkLoc(argv[1]);
    return A_Continue;
}
