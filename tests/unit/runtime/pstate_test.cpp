/*
 * Program and thread state: initial values, the routine table, the
 * standard files and the root program's &main.
 */
#include <cstring>
#include <string>

#include "runtime/convert.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "store_support.h"

using ProgramState = StoreTest;

/* A loaded program's record is partly filled before it is initialised;
   initialisation must not undo that. */
TEST_F(ProgramState, InitialisationKeepsWhatLoadingSet)
{
    progstate *p = static_cast<progstate *>(calloc(1, sizeof(progstate)));
    // The fill gives every byte a nonzero value, so a field found to be zero or null below was set
    // by init_program_state and was not left over from the allocation.
    memset(p, 0x5A, sizeof *p);
    // These two stand for what loading has already stored. They are set after the fill and before
    // the call, so they come through only if initialisation leaves them alone.
    p->icodesize = 12345;
    p->code_base = reinterpret_cast<char *>(0x1000);
    init_program_state(p);
    EXPECT_EQ(p->icodesize, 12345);
    EXPECT_EQ(p->code_base, reinterpret_cast<char *>(0x1000));

    EXPECT_EQ(p->coexp_ser, 2);
    EXPECT_EQ(p->list_ser, 1);
    EXPECT_EQ(p->intern_list_ser, -1);
    EXPECT_EQ(p->pat_ser, 1);
    EXPECT_EQ(p->set_ser, 1);
    EXPECT_EQ(p->table_ser, 1);
    EXPECT_EQ(p->monitor, nullptr);
    EXPECT_EQ(p->interrupt_flags, 0);
    EXPECT_TRUE(is_null(p->eventmask) && is_null(p->valuemask) && is_null(p->eventmon));
    EXPECT_TRUE(is_null(p->eventcode) && is_null(p->eventval) && is_null(p->eventsource));
    EXPECT_TRUE(is_null(p->k_window) && is_null(p->k_pick) && is_null(p->lastEventWin));
    for (const descrip &d : p->sighandlers)
        EXPECT_TRUE(is_null(d));
    for (int32_t v : p->sigstate_a)
        EXPECT_EQ(v, 0);
    // These must be integer descriptors holding zero, not null values like the ones above, so both
    // the type word and the value are compared.
    for (const descrip *d : {&p->eventcount, &p->k_error, &p->k_x, &p->k_y, &p->k_row, &p->k_col, &p->k_interval}) {
        EXPECT_EQ(d->dword, D_Integer);
        EXPECT_EQ(d->vword.integr, 0);
    }

    /* The plain routines are installed; slot 34 holds none. */
    EXPECT_EQ(p->rt.alcstr, alcstr_0);
    EXPECT_EQ(p->rt.reserve, reserve_0);
    EXPECT_EQ(p->rt.alclist, alclist_0);
    EXPECT_EQ(p->rt.alloc_hook, no_event);
    EXPECT_EQ(p->rt.deref, deref_0);
    EXPECT_EQ(p->rt.cnv_str, cnv_str_0);
    EXPECT_EQ(p->rt.unused34, nullptr);
    // The table is read as an array of pointers. Slots are numbered from 1, hence slot - 1: slot 6
    // is slots[5]. Slot 34 is left out of the list because it must stay empty.
    void *const *slots = reinterpret_cast<void *const *>(&p->rt);
    for (int slot :
         {6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 35, 36})
        EXPECT_NE(slots[slot - 1], nullptr) << "slot " << slot;
    free(p);
}

TEST_F(ProgramState, ThreadStateInitialValues)
{
    threadstate *t = static_cast<threadstate *>(malloc(sizeof(threadstate)));
    memset(t, 0x5A, sizeof *t);
    // The address is only compared, never followed, so any recognisable value does.
    b_coexpr *keep = reinterpret_cast<b_coexpr *>(0x2000);
    t->c = keep;
    init_threadstate(t);
    EXPECT_EQ(t->c, keep) << "the creator's co-expression stays";
    EXPECT_EQ(t->k_pos.dword, D_Integer);
    EXPECT_EQ(IntVal(t->k_pos), 1);
    EXPECT_TRUE(Qual(t->k_subject) && StrLen(t->k_subject) == 0);
    EXPECT_TRUE(Qual(t->k_errortext) && StrLen(t->k_errortext) == 0);
    EXPECT_EQ(t->k_random.dword, D_Integer);
    // The test fixes no particular seed, only its range: 0 to 2^31 - 1.
    EXPECT_GE(IntVal(t->k_random), 0);
    EXPECT_LE(IntVal(t->k_random), 0x7fffffff);
    EXPECT_TRUE(is_null(t->k_errorvalue) && is_null(t->pend_errval));
    EXPECT_TRUE(is_null(t->maps2) && is_null(t->maps3));
    EXPECT_TRUE(is_null(t->curop_desc) && is_null(t->ret_temp));
    // The OR of the fields is zero only if each one is zero, so one comparison covers all five.
    EXPECT_EQ(t->k_errornumber | t->have_errval | t->pend_errnum | t->pend_hasval | t->k_level, 0);
    // A new thread state owns no regions yet, so freeing the record alone is enough at the end.
    EXPECT_EQ(t->stringregion, nullptr);
    EXPECT_EQ(t->blockregion, nullptr);
    EXPECT_EQ(t->stringtotal | t->blocktotal, 0);
    for (int i = 0; i < NSerialBatches; i++)
        EXPECT_EQ(t->ser_counter[i], nullptr);
    EXPECT_TRUE(pthread_equal(t->tid, pthread_self()));
    free(t);
}

