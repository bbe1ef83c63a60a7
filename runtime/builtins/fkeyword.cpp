/*
 * keyword(s, C, i): a keyword as another co-expression, or the program it
 * belongs to, sees it.
 *
 * Program-wide keywords come from the program state P of C's program,
 * per-thread keywords from the thread state T that C last ran on (or P's
 * first one when C has never run).  A keyword that is a variable is handed
 * out as the same kind of trapped variable the keyword itself makes, over
 * P's or T's cell: those cells live as long as their program or thread,
 * unlike a frame, so the variable never outlives what it names.
 *
 * The generators compute all their figures before the first suspension,
 * so that nothing is read from P or T after control has left the builtin.
 */
#include <cstring>

#include "common/sysinfo.h"
#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/coexpr.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/interp.h"
#include "runtime/ipcpos.h"
#include "runtime/keyword.h"
#include "runtime/lookup.h"
#include "runtime/progvars.h"
#include "runtime/pstate.h"
#include "runtime/trace.h"

namespace {

/* The names keyword answers, as one enumeration and one table. */
#define KEYWORD_NAMES(X)                                                                        \
    X(allocated) X(tallocated) X(collections) X(column) X(syntax) X(line) X(file) X(current)   \
    X(source) X(main) X(error) X(trace) X(progname) X(window) X(col) X(row) X(x) X(y)          \
    X(interval) X(control) X(shift) X(meta) X(errornumber) X(errortext) X(errorvalue)          \
    X(patindex) X(level) X(pos) X(subject) X(random) X(errout) X(input) X(output)              \
    X(eventcode) X(eventcount) X(eventsource) X(eventvalue) X(regions) X(storage) X(time)

enum class Kw {
#define AS_ENUM(n) n,
    KEYWORD_NAMES(AS_ENUM)
#undef AS_ENUM
};

struct kw_name {
    const char *name;
    Kw kw;
};

constexpr kw_name kw_names[] = {
#define AS_ROW(n) {#n, Kw::n},
    KEYWORD_NAMES(AS_ROW)
#undef AS_ROW
};

bool lookup_name(const char *s, size_t n, Kw *kw)
{
    for (const kw_name &k : kw_names)
        if (std::strlen(k.name) == n && std::memcmp(k.name, s, n) == 0) {
            *kw = k.kw;
            return true;
        }
    return false;
}

bool code_in(const char *ipc, const struct progstate *p)
{
    return p->code_base != nullptr && ipc >= p->code_base && ipc < p->ecode;
}

/*
 * The co-expression that stands for a procedure: one of the program whose
 * code holds the procedure's entry.  A monitor asking about a procedure of
 * the program it watches means the co-expression that sent the event; in
 * the running program, the running co-expression; otherwise the main
 * co-expression of whichever loaded program holds it.
 */
struct b_coexpr *coexpr_of_code(const char *entry)
{
    struct progstate *cur = curpstate;
    if (cur->eventsource.dword == D_Coexpr) {
        struct b_coexpr *src = coexp_of(cur->eventsource);
        if (src->program != nullptr && code_in(entry, src->program))
            return src;
    }
    if (code_in(entry, cur))
        return get_curtstate()->c;
    for (struct progstate *p = &rootpstate; p != nullptr; p = p->next)
        if (code_in(entry, p) && p->mainhead != nullptr)
            return p->mainhead;
    return nullptr;
}

/* The call position of the procedure at level i (i >= 1): inside the
   invoking instruction that the frame of level i - 1 returns after, as
   the traceback shows calls.  Null when the chain is shorter. */
const char *position_at_level(struct b_coexpr *ce, word level)
{
    struct proc_frame *pf, *inner;
    dptr argp;
    if (!frame_at_level(ce, level, &pf, &argp) || !frame_at_level(ce, level - 1, &inner, &argp))
        return nullptr;
    return inner->ipc != nullptr ? inner->ipc - 12 : nullptr;
}

int variable_of(uword type, dptr cell, dptr result)
{
    result->dword = D_Tvar | type;
    result->vword.descptr = cell;
    return A_Continue;
}

int file_value(struct b_file *f, dptr result)
{
    MakeDesc(D_File, reinterpret_cast<union block *>(f), result);
    return A_Continue;
}

/* Suspend each of the n integers but the last, which is the final result. */
int generate_ints(dptr argv, const word *vals, int n)
{
    for (int i = 0; i < n - 1; i++) {
        MakeInt(vals[i], &argv[0]);
        int sig = interp_slot(G_Func, argv);
        if (sig != A_Resume)
            return sig;
    }
    MakeInt(vals[n - 1], &argv[0]);
    return A_Continue;
}

int string_result(const char *s, dptr result)
{
    MakeStr(const_cast<char *>(s), word(std::strlen(s)), result);
    return A_Continue;
}

word region_used(const struct region *r)
{
    return r != nullptr ? r->free - r->base : 0;
}

}  // namespace

