/*
 * The builtins that make new strings from old ones: reverse, left, right,
 * center, map, repl, trim, detab and entab (reverse and repl take lists
 * too).
 *
 * A result that is a part of an argument shares the argument's characters;
 * only a result with characters of its own is allocated.  Every routine
 * that allocates holds its operands in its argument vector, which the
 * collector sees and updates, and reads their characters from there only
 * after the allocation, since a collection may have moved them.
 *
 * No routine writes a byte it has not allocated: each one that builds a
 * result works out its exact length first (detab walks its input twice for
 * that) or allocates a bound it provably stays within (entab) and gives
 * back the unused tail.
 */
#include <cstring>

#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/builtin.h"
#include "runtime/lists.h"
#include "runtime/lookup.h"

/* The longest string or list repl will make. */
constexpr word MaxReplLen = 0x7ffffffffffffff;

/* The default cset of trim: the blank alone. */
static struct b_cset blank_cset = {T_Cset, 1, {0, 1, 0, 0, 0, 0, 0, 0}};

static bool str_arg(dptr d)
{
    if (cnv_str(d, d))
        return true;
    err_msg(103, d);
    return false;
}

/* n bytes at the free end of the thread's string region; raises the
   pending error when there is no room. */
static char *new_string(word n)
{
    char *p = alcstr(nullptr, n);
    if (p == nullptr)
        err_msg(0, nullptr);
    return p;
}

/*
 * Give back the last n bytes allocated, which end at the region's free
 * pointer because nothing was allocated after them.
 */
static void give_back(word n)
{
    if (n <= 0)
        return;
    struct threadstate *ts = get_curtstate();
    ts->stringregion->free -= n;
    ts->stringtotal -= n;
    alloc_hook(-n);
}

/* --------------------------------------------------------------- reverse */

int Zreverse(dptr argv)
{
    if (argv[1].dword == D_List) {
        word n = BlkLoc(argv[1])->list.size;
        if (curpstate->rt.copy_list(&argv[1], &argv[0], 1, n + 1) == RunError) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        struct b_lelem *b = &BlkLoc(argv[0])->list.listhead->lelem;
        for (word lo = 0, hi = n - 1; lo < hi; lo++, hi--) {
            descrip t = b->lslots[(b->first + lo) % b->nslots];
            b->lslots[(b->first + lo) % b->nslots] = b->lslots[(b->first + hi) % b->nslots];
            b->lslots[(b->first + hi) % b->nslots] = t;
        }
        return A_Continue;
    }
    if (!str_arg(&argv[1]))
        return A_Resume;
    word n = StrLen(argv[1]);
    if (n <= 1) {
        argv[0] = argv[1];
        return A_Continue;
    }
    char *p = new_string(n);
    if (p == nullptr)
        return A_Resume;
    const char *s = StrLoc(argv[1]);
    for (word k = 0; k < n; k++)
        p[k] = s[n - 1 - k];
    MakeStr(p, n, &argv[0]);
    return A_Continue;
}

/* ------------------------------------------------ left, right and center */

/* dst[from, to) of a field: copies of the pad laid from the field's start,
   so that field position k holds pad[k mod |pad|]. */
static void pad_from_start(char *dst, word from, word to, const char *pad, word plen)
{
    if (plen == 1) {
        std::memset(dst + from, pad[0], size_t(to - from));
        return;
    }
    word idx = from % plen;
    for (word k = from; k < to; k++) {
        dst[k] = pad[idx];
        if (++idx == plen)
            idx = 0;
    }
}

/* dst[from, to) of a field of width w: copies of the pad laid from the
   field's end, so that its last position holds the pad's last character. */
static void pad_from_end(char *dst, word from, word to, word w, const char *pad, word plen)
{
    if (plen == 1) {
        std::memset(dst + from, pad[0], size_t(to - from));
        return;
    }
    word idx = plen - 1 - (w - to) % plen;
    for (word k = to - 1; k >= from; k--) {
        dst[k] = pad[idx];
        idx = idx == 0 ? plen - 1 : idx - 1;
    }
}

enum Justify { J_Left, J_Right, J_Center };

