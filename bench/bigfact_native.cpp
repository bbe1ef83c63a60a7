/*
 * bigfact, natively: N! by repeated multiplication, then its decimal text
 * and the sum of its decimal digits, the same work as bench/bigfact.qnt and
 * its Python and Lua peers, done through the run time's own large-integer
 * routines until the virtual machine runs programs.  Each product is a new
 * block in the block region, as the multiplication operator would make it.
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

/*
 * Until the collector exists, do here what its compaction would do: the
 * running product is the only live block, so when the block region runs
 * short it slides to the region's base, and the region is reused instead of
 * growing by gigabytes of dead products.
 */
static void compact_live_product(descrip *live, word need)
{
    region *r = get_curtstate()->blockregion;
    if (DiffPtrsFit(r, need) || live->dword != D_Lrgint)
        return;
    b_bignum *b = &BlkLoc(*live)->bignum;
    char *p = reinterpret_cast<char *>(b);
    if (p < r->base || p >= r->end)
        return;
    memmove(r->base, p, size_t(b->blksize));
    r->free = r->base + b->blksize;
    live->vword.bptr = reinterpret_cast<union block *>(r->base);
}

int main(int argc, char **argv)
{
    long n = argc > 1 ? strtol(argv[1], nullptr, 10) : 50000;

    curpstate = &rootpstate;
    global_curtstate = &roottstate;
    init_program_state(&rootpstate);
    init_threadstate(&roottstate);
    rootpstate.tstate = &roottstate;
    initalloc(0, &rootpstate);

    Tended<2> t;
    MakeInt(1, &t[0]);
    for (long i = 2; i <= n; i++) {
        MakeInt(i, &t[1]);
        if (t[0].dword == D_Lrgint) {
            const b_bignum &b = BlkLoc(t[0])->bignum;
            compact_live_product(&t[0], word(BignumSize(size_t(b.lsd - b.msd + 2))));
        }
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
