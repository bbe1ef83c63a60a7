/*
 * Calls between compiled code and the virtual machine's routines.
 *
 * A compiled operation call hands over an argument vector, a result
 * location and a success continuation; a routine of the virtual machine
 * takes an argument vector whose slot 0 receives the result, and suspends
 * by calling the interpreter slot of its program.  The adapters translate:
 * they build the vector (tended, since the routine may allocate), install
 * the continuation as the current one, and the suspension routine that
 * stands in the interpreter slot calls it.  When the rest of the expression
 * fails (A_Resume) the routine goes on with its next value; any other
 * answer of the continuation is a label the compiled code must get back to,
 * so it travels in the suspension record while the routine unwinds with an
 * answer of our own, and the adapter returns it.
 *
 * invoke and apply take every procedure value: the program's compiled
 * procedures, record constructors and builtin blocks (entries in the
 * compiled convention, registered at start-up), the virtual machine's own
 * blocks (from proc(), or made by constructor()), strings naming any of
 * them, and integers selecting an argument.
 */
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "compiler/rt/rt_adapt.h"
#include "runtime/exit.h"

namespace {

/* The answer a routine unwinds with while a label travels outward; no
   routine of the virtual machine gives it. */
constexpr int RtUnwind = 100;

/* One call's suspension context. */
struct rt_susp {
    rt_continuation k;     /* null: the first value is the result */
    dptr rslt;
    const rt_row *row;
    int sig;               /* the continuation's answer while unwinding */
};
thread_local rt_susp *cur_susp;

std::unordered_set<const b_proc *> compiled_blocks;

/*
 * n descriptors linked into the current co-expression's tend chain for
 * the lifetime of one call: the routine called and the collector see them
 * as the interpreter's own argument block.
 */
class ArgBlock
{
public:
    explicit ArgBlock(int n) : ArgBlock(n, get_curtstate()) {}
    ArgBlock(int n, struct threadstate *ts)
    {
        size_t bytes = offsetof(tend_desc, d) + sizeof(descrip) * size_t(n < 1 ? 1 : n);
        rec_ = n <= Inline ? reinterpret_cast<tend_desc *>(buf_) : static_cast<tend_desc *>(std::malloc(bytes));
        if (rec_ == nullptr)
            fatalerr(305, nullptr);
        rec_->num = n;
        for (int i = 0; i < n; i++)
            rec_->d[i] = nulldesc;
        ce_ = ts->c;
        rec_->previous = ce_->tend;
        ce_->tend = rec_;
    }
    ~ArgBlock()
    {
        ce_->tend = rec_->previous;
        if (reinterpret_cast<char *>(rec_) != buf_)
            std::free(rec_);
    }
    ArgBlock(const ArgBlock &) = delete;
    ArgBlock &operator=(const ArgBlock &) = delete;
    dptr v() { return rec_->d; }

private:
    static constexpr int Inline = 12;
    alignas(16) char buf_[offsetof(tend_desc, d) + sizeof(descrip) * Inline];
    tend_desc *rec_;
    b_coexpr *ce_;
};

#ifdef VQRT_CHECK_ANSWERS
/* Debug and sanitizer builds hold every answer against the row's return
   letters: a row that understates them would mislead the compiler.  The
   answer is allowed when the row has any of the letters in `bit`. */
void check_answer(const rt_row *row, int bit, const char *what)
{
    if (row != nullptr && !(row->returns & bit)) {
        std::fprintf(stderr, "operation \"%s\" %s, which its description does not allow\n", row->name, what);
        syserr("operation answer contradicts its description");
    }
}
#else
inline void check_answer(const rt_row *, int, const char *) {}
#endif

/* Without large integers an overflow the virtual machine would turn into
   a large integer is an error; true when it was converted to failure. */
bool large_result(dptr v)
{
    if (vqrt_largeints || v->dword != D_Lrgint)
        return false;
    err_msg(203, nullptr);
    return true;
}

/* The virtual machine's answer in the compiled convention. */
int answer(int rc, dptr v, rt_susp *s)
{
    switch (rc) {
    case A_Continue:
        check_answer(s->row, 1, "returned");
        if (large_result(&v[0]))
            return RtResume;
        *s->rslt = v[0];
        return RtContinue;
    case A_Resume:
        // Under error conversion an operation that raised an error fails,
        // which its row allows by the error letter alone.
        check_answer(s->row, vqrt_err_conv ? 2 | 8 : 2, "failed");
        return RtResume;
    case RtUnwind:
        return s->sig;
    default:
        syserr("unexpected answer of an operation called from compiled code");
    }
}

/* What the virtual machine's traceback shows as the offending
   expression: the operation being called and its arguments, set for the
   duration of each call. */
struct op_state {
    dptr args;
    word nargs;
    word op;
};

op_state enter_op(struct threadstate *ts, dptr v, int count, const rt_row *row)
{
    op_state old{ts->op_args, ts->op_nargs, ts->c->current_op};
    ts->op_args = v;
    ts->op_nargs = count;
    ts->c->current_op = row != nullptr ? row->opcode : 0;
    return old;
}

op_state enter_op(dptr v, int count, const rt_row *row)
{
    return enter_op(get_curtstate(), v, count, row);
}

/* The thread state is the one the operation was entered with: it came
   back on this native stack. */
void leave_op(struct threadstate *ts, const op_state &old)
{
    ts->op_args = old.args;
    ts->op_nargs = old.nargs;
    ts->c->current_op = old.op;
}

void leave_op(const op_state &old)
{
    leave_op(get_curtstate(), old);
}

}  // namespace

