/*
 * The string scanning builtins: pos, move and tab, which test or move &pos,
 * and any, many, match, find, upto and bal, which analyse a string (by
 * default &subject from &pos) and produce positions.
 *
 * Positions lie between characters, 1 before the first and |s| + 1 after
 * the last; an argument outside that range, counting from either end, makes
 * the builtin fail rather than raise an error, which is what lets scanning
 * expressions be written without bounds checks.
 *
 * The generators keep everything they work on in their argument vector,
 * which the interpreter keeps in place and visible to the collector while
 * they are suspended: the subject string is read from there again after
 * every resumption, since a collection may have moved it.  Their
 * temporary csets live in their own native frames, which survive the
 * suspension too.
 */
#include <cstring>

#include "runtime/builtin_decls.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/builtin.h"
#include "runtime/lookup.h"

/* The default csets of bal: the left and the right parenthesis. */
static struct b_cset lparen_cset = {T_Cset, 1, {0, uint32_t(1) << ('(' - 32), 0, 0, 0, 0, 0, 0}};
static struct b_cset rparen_cset = {T_Cset, 1, {0, uint32_t(1) << (')' - 32), 0, 0, 0, 0, 0, 0}};

static inline const unsigned char *Chars(const descrip &s)
{
    return reinterpret_cast<const unsigned char *>(StrLoc(s));
}

/*
 * The subject and range arguments of the analysis builtins, argv[s],
 * argv[s + 1] and argv[s + 2]: the string is left in argv[s] (&subject
 * when it is &null), and *i, *j the range in ascending order.  False when
 * the builtin must fail: an error was raised, or a position is out of
 * range.
 */
static bool scan_range(dptr argv, int s, word *i, word *j)
{
    struct threadstate *ts = get_curtstate();
    bool from_pos = argv[s].dword == D_Null;
    if (from_pos) {
        argv[s] = ts->k_subject;
    } else if (!cnv_str(&argv[s], &argv[s])) {
        err_msg(103, &argv[s]);
        return false;
    }
    word n = StrLen(argv[s]);
    if (argv[s + 1].dword == D_Null) {
        *i = from_pos ? IntVal(ts->k_pos) : 1;
    } else {
        if (!int_arg(&argv[s + 1], false, 0, i))
            return false;
        if ((*i = cnv_position(*i, n)) == -2)
            return false;
    }
    if (argv[s + 2].dword == D_Null) {
        *j = n + 1;
    } else {
        if (!int_arg(&argv[s + 2], false, 0, j))
            return false;
        if ((*j = cnv_position(*j, n)) == -2)
            return false;
    }
    if (*j < *i) {
        word t = *i;
        *i = *j;
        *j = t;
    }
    return true;
}

static bool cset_arg(struct b_cset *cbuf, dptr d, struct b_cset *df)
{
    if (df != nullptr ? def_to_tmp_cset(cbuf, d, df, d) : cnv_tcset(cbuf, d, d))
        return true;
    err_msg(104, d);
    return false;
}

static inline const uint32_t *Bits(const descrip &c) { return BlkLoc(c)->cset.bits; }

/* ------------------------------------------------------------- analysis */

int Zany(dptr argv)
{
    word i, j;
    struct b_cset cbuf;
    if (!scan_range(argv, 2, &i, &j) || !cset_arg(&cbuf, &argv[1], nullptr))
        return A_Resume;
    if (i == j || !Testb(Chars(argv[2])[i - 1], Bits(argv[1])))
        return A_Resume;
    MakeInt(i + 1, &argv[0]);
    return A_Continue;
}

int Zmany(dptr argv)
{
    word i, j;
    struct b_cset cbuf;
    if (!scan_range(argv, 2, &i, &j) || !cset_arg(&cbuf, &argv[1], nullptr))
        return A_Resume;
    const unsigned char *s = Chars(argv[2]);
    const uint32_t *bits = Bits(argv[1]);
    word k = i;
    while (k < j && Testb(s[k - 1], bits))
        k++;
    if (k == i)
        return A_Resume;
    MakeInt(k, &argv[0]);
    return A_Continue;
}

int Zmatch(dptr argv)
{
    word i, j;
    char sbuf[MaxCvtLen];
    if (!scan_range(argv, 2, &i, &j))
        return A_Resume;
    if (!cnv_tstr(sbuf, &argv[1], &argv[1])) {
        err_msg(103, &argv[1]);
        return A_Resume;
    }
    word n = StrLen(argv[1]);
    if (j - i < n || (n > 0 && std::memcmp(StrLoc(argv[2]) + i - 1, StrLoc(argv[1]), size_t(n)) != 0))
        return A_Resume;
    MakeInt(i + n, &argv[0]);
    return A_Continue;
}

/*
 * Each position k from i on at which s1 stands inside s[i:j].  The first
 * byte is looked for with memchr, since most positions of a long subject
 * are not even a candidate.
 */