int Zkeyword(dptr argv)
{
    if (!cnv_str(&argv[1], &argv[1])) {
        err_msg(103, &argv[1]);
        return A_Resume;
    }
    struct threadstate *ts = get_curtstate();
    struct b_coexpr *ce;
    struct b_proc *proc = nullptr;
    if (argv[2].dword == D_Null) {
        ce = ts->c;
    } else if (argv[2].dword == D_Coexpr) {
        ce = coexp_of(argv[2]);
    } else if (argv[2].dword == D_Proc) {
        proc = &BlkLoc(argv[2])->proc;
        if (proc->ndynam < 0)
            return A_Resume;   /* builtins and record constructors have no code */
        /* A compiled program's procedures are C code of its own. */
        ce = curpstate == native_program ? ts->c : coexpr_of_code(proc->entryp.icode);
        if (ce == nullptr) {
            err_msg(118, &argv[2]);
            return A_Resume;
        }
    } else {
        err_msg(118, &argv[2]);
        return A_Resume;
    }
    word level;
    if (!level_arg(&argv[3], &level))
        return A_Resume;
    /* The name's text only now: the level may convert through a large
       integer, which may collect and move it. */
    const char *s = StrLoc(argv[1]);
    size_t n = size_t(StrLen(argv[1]));
    if (n > 0 && s[0] == '&')
        s++, n--;
    Kw kw;
    if (!lookup_name(s, n, &kw)) {
        err_msg(205, &argv[1]);
        return A_Resume;
    }

    struct progstate *p = ce->program != nullptr ? ce->program : curpstate;
    struct threadstate *t = ce->tstate != nullptr ? ce->tstate : p->tstate;
    if (t == nullptr)
        t = ts;

    switch (kw) {
    case Kw::allocated: {
        word strs, blks;
        allocation_totals(p, &strs, &blks);
        const word v[] = {strs + blks, 0, strs, blks};
        return generate_ints(argv, v, 4);
    }
    case Kw::tallocated: {
        word strs = region_used(t->stringregion), blks = region_used(t->blockregion);
        const word v[] = {strs + blks, strs, blks};
        return generate_ints(argv, v, 3);
    }
    case Kw::collections: {
        const word v[] = {p->colltot, p->collstat, p->collstr, p->collblk};
        return generate_ints(argv, v, 4);
    }
    case Kw::regions:
    case Kw::storage: {
        bool used = kw == Kw::storage;
        struct region *sr = t->stringregion != nullptr ? t->stringregion : p->stringregion;
        struct region *br = t->blockregion != nullptr ? t->blockregion : p->blockregion;
        const word v[] = {0, region_sum(sr, used, MtxStringRegions), region_sum(br, used, MtxBlockRegions)};
        return generate_ints(argv, v, 3);
    }

    case Kw::column:
    case Kw::syntax: {
        uint32_t info = ipc_line_info_in(ce->ipc, p);
        if (kw == Kw::syntax) {
            MakeInt(word((info >> 16) & 31), &argv[0]);
            return A_Continue;
        }
        word col = static_cast<int32_t>(info) >> 21;
        if (col == 0)
            col = static_cast<int32_t>(ipc_line_info_in(ce->fail_ipc, p)) >> 21;
        MakeInt(col, &argv[0]);
        return A_Continue;
    }
    case Kw::line: {
        word line;
        struct native_frame nf;
        if (native_frames(ce)) {
            /* Compiled code keeps no procedure's entry position, and a
               level's position only in the frames that debugging gives. */
            bool found = proc == nullptr && native_frame_at(ce, level, &nf);
            if (!found && (proc != nullptr || level > 0))
                return A_Resume;
            line = found ? nf.line : 0;
        } else if (proc != nullptr) {
            line = ipc_line_in(proc->entryp.icode, p);
            if (line == 0)
                return A_Resume;
        } else if (level > 0) {
            const char *at = position_at_level(ce, level);
            if (at == nullptr)
                return A_Resume;
            line = ipc_line_in(at, p);
        } else {
            line = ipc_line_in(ce->ipc, p);
            if (line == 0)
                line = ipc_line_in(ce->fail_ipc, p);
        }
        MakeInt(line, &argv[0]);
        return A_Continue;
    }
    case Kw::file: {
        const char *at;
        struct native_frame nf;
        if (native_frames(ce)) {
            if (proc != nullptr || !native_frame_at(ce, level, &nf) || nf.file[0] == '\0')
                return A_Resume;
            return string_result(nf.file, &argv[0]);
        }
        if (proc != nullptr)
            at = proc->entryp.icode;
        else if (level > 0) {
            at = position_at_level(ce, level);
            if (at == nullptr)
                return A_Resume;
        } else
            at = ce->ipc;
        const char *name = ipc_file_name_in(at, p);
        if (std::strcmp(name, "?") == 0)
            return A_Resume;
        return string_result(name, &argv[0]);
    }

    case Kw::current:
        argv[0] = t->k_current;
        return A_Continue;
    case Kw::source: {
        struct b_coexpr *running = t->c != nullptr ? t->c : ce;
        MakeDesc(D_Coexpr, reinterpret_cast<union block *>(top_activator(running)), &argv[0]);
        return A_Continue;
    }
    case Kw::main:
        argv[0] = p->k_main;
        return A_Continue;

    case Kw::error: return variable_of(T_Kywdint, &p->k_error, &argv[0]);
    case Kw::trace: return variable_of(T_Kywdint, &p->k_trace, &argv[0]);
    case Kw::progname: return variable_of(T_Kywdstr, &p->k_progname, &argv[0]);
    case Kw::window: return variable_of(T_Kywdwin, &p->k_window, &argv[0]);
    case Kw::col: return variable_of(T_Kywdint, &p->k_col, &argv[0]);
    case Kw::row: return variable_of(T_Kywdint, &p->k_row, &argv[0]);
    case Kw::x: return variable_of(T_Kywdint, &p->k_x, &argv[0]);
    case Kw::y: return variable_of(T_Kywdint, &p->k_y, &argv[0]);
    case Kw::interval: return variable_of(T_Kywdint, &p->k_interval, &argv[0]);
    case Kw::control:
    case Kw::shift:
    case Kw::meta: {
        word flag = kw == Kw::control ? p->xmod_control : kw == Kw::shift ? p->xmod_shift : p->xmod_meta;
        if (flag == 0)
            return A_Resume;
        argv[0] = nulldesc;
        return A_Continue;
    }

    case Kw::errornumber:
        MakeInt(t->k_errornumber, &argv[0]);
        return A_Continue;
    case Kw::errortext:
        argv[0] = t->k_errortext;
        return A_Continue;
    case Kw::errorvalue:
        argv[0] = t->k_errorvalue;
        return A_Continue;
    case Kw::patindex:
        MakeInt(t->pat_cursor, &argv[0]);
        return A_Continue;
    case Kw::level:
        MakeInt(t->k_level, &argv[0]);
        return A_Continue;
    case Kw::pos: return variable_of(T_Kywdpos, &t->k_pos, &argv[0]);
    case Kw::subject: return variable_of(T_Kywdsubj, &t->k_subject, &argv[0]);
    case Kw::random: return variable_of(T_Kywdint, &t->k_random, &argv[0]);

    case Kw::errout: return file_value(&p->K_errout, &argv[0]);
    case Kw::input: return file_value(&p->K_input, &argv[0]);
    case Kw::output: return file_value(&p->K_output, &argv[0]);

    case Kw::eventcode: return variable_of(T_Kywdevent, &p->eventcode, &argv[0]);
    case Kw::eventcount: return variable_of(T_Kywdint, &p->eventcount, &argv[0]);
    case Kw::eventsource: return variable_of(T_Kywdevent, &p->eventsource, &argv[0]);
    case Kw::eventvalue: return variable_of(T_Kywdevent, &p->eventval, &argv[0]);

    case Kw::time:
        MakeInt(word(elapsed_millis()) - p->start_time, &argv[0]);
        return A_Continue;
    }
    return A_Resume;
}
