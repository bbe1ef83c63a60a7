/*
 * structure(C): every record, list, set and table in the block regions of
 * C's program.
 *
 * The regions cannot be walked across a suspension: a collection while
 * the generator is suspended slides blocks down (or, in torture mode,
 * into fresh memory), so a saved place in a region would land in the
 * middle of some other block, or skip and revisit blocks.  Instead the
 * walk is done once, before anything is produced, into a list that the
 * collector keeps up to date like any other; the generator then hands
 * out its elements.  The list is an internal one (negative serial), so it
 * takes no serial number from the program's own lists, and the walk
 * passes over internal lists (message queues, this very kind of list):
 * they are the run time's, not the program's.
 */
#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/coexpr.h"
#include "runtime/errors.h"
#include "runtime/builtin.h"
#include "runtime/threads.h"

/*
 * The size of the block at b, or 0 when its title or size is not that of
 * a block that fits below `end`: the walk of that region then stops
 * rather than read past what is there.
 */
static word block_size(const char *b, const char *end)
{
    if (end - b < word(2 * sizeof(word)))
        return 0;
    const word *w = reinterpret_cast<const word *>(b);
    word t = w[0];
    if (t < 0 || t > MaxType)
        return 0;
    word size = bsizes[t];
    if (size == 0) {
        switch (t) {
        case T_Lrgint: case T_Proc: case T_Record: case T_Lelem: case T_Slots:
        case T_Refresh: case T_External: case T_Intarray: case T_Realarray:
            size = w[1];
            break;
        default:
            return 0;   /* no block of this type lives in a region */
        }
    }
    if (size < word(2 * sizeof(word)) || size % word(sizeof(word)) != 0 || size > end - b)
        return 0;
    return size;
}

static bool is_structure(const union block *b)
{
    switch (b->title) {
    case T_Record: case T_Set: case T_Table:
        return true;
    case T_List:
        return b->list.id >= 0;
    default:
        return false;
    }
}

/* Count the structures of one region, storing them from out[0] while
   there is room (out null: count only). */
static word walk_region(const struct region *r, dptr out, word room)
{
    word n = 0;
    for (char *b = r->base; b < r->free;) {
        word size = block_size(b, r->free);
        if (size == 0)
            break;
        union block *bp = reinterpret_cast<union block *>(b);
        if (is_structure(bp)) {
            if (out != nullptr && n < room) {
                static constexpr uword dword_of[] = {0, 0, 0, 0, 0, 0, 0, D_Record, D_List, 0, D_Set, 0, D_Table};
                MakeDesc(dword_of[bp->title], bp, &out[n]);
            }
            n++;
        }
        b += size;
    }
    return n;
}

/* The current region, those chained after it, then those before it. */
static word walk_regions(struct region *start, dptr out, word room)
{
    word n = 0;
    for (struct region *r = start; r != nullptr; r = r->next)
        n += walk_region(r, out ? out + n : nullptr, room > n ? room - n : 0);
    for (struct region *r = start ? start->prev : nullptr; r != nullptr; r = r->prev)
        n += walk_region(r, out ? out + n : nullptr, room > n ? room - n : 0);
    return n;
}

static struct region *block_regions_of(struct progstate *p)
{
    struct threadstate *ts = get_curtstate();
    if (ts->c != nullptr && ts->c->program == p && ts->blockregion != nullptr)
        return ts->blockregion;
    return p->blockregion;
}

int Zstructure(dptr argv)
{
    if (argv[1].dword != D_Coexpr) {
        err_msg(118, &argv[1]);
        return A_Resume;
    }
    struct progstate *p = reinterpret_cast<struct b_coexpr *>(BlkLoc(argv[1]))->program;
    if (p == nullptr)
        p = curpstate;

    /* Other threads of the program allocate into its regions: they stand
       still while the walk reads them. */
    thread_control(3);
    word n = walk_regions(block_regions_of(p), nullptr, 0);
    thread_control(2);
    if (n == 0)
        return A_Resume;

    /* Making the list may collect; the collection only removes blocks,
       and the list itself is internal, so the second walk finds at most
       the n counted. */
    Tended<1> snap;
    struct b_list *lp = alclist(-1, n);
    if (lp == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeDesc(D_List, reinterpret_cast<union block *>(lp), &snap[0]);
    /* The list takes its size before the world runs again: once it does,
       another thread may collect, which moves lp and updates only the
       slots a list says it uses. */
    thread_control(3);
    lp = &BlkLoc(snap[0])->list;
    struct b_lelem *ep = &lp->listhead->lelem;
    word m = walk_regions(block_regions_of(p), ep->lslots, n);
    if (m > n)
        m = n;
    lp->size = m;
    ep->nused = m;
    thread_control(2);

    for (word i = 0; i < m; i++) {
        argv[0] = BlkLoc(snap[0])->list.listhead->lelem.lslots[i];
        int sig = interp_slot(G_Func, argv);
        if (sig != A_Resume)
            return sig;
    }
    return A_Resume;
}
