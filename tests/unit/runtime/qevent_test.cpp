/*
 * The event format of window queues: three values an event, the x word
 * carrying the modifier keys and the y word the interval since the last
 * timed event, in a mantissa and exponent that programs decode.
 */
#include <gtest/gtest.h>

#include <vector>

#include "runtime/builtin.h"
#include "runtime/lists.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/graphics/wsystem.h"
#include "tests/unit/runtime/conv_support.h"

namespace {

struct Queued {
    word value, x, y;
};

/* Every event of the queue, taken from its front. */
std::vector<Queued> drain(struct wstate *ws)
{
    std::vector<Queued> v;
    descrip a, b, c;
    struct b_list *lp = &BlkLoc(ws->eventqueue)->list;
    while (c_get(lp, &a) && c_get(lp, &b) && c_get(lp, &c))
        v.push_back({IntVal(a), IntVal(b), IntVal(c)});
    return v;
}

TEST(QEvent, IntervalsPositionsAndModifiers)
{
    vm_setup();
    struct wstate *ws = alc_winstate();
    ASSERT_NE(ws, nullptr);
    MakeDesc(D_List, reinterpret_cast<union block *>(alclist(0, 8)), &ws->eventqueue);
    descrip v;
    MakeInt(-1, &v);
    qevent(ws, &v, 10, 20, 1000, 0);                 /* the first timed event: interval 0 */
    qevent(ws, &v, -3, -4, 1100, 0x10000 | 0x80000); /* 100 ms; a bit outside the three dropped */
    qevent(ws, &v, 0, 0, 6100, 0x40000);             /* 5000 ms = 312 x 16 + 8: the remainder is lost */
    qevent(ws, &v, 0, 0, 6000, 0);                   /* earlier than the last: 0, last kept */
    qevent(ws, &v, 70000, 1, -1, 0x20000);           /* no time: 0, and 16 bits of x */
    qevent(ws, &v, 0, 0, 6000 + 0x1000000, 0);       /* 2^24 - 100 ms: 4095 x 16^3, the rest lost */
    std::vector<Queued> q = drain(ws);
    ASSERT_EQ(q.size(), 6u);
    EXPECT_EQ(q[0].x, 10);
    EXPECT_EQ(q[0].y, 20);
    EXPECT_EQ(q[1].x, 0x10000 | 0xFFFD);
    EXPECT_EQ(q[1].y, (100 << 16) | 0xFFFC);
    EXPECT_EQ(q[2].x, 0x40000);
    EXPECT_EQ(q[2].y, word(312 + 4096) << 16);
    EXPECT_EQ(q[3].y, 0);
    EXPECT_EQ(q[4].x, 0x20000 | (70000 & 0xFFFF));
    EXPECT_EQ(q[4].y, 1);
    EXPECT_EQ(q[5].y, word(4095 + 3 * 4096) << 16);
    EXPECT_EQ(ws->lasttime, 6000 + 0x1000000);
    free_window(ws);
}

}  // namespace
