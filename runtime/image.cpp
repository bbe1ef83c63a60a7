/*
 * Shortened images written straight to a stream, for diagnostics: the
 * offending value of an error report, the traceback and trace lines.
 *
 * These run while an error is being reported, possibly with the regions
 * exhausted, so nothing here allocates (apart from the digits of a large
 * integer small enough to print in full) and nothing here fails: a failing
 * write to the stream is simply ignored.
 *
 * Strings and csets are cut after 16 characters or members so that a
 * report stays readable whatever the program was holding.  Lists, records,
 * files, patterns and the trapped variables of tables and substrings are
 * shown by their type name until their own issues give them images.
 */
#include <cctype>
#include <cstring>

#include "runtime/bigint.h"
#include "runtime/coexpr.h"
#include "runtime/convert.h"
#include "runtime/exit.h"
#include "runtime/image.h"
#include "runtime/pstate.h"

static constexpr int ImageLimit = 16;

/*
 * One character as it would be written in a literal.  The quote character
 * says which of " and ' must be escaped: the one that encloses the image.
 * Bytes from 128 up are always written in hexadecimal, so an image is plain
 * ASCII whatever the locale.
 */
void out_escaped_char(FILE *f, int c, int quote)
{
    c &= 0xff;
    switch (c) {
    case '\\': fputs("\\\\", f); return;
    case '"': fputs(quote == '"' ? "\\\"" : "\"", f); return;
    case '\'': fputs(quote == '\'' ? "\\'" : "'", f); return;
    case 8: fputs("\\b", f); return;
    case 9: fputs("\\t", f); return;
    case 10: fputs("\\n", f); return;
    case 11: fputs("\\v", f); return;
    case 12: fputs("\\f", f); return;
    case 13: fputs("\\r", f); return;
    case 27: fputs("\\e", f); return;
    case 127: fputs("\\d", f); return;
    default:
        if (c >= 32 && c < 127)
            putc(c, f);
        else
            fprintf(f, "\\x%02x", c);
    }
}

/* Counts the members once and keeps the count in the block: every writer
   writes the same number, so no lock is needed. */
word cset_size(dptr cs)
{
    struct b_cset *b = &BlkLoc(*cs)->cset;
    if (b->size < 0) {
        word n = 0;
        for (int w = 0; w < 8; w++)
            n += __builtin_popcount(b->bits[w]);
        b->size = n;
    }
    return b->size;
}

/* The keyword whose cset this is, judged by content, not by block. */
const char *cset_keyword_name(dptr cs)
{
    const uint32_t *bits = BlkLoc(*cs)->cset.bits;
    auto exactly = [bits](int lo1, int hi1, int lo2, int hi2) {
        for (int c = 0; c < 256; c++) {
            bool in = (c >= lo1 && c <= hi1) || (c >= lo2 && c <= hi2);
            if (Testb(unsigned(c), bits) != in)
                return false;
        }
        return true;
    };
    switch (cset_size(cs)) {
    case 10: return exactly('0', '9', 1, 0) ? "&digits" : nullptr;
    case 26:
        if (exactly('a', 'z', 1, 0))
            return "&lcase";
        return exactly('A', 'Z', 1, 0) ? "&ucase" : nullptr;
    case 52: return exactly('a', 'z', 'A', 'Z') ? "&letters" : nullptr;
    case 128: return exactly(0, 127, 1, 0) ? "&ascii" : nullptr;
    case 256: return "&cset";
    default: return nullptr;
    }
}

static void out_string(FILE *f, dptr d)
{
    word n = StrLen(*d);
    const char *s = StrLoc(*d);
    putc('"', f);
    for (word i = 0; i < n && i < ImageLimit; i++)
        out_escaped_char(f, (unsigned char)s[i], '"');
    if (n > ImageLimit)
        fputs("...", f);
    putc('"', f);
}

static void out_cset(FILE *f, dptr d)
{
    const char *name = cset_keyword_name(d);
    if (name != nullptr) {
        fputs(name, f);
        return;
    }
    const uint32_t *bits = BlkLoc(*d)->cset.bits;
    int shown = 0;
    putc('\'', f);
    for (int c = 0; c < 256; c++) {
        if (!Testb(unsigned(c), bits))
            continue;
        if (shown == ImageLimit) {
            fputs("...", f);
            break;
        }
        out_escaped_char(f, c, '\'');
        shown++;
    }
    putc('\'', f);
}

/* The value a plain variable designates; elements of packed arrays are
   shown as the integer or real they hold. */
