/*
 * Images of values: `outimage`, the shortened image written straight to a
 * stream for diagnostics, and `value_image`, the complete image made as a
 * new string for the builtin `image` and for the names of table subscripts.
 *
 * outimage runs while an error is being reported, possibly with the regions
 * exhausted, so it allocates nothing (apart from the digits of a large
 * integer small enough to print in full) and never fails: a failing write
 * to the stream is simply ignored.  Strings and csets are cut after 16
 * characters or members so that a report stays readable whatever the
 * program was holding; structures inside a structure show only their kind,
 * serial and size, so that a cyclic structure cannot make it recurse.
 *
 * value_image makes its string with one allocation: a first pass over the
 * value counts the bytes of the image, the string is allocated at that
 * length, and a second pass writes the image into it.  Nothing is
 * allocated between the passes, so no collection can come between the
 * pieces of one image, and the value is tended across the one allocation.
 */
#include <cctype>
#include <cstring>
#include <string>

#include "runtime/alloc.h"
#include "runtime/bigint.h"
#include "runtime/coexpr.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/filestat.h"
#include "runtime/valimage.h"
#include "runtime/builtin.h"
#include "runtime/ipcpos.h"
#include "runtime/monitor.h"
#include "runtime/traceback.h"
#include "runtime/pattern/pattern.h"
#include "runtime/pstate.h"
#include "runtime/hooks.h"
#include "runtime/sys/filehooks.h"
#include "runtime/sys/msgfile.h"

static constexpr int ImageLimit = 16;

/* ------------------------------------------------------------- escapes */

/*
 * One character as it would be written in a literal, into buf (at most 4
 * bytes); answers the length.  The quote character says which of " and '
 * must be escaped: the one that encloses the image (0 for names, which
 * escape neither).  Bytes from 128 up are always written in hexadecimal,
 * so an image is plain ASCII whatever the locale.
 */
static int escape_char(int c, int quote, char *buf)
{
    static const char hex[] = "0123456789abcdef";
    c &= 0xff;
    const char *two = nullptr;
    switch (c) {
    case '\\': two = "\\\\"; break;
    case '"': two = quote == '"' ? "\\\"" : nullptr; break;
    case '\'': two = quote == '\'' ? "\\'" : nullptr; break;
    case 8: two = "\\b"; break;
    case 9: two = "\\t"; break;
    case 10: two = "\\n"; break;
    case 11: two = "\\v"; break;
    case 12: two = "\\f"; break;
    case 13: two = "\\r"; break;
    case 27: two = "\\e"; break;
    case 127: two = "\\d"; break;
    default: break;
    }
    if (two != nullptr) {
        buf[0] = two[0];
        buf[1] = two[1];
        return 2;
    }
    if (c >= 32 && c < 127) {
        buf[0] = char(c);
        return 1;
    }
    buf[0] = '\\';
    buf[1] = 'x';
    buf[2] = hex[c >> 4];
    buf[3] = hex[c & 15];
    return 4;
}

void out_escaped_char(FILE *f, int c, int quote)
{
    char buf[4];
    fwrite(buf, 1, size_t(escape_char(c, quote, buf)), f);
}

int image_char(int c, int quote)
{
    char buf[4];
    int n = escape_char(c, quote, buf);
    return alcstr(buf, n) != nullptr ? n : RunError;
}

/* ---------------------------------------------------------------- csets */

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

/* ------------------------------------------------- shared pieces of text */

/* What a procedure block is, by its local count. */
static const char *proc_kind(const struct b_proc *bp)
{
    switch (bp->ndynam) {
    case -1: return "function";
    case -2: return "record constructor";
    case -3: return "class constructor";
    default: return "procedure";
    }
}

/* The standard stream behind a file block, by name; null for others. */
static const char *std_file_name(const struct b_file *fb)
{
    if (fb->fd.fp == stdin)
        return "&input";
    if (fb->fd.fp == stdout)
        return "&output";
    if (fb->fd.fp == stderr)
        return "&errout";
    return nullptr;
}

/* A file's name without the NUL bytes some kinds pad it with. */
static word file_name_length(const struct b_file *fb)
{
    word n = StrLen(fb->fname);
    while (n > 0 && StrLoc(fb->fname)[n - 1] == '\0')
        n--;
    return n;
}

