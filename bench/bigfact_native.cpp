/*
 * bigfact, natively: N! by repeated multiplication, then its decimal text
 * and the sum of its decimal digits, the same work as bench/bigfact.qnt and
 * its Python and Lua peers, done through the run time's own large-integer
 * routines.  Each product is a new block in the block region, as the
 * multiplication operator would make it, and the collector reclaims the
 * dead ones.
 *
 * Prints the same line as the peers: "bigfact N length digitsum first12".
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/alloc.h"
#include "runtime/bigint.h"
#include "runtime/errors.h"
#include "runtime/pstate.h"

int main(int argc, char **argv)
{
    long n = argc > 1 ? strtol(argv[1], nullptr, 10) : 50000;

    curpstate = &rootpstate;
    global_curtstate = &roottstate;
    init_program_state(&rootpstate);
    init_threadstate(&roottstate);
    rootpstate.tstate = &roottstate;
    initalloc(0, &rootpstate);
    /*
     * A main co-expression with an evaluation stack (one null descriptor on
     * it), as the virtual machine has when it runs a program: the
     * collector then runs whenever the block region fills, and the
     * product it keeps is the one tended below; the dead products go.
     */
    init_main_coexpr(mstksize);
    b_coexpr *c = roottstate.c;
    *reinterpret_cast<descrip *>(c->es_stackbase) = nulldesc;
    c->sp = c->es_stackbase + 1;

    Tended<2> t;
    MakeInt(1, &t[0]);
    for (long i = 2; i <= n; i++) {
        MakeInt(i, &t[1]);
        if (bignum_mul(&t[0], &t[1], &t[0]) != -7) {
            fprintf(stderr, "bigfact: multiplication failed (error %d)\n", get_curtstate()->pend_errnum);
            return 1;
        }
    }
    if (t[0].dword == D_Integer) {
        /* Small N: the product never left machine integers. */
        static char buf[32];
        MakeStr(buf, snprintf(buf, sizeof buf, "%ld", long(IntVal(t[0]))), &t[1]);
    } else {
        bignum_to_string(&t[0], &t[1]);
    }
    const char *s = StrLoc(t[1]);
    word len = StrLen(t[1]);
    long count[10] = {0};
    for (word i = 0; i < len; i++)
        count[s[i] - '0']++;
    long dsum = 0;
    for (int d = 0; d < 10; d++)
        dsum += d * count[d];
    printf("bigfact %ld %ld %ld %.*s\n", n, long(len), dsum, int(len < 12 ? len : 12), s);
    return 0;
}
