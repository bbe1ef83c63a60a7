/*
 * The parts of the thread machinery that are plain logic: which public
 * region a new thread takes over, the heap a new thread gets, the pools'
 * numbers, and the deadlines of timed waits.
 */
#include <ctime>
#include <vector>

#include "runtime/threads.h"
#include "store_support.h"

using ThreadRegions = StoreTest;

/* A region of `size` bytes with `used` of them taken, on the program's
   public block list in the order given. */
static region *public_region(word size, word used)
{
    region *r = new_region(0, size);
    r->free = r->base + used;
    return r;
}

TEST_F(ThreadRegions, TakesTheFirstPublicRegionWithAQuarterFree)
{
    region *small = public_region(4000, 0);       /* too small whatever its room */
    region *full = public_region(20000, 19000);   /* big enough, 1000 free */
    region *roomy = public_region(8000, 5000);    /* 3000 free: more than 8000 / 4 */
    region *later = public_region(30000, 0);      /* would fit too, but comes later */
    std::vector<region *> order = {small, full, roomy, later};
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        region_make_public(*it, nullptr, &P->Public_blockregion);

    EXPECT_EQ(take_public_region(8000, Blocks), roomy);
    EXPECT_EQ(roomy->Gprev, nullptr);
    EXPECT_EQ(roomy->Gnext, nullptr);
    EXPECT_EQ(public_list(P->Public_blockregion), (std::vector<region *>{small, full, later}));

    /* Nothing has a quarter free any more at 40000 bytes, and only `later`
       is large enough. */
    EXPECT_EQ(take_public_region(40000, Blocks), nullptr);
    EXPECT_EQ(take_public_region(30000, Blocks), later);
    EXPECT_EQ(public_list(P->Public_blockregion), (std::vector<region *>{small, full}));

    for (region *r : order) {
        free(r->base);
        free(r);
    }
    P->Public_blockregion = nullptr;
}

/* When every region large enough is nearly full, the one with the most room
   is taken; the string list is searched for strings. */
TEST_F(ThreadRegions, TakesTheRoomiestWhenNoneHasAQuarterFree)
{
    region *a = public_region(40000, 39000);
    region *b = public_region(40000, 37000);
    region *c = public_region(40000, 37000);
    region_make_public(c, nullptr, &P->Public_stringregion);
    region_make_public(b, nullptr, &P->Public_stringregion);
    region_make_public(a, nullptr, &P->Public_stringregion);
    EXPECT_EQ(take_public_region(20000, Blocks), nullptr);
    EXPECT_EQ(take_public_region(20000, Strings), b);
    EXPECT_EQ(public_list(P->Public_stringregion), (std::vector<region *>{a, c}));
    for (region *r : {a, b, c}) {
        free(r->base);
        free(r);
    }
    P->Public_stringregion = nullptr;
}

/* A heap asked for below 5000 bytes gets 5000; new regions join the
   program's region lists, where the collector finds them. */
TEST_F(ThreadRegions, NewThreadsGetAtLeast5000BytesInTheProgramsLists)
{
    threadstate *ts = alloc_tstate();
    init_threadheap(ts, 1000, 7000, P);
    ASSERT_NE(ts->blockregion, nullptr);
    ASSERT_NE(ts->stringregion, nullptr);
    EXPECT_EQ(ts->blockregion->size, 5000);
    EXPECT_EQ(ts->stringregion->size, 7000);
    EXPECT_EQ(all_regions(P->blockregion), (std::vector<region *>{P->blockregion, ts->blockregion}));
    EXPECT_EQ(all_regions(P->stringregion), (std::vector<region *>{P->stringregion, ts->stringregion}));
    free(ts);
}

/* Numbers are handed out in order and stay valid across the pool's pages;
   a condition variable made without a mutex gets a new one of its own. */
TEST(Pools, NumbersStayValidAcrossPages)
{
    int first = get_mutex(nullptr);
    EXPECT_GE(first, FirstProgramMutex);
    std::vector<pthread_mutex_t *> made;
    for (int i = 0; i < 9000; i++) {
        int k = get_mutex(&rmtx_attr);
        ASSERT_EQ(k, first + 1 + i);
        made.push_back(pool_mutex(k));
    }
    EXPECT_EQ(mutex_count(), first + 9001);
    for (int i = 0; i < 9000; i++)
        ASSERT_EQ(pool_mutex(first + 1 + i), made[size_t(i)]);
    /* The recursive mutexes really are recursive. */
    pthread_mutex_t *m = made.back();
    ASSERT_EQ(pthread_mutex_lock(m), 0);
    EXPECT_EQ(pthread_mutex_trylock(m), 0);
    EXPECT_EQ(pthread_mutex_unlock(m), 0);
    EXPECT_EQ(pthread_mutex_unlock(m), 0);

    int c1 = get_cv(first);
    int before = mutex_count();
    int c2 = get_cv(-1);
    EXPECT_EQ(c2, c1 + 1);
    EXPECT_EQ(cv_mutex(c1), first);
    EXPECT_EQ(cv_mutex(c2), before);
    EXPECT_EQ(mutex_count(), before + 1);
    EXPECT_EQ(cv_count(), c2 + 1);
}

TEST(Pools, TimedWaitsOnTheMonotonicClockExpire)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    struct timespec t = deadline_after_ms(1999);
    EXPECT_GE(t.tv_nsec, 0);
    EXPECT_LT(t.tv_nsec, 1000000000);
    long long ms = (t.tv_sec - now.tv_sec) * 1000LL + (t.tv_nsec - now.tv_nsec) / 1000000;
    EXPECT_GE(ms, 1998);
    EXPECT_LE(ms, 2100);

    int c = get_cv(-1);
    pthread_mutex_t *m = pool_mutex(cv_mutex(c));
    ASSERT_EQ(pthread_mutex_lock(m), 0);
    struct timespec soon = deadline_after_ms(20);
    EXPECT_EQ(cv_wait(c, &soon), ETIMEDOUT);
    EXPECT_EQ(pthread_mutex_unlock(m), 0);
}