/* Where "__state" begins in a class's state-record name, or -1. */
static word state_marker(const descrip &name)
{
    static const char marker[] = "__state";
    const word m = sizeof marker - 1;
    for (word i = 0; i + m <= StrLen(name); i++)
        if (memcmp(StrLoc(name) + i, marker, size_t(m)) == 0)
            return i;
    return -1;
}

/* A record that stands for an object: its first field refers to the record
   itself and is named "__s". */
static bool is_object_for_outimage(struct b_record *rp)
{
    struct b_proc *c = &rp->recdesc->proc;
    if (c->nparam < 1 || rp->fields[0].dword != D_Record || BlkLoc(rp->fields[0]) != (union block *)rp)
        return false;
    const descrip &n = c->lnames[0];
    return StrLen(n) == 3 && memcmp(StrLoc(n), "__s", 3) == 0;
}

/* ============================================================ outimage */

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

static void out_real(FILE *f, double r)
{
    char buf[32];
    descrip t;
    rtos(r, &t, buf);
    fwrite(StrLoc(t), 1, size_t(StrLen(t)), f);
}

static void out_text(FILE *f, const char *s, word n)
{
    for (word i = 0; i < n; i++)
        out_escaped_char(f, (unsigned char)s[i], 0);
}

static void out_name(FILE *f, const descrip &name)
{
    out_text(f, StrLoc(name), StrLen(name));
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
        if (bp->title == T_Intarray)
            fprintf(f, "%lld", (long long)*cell);
        else if (bp->title == T_Realarray)
            out_real(f, *(double *)cell);
        else
            outimage(f, (dptr)cell, depth + 1);
    }
    putc(')', f);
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

/*
 * A window shows its canvas and context serial numbers, -1 once it holds
 * no window any more, and its label.
 */
static void out_window(FILE *f, struct b_file *fb)
{
    const char *label = fb->status == Fs_Window ? nullptr : vq_hooks.window_label(fb);
    word canvas = -1, context = -1;
    vq_hooks.window_serials(fb, &canvas, &context);
    fprintf(f, "window_%lld:%lld(", (long long)canvas, (long long)context);
    if (label != nullptr)
        out_text(f, label, word(strlen(label)));
    putc(')', f);
}

static void out_file(FILE *f, dptr d)
{
    struct b_file *fb = &BlkLoc(*d)->file;
    const char *std = std_file_name(fb);
    if (std != nullptr) {
        fputs(std, f);
        return;
    }
    word st = fb->status;
    if (st & Fs_Socket)
        fputs("inet(", f);
    else if (st & Fs_Directory)
        fputs("directory(", f);
    else if (st & Fs_Dbm)
        fputs("dbmfile(", f);
    else if (st & Fs_Window) {
        out_window(f, fb);
        return;
    } else if (st & Fs_Messaging) {
        fputs("message(", f);
        int code;
        std::string text;
        if (message_last_response(fb, &code, &text))
            fprintf(f, "[%d:%s]", code, text.c_str());
    }
    else
        fputs("file(", f);
    out_text(f, StrLoc(fb->fname), file_name_length(fb));
    putc(')', f);
}

/* Fields are written only away from standard error (where a report must
   stay short) and only at the outermost level. */
static void out_record(FILE *f, dptr d, int depth)
{
    struct b_record *rp = &BlkLoc(*d)->record;
    struct b_proc *c = &rp->recdesc->proc;
    word nfields = c->nparam;
    word first = 0;
    if (is_object_for_outimage(rp)) {
        word at = state_marker(c->pname);
        if (at < 0) {
            out_name(f, c->pname);
        } else {
            out_text(f, StrLoc(c->pname), at);
            out_text(f, StrLoc(c->pname) + at + 7, StrLen(c->pname) - at - 7);
        }
        first = 2;
    } else {
        fputs("record ", f);
        out_name(f, c->pname);
    }
    fprintf(f, "_%lld", (long long)rp->id);
    if (f == stderr)
        return;
    if (nfields <= first) {
        fputs("()", f);
        return;
    }
    if (depth > 0) {
        fprintf(f, "(%lld)", (long long)nfields);
        return;
    }
    putc('(', f);
    for (word i = first; i < nfields; i++) {
        if (i > first)
            putc(',', f);
        outimage(f, &rp->fields[i], depth + 1);
    }
    putc(')', f);
}

