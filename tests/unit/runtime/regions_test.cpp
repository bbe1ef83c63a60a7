/*
 * Regions: growth on demand, the order in which reserve looks for room,
 * the shrinking retry of new_region, and serial numbers.
 */
#include <string>

#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "store_support.h"

using Regions = StoreTest;

/* Strings allocated far beyond the first region all survive, in regions
   that double in size, and the outgrown regions become public.  Before each
   growth a collection is tried; from the second growth on, an outgrown
   public region at least half the current size is also swapped in and
   collected before a new region is made. */
TEST_F(Regions, StringsGrowBeyondTheFirstRegion)
{
    region *first = T->stringregion;
    auto text_of = [](int i) {
        std::string text(250, char('a' + i % 26));
        text.replace(0, std::to_string(i).size(), std::to_string(i));
        return text;
    };
    std::vector<char *> strs;
    for (int i = 0; i < 80; i++) {
        std::string text = text_of(i);
        char *s = alcstr(text.data(), word(text.size()));
        ASSERT_NE(s, nullptr) << "string " << i;
        strs.push_back(s);
    }
    for (int i = 0; i < 80; i++)
        EXPECT_EQ(std::string(strs[i], 250), text_of(i)) << "string " << i;
    EXPECT_EQ(T->stringtotal, 80 * 250);

    std::vector<region *> all = all_regions(T->stringregion);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0], first);
    EXPECT_EQ(all[0]->size, 5000);
    EXPECT_EQ(all[1]->size, 10000);
    EXPECT_EQ(all[2]->size, 20000);
    EXPECT_EQ(T->stringregion, all[2]);
    EXPECT_EQ(all[1]->Tprev, all[0]);
    EXPECT_EQ(all[2]->Tprev, all[1]);
    /* The 5000-byte region was swapped back in for the second growth and
       then pushed at the head; the 10000-byte one took its place. */
    std::vector<region *> pub = public_list(P->Public_stringregion);
    ASSERT_EQ(pub.size(), 2u);
    EXPECT_EQ(pub[0], all[0]);
    EXPECT_EQ(pub[1], all[1]);
    EXPECT_EQ(P->collstr, 3);
    EXPECT_EQ(P->collblk, 0);
}

/* Blocks grow the same way; lists made across the growth stay whole. */
TEST_F(Regions, BlocksGrowBeyondTheFirstRegion)
{
    std::vector<b_list *> lists;
    for (int i = 0; i < 40; i++) {
        b_list *l = alclist(i % 5, 20);
        ASSERT_NE(l, nullptr) << "list " << i;
        lists.push_back(l);
    }
    word each = sizeof(b_list) + 56 + 16 * 20;
    EXPECT_EQ(T->blocktotal, 40 * each);
    for (b_list *l : lists) {
        b_lelem *e = &l->listhead->lelem;
        EXPECT_EQ(l->title, T_List);
        EXPECT_EQ(e->title, T_Lelem);
        EXPECT_EQ(e->listprev, reinterpret_cast<union block *>(l));
        EXPECT_EQ(e->listnext, reinterpret_cast<union block *>(l));
        EXPECT_TRUE(is_null(e->lslots[19]));
    }
    EXPECT_GT(all_regions(T->blockregion).size(), 1u);
    EXPECT_GE(P->collblk, word(all_regions(T->blockregion).size() - 1)) << "a collection before each growth";
    EXPECT_EQ(P->collstr, 0);
}

/* A request that fits exactly, and one of 0 bytes in a full region, are
   served where they are; one more byte is not. */
TEST_F(Regions, ExactFitAndZeroBytesStayInTheRegion)
{
    region *r = T->stringregion;
    ASSERT_NE(alcstr(nullptr, StrSize - 100), nullptr);
    char *s = alcstr(nullptr, 100);
    EXPECT_EQ(s, r->end - 100);
    EXPECT_EQ(r->free, r->end);
    EXPECT_EQ(alcstr(nullptr, 0), r->end);
    EXPECT_EQ(T->stringregion, r);
    EXPECT_EQ(P->collstr, 0);

    EXPECT_NE(alcstr(nullptr, 1), nullptr);
    EXPECT_NE(T->stringregion, r);
    EXPECT_EQ(P->collstr, 1);
}

/* A public region with the room is swapped in before any collection; one
   smaller than half the current region is passed over. */
