/*
 * Loaded programs: a further icode file read into the running process as a
 * program of its own, with its own state, regions, standard files and main
 * co-expression, under the loading program as its monitor; and the passage
 * of control between programs.
 *
 * Programs never share code or tables, only the process: each has its own
 * routine table (so that monitoring one program costs the others nothing),
 * its own regions (so that a collection in one moves nothing another one
 * allocated), and its own thread state, which becomes the current one
 * whenever one of its co-expressions runs (co_chng switches curpstate and
 * the thread state together).
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/alloc.h"
#include "common/sysinfo.h"
#include "runtime/alloc.h"
#include "runtime/coexpr.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/builtin.h"
#include "runtime/loadprog.h"
#include "runtime/pstate.h"
#include "runtime/trace.h"

static_assert(sizeof(struct progstate) % 8 == 0 && sizeof(struct threadstate) % 8 == 0 &&
                  sizeof(struct b_coexpr) % 8 == 0,
              "the code after the three records must start on an aligned word: operands and the "
              "descriptors of the globals are read as aligned words");

/* Native and interpreter stacks of a loaded &main share its stack area
   half and half, as a co-expression block does; below this the halves
   could not hold the bootstrap frames and the interpreter's native frames. */
constexpr word MinLoadedStack = MinCoexpWords * 8;
constexpr uintptr_t NativeStackAlign = 128;

static word round_up(word n, word to) { return (n + to - 1) / to * to; }

/* ---------------------------------------------------------- allocation */

/*
 * The first string and block regions of a new program.  They are its own
 * lists of regions (nothing links them to another program's), so that the
 * collector of each program finds only its own other regions.
 */
static bool give_regions(struct progstate *p, struct threadstate *t, word stringsize, word blocksize)
{
    struct region *sr = new_region(std::max<word>(stringsize, 5000), std::max<word>(stringsize, 5000));
    if (sr == nullptr)
        return false;
    struct region *br = new_region(std::max<word>(blocksize, 5000), std::max<word>(blocksize, 5000));
    if (br == nullptr) {
        free_region_memory(sr->base);
        std::free(sr);
        return false;
    }
    t->stringregion = p->stringregion = sr;
    t->blockregion = p->blockregion = br;
    return true;
}

struct b_coexpr *alloc_program_state(word codesize, word stacksize, word stringsize, word blocksize)
{
    stacksize = round_up(std::max(stacksize, MinLoadedStack), 16);
    word coderoom = round_up(codesize, 16);
    struct b_coexpr *ce = alccoexp(coderoom, stacksize);
    if (ce == nullptr)
        return nullptr;
    struct progstate *p = ce->program;
    struct threadstate *t = ce->tstate;
    t->c = ce;

    /* The block is as large as alccoexp made it: the three records, the
       code and the stack area. */
    char *code = reinterpret_cast<char *>(t + 1);
    char *end = code + coderoom + stacksize;
    word *base = reinterpret_cast<word *>(code + coderoom);
    word *limit = base + stacksize / 2 / 8;
    ce->es_stackbase = t->stackbase = base;
    ce->es_stacklimit = t->stacklimit = limit;
    ce->cstate[Cs_Top] = word(reinterpret_cast<uintptr_t>(end - 8) & ~(NativeStackAlign - 1));
    ce->status = Ts_Main;
    ce->thread = pthread_self();
    ce->size = 0;

    p->icodesize = codesize;
    p->code_base = code;
    init_program_state(p);
    p->rt.interp = interp;
    p->tstate = t;
    init_threadstate(t);
    t->c = ce;

    /* The program's clock starts now; it is away from the moment it is
       loaded until it first runs, which co_chng counts against it. */
    p->start_time = elapsed_millis();
    p->last_start_time = p->start_time;
    p->mainhead = ce;
    MakeDesc(D_Coexpr, reinterpret_cast<union block *>(ce), &p->k_main);

    p->dynrecs = static_cast<struct dynrec_node **>(std::calloc(16, sizeof(struct dynrec_node *)));
    if (p->dynrecs == nullptr)
        fatalerr(305, nullptr);
    p->dynrec_capacity = 16;

    if (!give_regions(p, t, stringsize, blocksize))
        return nullptr;
    initalloc(0, p);
    return ce;
}

/*
 * A program that could not be loaded after all (its code proved damaged):
 * nothing refers to it yet, so its block comes off the co-expression list
 * and goes back with its regions and its constructor table.
 */
static void discard_program(struct b_coexpr *ce)
{
    struct progstate *p = ce->program;
    mutex_lock(MtxCoexpList);
    for (struct b_coexpr **link = &coexp_list; *link; link = &(*link)->nextstk) {
        if (*link == ce) {
            *link = ce->nextstk;
            break;
        }
    }
    mutex_unlock(MtxCoexpList);
    for (struct region *r : {p->stringregion, p->blockregion}) {
        if (r != nullptr) {
            free_region_memory(r->base);
            std::free(r);
        }
    }
    std::free(p->dynrecs);
    if (ce->semp)
        sem_destroy(ce->semp);
    std::free(ce);
}