extern "C" {
extern __thread int vqrt_pollctr;
void vqrt_poll_event(void);
}

namespace {

/* A generator resumed is a safe point, as resumption is in the interpreter
   loop: a loop whose continuation calls nothing (every 1 to n) must still
   let the other threads stop the world and the windows take messages. */
inline void rt_resumption_poll()
{
    if (--vqrt_pollctr < 0)
        vqrt_poll_event();
}

/*
 * The routine in the interpreter slot of a compiled program: a
 * suspension.  cargp[0] holds the value.
 */
int rt_call_from_native();

int rt_suspend(int fsig, dptr cargp)
{
    if (fsig == 0) {
        if (cargp == nullptr && rt_start_compiled_body())
            return A_Resume;
        return rt_call_from_native();
    }
    rt_susp *s = cur_susp;
    if (s == nullptr)
        syserr("the interpreter was entered from a compiled program");
    check_answer(s->row, 4, "suspended");
    if (large_result(&cargp[0]))
        return A_Resume;
    *s->rslt = cargp[0];
    if (s->k == nullptr) {
        s->sig = RtContinue;
        return RtUnwind;
    }
    cur_susp = nullptr;
    /* The continuation's own calls set the offending expression afresh;
       until then there is none (the suspended call's vector is no
       operation of the code that runs now). */
    op_state old = enter_op(nullptr, 0, nullptr);
    int sig = s->k();
    leave_op(old);
    cur_susp = s;
    if (sig == RtResume) {
        rt_resumption_poll();
        return A_Resume;
    }
    s->sig = sig;
    return RtUnwind;
}

descrip trash_local;

/* Copies (or dereferences) the compiled arguments into the vector. */
__attribute__((always_inline)) inline void fill(dptr v, int count, const rt_row *row, int nargs, dptr args)
{
    if (row != nullptr && row->block != nullptr)
        MakeDesc(D_Proc, reinterpret_cast<union block *>(row->block), &v[0]);
    int n = count < nargs ? count : nargs;
    if (row != nullptr && row->underef) {
        for (int i = 1; i <= n; i++)
            v[i] = args[i - 1];
        return;
    }
    for (int i = 1; i <= n; i++) {
        if (const descrip *x = rt_slot_value(&args[i - 1]))
            v[i] = *x;
        else
            deref(&args[i - 1], &v[i]);
    }
}

}  // namespace