TEST_F(Regions, ReserveTakesAPublicRegionFirst)
{
    region *cur = T->blockregion;
    region *small = add_public(Blocks, 2000);
    region *big = add_public(Blocks, 8000);
    cur->free = cur->end - 8;

    b_cset *cs = alccset();
    ASSERT_NE(cs, nullptr);
    EXPECT_EQ(T->blockregion, big);
    EXPECT_EQ(reinterpret_cast<char *>(cs), big->base);
    EXPECT_EQ(P->collblk, 0);
    /* The old region took the place of the one swapped in. */
    std::vector<region *> pub = public_list(P->Public_blockregion);
    ASSERT_EQ(pub.size(), 2u);
    EXPECT_EQ(pub[0], cur);
    EXPECT_EQ(pub[1], small);
    EXPECT_EQ(all_regions(T->blockregion).size(), 3u);
}

/* When memory is short, new_region halves the excess over the request
   until the allocation succeeds or the size falls below max(n, 5000). */
static size_t alloc_limit;
static std::vector<size_t> alloc_sizes;
static void *limited_malloc(size_t n)
{
    alloc_sizes.push_back(n);
    return n <= alloc_limit ? malloc(n) : nullptr;
}

TEST_F(Regions, NewRegionShrinksWhenMemoryIsShort)
{
    region_memalloc = limited_malloc;
    alloc_limit = 30000;
    alloc_sizes.clear();
    region *r = new_region(1000, 100000);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(alloc_sizes, (std::vector<size_t>{100000, 50499, 25748}));
    EXPECT_EQ(r->size, 25748);
    EXPECT_EQ(r->free, r->base);
    EXPECT_EQ(r->end, r->base + 25748);
    free(r->base);
    free(r);

    /* The floor is max(n, 5000): below it the attempt is given up. */
    alloc_limit = 4999;
    alloc_sizes.clear();
    EXPECT_EQ(new_region(10, 100000), nullptr);
    EXPECT_GE(alloc_sizes.back(), 5000u);

    /* A size below the request grows by the request, or becomes it. */
    alloc_limit = 1 << 20;
    struct {
        word n, size, expect;
    } cases[] = {{6000, 100, 6100}, {6000, 0, 6000}, {6000, -1, 6000}};
    for (auto &c : cases) {
        region *x = new_region(c.n, c.size);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->size, c.expect) << c.n << " " << c.size;
        free(x->base);
        free(x);
    }
}

/* Out of memory altogether: a string request leaves 306 (304 when the
   last collection could not list every string), a block request 307, and
   nothing of the region is used up. */
static void *no_malloc(size_t) { return nullptr; }

TEST_F(Regions, ReserveFailsWithThePendingErrorOfItsKind)
{
    region_memalloc = no_malloc;
    char *sfree = T->stringregion->free, *bfree = T->blockregion->free;

    EXPECT_EQ(alcstr(nullptr, StrSize + 1), nullptr);
    EXPECT_EQ(T->pend_errnum, 306);
    qualfail = 1;
    clear_pending();
    EXPECT_EQ(alcstr(nullptr, StrSize + 1), nullptr);
    EXPECT_EQ(T->pend_errnum, 304);
    clear_pending();
    EXPECT_EQ(alclist(0, BlkSize / 16), nullptr);
    EXPECT_EQ(T->pend_errnum, 307);
    EXPECT_EQ(T->pend_hasval, 0);

    EXPECT_EQ(T->stringregion->free, sfree);
    EXPECT_EQ(T->blockregion->free, bfree);
    EXPECT_EQ(T->stringtotal + T->blocktotal, 0);
}

/* The monitored reserve tells of every new region with its size. */
TEST_F(Regions, MonitoredReserveReportsNewRegions)
{
    progstate *mon = static_cast<progstate *>(calloc(1, sizeof(progstate)));
    init_program_state(mon);
    b_cset mask = {T_Cset, -1, {}};
    mask.bits[241 / 32] |= 1u << (241 % 32);
    P->monitor = mon;
    MakeDesc(D_Cset, reinterpret_cast<union block *>(&mask), &P->eventmask);
    P->rt.reserve = reserve_1;

    ASSERT_NE(alcstr(nullptr, 100), nullptr);
    EXPECT_EQ(IntVal(P->eventcount), 0);
    ASSERT_NE(alcstr(nullptr, StrSize), nullptr);
    EXPECT_EQ(IntVal(P->eventcount), 1);
    EXPECT_EQ(mon->eventval.dword, D_Integer);
    EXPECT_EQ(IntVal(mon->eventval), T->stringregion->size);
    EXPECT_EQ(StrLen(mon->eventcode), 1);
    EXPECT_EQ(static_cast<unsigned char>(*StrLoc(mon->eventcode)), 241);
    /* Block regions report 242, which this mask does not hold. */
    ASSERT_NE(alclist(0, BlkSize / 16), nullptr);
    EXPECT_EQ(IntVal(P->eventcount), 1);
    free(mon);
}

/* Once the program is concurrent, serials come in per-thread batches of
   1024: the counter jumps by a batch, the numbers run on within it. */