struct b_coexpr *load_icode_program(const char *name, dptr fin, dptr fout, dptr ferr, word blocksize,
                                    word stringsize, word stacksize, bool *damaged)
{
    *damaged = false;
    struct icode_header hdr;
    struct icode_file f;
    f.soft = true;
    int opened = open_icode(name, &hdr, &f);
    if (opened != IcodeOpened) {
        *damaged = opened == IcodeDamaged;
        return nullptr;
    }

    struct b_coexpr *ce = alloc_program_state(hdr.hsize, stacksize, stringsize, blocksize);
    if (ce == nullptr) {
        std::fputs("can't malloc new icode region\n", stderr);
        c_exit(1);
    }
    struct progstate *p = ce->program;
    struct threadstate *t = ce->tstate;
    MakeDesc(D_Coexpr, reinterpret_cast<union block *>(ce), &t->k_current);
    /* The name outlives the string that held it: it is the program's
       &progname for as long as the process runs. */
    char *pname = salloc(name);
    MakeStr(pname, word(std::strlen(pname)), &p->k_progname);
    MakeInt(hdr.trace, &p->k_trace);
    set_program_tables(p, &hdr);
    p->K_input = BlkLoc(*fin)->file;
    p->K_output = BlkLoc(*fout)->file;
    p->K_errout = BlkLoc(*ferr)->file;

    word got = read_icode_code(&f, p->code_base, hdr.hsize);
    close_icode(&f);
    if (got != hdr.hsize || !relocate_program(p)) {
        discard_program(ce);
        std::free(pname);
        *damaged = true;
        return nullptr;
    }
    return ce;
}

/* ------------------------------------------------------ finding programs */

struct progstate *program_of_icode(const char *addr)
{
    for (struct progstate *p = &rootpstate; p; p = p->next)
        if (addr >= p->code_base && addr < p->ecode)
            return p;
    syserr("unidentified inter-program icode\n");
}

struct progstate *program_of_pointer(const void *ptr)
{
    const char *a = static_cast<const char *>(ptr);
    struct progstate *found = nullptr;
    mutex_lock(MtxCoexpList);
    for (struct b_coexpr *ce = coexp_list; ce && !found; ce = ce->nextstk) {
        struct progstate *p = ce->program;
        if (p && p->code_base && a >= p->code_base && a < reinterpret_cast<const char *>(p->elines))
            found = p;
    }
    mutex_unlock(MtxCoexpList);
    return found;
}

/* ------------------------------------------------------------- transfer */

/*
 * A target that never ran gets its first activator here: the co-expression
 * that first enters a program stays its activator of last resort (the
 * oldest entry, which top_activator answers for another program's block).
 */
int mt_activate(dptr value, dptr result, struct b_coexpr *target)
{
    struct threadstate *ts = get_curtstate();
    struct b_coexpr *cur = reinterpret_cast<struct b_coexpr *>(BlkLoc(ts->k_current));
    int first = 1;
    if (target->es_actstk == nullptr) {
        target->es_actstk = alcactstack();
        if (target->es_actstk == nullptr) {
            err_msg(0, nullptr);
            c_exit(1);
        }
        target->es_actstk->nactivators = 1;
        target->es_actstk->arec[0].count = 1;
        target->es_actstk->arec[0].activator = cur;
        first = 0;
    }
    /* The result arrives while another program runs and may collect; a
       cell inside a block that a collection here can move would receive
       it at an address nobody holds any more. */
    struct region *br = ts->blockregion;
    if (result && br && reinterpret_cast<char *>(result) >= br->base && reinterpret_cast<char *>(result) < br->free) {
        std::fputs("Multiprogram garbage collection disaster in mt_activate()!\n", stderr);
        std::fflush(stderr);
        c_exit(1);
    }
    dptr saved = cur->tvalloc;
    int kind = co_chng(target, value, result, A_MTEvent, first);
    if (saved != nullptr)
        cur->tvalloc = saved;
    return kind;
}

/*
 * The clocks of two programs at a switch between them: the one left notes
 * when it stopped, the one entered adds the time it was away to its start,
 * so that &time of each counts only the time it ran itself.  Every passage
 * between programs calls this, whichever transfer makes it.  A program is
 * only ever entered after it was left (or loaded, which counts as left).
 */
void program_switch_clock(struct progstate *from, struct progstate *to)
{
    word now = elapsed_millis();
    if (from)
        from->last_start_time = now;
    if (to)
        to->start_time += now - to->last_start_time;
}
