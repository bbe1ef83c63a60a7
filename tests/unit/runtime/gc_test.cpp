/*
 * The garbage collector: what survives a collection and where it ends up.
 *
 * Each test builds a small heap in a root program of its own (the root
 * program and thread are saved and restored around it), puts dead values
 * between the live ones so that compaction has to move them, collects, and
 * checks every reference against what it held before: contents, sharing,
 * and the frames and titles the collector must leave as they were.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>

#include "runtime/alloc.h"
#include "runtime/bigint.h"
#include "runtime/coexpr.h"
#include "runtime/gc.h"
#include "runtime/interp.h"
#include "runtime/pstate.h"
#include "runtime/value.h"

static b_proc record_constructor = {T_Proc, 72, {nullptr}, 2, -2, -1, 1, {0, {0}}, {{0, {0}}}};
static b_proc some_procedure = {T_Proc,    72, {nullptr}, 1, 0, 0, 0, {4, {.sptr = const_cast<char *>("proc")}},
                                {{0, {0}}}};

class GcTest : public ::testing::Test
{
  protected:
    static constexpr word RegionSize = 1 << 16;
    static constexpr word StackWords = 4096;
    static constexpr int NGlobals = 64;

    b_coexpr *ce = nullptr;
    std::vector<descrip> globals;

    void SetUp() override
    {
        memcpy(&saved_p, &rootpstate, sizeof rootpstate);
        memcpy(&saved_t, &roottstate, sizeof roottstate);
        saved_curp = curpstate;
        saved_curt = global_curtstate;
        saved_list = coexp_list;
        saved_alcnum = alcnum;
        saved_threshold = coexp_threshold;
        saved_memcache = coexp_memcache;
        saved_torture = gc_torture_every;
        gc_torture_every = 0;
        coexp_list = nullptr;

        memset(&rootpstate, 0, sizeof rootpstate);
        memset(&roottstate, 0, sizeof roottstate);
        init_program_state(&rootpstate);
        init_threadstate(&roottstate);
        rootpstate.tstate = &roottstate;
        curpstate = &rootpstate;
        global_curtstate = &roottstate;
        roottstate.stringregion = rootpstate.stringregion = new_region(0, RegionSize);
        roottstate.blockregion = rootpstate.blockregion = new_region(0, RegionSize);

        /* &main, with the expression frame start-up puts at the bottom of
           its stack: what a test pushes above it is walked as the stack. */
        ce = static_cast<b_coexpr *>(calloc(1, sizeof(b_coexpr) + StackWords * sizeof(word)));
        ce->title = T_Coexpr;
        ce->id = 1;
        ce->freshblk = ce->cequeue = ce->inbox = ce->outbox = nulldesc;
        ce->es_stackbase = reinterpret_cast<word *>(ce + 1);
        ce->es_stacklimit = ce->es_stackbase + StackWords;
        ce->efp = reinterpret_cast<expr_frame *>(ce->es_stackbase);
        ce->sp = ce->es_stackbase + 3;
        ce->program = &rootpstate;
        ce->isProghead = 1;
        rootpstate.mainhead = ce;
        MakeDesc(D_Coexpr, reinterpret_cast<union block *>(ce), &rootpstate.k_main);
        roottstate.c = ce;
        roottstate.k_current = rootpstate.k_main;

        globals.assign(NGlobals, nulldesc);
        rootpstate.globals = globals.data();
        rootpstate.eglobals = globals.data() + NGlobals;
    }

    void TearDown() override
    {
        for (region *r : all_regions(roottstate.stringregion))
            free_region(r);
        for (region *r : all_regions(roottstate.blockregion))
            free_region(r);
        while (coexp_list) {
            b_coexpr *next = coexp_list->nextstk;
            for (activator_chunk *ap = coexp_list->es_actstk; ap;) {
                activator_chunk *older = ap->older;
                free(ap);
                ap = older;
            }
            free(coexp_list);
            coexp_list = next;
        }
        free(ce);
        memcpy(&rootpstate, &saved_p, sizeof rootpstate);
        memcpy(&roottstate, &saved_t, sizeof roottstate);
        curpstate = saved_curp;
        global_curtstate = saved_curt;
        coexp_list = saved_list;
        alcnum = saved_alcnum;
        coexp_threshold = saved_threshold;
        coexp_memcache = saved_memcache;
        gc_torture_every = saved_torture;
        qualfail = 0;
    }

    static std::vector<region *> all_regions(region *r)
    {
        std::vector<region *> v;
        while (r && r->prev)
            r = r->prev;
        for (; r; r = r->next)
            v.push_back(r);
        return v;
    }
    static void free_region(region *r)
    {
        free_region_memory(r->base);
        free(r);
    }

    region *sreg() { return roottstate.stringregion; }
    region *breg() { return roottstate.blockregion; }
    descrip &g(int i) { return globals[size_t(i)]; }

    /* A new string in the string region. */
    static descrip str(const std::string &s)
    {
        descrip d;
        char *p = alcstr(s.data(), word(s.size()));
        MakeStr(p, word(s.size()), &d);
        return d;
    }
    static std::string text(const descrip &d) { return std::string(StrLoc(d), size_t(StrLen(d))); }

    /* A list of n &null slots; fill it through slot(). */
    static descrip list(word n)
    {
        descrip d;
        MakeDesc(D_List, reinterpret_cast<union block *>(alclist(n, n)), &d);
        return d;
    }
    static descrip &slot(const descrip &l, word i) { return BlkLoc(l)->list.listhead->lelem.lslots[i]; }

    /* Dead strings and blocks, so that what follows them has to move. */
    static void junk()
    {
        str("dead string that the compaction reclaims");
        alclist(3, 3);
        alccset();
    }

    void push(const descrip &d)
    {
        *reinterpret_cast<dptr>(ce->sp + 1) = d;
        ce->sp += 2;
    }

    static bool titles_plain(region *r)
    {
        for (char *p = r->base; p < r->free;) {
            word t = *reinterpret_cast<word *>(p);
            if (t < 0 || t > MaxType)
                return false;
            p += bsizes[t] ? bsizes[t] : reinterpret_cast<word *>(p)[1];
        }
        return true;
    }

    static int collect() { return garbage_collect(0); }

  private:
    progstate saved_p;
    threadstate saved_t;
    progstate *saved_curp = nullptr;
    threadstate *saved_curt = nullptr;
    b_coexpr *saved_list = nullptr;
    word saved_alcnum = 0, saved_threshold = 0, saved_torture = 0;
    uword saved_memcache = 0;
};