int Zfind(dptr argv)
{
    word i, j;
    if (!scan_range(argv, 2, &i, &j))
        return A_Resume;
    if (!cnv_str(&argv[1], &argv[1])) {
        err_msg(103, &argv[1]);
        return A_Resume;
    }
    word n = StrLen(argv[1]);
    word last = j - n;
    for (word k = i; k <= last; k++) {
        const char *s = StrLoc(argv[2]);
        if (n > 0) {
            const char *hit = static_cast<const char *>(std::memchr(s + k - 1, StrLoc(argv[1])[0], size_t(last - k + 1)));
            if (hit == nullptr)
                break;
            k = hit - s + 1;
            if (std::memcmp(hit, StrLoc(argv[1]), size_t(n)) != 0)
                continue;
        }
        MakeInt(k, &argv[0]);
        int rc = interp_slot(4, argv);
        if (rc != A_Resume)
            return rc;
    }
    return A_Resume;
}

int Zupto(dptr argv)
{
    word i, j;
    struct b_cset cbuf;
    if (!scan_range(argv, 2, &i, &j) || !cset_arg(&cbuf, &argv[1], nullptr))
        return A_Resume;
    for (word k = i; k < j; k++) {
        if (!Testb(Chars(argv[2])[k - 1], Bits(argv[1])))
            continue;
        MakeInt(k, &argv[0]);
        int rc = interp_slot(4, argv);
        if (rc != A_Resume)
            return rc;
    }
    return A_Resume;
}

/*
 * Each position k from i at which a character of c1 stands and the text
 * s[i:k] is balanced in c2 and c3.  A closing character at depth 0 ends
 * the generation, but only after it has been offered itself: it is tested
 * against c1 first.
 */
int Zbal(dptr argv)
{
    word i, j;
    struct b_cset cbuf1, cbuf2, cbuf3;
    if (!scan_range(argv, 4, &i, &j) || !cset_arg(&cbuf1, &argv[1], &k_cset) ||
        !cset_arg(&cbuf2, &argv[2], &lparen_cset) || !cset_arg(&cbuf3, &argv[3], &rparen_cset))
        return A_Resume;
    word depth = 0;
    for (word k = i; k < j; k++) {
        unsigned ch = Chars(argv[4])[k - 1];
        if (depth == 0 && Testb(ch, Bits(argv[1]))) {
            MakeInt(k, &argv[0]);
            int rc = interp_slot(4, argv);
            if (rc != A_Resume)
                return rc;
        }
        if (Testb(ch, Bits(argv[2]))) {
            depth++;
        } else if (Testb(ch, Bits(argv[3]))) {
            if (depth == 0)
                return A_Resume;
            depth--;
        }
    }
    return A_Resume;
}

/* ------------------------------------------------------ moving &pos */

int Zpos(dptr argv)
{
    word i;
    if (!int_arg(&argv[1], false, 0, &i))
        return A_Resume;
    struct threadstate *ts = get_curtstate();
    i = cnv_position(i, StrLen(ts->k_subject));
    if (i != IntVal(ts->k_pos))
        return A_Resume;
    MakeInt(i, &argv[0]);
    return A_Continue;
}

static void set_pos(struct threadstate *ts, word p)
{
    MakeInt(p, &ts->k_pos);
    if (curpstate->eventmask.dword != D_Null)
        report_event(E_Pos, &ts->k_pos);
}

/*
 * What move and tab do when resumed: put &pos back where they found it and
 * fail, so that backtracking undoes the move.  A subject that has been
 * shortened below that position meanwhile cannot take it back.
 */
static int undo_move(word p)
{
    struct threadstate *ts = get_curtstate();
    if (p > StrLen(ts->k_subject) + 1) {
        descrip cur = ts->k_pos;
        err_msg(205, &cur);
        return A_Resume;
    }
    set_pos(ts, p);
    return A_Resume;
}

int Zmove(dptr argv)
{
    word i, q;
    if (!int_arg(&argv[1], true, 1, &i))
        return A_Resume;
    struct threadstate *ts = get_curtstate();
    word p = IntVal(ts->k_pos);
    if (__builtin_add_overflow(p, i, &q) || q < 1 || q > StrLen(ts->k_subject) + 1)
        return A_Resume;
    set_pos(ts, q);
    if (i >= 0)
        MakeStr(StrLoc(ts->k_subject) + p - 1, i, &argv[0]);
    else
        MakeStr(StrLoc(ts->k_subject) + q - 1, -i, &argv[0]);
    int rc = interp_slot(4, argv);
    if (rc != A_Resume)
        return rc;
    return undo_move(p);
}

int Ztab(dptr argv)
{
    word i;
    if (!int_arg(&argv[1], true, 0, &i))
        return A_Resume;
    struct threadstate *ts = get_curtstate();
    word p = IntVal(ts->k_pos);
    word q = cnv_position(i, StrLen(ts->k_subject));
    if (q == -2)
        return A_Resume;
    set_pos(ts, q);
    if (p <= q)
        MakeStr(StrLoc(ts->k_subject) + p - 1, q - p, &argv[0]);
    else
        MakeStr(StrLoc(ts->k_subject) + q - 1, p - q, &argv[0]);
    int rc = interp_slot(4, argv);
    if (rc != A_Resume)
        return rc;
    return undo_move(p);
}
