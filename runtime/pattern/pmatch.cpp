/*
 * The two ways a program matches a pattern: the builtin pattern_match,
 * which generates every match in a subject from left to right (each a
 * substring variable when the subject is a variable), and =p in string
 * scanning, which matches anchored at &pos.  Both resolve the pattern in
 * the calling activation and run the matcher through the routine table,
 * so a monitored program gets the reporting twin.
 */
#include <cstring>

#include "runtime/builtin.h"
#include "runtime/monitor.h"
#include "runtime/pattern/pattern.h"

static int run_matcher(dptr pat, struct b_pelem *head, dptr subject, word pos, int anchored, int *start, int *stop)
{
    return curpstate->rt.pattern_match(StrLoc(*subject), int(StrLen(*subject)), BlkLoc(*pat)->pattern.stck_size,
                                       pat, head, start, stop, int(pos), anchored);
}

int tabmat_restore(word oldpos)
{
    struct threadstate *ts = get_curtstate();
    if (oldpos > StrLen(ts->k_subject) + 1) {
        err_msg(205, &ts->k_pos);
        return A_Resume;
    }
    MakeInt(oldpos, &ts->k_pos);
    report_event_int(E_Pos, oldpos);
    return A_Resume;
}

int tabmat_pattern(dptr argv)
{
    struct b_pelem *head = resolve_pattern(&argv[1]);
    if (head == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    struct threadstate *ts = get_curtstate();
    word oldpos = IntVal(ts->k_pos);
    int start = 0, stop = 0;
    if (run_matcher(&argv[1], head, &ts->k_subject, oldpos, 1, &start, &stop)) {
        ts = get_curtstate();
        MakeInt(word(stop) + 1, &ts->k_pos);
        report_event_int(E_Pos, word(stop) + 1);
        ts = get_curtstate();
        argv[0] = ts->k_subject;
        argv[0].vword.sptr += start;
        argv[0].dword = word(stop - start);
        int sig = interp_slot(G_Oper, argv);
        if (sig != A_Resume)
            return sig;
    }
    return tabmat_restore(oldpos);
}

/*
 * pattern_match(s, p).  argv[1] is s as given (a variable in substring
 * mode), argv[2] p; the slots of t: 0 the subject's value, 1 the pattern,
 * 2 work, 3 the head of the resolved graph, held tended across the
 * suspensions so that the collector may move it.
 */
int Zpattern_match(dptr argv)
{
    Tended<4> t;
    deref(&argv[1], &t[0]);
    bool substring_mode = Var(argv[1]) && Qual(t[0]);
    if (!substring_mode && !cnv_str(&t[0], &t[0])) {
        err_msg(114, &t[0]);
        return A_Resume;
    }
    struct threadstate *ts = get_curtstate();
    MakeInt(1, &ts->k_pos);
    ts->k_subject = t[0];
    deref(&argv[2], &t[1]);
    if (!cnv_pattern(&t[1], &t[1])) {
        err_msg(127, &t[1]);
        return A_Resume;
    }
    struct b_pelem *resolved = resolve_pattern(&t[1]);
    if (resolved == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    t[3].dword = D_Pelem;
    t[3].vword.bptr = as_block(resolved);
    word len = StrLen(t[0]);
    for (;;) {
        ts = get_curtstate();
        if (ts->k_pos.dword != D_Integer || IntVal(ts->k_pos) < 0)
            return A_Resume;
        struct b_pelem *head = as_pelem(BlkLoc(t[3]));
        int start = 0, stop = 0;
        ts = get_curtstate();
        if (!run_matcher(&t[1], head, &ts->k_subject, IntVal(ts->k_pos), 0, &start, &stop))
            return A_Resume;
        ts = get_curtstate();
        word mlen = word(stop - start);
        argv[0] = ts->k_subject;
        argv[0].vword.sptr += start;
        argv[0].dword = mlen;
        if (substring_mode && argv[1].dword != D_Kywdsubj) {
            deref(&argv[1], &t[2]);
            ts = get_curtstate();
            if (Qual(t[2]) && StrLen(t[2]) == StrLen(ts->k_subject) &&
                (StrLoc(t[2]) == StrLoc(ts->k_subject) ||
                 std::memcmp(StrLoc(t[2]), StrLoc(ts->k_subject), size_t(StrLen(t[2]))) == 0)) {
                t[2] = argv[1];
                word at = word(start) + 1;
                if (t[2].dword == D_Tvsubs) {
                    struct b_tvsubs *tv = &BlkLoc(t[2])->tvsubs;
                    at += tv->sspos - 1;
                    t[2] = tv->ssvar;
                }
                struct b_tvsubs *nv = alcsubstrtv(mlen, at, &t[2]);
                if (nv == nullptr) {
                    err_msg(307, nullptr);
                    return A_Resume;
                }
                MakeDesc(D_Tvsubs, reinterpret_cast<union block *>(nv), &argv[0]);
            }
        }
        int rc = interp_slot(G_Func, argv);
        if (rc != A_Resume)
            return rc;
        ts = get_curtstate();
        if (substring_mode) {
            deref(&argv[1], &t[0]);
            if (!Qual(t[0]))
                return A_Resume;
            ts = get_curtstate();
            ts->k_subject = t[0];
        } else {
            ts->k_subject = t[0];
        }
        word nlen = StrLen(t[0]);
        if (nlen != len) {
            word np = IntVal(ts->k_pos) + (nlen - len);
            if (np < 1)
                np = 1;
            MakeInt(np, &ts->k_pos);
            report_event_int(E_Pos, np);
            len = nlen;
        }
    }
}