/* Strings: dead ones go, live ones slide down; descriptors that share a
   string, substrings and strings that touch keep sharing and touching. */
TEST_F(GcTest, StringsSlideDownAndStaySharedAndTouching)
{
    junk();
    g(0) = str("hello, world");
    junk();
    g(1) = g(0);
    g(2) = g(0);
    g(2).vword.sptr += 7;
    g(2).dword = 5;                       /* "world" */
    MakeStr(StrLoc(g(0)) + 12, 0, &g(3)); /* empty, just past the end */
    Tended<1> t;
    MakeStr(StrLoc(g(0)) + 3, 4, &t[0]); /* "lo, " */
    g(4) = str("ab");
    g(5) = str("cd");
    g(6) = list(1);
    slot(g(6), 0) = g(4);
    slot(g(6), 0).vword.sptr += 1;
    slot(g(6), 0).dword = 1; /* "b", held inside a block that moves too */
    junk();

    ASSERT_EQ(collect(), 1);
    EXPECT_EQ(StrLoc(g(0)), sreg()->base) << "the dead string before it is reclaimed";
    EXPECT_EQ(text(g(0)), "hello, world");
    EXPECT_EQ(StrLoc(g(1)), StrLoc(g(0)));
    EXPECT_EQ(StrLoc(g(2)), StrLoc(g(0)) + 7);
    EXPECT_EQ(text(g(2)), "world");
    EXPECT_EQ(StrLoc(g(3)), StrLoc(g(0)) + 12);
    EXPECT_EQ(StrLoc(t[0]), StrLoc(g(0)) + 3);
    EXPECT_EQ(StrLoc(g(4)), StrLoc(g(0)) + 12) << "the next live string follows without a gap";
    EXPECT_EQ(StrLoc(g(5)), StrLoc(g(4)) + 2) << "touching strings stay touching";
    EXPECT_EQ(text(g(5)), "cd");
    EXPECT_EQ(StrLoc(slot(g(6), 0)), StrLoc(g(4)) + 1);
    EXPECT_EQ(sreg()->free, sreg()->base + 16);
    EXPECT_EQ(rootpstate.colltot, 1);
}

/* A block referenced from several places (a global, a tended slot, a list
   slot, a variable into its element block) moves once and every reference
   follows it; its element ring stays a ring. */
TEST_F(GcTest, BlockReferencedFromSeveralPlacesMovesOnce)
{
    junk();
    g(0) = list(3);
    for (word i = 0; i < 3; i++)
        MakeInt(10 * (i + 1), &slot(g(0), i));
    g(1) = g(0);
    Tended<2> t;
    t[0] = g(0);
    g(2) = list(2);
    slot(g(2), 0) = g(0);
    union block *elem = BlkLoc(g(0))->list.listhead;
    slot(g(2), 1).dword = D_Var + (offsetof(b_lelem, lslots) / 8 + 2); /* slot 1 of g(0) */
    slot(g(2), 1).vword.bptr = elem;
    union block *before = BlkLoc(g(0));

    ASSERT_EQ(collect(), 1);
    union block *after = BlkLoc(g(0));
    EXPECT_NE(after, before) << "the dead blocks below it are reclaimed";
    EXPECT_EQ(BlkLoc(g(1)), after);
    EXPECT_EQ(BlkLoc(t[0]), after);
    EXPECT_TRUE(t[1].dword == D_Placeholder && t[1].vword.bptr == nullptr) << "an empty slot stays empty";
    EXPECT_EQ(BlkLoc(slot(g(2), 0)), after);
    b_list &l = after->list;
    EXPECT_EQ(l.title, T_List);
    EXPECT_EQ(l.listhead, l.listtail);
    EXPECT_EQ(l.listhead->lelem.listprev, after);
    EXPECT_EQ(l.listhead->lelem.listnext, after);
    EXPECT_EQ(BlkLoc(slot(g(2), 1)), l.listhead);
    EXPECT_EQ(slot(g(2), 1).dword, D_Var + (offsetof(b_lelem, lslots) / 8 + 2)) << "the offset stays";
    EXPECT_EQ(IntVal(*reinterpret_cast<dptr>(reinterpret_cast<word *>(l.listhead) + Offset(slot(g(2), 1)))), 20);
    EXPECT_TRUE(titles_plain(breg()));
}