extern "C" {
extern __thread int vqrt_line_num;
extern __thread const char *vqrt_file_name;
}

namespace {

/* &line and &file: a compiled program's position is what its code keeps in
   line_num and file_name; the virtual machine's keywords read theirs from
   code addresses, which compiled code has not. */
bool compiled_position(const rt_row *row, dptr v)
{
    /* The first letter spares every other keyword the comparisons. */
    if (row == nullptr || row->opcode != Op_Keywd || (row->name[0] != 'l' && row->name[0] != 'f'))
        return false;
    if (std::strcmp(row->name, "line") == 0) {
        MakeInt(vqrt_line_num, &v[0]);
        return true;
    }
    if (std::strcmp(row->name, "file") == 0) {
        const char *s = vqrt_file_name != nullptr ? vqrt_file_name : "";
        MakeStr(const_cast<char *>(s), word(std::strlen(s)), &v[0]);
        return true;
    }
    return false;
}

}  // namespace

namespace {

/*
 * The general call, its argument count NP fixed where an operation has few
 * (0 to 3, nearly all of them), so that clearing and filling the vector is
 * straight-line code: in programs whose time goes to the library's string
 * and scanning routines this adapter is the largest cost compiled code adds.
 * NP < 0 takes the count from np.
 */
template <int NP, typename Run>
int call_with(Run run, int np, const rt_row *row, int nargs, dptr args, dptr rslt, rt_continuation k)
{
    const int count = NP >= 0 ? NP : np;
    struct threadstate *ts = get_curtstate();
    ArgBlock a(count + 1, ts);
    dptr v = a.v();
    fill(v, count, row, nargs, args);
    rt_susp s{k, rslt != nullptr ? rslt : &trash_local, row, 0};
    rt_susp *prev = cur_susp;
    cur_susp = &s;
    op_state old = enter_op(ts, v, count, row);
    int rc;
    {
        rt_native_state keep;
        rc = run(count, v);
    }
    cur_susp = prev;
    /* Answered before the offending expression is put back: a result
       refused here is this operation's error. */
    int r = answer(rc, v, &s);
    leave_op(ts, old);
    return r;
}

template <int NP>
int call_general(oper_fn f, int np, const rt_row *row, int nargs, dptr args, dptr rslt, rt_continuation k)
{
    auto run = [f, row](int, dptr v) { return compiled_position(row, v) ? A_Continue : f(v); };
    return call_with<NP>(run, np, row, nargs, args, rslt, k);
}

/* A routine that takes its argument count: list construction is most of
   these calls, of two or three values. */
template <int NP>
int call_var(oper_fn_n f, int count, const rt_row *row, int nargs, dptr args, dptr rslt, rt_continuation k)
{
    return call_with<NP>([f](int n, dptr v) { return f(n, v); }, count, row, nargs, args, rslt, k);
}

}  // namespace

int rt_call_general(oper_fn f, int np, const rt_row *row, int nargs, dptr args, dptr rslt, rt_continuation k)
{
    switch (np) {
    case 0: return call_general<0>(f, 0, row, nargs, args, rslt, k);
    case 1: return call_general<1>(f, 1, row, nargs, args, rslt, k);
    case 2: return call_general<2>(f, 2, row, nargs, args, rslt, k);
    case 3: return call_general<3>(f, 3, row, nargs, args, rslt, k);
    default: return call_general<-1>(f, np, row, nargs, args, rslt, k);
    }
}

namespace {
struct pending_op {
    const rt_row *row;
    int nargs;
    descrip v[4];
};
thread_local pending_op pending;
}  // namespace

void rt_error_op(const rt_row *row, int nargs, dptr args)
{
    if (nargs > 3)
        syserr("an expanded operation with more than three arguments");
    pending.row = row;
    pending.nargs = nargs;
    pending.v[0] = nulldesc;
    fill(pending.v, nargs, row, nargs, args);
}