/*
 * A list at the outermost level shows its elements: all of them up to 6,
 * else the first three, "..." and the last three.  Inside a structure a
 * non-empty list shows only serial and size.
 */
static void out_list(FILE *f, dptr d, int depth)
{
    struct b_list *lp = &BlkLoc(*d)->list;
    word n = lp->size;
    if (depth > 0 && n > 0) {
        fprintf(f, "list_%lld(%lld)", (long long)lp->id, (long long)n);
        return;
    }
    fprintf(f, "list_%lld = [", (long long)lp->id);
    auto shown = [n](word i) { return n <= 6 || i < 3 || i >= n - 3; };
    auto separate = [f, n](word i) {
        if (i > 0)
            putc(',', f);
        if (n > 6 && i == n - 3)
            fputs("...,", f);
    };
    union block *b = lp->listhead;
    if (lp->listtail == nullptr && b != nullptr && (b->title == T_Intarray || b->title == T_Realarray)) {
        for (word i = 0; i < n; i++) {
            if (!shown(i))
                continue;
            separate(i);
            if (b->title == T_Intarray)
                fprintf(f, "%lld", (long long)b->intarray.a[i]);
            else
                out_real(f, b->realarray.a[i]);
        }
    } else {
        word i = 0;
        for (; b != nullptr && b->title == T_Lelem && i < n; b = b->lelem.listnext) {
            struct b_lelem *eb = &b->lelem;
            if (n > 6 && i >= 3 && i + eb->nused <= n - 3) {
                i += eb->nused;   /* wholly inside the part left out */
                continue;
            }
            for (word j = 0; j < eb->nused && i < n; j++, i++) {
                if (!shown(i))
                    continue;
                separate(i);
                outimage(f, &eb->lslots[(eb->first + j) % eb->nslots], depth + 1);
            }
        }
    }
    putc(']', f);
}

/* t[k] before assignment: the table (or dbm file), then the key. */
static void out_tvtbl(FILE *f, dptr d, int depth)
{
    struct b_tvtbl *tv = &BlkLoc(*d)->tvtbl;
    descrip owner;
    MakeDesc(tv->clink->title == T_File ? D_File : D_Table, tv->clink, &owner);
    outimage(f, &owner, depth);
    putc('[', f);
    outimage(f, &tv->tref, depth);
    putc(']', f);
}

/*
 * s[i:j] as a variable: what it addresses, its position and length, and,
 * when the addressed string is there to show it, the substring.  Only a
 * plain variable, a structure cell or &subject is looked into; any other
 * trapped variable would need a dereference, which may allocate.
 */