/* One structure of every type the collector traces, with dead blocks
   between them, through two collections: every pointer and descriptor the
   tracing rules name is followed and updated. */
TEST_F(GcTest, EveryTracedTypeKeepsItsReferences)
{
    junk();
    g(0) = str("file name");
    MakeDesc(D_File, reinterpret_cast<union block *>(alcfile(nullptr, 0, &g(0))), &g(1));
    junk();
    /* A record whose field holds a list. */
    MakeDesc(D_Record,
             reinterpret_cast<union block *>(alcrecd(2, reinterpret_cast<union block *>(&record_constructor))), &g(2));
    BlkLoc(g(2))->record.fields[0] = list(1);
    MakeInt(7, &slot(BlkLoc(g(2))->record.fields[0], 0));
    BlkLoc(g(2))->record.fields[1] = str("field");
    junk();
    /* A table: header, hash block, one element with a string key and a
       large-integer value; a trapped variable over it. */
    MakeDesc(D_Table, alchash(T_Table), &g(3));
    BlkLoc(g(3))->table.defvalue = str("default");
    BlkLoc(g(3))->table.hdir[0] = reinterpret_cast<union block *>(alchashblock(4));
    junk();
    {
        union block *te = reinterpret_cast<union block *>(alctableelem());
        BlkLoc(g(3))->table.hdir[0]->slots.hslots[2] = te;
    }
    BlkLoc(g(3))->table.hdir[0]->slots.hslots[2]->telem.tref = str("key");
    {
        b_bignum *b = alclargeint(3);
        b->digits[0] = 1;
        b->digits[1] = 2;
        b->digits[2] = 3;
        MakeDesc(D_Lrgint, reinterpret_cast<union block *>(b),
                 &BlkLoc(g(3))->table.hdir[0]->slots.hslots[2]->telem.tval);
    }
    g(0) = str("tvkey");
    MakeDesc(D_Tvtbl, reinterpret_cast<union block *>(alctabletv(&g(3), &g(0), 99)), &g(4));
    junk();
    /* A set with one member. */
    MakeDesc(D_Set, alchash(T_Set), &g(5));
    BlkLoc(g(5))->set.hdir[0] = reinterpret_cast<union block *>(alchashblock(1));
    g(0) = str("member");
    BlkLoc(g(5))->set.hdir[0]->slots.hslots[0] = reinterpret_cast<union block *>(alcsetelem(&g(0), 5));
    /* A substring trapped variable over a list slot. */
    g(6) = list(1);
    slot(g(6), 0) = str("substring host");
    {
        descrip var;
        var.dword = D_Var + offsetof(b_lelem, lslots) / 8;
        var.vword.bptr = BlkLoc(g(6))->list.listhead;
        g(0) = var;
    }
    MakeDesc(D_Tvsubs, reinterpret_cast<union block *>(alcsubstrtv(4, 2, &g(0))), &g(7));
    junk();
    /* A refresh block, a pattern with one element, a packed array, a cons
       chain over a cset, a monitor trapped variable. */
    MakeDesc(D_Refresh, reinterpret_cast<union block *>(alcrefresh(nullptr, 1, 1)), &g(8));
    BlkLoc(g(8))->refresh.elems[1] = str("local");
    MakeDesc(D_Pattern, reinterpret_cast<union block *>(alcpattern(3)), &g(9));
    BlkLoc(g(9))->pattern.pe = reinterpret_cast<union block *>(alcpatternelem(1, 0));
    BlkLoc(g(9))->pattern.pe->pelem.parameter = str("pattern parameter");
    junk();
    {
        b_intarray *a = alcintarray(2);
        a->a[0] = 11;
        a->a[1] = 22;
        g(0).dword = D_Intarray;
        g(0).vword.bptr = reinterpret_cast<union block *>(a);
    }
    MakeDesc(D_List, reinterpret_cast<union block *>(alclisthdr(2, BlkLoc(g(0)))), &g(10));
    {
        b_cset *cs = alccset();
        cs->bits[1] = 0x5;
        g(0).dword = D_Cset;
        g(0).vword.bptr = reinterpret_cast<union block *>(cs);
    }
    g(11).dword = D_Cons;
    g(11).vword.bptr = reinterpret_cast<union block *>(alccons(BlkLoc(g(0)), nullptr));
    BlkLoc(g(11))->cons.next = reinterpret_cast<union block *>(alccons(BlkLoc(g(0)), nullptr));
    g(0) = str("monitored");
    MakeDesc(D_Tvmonitored, reinterpret_cast<union block *>(alcmonitortv(&g(0), &rootpstate)), &g(12));
    g(0) = nulldesc;
    junk();

    for (int round = 0; round < 2; round++) {
        ASSERT_EQ(collect(), 1);
        junk();
    }
    auto b = [&](int i) { return BlkLoc(g(i)); };
    EXPECT_EQ(text(b(1)->file.fname), "file name");
    EXPECT_EQ(IntVal(slot(b(2)->record.fields[0], 0)), 7);
    EXPECT_EQ(text(b(2)->record.fields[1]), "field");
    EXPECT_EQ(b(2)->record.recdesc, reinterpret_cast<union block *>(&record_constructor));
    EXPECT_EQ(text(b(3)->table.defvalue), "default");
    b_telem &te = b(3)->table.hdir[0]->slots.hslots[2]->telem;
    EXPECT_EQ(te.title, T_Telem);
    EXPECT_EQ(text(te.tref), "key");
    ASSERT_EQ(te.tval.dword, D_Lrgint);
    EXPECT_EQ(BlkLoc(te.tval)->bignum.digits[2], 3u);
    EXPECT_EQ(b(4)->tvtbl.clink, b(3));
    EXPECT_EQ(text(b(4)->tvtbl.tref), "tvkey");
    EXPECT_EQ(text(b(5)->set.hdir[0]->slots.hslots[0]->selem.setmem), "member");
    EXPECT_EQ(BlkLoc(b(7)->tvsubs.ssvar), b(6)->list.listhead);
    EXPECT_EQ(text(slot(g(6), 0)), "substring host");
    EXPECT_EQ(text(b(8)->refresh.elems[1]), "local");
    EXPECT_EQ(b(9)->pattern.pe->pelem.title, T_Pelem);
    EXPECT_EQ(text(b(9)->pattern.pe->pelem.parameter), "pattern parameter");
    union block *arr = b(10)->list.listhead;
    EXPECT_EQ(arr->intarray.title, T_Intarray);
    EXPECT_EQ(arr->intarray.listp, b(10));
    EXPECT_EQ(arr->intarray.a[1], 22);
    b_cons &c = b(11)->cons;
    ASSERT_NE(c.next, nullptr);
    EXPECT_EQ(c.data, c.next->cons.data) << "both cells share the cset";
    EXPECT_EQ(c.data->cset.bits[1], 0x5u);
    EXPECT_EQ(text(b(12)->tvmonitored.tv_var), "monitored");
    EXPECT_TRUE(titles_plain(breg()));
}