TEST_F(Regions, SerialsComeInBatchesWhenConcurrent)
{
    word counter = 7;
    EXPECT_EQ(next_serial(&counter), 7);
    EXPECT_EQ(counter, 7 + 1024);
    for (word i = 8; i < 7 + 1024; i++)
        ASSERT_EQ(next_serial(&counter), i);
    EXPECT_EQ(counter, 7 + 1024);
    EXPECT_EQ(next_serial(&counter), 7 + 1024);
    EXPECT_EQ(counter, 7 + 2048);

    is_concurrent = 1;
    b_list *a = alclist(0, 1), *b = alclist(0, 1);
    is_concurrent = 0;
    EXPECT_EQ(a->id, 1);
    EXPECT_EQ(b->id, 2);
    EXPECT_EQ(P->list_ser, 1 + 1024);
}

/* The allocation limit after a collection: the allowance (twice the live
   bytes at these sizes) past the free pointer, at least the floor, at most
   the region's size and never past its end; with the floor 0 the limit is
   off and the whole region may fill. */
TEST(RegionLimit, FollowsTheLiveDataWithinFloorSizeAndEnd)
{
    static char mem[1000000];
    word saved = gc_threshold_floor;
    struct {
        word size, used, live, floor, expect;
    } cases[] = {
        {1000000, 0, 0, 4096, 4096},                    /* little live: the floor */
        {1000000, 0, 10000, 4096, 20000},               /* twice the live bytes */
        {1000000, 100000, 600000, 4096, 900000},        /* cut back to the end */
        {300000, 0, 200000, 4096, 300000},              /* cut back to the size */
        {5000, 1000, 0, 4 << 20, 4000},                 /* a region below the floor */
        {1000000, 100000, 0, 0, 900000},                /* the limit off */
        {1000000, 0, INT64_MAX / 2 + 1, 4096, 1000000}, /* no overflow */
    };
    for (auto &c : cases) {
        region r{};
        r.size = c.size;
        r.base = mem;
        r.end = mem + c.size;
        r.free = mem + c.used;
        gc_threshold_floor = c.floor;
        region_set_limit(&r, c.live);
        EXPECT_EQ(r.limit - r.free, c.expect) << c.size << " " << c.used << " " << c.live << " " << c.floor;
    }
    gc_threshold_floor = saved;
}

/* The allowance grows with the live data, twice it while that is small and
   by half a byte for each further byte once it is large; below a region's
   high point twice it up to 4 MB and one byte for each further byte; both
   without overflow. */
TEST(RegionLimit, AllowanceGrowsByLessThanLargeLiveData)
{
    constexpr word MB = word(1) << 20;
    struct {
        word live, expect, reuse;
    } cases[] = {
        {0, 0, 0},
        {MB, 2 * MB, 2 * MB},
        {2 * MB, 4 * MB, 4 * MB},
        {4 * MB, 6 * MB, 8 * MB},
        {4 * MB + 2, 6 * MB + 1, 8 * MB + 2},
        {24 * MB, 16 * MB, 28 * MB},
        {INT64_MAX, (word(4) << 20) + INT64_MAX / 2, INT64_MAX},
    };
    for (auto &c : cases) {
        EXPECT_EQ(gc_allowance(c.live), c.expect) << c.live;
        EXPECT_EQ(gc_reuse_allowance(c.live), c.reuse) << c.live;
    }
}

/* After a collection the limit may reach up to the region's high point
   within the reuse allowance, never below what the allowance gave, and a
   high point below the free pointer or outside the region counts as none. */
TEST(RegionLimit, ReachesUpToTheHighPointWithinTheReuseAllowance)
{
    static char mem[1000000];
    word saved = gc_threshold_floor;
    gc_threshold_floor = 4096;
    struct {
        word used, allow, high, reuse, expect;
        const char *what;
    } cases[] = {
        {100000, 10000, 500000, 600000, 400000, "up to the high point"},
        {100000, 10000, 500000, 50000, 50000, "no further than the reuse allowance"},
        {100000, 10000, 105000, 300000, 10000, "a high point below the limit"},
        {100000, 10000, 50000, 300000, 10000, "a high point below the free pointer"},
        {100000, 10000, -1, 300000, 10000, "no high point"},
        {100000, 10000, 1000000, 2000000, 900000, "the end"},
    };
    for (auto &c : cases) {
        region r{};
        r.size = sizeof mem;
        r.base = mem;
        r.end = mem + sizeof mem;
        r.free = mem + c.used;
        r.high = c.high < 0 ? nullptr : mem + c.high;
        region_set_allowance(&r, c.allow);
        region_reach_high_point(&r, c.reuse);
        EXPECT_EQ(r.limit - r.free, c.expect) << c.what;
    }
    gc_threshold_floor = saved;
}
