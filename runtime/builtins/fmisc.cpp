/*
 * Small builtins on single values and procedures: char, ord, seq,
 * fieldnames, function, proc, args and callout.
 *
 * seq, fieldnames and function are generators: they keep their state in C
 * locals and their operands in the argument vector, which survive the
 * suspension, and read every block again after a resumption.
 */
#include <cstring>

#include "common/opcodes.h"
#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/coexpr.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/interp.h"
#include "runtime/lookup.h"
#include "runtime/pstate.h"

int Zchar(dptr argv)
{
    word i;
    if (argv[1].dword == D_Integer) {
        i = IntVal(argv[1]);
    } else if (!cnv_c_int(&argv[1], &i)) {
        err_msg(101, &argv[1]);
        return A_Resume;
    }
    if (i < 0 || i > 255) {
        err_msg(205, &argv[1]);
        return A_Resume;
    }
    MakeStr(allchars + i, 1, &argv[0]);
    return A_Continue;
}

int Zord(dptr argv)
{
    char sbuf[MaxCvtLen];
    descrip s;
    if (!cnv_tstr(sbuf, &argv[1], &s)) {
        err_msg(103, &argv[1]);
        return A_Resume;
    }
    if (StrLen(s) != 1) {
        err_msg(205, &argv[1]);
        return A_Resume;
    }
    MakeInt(static_cast<unsigned char>(StrLoc(s)[0]), &argv[0]);
    return A_Continue;
}

/*
 * seq(i, j): i, i + j, i + 2j, ... without end.  It never makes a large
 * integer: the step that would leave the 64-bit range is error 203.  By
 * then the interpreter has long moved on from the call, so the record of
 * the current call is put back first, for the report to name seq.
 */
int Zseq(dptr argv)
{
    word i, j;
    if (!def_c_int(&argv[1], 1, &i)) {
        err_msg(101, &argv[1]);
        return A_Resume;
    }
    if (!def_c_int(&argv[2], 1, &j)) {
        err_msg(101, &argv[2]);
        return A_Resume;
    }
    if (j == 0) {
        err_msg_int(211, 0);
        return A_Resume;
    }
    for (;;) {
        MakeInt(i, &argv[0]);
        int rc = interp_slot(4, argv);
        if (rc != A_Resume)
            return rc;
        if (__builtin_add_overflow(i, j, &i)) {
            struct threadstate *ts = get_curtstate();
            ts->c->current_op = Op_Invoke;
            ts->op_args = argv;
            ts->op_nargs = 2;
            MakeDesc(D_Proc, reinterpret_cast<union block *>(&Bseq), &argv[0]);
            err_msg(203, nullptr);
            return A_Resume;
        }
    }
}

int Zfieldnames(dptr argv)
{
    if (argv[1].dword != D_Record) {
        err_msg(107, &argv[1]);
        return A_Resume;
    }
    for (word k = 0;; k++) {
        struct b_proc *c = &BlkLoc(argv[1])->record.recdesc->proc;
        if (k >= c->nparam)
            return A_Resume;
        argv[0] = c->lnames[k];
        int rc = interp_slot(4, argv);
        if (rc != A_Resume)
            return rc;
    }
}

int Zfunction(dptr argv)
{
    for (int k = 0; k < n_builtin_names; k++) {
        const char *name = builtin_names[k].name;
        MakeStr(const_cast<char *>(name), word(std::strlen(name)), &argv[0]);
        int rc = interp_slot(4, argv);
        if (rc != A_Resume)
            return rc;
    }
    return A_Resume;
}

/* The program a co-expression belongs to; the current one for &null. */
static struct progstate *program_of(dptr c)
{
    if (c->dword == D_Coexpr) {
        struct progstate *p = reinterpret_cast<struct b_coexpr *>(BlkLoc(*c))->program;
        return p != nullptr ? p : curpstate;
    }
    return curpstate;
}

/*
 * The procedure at a level of a co-expression's call chain: 0 the one
 * running in it, k the one k calls above that.  A chain ends at the
 * bootstrap, whose frame has no argument vector.
 */