static int justify(dptr argv, Justify how)
{
    char sbuf[MaxCvtLen];
    word w;
    if (!str_arg(&argv[1]) || !int_arg(&argv[2], true, 1, &w))
        return A_Resume;
    if (!def_to_tmp_str(sbuf, &argv[3], &blank, &argv[3])) {
        err_msg(103, &argv[3]);
        return A_Resume;
    }
    if (w < 0) {
        err_msg(205, &argv[2]);
        return A_Resume;
    }
    if (StrLen(argv[3]) == 0)
        argv[3] = blank;

    word n = StrLen(argv[1]);
    if (n >= w) {
        word off = how == J_Left ? 0 : how == J_Right ? n - w : (n - w + 1) / 2;
        MakeStr(StrLoc(argv[1]) + off, w, &argv[0]);
        return A_Continue;
    }
    char *p = new_string(w);
    if (p == nullptr)
        return A_Resume;
    const char *s = StrLoc(argv[1]), *pad = StrLoc(argv[3]);
    word plen = StrLen(argv[3]);
    word at;
    switch (how) {
    case J_Left:
        pad_from_end(p, n, w, w, pad, plen);
        at = 0;
        break;
    case J_Right:
        pad_from_start(p, 0, w - n, pad, plen);
        at = w - n;
        break;
    default:
        /* An odd surplus puts the extra pad character on the right. */
        at = w / 2 - n / 2 - ((n % 2 == 1 && w % 2 == 0) ? 1 : 0);
        pad_from_start(p, 0, at, pad, plen);
        pad_from_end(p, at + n, w, w, pad, plen);
        break;
    }
    std::memcpy(p + at, s, size_t(n));
    MakeStr(p, w, &argv[0]);
    return A_Continue;
}

int Zleft(dptr argv) { return justify(argv, J_Left); }
int Zright(dptr argv) { return justify(argv, J_Right); }
int Zcenter(dptr argv) { return justify(argv, J_Center); }

/* ------------------------------------------------------------------- map */

/*
 * The translation table is kept per thread with the two arguments it was
 * built from, compared as descriptors: a program maps many strings with
 * the same pair, and the descriptors of the same constant strings never
 * change.  The collector keeps the two key descriptors alive and current,
 * so equal descriptors always mean the same characters.
 */
int Zmap(dptr argv)
{
    if (!str_arg(&argv[1]))
        return A_Resume;
    for (int k = 2; k <= 3; k++) {
        dptr d = &argv[k];
        if (d->dword == D_Null)
            *d = k == 2 ? ucase : lcase;
        else if (d->dword == D_Cset && BlkLoc(*d) == reinterpret_cast<union block *>(&k_lcase))
            *d = lcase;
        else if (d->dword == D_Cset && BlkLoc(*d) == reinterpret_cast<union block *>(&k_ucase))
            *d = ucase;
    }
    struct threadstate *ts = get_curtstate();
    if (std::memcmp(&argv[2], &ts->maps2, sizeof(descrip)) != 0 ||
        std::memcmp(&argv[3], &ts->maps3, sizeof(descrip)) != 0) {
        /* The key is the arguments as given, before conversion. */
        Tended<2> key;
        key[0] = argv[2];
        key[1] = argv[3];
        if (!str_arg(&argv[2]) || !str_arg(&argv[3]))
            return A_Resume;
        word n = StrLen(argv[2]);
        if (StrLen(argv[3]) != n) {
            err_msg(208, nullptr);
            return A_Resume;
        }
        ts = get_curtstate();
        for (int c = 0; c < 256; c++)
            ts->maptbl[c] = char(c);
        const unsigned char *from = reinterpret_cast<const unsigned char *>(StrLoc(argv[2]));
        const char *to = StrLoc(argv[3]);
        for (word k = 0; k < n; k++)
            ts->maptbl[from[k]] = to[k];
        ts->maps2 = key[0];
        ts->maps3 = key[1];
    }

    word n = StrLen(argv[1]);
    if (n == 0) {
        argv[0] = emptystr;
        return A_Continue;
    }
    if (n == 1) {
        unsigned char c = static_cast<unsigned char>(ts->maptbl[static_cast<unsigned char>(StrLoc(argv[1])[0])]);
        MakeStr(allchars + c, 1, &argv[0]);
        return A_Continue;
    }
    char *p = new_string(n);
    if (p == nullptr)
        return A_Resume;
    ts = get_curtstate();
    const unsigned char *s = reinterpret_cast<const unsigned char *>(StrLoc(argv[1]));
    for (word k = 0; k < n; k++)
        p[k] = ts->maptbl[s[k]];
    MakeStr(p, n, &argv[0]);
    return A_Continue;
}

/* ------------------------------------------------------------------ repl */

