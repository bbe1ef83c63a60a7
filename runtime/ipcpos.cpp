/*
 * Source-position lookups.  The line table is sorted by code offset and
 * searched by halving; the file-name table has one entry per change of
 * source file and is scanned from its end.  An address outside the running
 * program's code has no position (line 0, file "?"): callers hand in
 * whatever address they have, including none.
 */
#include <cstdio>

#include "runtime/coexpr.h"
#include "runtime/exit.h"
#include "runtime/interp.h"
#include "runtime/ipcpos.h"
#include "runtime/pstate.h"

static bool in_code(const char *ipc, const struct progstate *p)
{
    return p->code_base != nullptr && ipc >= p->code_base && ipc < p->ecode;
}

/* The last entry whose offset is not above the address's (the first
   entry when the address lies before all of them). */
static const struct ipc_line *line_entry(const char *ipc, const struct progstate *p)
{
    if (!in_code(ipc, p) || p->ilines >= p->elines)
        return nullptr;
    word off = ipc - p->code_base;
    const struct ipc_line *base = p->ilines;
    word n = p->elines - p->ilines;
    while (n > 1) {
        word half = n / 2;
        if (off < base[half].ipc)
            n = half;
        else {
            base += half;
            n -= half;
        }
    }
    return base;
}

uint32_t ipc_line_info_in(const char *ipc, struct progstate *p)
{
    const struct ipc_line *e = line_entry(ipc, p);
    return e ? e->line : 0;
}

uint32_t ipc_line_info(const char *ipc) { return ipc_line_info_in(ipc, curpstate); }
word ipc_line(const char *ipc) { return ipc_line_info(ipc) & 0xffff; }
word ipc_line_in(const char *ipc, struct progstate *p) { return ipc_line_info_in(ipc, p) & 0xffff; }
word ipc_column(const char *ipc) { return static_cast<int32_t>(ipc_line_info(ipc)) >> 21; }
int ipc_syntax(const char *ipc) { return int((ipc_line_info(ipc) >> 16) & 31); }

int ipc_syntax_exact(const char *ipc)
{
    const struct ipc_line *e = line_entry(ipc, curpstate);
    if (e == nullptr || e->ipc != ipc - curpstate->code_base)
        return 0;
    return int((e->line >> 16) & 31);
}

const char *ipc_file_name_in(const char *ipc, struct progstate *p)
{
    if (!in_code(ipc, p))
        return "?";
    word off = ipc - p->code_base;
    for (const struct ipc_fname *e = p->efilenms; e-- > p->filenms;)
        if (e->ipc <= off)
            return p->string_space + e->fname;
    std::fputs("bad ipc/file name table\n", stderr);
    std::fflush(stderr);
    c_exit(1);
}

const char *ipc_file_name(const char *ipc) { return ipc_file_name_in(ipc, curpstate); }

/*
 * The code address at which call level `level` of a co-expression stands:
 * the return address of the frame made at that interpreter level.
 */
char *ipc_at_level(struct b_coexpr *ce, int level)
{
    struct threadstate *ts = ce->program != nullptr ? ce->program->tstate : nullptr;
    struct threadstate *me = get_curtstate();
    if (ts == nullptr)
        ts = me;
    struct proc_frame *pf = ts->k_current.vword.bptr == me->k_current.vword.bptr ? me->c->pfp : ce->pfp;
    if (level > ts->k_level)
        return nullptr;
    for (word n = level; n != 0; n--) {
        if (pf == nullptr)
            return nullptr;
        if (pf->ilevel == n)
            return pf->ipc;
        pf = pf->pfp;
    }
    return nullptr;
}
