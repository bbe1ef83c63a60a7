/*
 * Instructions that rewrite themselves, and initial clauses.
 *
 * The linker writes operands relative to the program (string-space offsets,
 * global and static indexes, labels relative to the instruction); the first
 * execution of such an instruction turns it in place into an address form
 * whose operand is absolute, so that relocation costs nothing after the
 * first time.  Icode comes from outside, so each operand is checked once, at
 * this first execution, against the bounds of its program: a damaged
 * operand ends the program with a system error rather than a wild pointer.
 *
 * An initial clause is compiled as `init L`, the clause, `einit`; the end of
 * the clause (or a return, failure or suspension out of it) rewrites the
 * `init` into a goto that skips the clause for ever after.
 *
 * Once the program is concurrent other threads execute the same code with
 * no lock at all: the interpreter reads an opcode word and its operands as
 * plain memory.  A rewrite that one of them could see half done (the new
 * opcode with the old operand) would send it to a wild address, so code is
 * rewritten only while the world is stopped: every other thread is then
 * parked at a checkpoint, before its next fetch, or in a wait, and it
 * reads the code again only after the stop has ended.  A thread that
 * fetched the old form meanwhile comes here too, finds the address form
 * under its own stop, and does nothing.  The few rewrites a program makes
 * after it has become concurrent cost a stop each; before that, none.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/opcodes.h"
#include "runtime/callc.h"
#include "runtime/fused.h"
#include "runtime/loadprog.h"
#include "runtime/exit.h"
#include "runtime/builtin.h"
#include "runtime/pstate.h"
#include "runtime/threads.h"

static inline word read_word(const char *p)
{
    word v;
    std::memcpy(&v, p, 8);
    return v;
}

static inline void write_word(char *p, word v)
{
    std::memcpy(p, &v, 8);
}

[[noreturn]] static void bad_operand(const char *what)
{
    char buf[120];
    std::snprintf(buf, sizeof buf, "bad icode file: %s operand outside the program", what);
    syserr(buf);
}

/* A label operand's target: the address after the operand plus the
   offset, which must lie inside the code, with room for `size` bytes. */
static char *label_target(struct progstate *p, char *opnd, word size, const char *what)
{
    word off = read_word(opnd);
    char *after = opnd + 8;
    word from_base = (after - p->code_base) + off;
    if (from_base < 0 || from_base > (p->ecode - p->code_base) - size)
        bad_operand(what);
    return after + off;
}

/* The world stays stopped while code changes (no-ops before the program
   is concurrent). */
struct CodeRewrite {
    CodeRewrite() { thread_control(3); }
    ~CodeRewrite() { thread_control(2); }
    CodeRewrite(const CodeRewrite &) = delete;
    CodeRewrite &operator=(const CodeRewrite &) = delete;
};

static void quicken(char *opnd_area, int opcode);

void quicken_operand(char *opnd_area, int opcode)
{
    /* A call from native code has a sequence of its own, private to its
       thread, which needs no stop and belongs to no program. */
    if (opcode == Op_Mark && callc_quicken_mark(opnd_area))
        return;
    CodeRewrite stopped;
    quicken(opnd_area, opcode);
}

static void quicken(char *opnd_area, int opcode)
{
    /* Operands are relative to the program that owns the code, which is not
       the running program when a loaded program calls its loader's
       procedures or the other way round. */
    struct progstate *p = curpstate;
    if (opnd_area < p->code_base || opnd_area >= p->ecode)
        p = program_of_icode(opnd_area);
    char *opword = opnd_area - 4;
    char *opnd = opnd_area;
    if (reinterpret_cast<uintptr_t>(opnd) & 4)
        opnd += 4;

    /* Another thread may have rewritten the instruction since this one
       fetched it. */
    int32_t current;
    std::memcpy(&current, opword, 4);
    if (current != opcode)
        return;

    int32_t newop;
    switch (opcode) {
    case Op_Str: {
        word len = read_word(opnd), off = read_word(opnd + 8);
        word room = string_space_size(p);
        if (len < 0 || off < 0 || off > room || len > room - off)
            bad_operand("string");
        write_word(opnd + 8, reinterpret_cast<word>(p->string_space + off));
        newop = Op_StrAddr;
        break;
    }
    case Op_Real: {
        char *blk = label_target(p, opnd, 16, "real");
        write_word(opnd, read_word(blk + 8));
        newop = Op_RealAddr;
        break;
    }
    case Op_Cset: {
        char *blk = label_target(p, opnd, sizeof(b_cset), "cset");
        if (reinterpret_cast<uintptr_t>(blk) & 7)
            bad_operand("cset");
        write_word(opnd, reinterpret_cast<word>(blk));
        newop = Op_CsetAddr;
        break;
    }
    case Op_Mark:
    case Op_Goto: {
        char *target = label_target(p, opnd, 4, "label");
        write_word(opnd, reinterpret_cast<word>(target));
        newop = opcode == Op_Mark ? Op_MarkAddr : Op_GotoAddr;
        break;
    }
    case Op_Static: {
        word i = read_word(opnd);
        if (i < 0 || i >= p->n_statics)
            bad_operand("static");
        write_word(opnd, reinterpret_cast<word>(p->statics + i));
        newop = Op_StaticAddr;
        break;
    }
    case Op_Global: {
        word i = read_word(opnd);
        if (i < 0 || i >= p->n_globals)
            bad_operand("global");
        write_word(opnd, reinterpret_cast<word>(p->globals + i));
        newop = Op_GlobalAddr;
        break;
    }
    default:
        syserr("quicken_operand: not a relocatable instruction");
    }
    std::memcpy(opword, &newop, 4);
}