/*
 * Blocks in the program's other regions keep their addresses and lose
 * their marks; a block of the current region that only such a block
 * references moves and the reference follows; a block of the older region
 * reachable only through the current region is kept.
 */
TEST_F(GcTest, BlocksInOlderRegionsStayPutAndLoseTheirMarks)
{
    region *older = breg();
    g(0) = list(2);           /* in the older region */
    descrip in_old = list(1); /* older, reached only from the newer */
    MakeInt(5, &slot(in_old, 0));
    alclist(4, 4); /* dead, older region */

    region *newer = new_region(0, RegionSize);
    newer->prev = older;
    older->next = newer;
    older->Tnext = newer;
    newer->Tprev = older;
    region_make_public(older, nullptr, &rootpstate.Public_blockregion);
    roottstate.blockregion = rootpstate.blockregion = newer;

    junk();
    slot(g(0), 0) = list(1); /* in the newer region */
    slot(slot(g(0), 0), 0) = in_old;
    union block *old_list = BlkLoc(g(0)), *new_list = BlkLoc(slot(g(0), 0));

    ASSERT_EQ(collect(), 1);
    EXPECT_EQ(BlkLoc(g(0)), old_list) << "the older region is not compacted";
    EXPECT_NE(BlkLoc(slot(g(0), 0)), new_list) << "the newer region is";
    EXPECT_EQ(BlkLoc(slot(g(0), 0)), reinterpret_cast<union block *>(newer->base));
    EXPECT_EQ(BlkLoc(slot(slot(g(0), 0), 0)), BlkLoc(in_old));
    EXPECT_EQ(IntVal(slot(in_old, 0)), 5);
    EXPECT_TRUE(titles_plain(older)) << "no live bit is left behind";
    EXPECT_TRUE(titles_plain(newer));
}

/*
 * The stack of a suspended procedure: the bootstrap's expression frame,
 * the procedure's arguments, its frame with a pattern cache, a local, an
 * expression frame of its body, a descriptor there, the generator frame of
 * its suspension and the value it produced.  Every descriptor is updated,
 * every frame word is left alone.
 */