static int proc_at_level(dptr argv, word level)
{
    struct b_coexpr *ce = reinterpret_cast<struct b_coexpr *>(BlkLoc(argv[1]));
    struct threadstate *ts = get_curtstate();
    struct proc_frame *pf;
    dptr argp;
    if (ce == ts->c) {
        pf = ce->pfp;
        argp = ts->glbl_argp;
    } else {
        pf = ce->pfp;
        argp = ce->es_argp;
    }
    if (level < 0)
        return A_Resume;
    if (native_frames(ce)) {
        struct native_frame nf;
        if (!native_frame_at(ce, level, &nf))
            return A_Resume;
        MakeDesc(D_Proc, reinterpret_cast<union block *>(nf.proc), &argv[0]);
        return A_Continue;
    }
    for (word k = 0; k < level; k++) {
        if (pf == nullptr)
            return A_Resume;
        argp = pf->argp;
        pf = pf->pfp;
    }
    if (argp == nullptr || argp[0].dword != D_Proc)
        return A_Resume;
    argv[0] = argp[0];
    return A_Continue;
}

int Zproc(dptr argv)
{
    word i;
    if (argv[1].dword == D_Coexpr) {
        if (!def_c_int(&argv[2], 1, &i)) {
            err_msg(101, &argv[2]);
            return A_Resume;
        }
        return proc_at_level(argv, i);
    }
    if (argv[1].dword == D_Proc) {
        if (argv[3].dword == D_Null) {
            argv[0] = argv[1];
            return A_Continue;
        }
        if (argv[3].dword != D_Coexpr) {
            err_msg(118, &argv[3]);
            return A_Resume;
        }
        /* Only a procedure whose code lies in C's program is C's; a
           compiled program's procedures are all its own C code. */
        struct progstate *p = program_of(&argv[3]);
        struct b_proc *bp = &BlkLoc(argv[1])->proc;
        const char *entry = bp->entryp.icode;
        bool own = p == native_program ? bp->ndynam >= 0 : entry >= p->code_base && entry < p->ecode;
        if (!own)
            return A_Resume;
        argv[0] = argv[1];
        return A_Continue;
    }
    /* The name stays tended: the count may convert through a large
       integer, which may collect and move the name's text. */
    char sbuf[MaxCvtLen];
    Tended<1> name;
    if (!cnv_tstr(sbuf, &argv[1], &name[0]))
        return A_Resume;
    if (!def_c_int(&argv[2], 1, &i)) {
        err_msg(101, &argv[2]);
        return A_Resume;
    }
    if (i < 0 || i > 3) {
        err_msg(205, &argv[2]);
        return A_Resume;
    }
    if (argv[3].dword != D_Null && argv[3].dword != D_Coexpr) {
        err_msg(118, &argv[3]);
        return A_Resume;
    }
    struct progstate *saved = curpstate;
    curpstate = program_of(&argv[3]);
    struct b_proc *bp = i == 0 ? find_builtin(&name[0], 0) : find_proc(&name[0], int(i));
    if (bp != nullptr && i == 0 && curpstate == native_program && native_builtin != nullptr)
        bp = native_builtin(bp);
    curpstate = saved;
    if (bp == nullptr)
        return A_Resume;
    MakeDesc(D_Proc, reinterpret_cast<union block *>(bp), &argv[0]);
    return A_Continue;
}

/*
 * args(x, i): of a procedure, its parameter count; of a co-expression,
 * the argument count (or the i-th argument) of the latest invocation in
 * that co-expression's program, which for the program running args is the
 * call of args itself.
 */
int Zargs(dptr argv)
{
    if (argv[1].dword == D_Proc) {
        MakeInt(BlkLoc(argv[1])->proc.nparam, &argv[0]);
        return A_Continue;
    }
    if (argv[1].dword != D_Coexpr) {
        err_msg(106, &argv[1]);
        return A_Resume;
    }
    struct progstate *p = program_of(&argv[1]);
    struct threadstate *ts = p == curpstate || p->tstate == nullptr ? get_curtstate() : p->tstate;
    if (argv[2].dword == D_Null) {
        MakeInt(ts->op_nargs, &argv[0]);
        return A_Continue;
    }
    if (!cnv_int(&argv[2], &argv[2])) {
        err_msg(101, &argv[2]);
        return A_Resume;
    }
    if (argv[2].dword != D_Integer || IntVal(argv[2]) < 1 || IntVal(argv[2]) > ts->op_nargs ||
        ts->op_args == nullptr)
        return A_Resume;
    argv[0] = ts->op_args[IntVal(argv[2])];
    return A_Continue;
}

/* External calls do not exist in this system. */
int Zcallout(int nargs, dptr)
{
    if (nargs == 0) {
        descrip n = nulldesc;
        err_msg(103, &n);
        return A_Resume;
    }
    err_msg(216, nullptr);
    return A_Resume;
}