/* The opcode word at `opword` becomes `form` if it still holds `expected`:
   one aligned 4-byte store under the stop, so a thread that fetched the old
   opcode before the stop executes the intact sequence, which means the same. */
static void rewrite_opword(char *opword, int32_t expected, uint32_t form)
{
    CodeRewrite stopped;
    int32_t current;
    std::memcpy(&current, opword, 4);
    if (current != expected)
        return;
    std::memcpy(opword, &form, 4);
}

/* A pnull becomes the fused form of the sequence it begins. */
void fuse_instruction(char *opword, uint32_t fused)
{
    rewrite_opword(opword, Op_Pnull, fused);
}

/* A mark_addr becomes the form of the test or the pair of marks it begins. */
void fuse_mark(char *opword, uint32_t form)
{
    rewrite_opword(opword, Op_MarkAddr, form);
}

/* ---------------------------------------------------- initial clauses */

/* The opcode word of the instruction whose (first) operand is at `operand`:
   the word before it, or the one before the noop pad. */
static char *opcode_word_of(char *operand)
{
    int32_t before;
    std::memcpy(&before, operand - 4, 4);
    return before == Op_Noop ? operand - 8 : operand - 4;
}

/*
 * The registry of running initial clauses: which thread runs which clause
 * in which procedure frame, under pool mutex 42.  A thread that calls the
 * procedure while another thread runs its clause waits on `init_done`
 * until the clause is over; the thread running it skips the clause when
 * the procedure is called again from inside it.  The count is read without
 * the mutex by pret, pfail and psusp, to skip the registry when no clause
 * runs, so it changes only while the world is stopped, like the code.
 */
struct init_entry {
    char *key;                    /* the address just after init's operand */
    struct threadstate *owner;
    pthread_t owner_thread;       /* the native thread running the clause */
    struct proc_frame *frame;
    struct init_entry *next;
};
static struct init_entry *running_inits = nullptr;
long initial_clause_count = 0;
static pthread_cond_t init_done = PTHREAD_COND_INITIALIZER;

static void count_clauses(long delta)
{
    CodeRewrite stopped;
    initial_clause_count += delta;
}

static bool is_goto_addr(const char *operand)
{
    int32_t current;
    std::memcpy(&current, opcode_word_of(const_cast<char *>(operand)), 4);
    return current == Op_GotoAddr;
}

/*
 * A clause that another native thread runs is waited for; the same native
 * thread, under whatever thread state (a loaded program's, say), is inside
 * the clause already and skips it: waiting would never end.
 */
char *initial_clause_enter(char *operand, struct threadstate *ts, struct proc_frame *pfp)
{
    char *key = operand + 8;
    pthread_t self = pthread_self();
    mutex_lock(MtxInitial);
    for (;;) {
        if (is_goto_addr(operand)) {
            mutex_unlock(MtxInitial);
            return nullptr;
        }
        struct init_entry *e = running_inits;
        while (e != nullptr && e->key != key)
            e = e->next;
        if (e == nullptr)
            break;
        if (e->owner == ts || !is_concurrent || pthread_equal(e->owner_thread, self)) {
            mutex_unlock(MtxInitial);
            return key + read_word(operand);
        }
        cond_wait_counted(&init_done, pool_mutex(MtxInitial), nullptr);
    }
    struct init_entry *e = static_cast<struct init_entry *>(std::malloc(sizeof *e));
    if (e == nullptr)
        syserr("interp: out of memory for initial clause");
    e->key = key;
    e->owner = ts;
    e->owner_thread = self;
    e->frame = pfp;
    e->next = running_inits;
    running_inits = e;
    mutex_unlock(MtxInitial);
    count_clauses(1);
    return key;
}

void initial_clause_leave(struct threadstate *ts, struct proc_frame *pfp)
{
    mutex_lock(MtxInitial);
    for (struct init_entry **link = &running_inits; *link != nullptr; link = &(*link)->next) {
        struct init_entry *e = *link;
        if (e->owner != ts || e->frame != pfp)
            continue;
        /* The clause is done: its init becomes a goto past it, before any
           waiter can look. */
        {
            CodeRewrite stopped;
            char *operand = e->key - 8;
            write_word(operand, reinterpret_cast<word>(e->key + read_word(operand)));
            char *opword = opcode_word_of(operand);
            int32_t newop = Op_GotoAddr;
            std::memcpy(opword, &newop, 4);
            initial_clause_count--;
        }
        *link = e->next;
        std::free(e);
        if (is_concurrent)
            pthread_cond_broadcast(&init_done);
        break;
    }
    mutex_unlock(MtxInitial);
}