TEST_F(GcTest, StackWalkFollowsProcedureExpressionAndGeneratorFrames)
{
    junk();
    g(0) = str("argument");
    g(1) = list(1);
    MakeInt(41, &slot(g(1), 0));
    g(2) = str("in the body");
    g(3) = list(1);
    MakeInt(42, &slot(g(3), 0));
    MakeDesc(D_Table, alchash(T_Table), &g(4));
    junk();

    word *base = ce->es_stackbase;
    expr_frame *e0 = ce->efp;
    descrip proc;
    MakeDesc(D_Proc, reinterpret_cast<union block *>(&some_procedure), &proc);
    push(proc);
    push(g(0));
    dptr argp = reinterpret_cast<dptr>(ce->sp - 3);
    proc_frame *pf = reinterpret_cast<proc_frame *>(ce->sp + 1);
    *pf = proc_frame{1, nullptr, e0, nullptr, nullptr, nullptr, 0, nullptr, BlkLoc(g(4)), {}};
    ce->sp += ProcFrameWords;
    push(g(1)); /* local 0 */
    expr_frame *e1 = reinterpret_cast<expr_frame *>(ce->sp + 1);
    *e1 = expr_frame{nullptr, nullptr, nullptr, 1};
    ce->sp += 4;
    push(g(2));
    gen_frame *gf = reinterpret_cast<gen_frame *>(ce->sp + 1);
    *gf = gen_frame{G_Proc, e1, nullptr, nullptr, pf, argp};
    ce->sp += ProcGenFrameWords;
    push(g(3)); /* the value produced */
    ce->pfp = nullptr;
    ce->efp = e0;
    ce->gfp = gf;
    ASSERT_EQ(ce->sp, base + 32);
    std::vector<word> frames_before(base, base + 33);
    for (int i = 0; i < 5; i++)
        g(i) = nulldesc;

    ASSERT_EQ(collect(), 1);
    dptr args = argp;
    EXPECT_EQ(BlkLoc(args[0]), reinterpret_cast<union block *>(&some_procedure));
    EXPECT_EQ(text(args[1]), "argument");
    EXPECT_EQ(StrLoc(args[1]), sreg()->base);
    EXPECT_EQ(IntVal(slot(pf->locals[0], 0)), 41);
    EXPECT_EQ(text(*reinterpret_cast<dptr>(reinterpret_cast<word *>(e1) + 4)), "in the body");
    descrip top = *reinterpret_cast<dptr>(ce->sp - 1);
    EXPECT_EQ(IntVal(slot(top, 0)), 42);
    ASSERT_NE(pf->pattern_cache, nullptr);
    EXPECT_EQ(pf->pattern_cache->title, T_Table);
    EXPECT_TRUE(in_block_regions(pf->pattern_cache));
    /* The frame words themselves are untouched. */
    for (int w : {0, 1, 2, 3, 8, 9, 10, 11, 12, 13, 14, 15, 19, 20, 21, 22, 25, 26, 27, 28, 29, 30})
        EXPECT_EQ(base[w], frames_before[size_t(w)]) << "stack word " << w;
    EXPECT_TRUE(titles_plain(breg()));
}

/* Co-expressions: an unreachable one is freed, one reachable only as the
   activator of a reachable one survives, and the survivors are unmarked. */
TEST_F(GcTest, UnreachableCoexpressionsAreFreedActivatorsKept)
{
    b_coexpr *c = alccoexp(0, 0);
    b_coexpr *activator = alccoexp(0, 0);
    b_coexpr *lost = alccoexp(0, 0);
    lost->es_actstk = alcactstack();
    c->es_actstk = alcactstack();
    c->es_actstk->nactivators = 1;
    c->es_actstk->arec[0] = {2, activator};
    MakeDesc(D_Coexpr, reinterpret_cast<union block *>(c), &g(0));

    ASSERT_EQ(collect(), 1);
    std::vector<b_coexpr *> left;
    for (b_coexpr *p = coexp_list; p; p = p->nextstk)
        left.push_back(p);
    EXPECT_EQ(left.size(), 2u);
    EXPECT_NE(std::find(left.begin(), left.end(), c), left.end());
    EXPECT_NE(std::find(left.begin(), left.end(), activator), left.end());
    EXPECT_EQ(std::find(left.begin(), left.end(), lost), left.end());
    EXPECT_EQ(c->title, T_Coexpr);
    EXPECT_EQ(activator->title, T_Coexpr);
    EXPECT_EQ(ce->title, T_Coexpr) << "&main is not on the list but is unmarked too";
}

/* The threshold after a sweep, from the live count and the memory figure. */
TEST(GcThreshold, FromLiveCountAndMemory)
{
    const uword GB = uword(1) << 30;
    struct Case {
        word live;
        uword avail;
        word size;
        word expect;
    } cases[] = {
        {0, 4 * GB, 16000, 250},
        {125, 4 * GB, 16000, 250},
        {200, 4 * GB, 16000, 400},          /* the memory bound, 67108, is larger */
        {200, 16000 * 4 * 300, 16000, 300}, /* the memory bound is smaller */
        {200, 16000 * 4 * 10, 16000, 250},  /* never below 250 */
        {200, 0, 16000, 400},               /* memory unknown */
        {800, 0, 16000, 1000},              /* ... at most 1000 */
        {800, 4 * GB, 0, 1000},             /* no size known */
    };
    for (const Case &c : cases)
        EXPECT_EQ(coexp_threshold_after(c.live, c.avail, c.size), c.expect)
            << c.live << " live, " << c.avail << " bytes, size " << c.size;
}

/* The memory figure cached by the co-expression allocations since the last
   collection bounds the threshold: it is read before the collection clears
   it. */
TEST_F(GcTest, ThresholdUsesTheCachedMemoryFigure)
{
    word saved_stksize = stksize;
    stksize = 16000;
    std::vector<descrip> keep(200);
    rootpstate.statics = keep.data();
    rootpstate.estatics = keep.data() + keep.size();
    for (descrip &d : keep)
        MakeDesc(D_Coexpr, reinterpret_cast<union block *>(alccoexp(0, 0)), &d);
    coexp_memcache = uword(16000) * 4 * 300;
    ASSERT_EQ(collect(), 1);
    EXPECT_EQ(coexp_threshold, 300);
    EXPECT_EQ(coexp_memcache, 0u);
    EXPECT_EQ(alcnum, 0);
    stksize = saved_stksize;
    rootpstate.statics = rootpstate.estatics = nullptr;
}

