/*
 * The trace lines of procedure calls, returns, failures, suspensions and
 * resumptions, and of transfers between co-expressions.
 *
 * The position of a line is taken from the running co-expression's code
 * address as the caller left it: a call is traced just after the invoking
 * instruction, so its own address is used; every other event is traced
 * just after its 4-byte opcode was fetched, so the address less 4 lies in
 * the instruction that caused it.  The indentation is &level as it stands:
 * callers trace calls and resumptions before they raise it and returns,
 * failures and suspensions after they lower it, which indents each line by
 * the level of the procedure's caller.
 *
 * They never allocate: outimage writes straight to the stream.
 */
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "runtime/coexpr.h"
#include "runtime/errors.h"
#include "runtime/lookup.h"
#include "runtime/valimage.h"
#include "runtime/ipcpos.h"
#include "runtime/pstate.h"
#include "runtime/trace.h"

void trace_location_prefix(FILE *f, const char *fname, word line)
{
    if (line <= 0) {
        fputs("             :       ", f);
        return;
    }
    size_t n = strlen(fname);
    if (n > 13)
        fname += n - 13;
    fprintf(f, "%-13s: %4d  ", fname, int(line));
}

/* Prefix and indentation for the code address `ipc` of the running
   program. */
static void trace_head(const char *ipc)
{
    trace_location_prefix(stderr, ipc_file_name(ipc), ipc_line(ipc));
    for (int i = get_curtstate()->k_level; i > 0; i--)
        fputs("| ", stderr);
}

/* The name of a callee: procedure values by name, anything else (which a
   damaged frame could hold) by its image. */
static void trace_name(dptr callee)
{
    if (callee->dword == D_Proc && BlkLoc(*callee) != nullptr) {
        dptr name = &BlkLoc(*callee)->proc.pname;
        fwrite(StrLoc(*name), 1, size_t(StrLen(*name)), stderr);
    } else {
        outimage(stderr, callee, 0);
    }
}

static void trace_end()
{
    putc('\n', stderr);
    fflush(stderr);
}

static const char *event_ipc()
{
    return get_curtstate()->c->ipc - 4;
}

void ctrace(dptr callee, int nargs, dptr args)
{
    trace_head(get_curtstate()->c->ipc);
    trace_name(callee);
    putc('(', stderr);
    for (int i = 0; i < nargs; i++) {
        if (i > 0)
            putc(',', stderr);
        outimage(stderr, &args[i], 0);
    }
    putc(')', stderr);
    trace_end();
}

void rtrace(dptr callee, dptr value)
{
    trace_head(event_ipc());
    trace_name(callee);
    fputs(" returned ", stderr);
    outimage(stderr, value, 0);
    trace_end();
}

void failtrace(dptr callee)
{
    trace_head(event_ipc());
    trace_name(callee);
    fputs(" failed", stderr);
    trace_end();
}

void strace(dptr callee, dptr value)
{
    trace_head(event_ipc());
    trace_name(callee);
    fputs(" suspended ", stderr);
    outimage(stderr, value, 0);
    trace_end();
}

void atrace(dptr callee)
{
    trace_head(event_ipc());
    trace_name(callee);
    fputs(" resumed", stderr);
    trace_end();
}

/* A transfer may carry no value (a failure, or a first activation). */
static void transmitted(dptr value)
{
    if (value != nullptr)
        outimage(stderr, value, 0);
    else
        fputs("&null", stderr);
}

static void coexp_name(struct b_coexpr *ce)
{
    fprintf(stderr, "%s_%lld", (ce->status & Ts_Thread) ? "thread" : "co-expression", (long long)ce->id);
}

/*
 * A transfer names the procedure running in the co-expression that is
 * left, then both co-expressions.  &trace is lowered here, not by the
 * caller (see trace.h).
 */
void trace_coexp_transfer(struct b_coexpr *from, struct b_coexpr *to, int kind, dptr value)
{
    struct threadstate *ts = get_curtstate();
    struct progstate *p = curpstate;
    if (IntVal(p->k_trace) != INT64_MIN)
        MakeInt(IntVal(p->k_trace) - 1, &p->k_trace);
    /* Compiled code has no code address and no procedure in its argument
       vector: its run time gives the position, and its frame the
       procedure. */
    const char *file;
    word line;
    struct native_frame nf;
    if (native_frames(from) && err_site != nullptr && err_site->where(&file, &line) != 0) {
        trace_head(ts->c->ipc);
        if (native_frame_at(from, 0, &nf)) {
            descrip callee;
            MakeDesc(D_Proc, reinterpret_cast<union block *>(nf.proc), &callee);
            trace_name(&callee);
        }
    } else {
        trace_head(event_ipc());
        if (ts->glbl_argp != nullptr)
            trace_name(&ts->glbl_argp[0]);
    }
    fputs("; ", stderr);
    coexp_name(from);
    putc(' ', stderr);
    switch (kind) {
    case A_Coact:
        fputs(": ", stderr);
        transmitted(value);
        fputs(" @ ", stderr);
        break;
    case A_Coret:
        fputs("returned ", stderr);
        transmitted(value);
        fputs(" to ", stderr);
        break;
    case A_Cofail:
        fputs("failed to ", stderr);
        break;
    default:
        break;
    }
    coexp_name(to);
    trace_end();
}