void rt_err_msg(int n, dptr v)
{
    if (pending.row == nullptr) {
        err_msg(n, v);
        return;
    }
    /* Tended while the message is written: it may allocate. */
    Tended<4> a;
    for (int i = 0; i <= pending.nargs; i++)
        a[i] = pending.v[i];
    const rt_row *row = pending.row;
    int nargs = pending.nargs;
    pending.row = nullptr;
    op_state old = enter_op(&a[0], nargs, row);
    err_msg(n, v);
    leave_op(old);
}

/* Out of line and called last, so that the entries' own fast path keeps
   its operands in registers. */
int rt_numeric_slots(oper_fn f, const rt_row *row, int nargs, dptr args, dptr rslt, rt_continuation k)
{
    const descrip *l = rt_slot_value(&args[0]), *r = rt_slot_value(&args[1]);
    if (l != nullptr && r != nullptr && (l != &args[0] || r != &args[1])) {
        descrip res;
        int fp = fast_numeric(row->opcode, l, r, &res);
        if (fp == FP_Value) {
            if (rslt != nullptr)
                *rslt = res;
            return RtContinue;
        }
        if (fp == FP_Fail)
            return RtResume;
    }
    return rt_call_general(f, 2, row, nargs, args, rslt, k);
}

/* The values of "i to j by k" on integers, as operator_toby gives them,
   with the continuation called here instead of through the suspension
   routine: while it runs there is no offending operation and no
   suspension in progress, as there is none in rt_suspend. */
int rt_toby_ints(word i, word j, word by, dptr rslt, rt_continuation k)
{
    dptr r = rslt != nullptr ? rslt : &trash_local;
    if (k == nullptr) {
        if (by > 0 ? i > j : i < j)
            return RtResume;
        MakeInt(i, r);
        return RtContinue;
    }
    rt_susp *prev = cur_susp;
    cur_susp = nullptr;
    op_state old = enter_op(nullptr, 0, nullptr);
    int sig = RtResume;
    {
        rt_native_state keep;
        while (by > 0 ? i <= j : i >= j) {
            MakeInt(i, r);
            sig = k();
            if (sig != RtResume || __builtin_add_overflow(i, by, &i))
                break;
            rt_resumption_poll();
        }
    }
    leave_op(old);
    cur_susp = prev;
    return sig;
}

int rt_call_var(oper_fn_n f, int np, const rt_row *row, int nargs, dptr args, dptr rslt, rt_continuation k)
{
    int leading = -np - 1;
    int count = nargs > leading ? nargs : leading;
    switch (count) {
    case 0: return call_var<0>(f, 0, row, nargs, args, rslt, k);
    case 1: return call_var<1>(f, 1, row, nargs, args, rslt, k);
    case 2: return call_var<2>(f, 2, row, nargs, args, rslt, k);
    case 3: return call_var<3>(f, 3, row, nargs, args, rslt, k);
    default: return call_var<-1>(f, count, row, nargs, args, rslt, k);
    }
}

/* "i to j" is "i to j by 1". */
int rt_to(dptr argv)
{
    Tended<4> w;
    for (int i = 0; i < 3; i++)
        w[i] = argv[i];
    w[3] = onedesc;
    /* A traceback shows the three operands of "by": let it see this
       vector, not the caller's two. */
    struct threadstate *ts = get_curtstate();
    dptr shown = ts->op_args;
    if (shown == argv)
        ts->op_args = &w[0];
    int rc = operator_toby(&w[0]);
    ts->op_args = shown;
    argv[0] = w[0];
    return rc;
}

namespace {
std::atomic<word> next_dynrec{1};
}

void rt_set_dynrec_start(word n)
{
    next_dynrec = n;
}

/* The virtual machine marks a record type made at run time with number -1
   (its field references then go by name); the program's own types use the
   numbers below DYNREC_START, so a new type takes the next one above. */