int Zrepl(dptr argv)
{
    word n;
    if (!int_arg(&argv[2], false, 0, &n))
        return A_Resume;
    if (n < 0) {
        err_msg(205, &argv[2]);
        return A_Resume;
    }
    if (argv[1].dword == D_List) {
        word b = BlkLoc(argv[1])->list.size;
        if (b > 0 && n > MaxReplLen / b) {
            err_msg(307, nullptr);
            return A_Resume;
        }
        word total = n * b;
        struct b_list *hp = alclist_uninit(total, total > 0 ? total : 8);
        if (hp == nullptr) {
            err_msg(0, nullptr);
            return A_Resume;
        }
        dptr slots = hp->listhead->lelem.lslots;
        for (word k = 0; k < n; k++)
            cpslots(&argv[1], slots + k * b, 1, b + 1);
        MakeDesc(D_List, reinterpret_cast<union block *>(hp), &argv[0]);
        return A_Continue;
    }
    if (!str_arg(&argv[1]))
        return A_Resume;
    word len = StrLen(argv[1]);
    if (n == 0 || len == 0) {
        argv[0] = emptystr;
        return A_Continue;
    }
    if (n > MaxReplLen / len) {
        err_msg_int(306, n);
        return A_Resume;
    }
    word total = n * len;
    char *p = new_string(total);
    if (p == nullptr)
        return A_Resume;
    if (len == 1) {
        std::memset(p, StrLoc(argv[1])[0], size_t(total));
    } else {
        /* Copy the string once, then double what is there. */
        std::memcpy(p, StrLoc(argv[1]), size_t(len));
        word done = len;
        while (done < total) {
            word k = done <= total - done ? done : total - done;
            std::memcpy(p + done, p, size_t(k));
            done += k;
        }
    }
    MakeStr(p, total, &argv[0]);
    return A_Continue;
}

/* ------------------------------------------------------------------ trim */

int Ztrim(dptr argv)
{
    struct b_cset cbuf;
    word i;
    if (!str_arg(&argv[1]))
        return A_Resume;
    if (!def_to_tmp_cset(&cbuf, &argv[2], &blank_cset, &argv[2])) {
        err_msg(104, &argv[2]);
        return A_Resume;
    }
    if (!int_arg(&argv[3], true, -1, &i))
        return A_Resume;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(StrLoc(argv[1]));
    const uint32_t *bits = BlkLoc(argv[2])->cset.bits;
    word lo = 0, hi = StrLen(argv[1]);
    if (i >= 0)
        while (lo < hi && Testb(s[lo], bits))
            lo++;
    if (i <= 0)
        while (hi > lo && Testb(s[hi - 1], bits))
            hi--;
    MakeStr(StrLoc(argv[1]) + lo, hi - lo, &argv[0]);
    return A_Continue;
}

/* -------------------------------------------------------- detab, entab */

/*
 * Tab stops: the listed ones (at least 2, strictly increasing), then every
 * d columns on the grid through the last one, d being the distance between
 * the last two (the last minus 1 when only one is listed); without any,
 * every 8 columns from 9.
 */
struct tabstops {
    dptr stop;       /* stop[0 .. n-1], integers */
    word n;
};

/*
 * Convert the stops argv[2 ..] in place.  A large integer can never be
 * reached as a column, so it stands as the largest word: as a last stop
 * it simply never comes, and only a second one after it fails the rule
 * that stops increase.
 */
static bool get_tabstops(int nargs, dptr argv, struct tabstops *ts)
{
    word prev = 1;
    for (int k = 2; k <= nargs; k++) {
        dptr d = &argv[k];
        if (d->dword != D_Integer) {
            if (!cnv_int(d, d)) {
                err_msg(101, d);
                return false;
            }
            if (d->dword == D_Lrgint)
                MakeInt(BlkLoc(*d)->bignum.sign ? INT64_MIN : INT64_MAX, d);
        }
        if (IntVal(*d) <= prev) {
            err_msg(210, d);
            return false;
        }
        prev = IntVal(*d);
    }
    ts->stop = argv + 2;
    ts->n = nargs >= 2 ? nargs - 1 : 0;
    return true;
}

/* The first stop after column c. */
static word next_stop(const struct tabstops *t, word c)
{
    if (t->n == 0)
        return c < 9 ? 9 : c + 8 - (c - 1) % 8;
    word lo = 0, hi = t->n;
    while (lo < hi) {
        word mid = lo + (hi - lo) / 2;
        if (IntVal(t->stop[mid]) > c)
            hi = mid;
        else
            lo = mid + 1;
    }
    if (lo < t->n)
        return IntVal(t->stop[lo]);
    word last = IntVal(t->stop[t->n - 1]);
    word d = t->n == 1 ? last - 1 : last - IntVal(t->stop[t->n - 2]);
    word steps = (c - last) / d + 1;
    word r;
    if (__builtin_mul_overflow(steps, d, &r) || __builtin_add_overflow(last, r, &r))
        return INT64_MAX;
    return r;
}