/*
 * A thread state that two roots lead to (the thread list, as a thread's,
 * and a loaded program whose state names it) is visited once: each of its
 * string cells is on the qualifier list once, and every cell is updated.
 */
TEST_F(GcTest, ThreadStateReachedTwiceIsVisitedOnce)
{
    progstate *loaded = static_cast<progstate *>(calloc(1, sizeof(progstate)));
    threadstate *ts2 = static_cast<threadstate *>(calloc(1, sizeof(threadstate)));
    init_program_state(loaded);
    init_threadstate(ts2);
    loaded->tstate = ts2;
    b_coexpr *thread = alccoexp(0, 0);
    thread->status |= Ts_Thread;
    ts2->c = thread;
    roottstate.next = ts2;
    ts2->prev = &roottstate;
    b_coexpr *loaded_main = alccoexp(0, 0);
    loaded_main->isProghead = 1;
    loaded_main->program = loaded;
    MakeDesc(D_Coexpr, reinterpret_cast<union block *>(loaded_main), &g(0));

    junk();
    ts2->k_subject = str("subject of the thread");
    ts2->maps2 = str("map cache");
    ts2->k_errorvalue = list(1);
    roottstate.k_subject = str("root subject");
    junk();

    ASSERT_EQ(collect(), 1);
    auto listed = [](dptr d) { return std::count(quallist, qualfree, d); };
    EXPECT_EQ(listed(&ts2->k_subject), 1);
    EXPECT_EQ(listed(&ts2->maps2), 1);
    EXPECT_EQ(listed(&roottstate.k_subject), 1);
    EXPECT_EQ(text(ts2->k_subject), "subject of the thread");
    EXPECT_EQ(text(ts2->maps2), "map cache");
    EXPECT_EQ(text(roottstate.k_subject), "root subject");
    EXPECT_EQ(BlkLoc(ts2->k_errorvalue), reinterpret_cast<union block *>(breg()->base));
    EXPECT_TRUE(titles_plain(breg()));

    roottstate.next = nullptr;
    free(loaded);
    free(ts2);
}

/* "s" followed by the number.  Formatted into a buffer rather than as
   "s" + std::to_string(i), in which g++ 12 inlines the string insert far
   enough to see a memcpy it cannot bound and warns (-Wrestrict) about an
   overlap that cannot happen. */
static std::string numbered(word i)
{
    char buf[24];
    snprintf(buf, sizeof buf, "s%ld", static_cast<long>(i));
    return buf;
}

/* Depth and breadth: a list nested 20000 deep is marked through the
   pending array, not the native stack; 5000 strings outgrow the first
   qualifier list. */
TEST_F(GcTest, DeepAndWideStructuresSurvive)
{
    g(0) = list(1);
    g(1) = g(0);
    for (int i = 0; i < 20000; i++) {
        slot(g(1), 0) = list(1);
        g(1) = slot(g(1), 0);
        if (i % 100 == 0)
            junk();
    }
    MakeInt(99, &slot(g(1), 0));
    g(2) = list(5000);
    for (word i = 0; i < 5000; i++) {
        slot(g(2), i) = str(numbered(i));
        str("dead");
    }
    g(1) = nulldesc;

    ASSERT_EQ(collect(), 1);
    EXPECT_EQ(qualfail, 0);
    descrip d = g(0);
    int depth = 0;
    while (d.dword == D_List) {
        d = slot(d, 0);
        depth++;
    }
    EXPECT_EQ(depth, 20001);
    EXPECT_EQ(IntVal(d), 99);
    for (word i : {0, 1, 4999})
        EXPECT_EQ(text(slot(g(2), i)), numbered(i));
    EXPECT_TRUE(titles_plain(breg()));
}

/* Enough qualifiers, marked in an order that is not their strings' order,
   over a span of several sort digits: every string keeps its text and the
   order of the region, descriptors of one string keep sharing it (a
   descriptor listed twice is updated once), a substring keeps its place
   inside its string, and the live bytes end up packed without a gap or a
   copy. */
