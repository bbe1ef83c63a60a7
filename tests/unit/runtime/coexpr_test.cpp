/*
 * Co-expression blocks in place: the layout of the two stacks and the guard
 * page between them, the initial interpreter stack built from a refresh
 * block and rebuilt by refresh, and the chunked activator stack.  Transfers of control are shown
 * end to end (tests/e2e/coexpr), where real programs drive them.
 */
#include <sys/mman.h>

#include "runtime/coexpr.h"
#include "runtime/gc.h"
#include "runtime/interp.h"
#include "runtime/trace.h"
#include "store_support.h"

class CoexprTest : public StoreTest
{
  protected:
    static constexpr word BlockBytes = 256 * 1024;
    word saved_stksize = 0;

    void SetUp() override
    {
        StoreTest::SetUp();
        saved_stksize = stksize;
        stksize = BlockBytes;
    }
    void TearDown() override
    {
        stksize = saved_stksize;
        StoreTest::TearDown();
    }

    /* A plain block over a refresh block for a procedure with two
       arguments (11, 12) and three locals (21, 22, 23), as create would
       make it, with a frame marker whose links all point somewhere. */
    b_coexpr *made_block()
    {
        b_coexpr *c = alccoexp(0, 0);
        EXPECT_NE(c, nullptr);
        b_refresh *rb = alcrefresh(reinterpret_cast<char *>(0x1000), 3, 3);
        EXPECT_NE(rb, nullptr);
        MakeDesc(D_Refresh, reinterpret_cast<union block *>(rb), &c->freshblk);
        MakeInt(99, &rb->elems[0]);
        for (int i = 1; i <= 2; i++)
            MakeInt(10 + i, &rb->elems[i]);
        for (int j = 0; j < 3; j++)
            MakeInt(21 + j, &rb->elems[3 + j]);
        for (int w = 0; w < ProcFrameWords; w++)
            rb->pfmkr[w] = 0x5000 + 8 * w;
        rb->pfmkr[0] = 2;
        return c;
    }
};

/* Interpreter stack from the header to the limit at half the room, native
   stack from the last word down, both boundaries 128-aligned, and one
   protected page just above the limit. */
TEST_F(CoexprTest, StacksAndGuardPageAreLaidOutInTheBlock)
{
    b_coexpr *c = made_block();
    init_coexp_stack(c);
    char *blk = reinterpret_cast<char *>(c);
    char *limit = reinterpret_cast<char *>(c->es_stacklimit);
    char *top = reinterpret_cast<char *>(c->cstate[Cs_Top]);
    char *half = blk + (BlockBytes - word(sizeof(b_coexpr))) / 2;
    size_t page = guard_page_bytes();

    EXPECT_EQ(c->es_stackbase, reinterpret_cast<word *>(c + 1));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(limit) % 128, 0u);
    EXPECT_LE(limit, half);
    EXPECT_GT(limit, half - 128);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(top) % 128, 0u);
    EXPECT_LE(top, blk + BlockBytes - 8);
    EXPECT_GT(top, blk + BlockBytes - 8 - 128);

    char *guard = reinterpret_cast<char *>(c->cstate[Cs_Guard]);
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(guard) % page, 0u);
    EXPECT_GE(guard, limit);
    EXPECT_LT(guard, limit + page);
    EXPECT_DEATH(*reinterpret_cast<volatile char *>(guard + 100) = 1, "");
    EXPECT_EQ(c->cstate[Cs_Sp], 0) << "a fresh context";

    /* Released with the block's other resources, so that the heap can
       have the page back. */
    cleanup_coexp(c);
    EXPECT_EQ(c->cstate[Cs_Guard], 0);
    *reinterpret_cast<volatile char *>(guard + 100) = 1;
}

/* The procedure and its arguments, a copy of the frame with every link
   into the creator's stack cleared, the locals, two &null descriptors. */
TEST_F(CoexprTest, InitialStackHoldsTheCopiesAndAFrameWithoutCaller)
{
    b_coexpr *c = made_block();
    init_coexp_stack(c);
    dptr d = reinterpret_cast<dptr>(c->es_stackbase);
    EXPECT_EQ(IntVal(d[0]), 99);
    EXPECT_EQ(IntVal(d[1]), 11);
    EXPECT_EQ(IntVal(d[2]), 12);
    proc_frame *pf = reinterpret_cast<proc_frame *>(d + 3);
    EXPECT_EQ(c->pfp, pf);
    EXPECT_EQ(pf->nargs, 2);
    EXPECT_EQ(pf->pfp, nullptr);
    EXPECT_EQ(pf->efp, nullptr);
    EXPECT_EQ(pf->gfp, nullptr);
    EXPECT_EQ(pf->argp, nullptr);
    EXPECT_EQ(pf->scan_env, nullptr);
    EXPECT_EQ(pf->pattern_cache, nullptr);
    for (int j = 0; j < 3; j++)
        EXPECT_EQ(IntVal(pf->locals[j]), 21 + j);
    EXPECT_TRUE(is_null(pf->locals[3]));
    EXPECT_TRUE(is_null(pf->locals[4]));
    EXPECT_EQ(c->sp, reinterpret_cast<word *>(&pf->locals[5]) - 1);
    EXPECT_EQ(c->ipc, reinterpret_cast<char *>(0x1000));
    EXPECT_EQ(c->efp, nullptr);
    EXPECT_EQ(c->gfp, nullptr);
    EXPECT_EQ(c->ilevel, 0);
    EXPECT_EQ(c->es_argp, d);
    cleanup_coexp(c);
}