/* The column after character ch at column c; tabs are the caller's. */
static inline word advance(word c, unsigned char ch)
{
    if (ch == '\b')
        return c - 1;
    if (ch == '\n' || ch == '\r')
        return 1;
    if (ch >= 32 && ch <= 126)
        return c + 1;
    return c;
}

/*
 * detab: the length of the result comes from a first walk over the input,
 * so that the result is allocated once with exactly the room it needs,
 * however far apart the stops are.  A string without tabs is its own
 * result and costs nothing.
 */
int Zdetab(int nargs, dptr argv)
{
    struct tabstops t;
    if (!str_arg(&argv[1]) || !get_tabstops(nargs, argv, &t))
        return A_Resume;
    word n = StrLen(argv[1]);
    const unsigned char *s = reinterpret_cast<const unsigned char *>(StrLoc(argv[1]));
    if (std::memchr(s, '\t', size_t(n)) == nullptr) {
        argv[0] = argv[1];
        return A_Continue;
    }
    word len = 0, col = 1;
    for (word k = 0; k < n; k++) {
        if (s[k] == '\t') {
            word to = next_stop(&t, col);
            if (__builtin_add_overflow(len, to - col, &len)) {
                err_msg(306, nullptr);
                return A_Resume;
            }
            col = to;
        } else {
            len++;
            col = advance(col, s[k]);
        }
    }
    char *p = new_string(len);
    if (p == nullptr)
        return A_Resume;
    s = reinterpret_cast<const unsigned char *>(StrLoc(argv[1]));
    char *o = p;
    col = 1;
    for (word k = 0; k < n; k++) {
        if (s[k] == '\t') {
            word to = next_stop(&t, col);
            std::memset(o, ' ', size_t(to - col));
            o += to - col;
            col = to;
        } else {
            *o++ = char(s[k]);
            col = advance(col, s[k]);
        }
    }
    MakeStr(p, len, &argv[0]);
    return A_Continue;
}

/*
 * entab: a run of blanks from column c up to (not including) column f
 * becomes one tab for each stop it reaches, then the blanks from the last
 * of them to f.  A tab never replaces a single blank, and a run whose only
 * stop is its second column stays blanks, so the output is never longer
 * than the input: it is written into |s| bytes and the tail given back.
 */
int Zentab(int nargs, dptr argv)
{
    struct tabstops t;
    if (!str_arg(&argv[1]) || !get_tabstops(nargs, argv, &t))
        return A_Resume;
    word n = StrLen(argv[1]);
    if (n < 2) {
        argv[0] = argv[1];
        return A_Continue;
    }
    char *p = new_string(n);
    if (p == nullptr)
        return A_Resume;
    const unsigned char *s = reinterpret_cast<const unsigned char *>(StrLoc(argv[1]));
    char *o = p;
    bool tabbed = false;
    word col = 1;
    for (word k = 0; k < n;) {
        unsigned char ch = s[k];
        if (ch == '\t') {
            *o++ = '\t';
            col = next_stop(&t, col);
            k++;
            continue;
        }
        if (ch != ' ' || k + 1 == n || s[k + 1] != ' ') {
            *o++ = char(ch);
            col = advance(col, ch);
            k++;
            continue;
        }
        word run = 1;
        while (k + run < n && s[k + run] == ' ')
            run++;
        word c = col, f = col + run;
        word g = next_stop(&t, c);
        if (g > f || (g == c + 1 && next_stop(&t, g) > f)) {
            std::memset(o, ' ', size_t(run));
            o += run;
        } else {
            word last = g;
            *o++ = '\t';
            for (word h = next_stop(&t, g); h <= f; h = next_stop(&t, h)) {
                *o++ = '\t';
                last = h;
            }
            std::memset(o, ' ', size_t(f - last));
            o += f - last;
            tabbed = true;
        }
        col = f;
        k += run;
    }
    if (!tabbed) {
        give_back(n);
        argv[0] = argv[1];
        return A_Continue;
    }
    word len = o - p;
    give_back(n - len);
    MakeStr(p, len, &argv[0]);
    return A_Continue;
}