TEST_F(GcTest, ManyQualifiersInMarkingOrderCompactInAddressOrder)
{
    constexpr word N = 1500;
    g(0) = list(N); /* the strings, slot order a permutation of their order */
    g(1) = list(N); /* every third one held twice */
    g(2) = list(N); /* every fifth one's tail */
    std::vector<word> where(static_cast<size_t>(N));
    word live = 0;
    for (word i = 0; i < N; i++) {
        word at = (i * 7919) % N;
        where[size_t(i)] = at;
        std::string t = numbered(i) + std::string(size_t(i % 13), 'x');
        slot(g(0), at) = str(t);
        live += word(t.size());
        if (i % 3 == 0)
            slot(g(1), N - 1 - at) = slot(g(0), at);
        if (i % 5 == 0) {
            descrip tail = slot(g(0), at);
            tail.vword.sptr += 1;
            tail.dword -= 1;
            slot(g(2), at) = tail;
        }
        str("dead");
    }
    /* Globals that the statics name as well are each listed twice, and two
       globals hold each string, so the two listings of one lie apart in the
       marking's order. */
    for (int k = 3; k < NGlobals; k++)
        g(k) = slot(g(0), (k / 2 * 37) % N);
    rootpstate.statics = globals.data() + 3;
    rootpstate.estatics = globals.data() + NGlobals;
    ASSERT_GT(sreg()->free - sreg()->base, word(1) << 14) << "the span needs more than one digit";

    ASSERT_EQ(collect(), 1);
    rootpstate.statics = rootpstate.estatics = nullptr;
    EXPECT_EQ(qualfail, 0);
    EXPECT_EQ(sreg()->free - sreg()->base, live);
    const char *prev = nullptr;
    for (word i = 0; i < N; i++) {
        word at = where[size_t(i)];
        const descrip &d = slot(g(0), at);
        ASSERT_EQ(text(d), numbered(i) + std::string(size_t(i % 13), 'x')) << i;
        if (prev != nullptr) {
            EXPECT_GT(StrLoc(d), prev) << i;
        }
        prev = StrLoc(d);
        if (i % 3 == 0) {
            EXPECT_EQ(StrLoc(slot(g(1), N - 1 - at)), StrLoc(d)) << i;
        }
        if (i % 5 == 0) {
            EXPECT_EQ(StrLoc(slot(g(2), at)), StrLoc(d) + 1) << i;
        }
    }
    for (int k = 3; k < NGlobals; k++)
        EXPECT_EQ(StrLoc(g(k)), StrLoc(slot(g(0), (k / 2 * 37) % N))) << k;
}

/* Before the interpreter has a stack nothing is marked or moved, but the
   request is counted. */
TEST_F(GcTest, NothingHappensBeforeTheStackExists)
{
    ce->sp = nullptr;
    junk();
    char *sfree = sreg()->free, *bfree = breg()->free;
    EXPECT_EQ(garbage_collect(Blocks), 0);
    EXPECT_EQ(sreg()->free, sfree);
    EXPECT_EQ(breg()->free, bfree);
    EXPECT_EQ(rootpstate.collblk, 1);
    EXPECT_EQ(rootpstate.colltot, 1);
}

/*
 * Torture mode: every allocation collects, and every collection moves the
 * live values to fresh memory, so an address taken before an allocation
 * never equals the one after.
 */
TEST_F(GcTest, TortureModeCollectsAtEveryAllocationAndMovesEverything)
{
    g(0) = list(1);
    g(1) = str("kept");
    slot(g(0), 0) = g(1);
    gc_torture_every = 1;
    for (int i = 0; i < 20; i++) {
        union block *lb = BlkLoc(g(0));
        char *s = StrLoc(g(1));
        word before = rootpstate.colltot;
        str("dead");
        EXPECT_EQ(rootpstate.colltot, before + 1);
        EXPECT_NE(BlkLoc(g(0)), lb);
        EXPECT_NE(StrLoc(g(1)), s);
        EXPECT_EQ(text(g(1)), "kept");
        EXPECT_EQ(StrLoc(slot(g(0), 0)), StrLoc(g(1)));
    }
    gc_torture_every = 3;
    word before = rootpstate.colltot;
    for (int i = 0; i < 9; i++)
        alccset();
    EXPECT_EQ(rootpstate.colltot, before + 3);
    gc_torture_every = 0;
}

/*
 * A program that allocates far more than it keeps runs in bounded memory:
 * strings, lists and large-integer products, a thousand times the live
 * data, with the collections that reserve asks for as the regions fill.
 */
TEST_F(GcTest, AllocatingAThousandTimesTheLiveDataStaysBounded)
{
    Tended<3> t;
    MakeInt(1, &t[0]);
    word allocated_before = roottstate.stringtotal + roottstate.blocktotal;
    for (int i = 0; i < 3000; i++) {
        /* The live data: one string of 40 bytes, one list of 4, one large
           integer that is replaced each round by the next product. */
        t[1] = str("round " + std::to_string(i) + std::string(30, 'x'));
        descrip big;
        MakeInt(INT64_MAX - i, &big);
        t[2] = big;
        ASSERT_EQ(bignum_mul(&t[2], &t[2], &t[0]), -7);
        g(0) = list(4);
        slot(g(0), 0) = t[1];
        slot(g(0), 1) = t[0];
    }
    word allocated = roottstate.stringtotal + roottstate.blocktotal - allocated_before;
    word held = 0;
    for (region *r : all_regions(sreg()))
        held += r->size;
    for (region *r : all_regions(breg()))
        held += r->size;
    EXPECT_GT(allocated, 1000 * 400) << "a thousand times the live data went through the regions";
    EXPECT_LE(held, 4 * RegionSize) << "while the regions hardly grew";
    EXPECT_GT(rootpstate.colltot, 0);
    EXPECT_EQ(slot(g(0), 1).dword, D_Lrgint);
    EXPECT_EQ(StrLen(slot(g(0), 0)), StrLen(t[1]));
}