/* The standard files: their blocks, names and status; their mutexes are
   taken in the order &errout, &input, &output. */
TEST_F(ProgramState, StandardFiles)
{
    const char *saved_name = prog_name;
    // The name is global, so it is put back as soon as init_std_files has run; k_progname must
    // still give the temporary one further down.
    prog_name = "prog.icx";
    init_std_files();
    prog_name = saved_name;
    struct {
        b_file *f;
        FILE *stream;
        word status;
        const char *name;
    } files[] = {
        {&P->K_errout, stderr, 2, "&errout"}, {&P->K_input, stdin, 1, "&input"}, {&P->K_output, stdout, 2, "&output"}};
    for (auto &f : files) {
        EXPECT_EQ(f.f->title, T_File);
        EXPECT_EQ(f.f->fd.fp, f.stream);
        EXPECT_EQ(f.f->status, f.status) << f.name;
        // The name is a counted string, so it is built from its location and length and does not
        // rely on a terminator.
        EXPECT_EQ(std::string(StrLoc(f.f->fname), size_t(StrLen(f.f->fname))), f.name);
    }
    // Rising mutex ids show the order in which they were taken.
    EXPECT_LT(P->K_errout.mutexid, P->K_input.mutexid);
    EXPECT_LT(P->K_input.mutexid, P->K_output.mutexid);
    EXPECT_EQ(std::string(StrLoc(P->k_progname), size_t(StrLen(P->k_progname))), "prog.icx");
    EXPECT_EQ(std::string(StrLoc(lcase), 26), "abcdefghijklmnopqrstuvwxyz");
    EXPECT_EQ(StrLen(blank), 1);
    EXPECT_EQ(rzerodesc.dword, D_Real);
}

/* The root program's &main: a running main co-expression that is its own
   activator and has its queues. */
TEST_F(ProgramState, MainCoexpression)
{
    // The test overwrites the global root records, so both are kept byte by byte and copied back
    // at the end.
    progstate saved_root;
    threadstate saved_tstate;
    memcpy(&saved_root, &rootpstate, sizeof rootpstate);
    memcpy(&saved_tstate, &roottstate, sizeof roottstate);
    roottstate.c = ce;
    // The root thread borrows the test's regions, so that the queues made for &main have somewhere
    // to go.
    roottstate.stringregion = T->stringregion;
    roottstate.blockregion = T->blockregion;
    // The root program gets the test program's routine table before it becomes the current
    // program.
    memcpy(&rootpstate.rt, &P->rt, sizeof P->rt);
    curpstate = &rootpstate;
    global_curtstate = &roottstate;

    b_coexpr *m = init_main_coexpr(40000);
    EXPECT_EQ(rootpstate.mainhead, m);
    EXPECT_EQ(roottstate.c, m);
    EXPECT_EQ(rootpstate.k_main.dword, D_Coexpr);
    EXPECT_EQ(BlkLoc(rootpstate.k_main), reinterpret_cast<union block *>(m));
    EXPECT_EQ(roottstate.k_current.vword.bptr, rootpstate.k_main.vword.bptr);
    EXPECT_EQ(m->id, 1);
    EXPECT_EQ(m->size, 1);
    // Equality, not a bit test: any further status flag would fail here.
    EXPECT_EQ(m->status, Ts_Main | Ts_Attached | Ts_Active);
    EXPECT_EQ(m->alive, 1);
    EXPECT_EQ(m->isProghead, 1);
    EXPECT_EQ(m->tstate, &roottstate);
    ASSERT_NE(m->es_actstk, nullptr);
    EXPECT_EQ(m->es_actstk->nactivators, 1);
    EXPECT_EQ(m->es_actstk->arec[0].activator, m);
    EXPECT_EQ(m->cequeue.dword, D_List);
    EXPECT_EQ(m->inbox.dword, D_List);
    EXPECT_EQ(m->outbox.dword, D_List);
    EXPECT_TRUE(is_null(m->freshblk));
    // The stack starts directly behind the co-expression's header, in the same block. The 40000 is
    // that block's size in bytes, counted from the header, so the limit may not lie beyond it.
    EXPECT_EQ(m->es_stackbase, reinterpret_cast<word *>(m + 1));
    EXPECT_LE(reinterpret_cast<char *>(m->es_stacklimit), reinterpret_cast<char *>(m) + 40000);
    EXPECT_NE(coexp_list, m) << "&main is not on the list the collector sweeps";

    /* The queues went into the test's regions; hand them back to it. */
    T->stringregion = roottstate.stringregion;
    // Both regions must be taken back before roottstate is restored, which overwrites these
    // pointers.
    T->blockregion = roottstate.blockregion;
    // The semaphore lies inside the block and the activator stack is reached through it, so both
    // are released before the block itself.
    sem_destroy(&m->sema);
    free(m->es_actstk);
    free(m);
    memcpy(&rootpstate, &saved_root, sizeof rootpstate);
    memcpy(&roottstate, &saved_tstate, sizeof roottstate);
    // The current program and thread go back to the test's own, for whatever runs after this.
    curpstate = P;
    global_curtstate = T;
}