int rt_constructor(int nargs, dptr argv)
{
    int rc = Zconstructor(nargs, argv);
    if (rc == A_Continue && argv[0].dword == D_Proc) {
        struct b_proc *bp = &BlkLoc(argv[0])->proc;
        word expected = -1;
        std::atomic_ref<word>(bp->nstatic).compare_exchange_strong(expected, next_dynrec++);
    }
    return rc;
}

/* x & y: y. */
int rt_conj(dptr argv)
{
    argv[0] = argv[2];
    return A_Continue;
}

void rt_install_suspension(struct progstate *p)
{
    p->rt.interp = rt_suspend;
}

bool rt_is_compiled_block(const struct b_proc *bp)
{
    return compiled_blocks.count(bp) != 0;
}

void rt_register_block(struct b_proc *bp)
{
    compiled_blocks.insert(bp);
}

bool rt_make_list(int n, const descrip *src, dptr result)
{
    ArgBlock a(n + 1);
    dptr v = a.v();
    for (int i = 0; i < n; i++)
        v[i + 1] = src[i];
    if (operator_llist(n, v) != A_Continue)
        return false;
    *result = v[0];
    return true;
}

/* ------------------------------------------------------------ invocation */

/*
 * Run-time code that calls a procedure of the program (a signal handler,
 * say) writes a call sequence and runs the interpreter on it, with the
 * procedure and its n arguments just below the stack top.  In a compiled
 * program that procedure is called here instead, and its result put where
 * the sequence would have left it: the top descriptor of the stack.
 */
namespace {

int rt_call_from_native()
{
    struct threadstate *ts = get_curtstate();
    struct b_coexpr *c = ts->c;
    char *code = reinterpret_cast<char *>(ts->cfc_ipc);
    if (code == nullptr || c->ipc != code)
        syserr("the interpreter was entered from a compiled program");
    word span;
    std::memcpy(&span, code + 8, sizeof span);    /* the mark's label: 16n + 48 */
    int n = int((span - 48) / 16);
    dptr slots = reinterpret_cast<dptr>(c->sp + 1 - 2 * (n + 1));
    Tended<1> result;
    result[0] = nulldesc;
    rt_susp *saved = cur_susp;
    cur_susp = nullptr;
    int sig = vqrt_invoke(n + 1, slots, &result[0], nullptr);
    cur_susp = saved;
    if (sig == RtResume)
        return A_CallFail;
    if (sig != RtContinue)
        syserr("a procedure called from the run time left through a label");
    *reinterpret_cast<dptr>(c->sp - 1) = result[0];
    return A_CallResult;
}

}  // namespace

namespace {

typedef int (*compiled_fn)(int, dptr, dptr, rt_continuation);

/* A virtual machine block called in its own convention. */
const rt_row vm_block_row = {"procedure", 0, 31, nullptr, Op_Invoke};
const rt_row vm_block_row_u = {"procedure", 1, 31, nullptr, Op_Invoke};

int call_block(struct b_proc *bp, int nargs, dptr args, dptr rslt, rt_continuation k)
{
    if (rt_is_compiled_block(bp))
        return reinterpret_cast<compiled_fn>(reinterpret_cast<any_fn>(bp->entryp.ccode))(nargs, args, rslt, k);
    if (bp->ndynam == -1) {
        const rt_row *row = bp->nstatic == -1 ? &vm_block_row_u : &vm_block_row;
        rt_row own = *row;
        own.block = bp;
        if (bp->nparam < 0)
            return rt_call_var(entry_fn_n(bp), int(bp->nparam), &own, nargs, args, rslt, k);
        return rt_call_general(entry_fn(bp), int(bp->nparam), &own, nargs, args, rslt, k);
    }
    if (bp->ndynam == -2) {
        rt_row own = vm_block_row;
        own.block = bp;
        return rt_call_var(entry_fn_n(bp), -1, &own, nargs < bp->nparam ? int(bp->nparam) : nargs, args, rslt, k);
    }
    syserr("a procedure of interpreted code was called from a compiled program");
}

}  // namespace