/*
 * A region that has taken the floor's worth of allocations since the last
 * collection collects again, long before it is full and without growing;
 * the pages above the new limit go back to the system; `reserve` answers
 * room below the limit, so several allocations it was asked for make no
 * collection between them; and with the limit off the region collects only
 * when full.
 */
TEST_F(GcTest, AllocationLimitCollectsEarlyAndGivesPagesBack)
{
    word saved_floor = gc_threshold_floor;
    gc_threshold_floor = 8192;
    region *r = sreg();
    g(0) = str(std::string(1000, 'k'));
    region_set_limit(r, r->free - r->base);
    word before = rootpstate.collstr;
    for (int i = 0; i < 2000; i++)
        str(std::string(100, 'd'));
    EXPECT_EQ(all_regions(sreg()).size(), 1u);
    EXPECT_GE(rootpstate.collstr - before, 20) << "200000 bytes through a limit of 8192";
    EXPECT_EQ(text(g(0)), std::string(1000, 'k'));

    /* Fill the whole region with the limit off, then collect with it on. */
    gc_threshold_floor = 0;
    region_set_limit(r, 0);
    before = rootpstate.collstr;
    char *fill = alcstr(nullptr, r->end - r->free);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(rootpstate.collstr, before);
    memset(fill, 'x', size_t(r->end - fill));
    gc_threshold_floor = 8192;
    garbage_collect(Strings);
    EXPECT_EQ(r->limit - r->free, 8192);
    uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
    uintptr_t lo = (reinterpret_cast<uintptr_t>(r->limit) + page - 1) & ~(page - 1);
    uintptr_t hi = reinterpret_cast<uintptr_t>(r->end) & ~(page - 1);
    ASSERT_GT(hi, lo);
    std::vector<unsigned char> resident((hi - lo) / page);
    ASSERT_EQ(mincore(reinterpret_cast<void *>(lo), hi - lo, resident.data()), 0);
    for (size_t i = 0; i < resident.size(); i++)
        EXPECT_EQ(resident[i] & 1, 0) << "page " << i;

    /* Live data beyond half the floor: twice it may be allocated. */
    g(1) = str(std::string(20000, 'l'));
    garbage_collect(Strings);
    EXPECT_EQ(r->limit - r->free, 2 * (r->free - r->base));

    /* Room reserved past the limit is room below it afterwards. */
    word want = r->limit - r->free + 100;
    before = rootpstate.collstr;
    ASSERT_NE(reserve(Strings, want), nullptr);
    EXPECT_EQ(rootpstate.collstr, before + 1);
    EXPECT_GE(r->limit - r->free, want);
    alcstr(nullptr, want / 2);
    alcstr(nullptr, want - want / 2);
    EXPECT_EQ(rootpstate.collstr, before + 1);
    EXPECT_EQ(text(g(1)), std::string(20000, 'l'));

    /* Off: the 64 KB region takes 200000 bytes in about three collections. */
    g(1) = nulldesc;
    garbage_collect(Strings);
    gc_threshold_floor = 0;
    region_set_limit(r, 0);
    before = rootpstate.collstr;
    for (int i = 0; i < 2000; i++)
        str(std::string(100, 'd'));
    EXPECT_LE(rootpstate.collstr - before, 4);
    EXPECT_EQ(text(g(0)), std::string(1000, 'k'));
    gc_threshold_floor = saved_floor;
}

/*
 * A partial collection, which only the allocation limit asks for, leaves
 * the blocks the last collection kept where they are and collects above
 * them: a new block that only a kept block refers to survives and the
 * reference follows it, even when the kept block itself is no longer
 * reached; garbage among the new blocks goes.  The next full collection
 * reclaims the dead kept block too.
 */
TEST_F(GcTest, PartialCollectionKeepsTheSettledBlocks)
{
    g(0) = list(1);
    g(1) = list(1);
    garbage_collect(Blocks);
    union block *kept = BlkLoc(g(0)), *dead = BlkLoc(g(1));
    g(1) = nulldesc;
    junk();
    slot(g(0), 0) = list(2);
    junk();
    descrip dead_desc;
    MakeDesc(D_List, dead, &dead_desc);
    slot(dead_desc, 0) = list(3);
    char *before = breg()->free;
    gc_partial_wanted = true;
    garbage_collect(Blocks);
    EXPECT_FALSE(gc_partial_wanted);
    EXPECT_EQ(BlkLoc(g(0)), kept);
    EXPECT_EQ(BlkLoc(g(0))->list.listhead->lelem.lslots[0].dword, D_List);
    EXPECT_EQ(BlkLoc(slot(g(0), 0))->list.size, 2);
    ASSERT_GT(BlkLoc(slot(g(0), 0)), dead) << "the dead settled block stayed";
    EXPECT_EQ(BlkLoc(slot(dead_desc, 0))->list.size, 3) << "kept by the dead settled block";
    EXPECT_TRUE(titles_plain(breg()));
    EXPECT_LT(breg()->free, before) << "the garbage above the settled blocks went";
    char *partial_free = breg()->free;

    garbage_collect(Blocks);
    EXPECT_LT(breg()->free, partial_free) << "a full collection frees the dead settled block";
    EXPECT_EQ(BlkLoc(slot(g(0), 0))->list.size, 2);
}