static void out_variable(FILE *f, dptr d, int depth)
{
    fputs("(variable = ", f);
    word off = Offset(*d);
    if (off == 0) {
        outimage(f, d->vword.descptr, depth + 1);
    } else {
        union block *bp = BlkLoc(*d);
        word *cell = (word *)bp + off;
        if (bp->title == T_Intarray) {
            fprintf(f, "%lld", (long long)*cell);
        } else if (bp->title == T_Realarray) {
            char buf[32];
            descrip t;
            rtos(*(double *)cell, &t, buf);
            fwrite(StrLoc(t), 1, size_t(StrLen(t)), f);
        } else {
            outimage(f, (dptr)cell, depth + 1);
        }
    }
    putc(')', f);
}

/* What a procedure block is, by its local count. */
static const char *proc_kind(struct b_proc *bp)
{
    switch (bp->ndynam) {
    case -1: return "function";
    case -2: return "record constructor";
    case -3: return "class constructor";
    default: return "procedure";
    }
}

static void out_name(FILE *f, dptr name)
{
    const char *s = StrLoc(*name);
    for (word i = 0, n = StrLen(*name); i < n; i++)
        out_escaped_char(f, (unsigned char)s[i], 0);
}

/* A keyword variable shows which keyword it is, then its value. */
static void out_keyword(FILE *f, dptr d, int depth)
{
    dptr cell = d->vword.descptr;
    struct progstate *p = curpstate;
    struct threadstate *ts = get_curtstate();
    const char *prefix = "";
    switch (Type(*d)) {
    case T_Kywdint:
        if (ts != nullptr && cell == &ts->k_random)
            prefix = "&random = ";
        else if (cell == &p->k_trace)
            prefix = "&trace = ";
        else if (cell == &k_dump)
            prefix = "&dump = ";
        else if (cell == &p->k_error)
            prefix = "&error = ";
        break;
    case T_Kywdpos: prefix = "&pos = "; break;
    case T_Kywdsubj: prefix = "&subject = "; break;
    case T_Kywdwin: prefix = "&window = "; break;
    case T_Kywdevent:
        if (cell == &p->eventsource)
            prefix = "&eventsource = ";
        else if (cell == &p->eventcode)
            prefix = "&eventcode = ";
        else if (cell == &p->eventval)
            prefix = "&eventval = ";
        break;
    default: break;   /* &progname: the value alone */
    }
    fputs(prefix, f);
    outimage(f, cell, depth);
}

void outimage(FILE *f, dptr d, int depth)
{
    if (Qual(*d)) {
        out_string(f, d);
        return;
    }
    if (Var(*d) && !Tvar(*d)) {
        out_variable(f, d, depth);
        return;
    }
    if (Tvar(*d) && Type(*d) >= T_Kywdint && Type(*d) <= T_Kywdevent) {
        out_keyword(f, d, depth);
        return;
    }
    int type = Type(*d);
    switch (d->dword) {
    case D_Null:
        fputs("&null", f);
        return;
    case D_Integer:
        fprintf(f, "%lld", (long long)IntVal(*d));
        return;
    case D_Lrgint:
        bignum_image(f, d);
        return;
    case D_Real: {
        char buf[32];
        descrip t;
        rtos(RealVal(*d), &t, buf);
        fwrite(StrLoc(t), 1, size_t(StrLen(t)), f);
        return;
    }
    case D_Cset:
        out_cset(f, d);
        return;
    case D_Proc: {
        struct b_proc *bp = &BlkLoc(*d)->proc;
        fprintf(f, "%s ", proc_kind(bp));
        out_name(f, &bp->pname);
        return;
    }
    case D_Set:
        fprintf(f, "set_%lld(%lld)", (long long)BlkLoc(*d)->set.id, (long long)BlkLoc(*d)->set.size);
        return;
    case D_Table:
        fprintf(f, "table_%lld(%lld)", (long long)BlkLoc(*d)->table.id, (long long)BlkLoc(*d)->table.size);
        return;
    case D_Coexpr: {
        struct b_coexpr *ce = (struct b_coexpr *)BlkLoc(*d);
        fprintf(f, "%s_%lld(%lld)", (ce->status & Ts_Thread) ? "thread" : "co-expression", (long long)ce->id,
                (long long)ce->size);
        return;
    }
    case D_External:
        fprintf(f, "external(%lld)", (long long)BlkLoc(*d)->external.blksize);
        return;
    default:
        break;
    }
    if (type > MaxType)
        syserr("outimage: unknown type");
    fputs(blkname[type], f);
}