static void out_tvsubs(FILE *f, dptr d, int depth)
{
    struct b_tvsubs *ts = &BlkLoc(*d)->tvsubs;
    const descrip *value = nullptr;
    const descrip &var = ts->ssvar;
    if (var.dword == D_Kywdsubj) {
        fputs("&subject", f);
        value = var.vword.descptr;
    } else if (Var(var) && !Tvar(var)) {
        value = Offset(var) == 0 ? var.vword.descptr : (dptr)((word *)BlkLoc(var) + Offset(var));
        outimage(f, const_cast<dptr>(value), depth);
    } else {
        outimage(f, const_cast<dptr>(&var), depth);
    }
    if (ts->sslen == 1)
        fprintf(f, "[%lld]", (long long)ts->sspos);
    else
        fprintf(f, "[%lld+:%lld]", (long long)ts->sspos, (long long)ts->sslen);
    if (value != nullptr && Qual(*value) && ts->sspos >= 1 && ts->sslen >= 0 &&
        ts->sspos - 1 + ts->sslen <= StrLen(*value)) {
        descrip sub;
        MakeStr(StrLoc(*value) + ts->sspos - 1, ts->sslen, &sub);
        fputs(" = ", f);
        out_string(f, &sub);
    }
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
    int type = Type(*d);
    if (Tvar(*d)) {
        if (type >= T_Kywdint && type <= T_Kywdevent) {
            out_keyword(f, d, depth);
            return;
        }
        if (type == T_Tvtbl) {
            out_tvtbl(f, d, depth);
            return;
        }
        if (type == T_Tvsubs) {
            out_tvsubs(f, d, depth);
            return;
        }
    }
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
    case D_Real:
        out_real(f, RealVal(*d));
        return;
    case D_Cset:
        out_cset(f, d);
        return;
    case D_File:
        out_file(f, d);
        return;
    case D_Proc: {
        struct b_proc *bp = &BlkLoc(*d)->proc;
        fprintf(f, "%s ", proc_kind(bp));
        out_name(f, bp->pname);
        return;
    }
    case D_Record:
        out_record(f, d, depth);
        return;
    case D_List:
        out_list(f, d, depth);
        return;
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

/* ========================================================= value_image */

/*
 * Where the text of an image goes: nowhere while its length is counted
 * (out null), into the allocated string while it is written.  Writing
 * never passes `limit`, so a structure another thread changed between the
 * two passes can shorten the image but never overrun the string.
 */
struct ImageText {
    char *out;
    word limit;
    word n = 0;

    void put(const char *s, word len)
    {
        if (out != nullptr && len > 0 && n < limit)
            memcpy(out + n, s, size_t(len < limit - n ? len : limit - n));
        n += len;
    }
    void puts(const char *s) { put(s, word(strlen(s))); }
    template <typename... A> void putf(const char *fmt, A... a)
    {
        char buf[64];
        int k = snprintf(buf, sizeof buf, fmt, a...);
        put(buf, k);
    }
    /* The characters s[0..len) escaped; runs that need no escape go in
       one piece. */
    void escaped(const char *s, word len, int quote)
    {
        word run = 0;
        for (word i = 0; i < len; i++) {
            char buf[4];
            int k = escape_char((unsigned char)s[i], quote, buf);
            if (k == 1 && buf[0] == s[i])
                continue;
            put(s + run, i - run);
            put(buf, k);
            run = i + 1;
        }
        put(s + run, len - run);
    }
};

/*
 * The image of every value that has one made of pieces; false when the
 * value has no image.  Called twice on the same value (see ImageText).
 */
static bool compose_image(ImageText &t, dptr v)
{
    if (Qual(*v)) {
        t.put("\"", 1);
        t.escaped(StrLoc(*v), StrLen(*v), '"');
        t.put("\"", 1);
        return true;
    }
    switch (v->dword) {
    case D_Cset: {
        const char *name = cset_keyword_name(v);
        if (name != nullptr) {
            t.puts(name);
            return true;
        }
        t.put("'", 1);
        const uint32_t *bits = BlkLoc(*v)->cset.bits;
        for (int c = 0; c < 256; c++) {
            if (Testb(unsigned(c), bits)) {
                char buf[4];
                t.put(buf, escape_char(c, '\'', buf));
            }
        }
        t.put("'", 1);
        return true;
    }
    case D_File: {
        struct b_file *fb = &BlkLoc(*v)->file;
        if (fb->status & Fs_Window) {
            const char *label = fb->status == Fs_Window ? nullptr : vq_hooks.window_label(fb);
            word canvas = -1, context = -1;
            vq_hooks.window_serials(fb, &canvas, &context);
            char serials[64];
            snprintf(serials, sizeof serials, "window_%lld:%lld(", (long long)canvas, (long long)context);
            t.puts(serials);
            if (label != nullptr)
                t.escaped(label, word(strlen(label)), 0);
            t.puts(")");
            return true;
        }
        /* A connected socket shows its peer after its name. */
        t.puts("file(");
        char peer[100];
        int plen = 0;
        if (fb->status & Fs_Socket) {
            std::string name(StrLoc(fb->fname), size_t(file_name_length(fb)));
            plen = peer_address(int(fb->fd.fd), name.c_str(), peer, sizeof peer);
        }
        if (plen > 0)
            t.escaped(peer, plen, 0);
        else
            t.escaped(StrLoc(fb->fname), file_name_length(fb), 0);
        t.puts(")");
        return true;
    }
    case D_Proc: {
        struct b_proc *bp = &BlkLoc(*v)->proc;
        t.puts(proc_kind(bp));
        t.puts(" ");
        t.put(StrLoc(bp->pname), StrLen(bp->pname));
        return true;
    }
    case D_Record: {
        struct b_record *rp = &BlkLoc(*v)->record;
        struct b_proc *c = &rp->recdesc->proc;
        if (c->ndynam == -3) {
            word at = state_marker(c->pname);
            if (at < 0)
                syserr("no __state in object's classname");
            t.puts("object ");
            t.put(StrLoc(c->pname), at);
            t.putf("_%lld(%lld)", (long long)rp->id, (long long)(c->nparam - 2));
        } else {
            t.puts("record ");
            t.put(StrLoc(c->pname), StrLen(c->pname));
            t.putf("_%lld(%lld)", (long long)rp->id, (long long)c->nparam);
        }
        return true;
    }
    case D_List:
        t.putf("list_%lld(%lld)", (long long)BlkLoc(*v)->list.id, (long long)BlkLoc(*v)->list.size);
        return true;
    case D_Set:
        t.putf("set_%lld(%lld)", (long long)BlkLoc(*v)->set.id, (long long)BlkLoc(*v)->set.size);
        return true;
    case D_Table:
        t.putf("table_%lld(%lld)", (long long)BlkLoc(*v)->table.id, (long long)BlkLoc(*v)->table.size);
        return true;
    case D_Coexpr: {
        struct b_coexpr *ce = (struct b_coexpr *)BlkLoc(*v);
        t.puts((ce->status & Ts_Thread) ? "thread" : "co-expression");
        t.putf("_%lld(%lld)", (long long)ce->id, (long long)ce->size);
        return true;
    }
    case D_Intarray:
        t.puts("intarray(?)");
        return true;
    case D_External:
        t.putf("external(%lld)", (long long)BlkLoc(*v)->external.blksize);
        return true;
    default:
        break;
    }
    if (Tvar(*v) && Type(*v) == T_Tvmonitored) {
        t.puts("Trapped_monitored");
        return true;
    }
    return false;
}

static void static_text(const char *s, dptr result)
{
    MakeStr(const_cast<char *>(s), word(strlen(s)), result);
}

/* A large integer as bignum_image writes it: all digits up to 29 of them,
   else the order of magnitude. */
static int bignum_value_image(dptr v, dptr result)
{
    char buf[80];
    FILE *f = fmemopen(buf, sizeof buf, "w");
    if (f == nullptr) {
        set_pending_error(306);
        return RunError;
    }
    bignum_image(f, v);
    word n = ftell(f);
    fclose(f);
    char *p = alcstr(buf, n);
    if (p == nullptr)
        return RunError;
    MakeStr(p, n, result);
    return Succeeded;
}

int value_image(dptr v, dptr result)
{
    if (!Qual(*v)) {
        switch (v->dword) {
        case D_Null:
            static_text("&null", result);
            return Succeeded;
        case D_Integer:
        case D_Real:
            cnv_str(v, result);
            return Succeeded;
        case D_Lrgint:
            return bignum_value_image(v, result);
        case D_Pattern:
            /* Made by the pattern subsystem, which walks the graph. */
            return pattern_value_image(v, result);
        case D_File: {
            const char *std = std_file_name(&BlkLoc(*v)->file);
            if (std != nullptr) {
                static_text(std, result);
                return Succeeded;
            }
            break;
        }
        default:
            break;
        }
    }

    Tended<1> t;
    t[0] = *v;
    ImageText count{nullptr, 0};
    if (!compose_image(count, &t[0])) {
        set_pending_error_value(123, &t[0]);
        return RunError;
    }
    char *p = alcstr(nullptr, count.n);
    if (p == nullptr)
        return RunError;
    ImageText fill{p, count.n};
    compose_image(fill, &t[0]);
    MakeStr(p, fill.n < count.n ? fill.n : count.n, result);
    return Succeeded;
}

int cat3_strings(dptr a, dptr b, dptr c, dptr result)
{
    Tended<3> t;
    t[0] = *a;
    t[1] = *b;
    t[2] = *c;
    word n = StrLen(t[0]) + StrLen(t[1]) + StrLen(t[2]);
    char *p = alcstr(nullptr, n);
    if (p == nullptr)
        return RunError;
    char *q = p;
    for (int i = 0; i < 3; i++) {
        if (StrLen(t[i]) > 0)
            memcpy(q, StrLoc(t[i]), size_t(StrLen(t[i])));
        q += StrLen(t[i]);
    }
    MakeStr(p, n, result);
    return Succeeded;
}
