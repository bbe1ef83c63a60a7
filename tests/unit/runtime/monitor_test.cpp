/*
 * The routine table follows the event mask: each code installs exactly the
 * event-reporting twins that report it, and nothing else; an empty mask
 * gives every slot its plain routine back.
 */
#include <cstring>
#include <functional>

#include "runtime/convert.h"
#include "runtime/hash.h"
#include "runtime/interp.h"
#include "runtime/lists.h"
#include "runtime/monitor.h"
#include "runtime/pattern/pattern.h"
#include "store_support.h"

using Monitor = StoreTest;

// Sets a mask with a single event code, builds the table that code should give, and compares the
// two as raw bytes, so a wrongly changed slot shows up as well as a missing twin. The expected
// table begins as a copy of the snapshot taken at the start, and the case's function writes its
// twins into it. After each case the empty mask must bring the snapshot back, which also gives the
// next case its starting point. Flag value 2 in interrupt_flags is checked alongside the table.
static bool same_table(const routine_table &a, const routine_table &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(Monitor, MaskInstallsTheTwinsItAsksFor) {
    // Done before the snapshot, because the empty mask must later give a table equal to it, interp
    // slot included.
    P->rt.interp = interp;
    const routine_table plain = P->rt;
    auto conversions = [](routine_table &r) {
        r.cnv_cset = cnv_cset_1;
        r.cnv_int = cnv_int_1;
        r.cnv_real = cnv_real_1;
        r.cnv_str = cnv_str_1;
        r.cnv_tcset = cnv_tcset_1;
        r.cnv_tstr = cnv_tstr_1;
        r.cnv_pattern = cnv_pattern_1;
    };
    auto lists = [](routine_table &r) {
        r.alclist_uninit = alclist_uninit_1;
        r.alclist = alclist_1;
        r.alclstb = alclstb_1;
    };
    // The sets overlap: 115 needs the allocation hook and alcstr_1, 126 the hook alone, and 50
    // just one of the seven conversions that 73 installs.
    struct Case {
        int code;
        std::function<void(routine_table &)> twins;
    } cases[] = {
        {194, [](routine_table &r) { r.copy_list = copy_list_1; }},
        {208, [](routine_table &r) { r.copy_set = copy_set_1; }},
        {214, [](routine_table &r) { r.copy_table = copy_table_1; }},
        {115, [](routine_table &r) { r.alloc_hook = report_alloc_event; r.alcstr = alcstr_1; }},
        {126, [](routine_table &r) { r.alloc_hook = report_alloc_event; }},
        {130, [](routine_table &r) { r.interp = interp_monitored; }},
        {188, [](routine_table &r) { r.interp = interp_monitored; }},
        {73, conversions}, {74, conversions}, {75, conversions}, {78, conversions}, {81, conversions},
        {243, [](routine_table &r) { r.deref = deref_1; }},
        {76, [](routine_table &r) { r.alclargeint = alclargeint_1; }},
        {101, [](routine_table &r) { r.alccset = alccset_1; }},
        {103, [](routine_table &r) { r.alcfile = alcfile_1; }},
        {110, [](routine_table &r) { r.alchash = alchash_1; }},
        {113, [](routine_table &r) { r.alchash = alchash_1; }},
        {119, [](routine_table &r) { r.alchashblock = alchashblock_1; }},
        {48, [](routine_table &r) { r.alcpattern = alcpattern_1; }},
        {49, [](routine_table &r) { r.alcpatternelem = alcpatternelem_1; }},
        {50, [](routine_table &r) { r.cnv_pattern = cnv_pattern_1; }},
        {107, lists}, {109, lists},
        {104, [](routine_table &r) { r.alcrecd = alcrecd_1; }},
        {121, [](routine_table &r) { r.alcrefresh = alcrefresh_1; }},
        {116, [](routine_table &r) { r.alcsetelem = alcsetelem_1; }},
        {105, [](routine_table &r) { r.alcsubstrtv = alcsubstrtv_1; }},
        {111, [](routine_table &r) { r.alctableelem = alctableelem_1; }},
        {112, [](routine_table &r) { r.alctabletv = alctabletv_1; }},
        {45, [](routine_table &r) { r.alloc_hook2 = alloc_hook2_1; }},
        {241, [](routine_table &r) { r.reserve = reserve_1; }},
        {242, [](routine_table &r) { r.reserve = reserve_1; }},
        {67, [](routine_table &) {}},   /* reported by invoke whatever the table holds */
    };
    b_cset mask = {T_Cset, -1, {}};
    b_cset empty = {T_Cset, 0, {}};
    descrip m, e;
    // m refers to the block and not to a copy, so rewriting mask.bits in the loop changes what the
    // next set_event_mask call sees.
    MakeDesc(D_Cset, reinterpret_cast<union block *>(&mask), &m);
    MakeDesc(D_Cset, reinterpret_cast<union block *>(&empty), &e);
    for (const Case &c : cases) {
        std::memset(mask.bits, 0, sizeof mask.bits);
        // With 32-bit words, code 194 sets bit 2 of word 6, since 194 = 6 * 32 + 2.
        Setb(unsigned(c.code), mask.bits);
        routine_table want = plain;
        c.twins(want);
        set_event_mask(P, &m);
        EXPECT_TRUE(same_table(P->rt, want)) << "code " << c.code;
        // The range includes both ends; a code outside it must leave the flag down even when it
        // swaps other routines.
        bool monitored_loop = c.code >= FirstInterpEvent && c.code <= LastInterpEvent;
        EXPECT_EQ((P->interrupt_flags & 2) != 0, monitored_loop) << "code " << c.code;
        set_event_mask(P, &e);
        EXPECT_TRUE(same_table(P->rt, plain)) << "code " << c.code << " then the empty mask";
        EXPECT_EQ(P->interrupt_flags & 2, 0);
    }
}