extern "C" int vqrt_invoke(int nargs, dptr args, dptr rslt, rt_continuation k)
{
    Tended<2> t;
    dptr callee = &t[0], name = &t[1];
    deref(&args[0], callee);
    int n = nargs - 1;
    if (callee->dword == D_Proc)
        return call_block(&BlkLoc(*callee)->proc, n, args + 1, rslt, k);
    if (callee->dword == D_Coexpr) {
        // C(x, ...) activates C with the list of the values.
        Tended<1> tl;
        ArgBlock a(n > 0 ? n : 1);
        for (int i = 0; i < n; i++)
            deref(&args[1 + i], &a.v()[i]);
        if (!rt_make_list(n, a.v(), &tl[0])) {
            err_msg(0, nullptr);
            return RtResume;
        }
        return vqrt_activate(&tl[0], reinterpret_cast<struct b_coexpr *>(BlkLoc(*callee)), rslt);
    }
    descrip iv;
    if (callee->dword == D_Integer || (!Qual(*callee) && cnv_int(callee, &iv))) {
        word i = callee->dword == D_Integer ? IntVal(*callee) : IntVal(iv);
        if (i <= 0)
            i += n + 1;
        if (i < 1 || i > n)
            return RtResume;
        *rslt = args[i];
        return RtContinue;
    }
    if (cnv_str(callee, name)) {
        if (struct b_proc *bp = find_proc(name, n))
            return call_block(bp, n, args + 1, rslt, k);
        if (cnv_int(name, &iv)) {
            args[0] = iv;
            return vqrt_invoke(nargs, args, rslt, k);
        }
    }
    err_msg(106, callee);
    return RtResume;
}

namespace {

int apply_list(dptr proc, dptr list, dptr rslt, dptr self, rt_continuation k)
{
    Tended<1> tl;
    descrip &l = tl[0];
    deref(list, &l);
    word n;
    if (l.dword == D_List)
        n = BlkLoc(l)->list.size;
    else if (l.dword == D_Record)
        n = BlkLoc(l)->record.recdesc->proc.nparam;
    else {
        err_msg(126, &l);
        return RtResume;
    }
    int lead = self != nullptr ? 1 : 0;
    ArgBlock a(int(n) + 1 + lead);
    dptr v = a.v();
    deref(proc, &v[0]);
    if (self != nullptr)
        v[1] = *self;
    if (l.dword == D_List) {
        word i = 1 + lead;
        for (union block *b = BlkLoc(l)->list.listhead; b != nullptr && b->title == T_Lelem; b = b->lelem.listnext)
            for (word j = 0; j < b->lelem.nused; j++)
                v[i++] = b->lelem.lslots[(b->lelem.first + j) % b->lelem.nslots];
    } else {
        for (word i = 0; i < n; i++)
            v[1 + lead + i] = BlkLoc(l)->record.fields[i];
    }
    return vqrt_invoke(int(n) + 1 + lead, v, rslt, k);
}

}  // namespace

extern "C" int vqrt_apply(dptr proc, dptr list, dptr rslt, rt_continuation k)
{
    return apply_list(proc, list, rslt, nullptr, k);
}

extern "C" int vqrt_apply_self(dptr proc, dptr list, dptr rslt, dptr self, rt_continuation k)
{
    return apply_list(proc, list, rslt, self, k);
}

extern "C" int vqrt_apply_method(dptr method, dptr list, dptr rslt, dptr self, word is_method, rt_continuation k)
{
    if (is_method)
        return apply_list(method, list, rslt, self, k);
    return apply_list(self, list, rslt, nullptr, k);
}

extern "C" int vqrt_sig_rsm(void)
{
    return RtResume;
}

/* ---------------------------------------------------------- co-expressions */

void *rt_current_suspension()
{
    return cur_susp;
}

void rt_set_current_suspension(void *s)
{
    cur_susp = static_cast<rt_susp *>(s);
}