/* ^C: a new block over the same refresh block, its stack built afresh
   whatever C has done since; a block without one (a &main) is error 215. */
TEST_F(CoexprTest, RefreshStartsAfreshFromTheSharedRefreshBlock)
{
    b_coexpr *c = made_block();
    init_coexp_stack(c);
    MakeInt(-5, &c->pfp->locals[0]);
    c->ipc += 40;
    c->size = 3;
    descrip r;
    ASSERT_EQ(refresh_coexpr(c, &r), A_Continue);
    ASSERT_EQ(r.dword, D_Coexpr);
    b_coexpr *n = reinterpret_cast<b_coexpr *>(BlkLoc(r));
    EXPECT_NE(n, c);
    EXPECT_EQ(BlkLoc(n->freshblk), BlkLoc(c->freshblk));
    EXPECT_EQ(n->size, 0);
    EXPECT_EQ(n->id, c->id + 1);
    EXPECT_EQ(IntVal(n->pfp->locals[0]), 21);
    EXPECT_EQ(n->ipc, reinterpret_cast<char *>(0x1000));
    EXPECT_NE(n->cstate[Cs_Guard], 0) << "a block of its own, with a guard of its own";
    EXPECT_NE(n->cstate[Cs_Guard], c->cstate[Cs_Guard]);

    b_coexpr *m = alccoexp(0, 0);
    proc_frame running{};
    ce->pfp = &running; /* errors convert only inside a procedure */
    MakeInt(-1, &P->k_error);
    descrip md;
    MakeDesc(D_Coexpr, reinterpret_cast<union block *>(m), &md);
    EXPECT_EQ(refresh_coexpr(m, &r), A_Resume);
    EXPECT_EQ(T->k_errornumber, 215);
    EXPECT_EQ(T->k_errorvalue.vword.bptr, md.vword.bptr);
    ce->pfp = nullptr;
    cleanup_coexp(c);
    cleanup_coexp(n);
}

/*
 * One entry per run of activations by the same activator; a 26th entry
 * takes a second chunk, which the pop after its last entry's removal
 * frees; the top looks into the older chunk while the newest is empty.
 */
TEST_F(CoexprTest, ActivatorStackSharesEntriesAndChainsChunks)
{
    b_coexpr *c = alccoexp(0, 0);
    std::vector<b_coexpr> acts(ActStkBlkEnts + 1);
    for (auto &a : acts) {
        memset(&a, 0, sizeof a);
        a.title = T_Coexpr;
        a.program = P;
    }
    push_activator(c, &acts[0]);
    push_activator(c, &acts[0]);
    ASSERT_NE(c->es_actstk, nullptr);
    EXPECT_EQ(c->es_actstk->nactivators, 1);
    EXPECT_EQ(c->es_actstk->arec[0].count, 2);
    for (int i = 1; i <= ActStkBlkEnts; i++)
        push_activator(c, &acts[i]);
    activator_chunk *second = c->es_actstk;
    ASSERT_NE(second->older, nullptr);
    EXPECT_EQ(second->nactivators, 1);
    EXPECT_EQ(second->older->nactivators, ActStkBlkEnts);

    EXPECT_EQ(top_activator(c), &acts[ActStkBlkEnts]);
    EXPECT_EQ(popact(c), &acts[ActStkBlkEnts]);
    EXPECT_EQ(c->es_actstk, second) << "emptied, not yet freed";
    EXPECT_EQ(top_activator(c), &acts[ActStkBlkEnts - 1]);
    EXPECT_EQ(popact(c), &acts[ActStkBlkEnts - 1]);
    EXPECT_NE(c->es_actstk, second);
    EXPECT_EQ(c->es_actstk->older, nullptr);
    for (int i = ActStkBlkEnts - 2; i >= 1; i--)
        EXPECT_EQ(popact(c), &acts[i]);
    EXPECT_EQ(popact(c), &acts[0]);
    EXPECT_EQ(popact(c), &acts[0]);
    EXPECT_EQ(c->es_actstk->nactivators, 0);

    /* An activator of another program leaves no entry. */
    progstate other;
    b_coexpr stranger = acts[0];
    stranger.program = &other;
    push_activator(c, &stranger);
    EXPECT_EQ(c->es_actstk->nactivators, 0);
    free(c->es_actstk);
    c->es_actstk = nullptr;
}
