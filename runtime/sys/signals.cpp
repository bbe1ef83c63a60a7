/*
 * Signals and trap.
 *
 * The C-level handler may interrupt the interpreter anywhere, even inside
 * an allocation, so it only stores words and sets flag bits atomically in
 * the current program state; the interpreter tests the flag word at its
 * safe points and then calls run_pending_signals, which runs each pending
 * handler procedure through a call from C.  A signal whose handler is still
 * running stays pending and runs once more when that handler ends, never
 * nested inside it; a different signal's handler may run inside it.
 *
 * Faults (SIGFPE, SIGSEGV) cannot wait for a safe point: the instruction
 * would fault again at once.  Their handler runs inside the C handler, with
 * the default action restored first, and the signal is raised again when
 * it returns, so the program ends by that signal instead of faulting for
 * ever.
 */
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string_view>

#include "runtime/builtin.h"
#include "runtime/callc.h"
#include "runtime/monitor.h"
#include "runtime/sys/signals.h"
#include "runtime/threads.h"
#include "runtime/hooks.h"

/* Kept sorted by name: lookups halve, and si_i2s answers the first row of
   a number (SIGABRT before SIGIOT, SIGCHLD before SIGCLD). */
constexpr stringint signal_table[] = {
    {nullptr, 40},
    {"SIGABRT", SIGABRT}, {"SIGALRM", SIGALRM}, {"SIGBREAK", 0}, {"SIGBUS", SIGBUS},
    {"SIGCHLD", SIGCHLD}, {"SIGCLD", SIGCHLD}, {"SIGCONT", SIGCONT}, {"SIGEMT", 0},
    {"SIGFPE", SIGFPE}, {"SIGFREEZE", 0}, {"SIGHUP", SIGHUP}, {"SIGILL", SIGILL},
    {"SIGINT", SIGINT}, {"SIGIO", SIGIO}, {"SIGIOT", SIGIOT}, {"SIGKILL", SIGKILL},
    {"SIGLOST", 0}, {"SIGLWP", 0}, {"SIGPIPE", SIGPIPE}, {"SIGPOLL", SIGPOLL},
    {"SIGPROF", SIGPROF}, {"SIGPWR", SIGPWR}, {"SIGQUIT", SIGQUIT}, {"SIGSEGV", SIGSEGV},
    {"SIGSTOP", SIGSTOP}, {"SIGSYS", SIGSYS}, {"SIGTERM", SIGTERM}, {"SIGTHAW", 0},
    {"SIGTRAP", SIGTRAP}, {"SIGTSTP", SIGTSTP}, {"SIGTTIN", SIGTTIN}, {"SIGTTOU", SIGTTOU},
    {"SIGURG", SIGURG}, {"SIGUSR1", SIGUSR1}, {"SIGUSR2", SIGUSR2}, {"SIGVTALRM", SIGVTALRM},
    {"SIGWAITING", 0}, {"SIGWINCH", SIGWINCH}, {"SIGXCPU", SIGXCPU}, {"SIGXFSZ", SIGXFSZ},
};

constexpr bool rows_sorted()
{
    if (sizeof signal_table / sizeof signal_table[0] != 41 || signal_table[0].i != 40)
        return false;
    for (int k = 2; k <= 40; k++)
        if (!(std::string_view(signal_table[k - 1].s) < std::string_view(signal_table[k].s)))
            return false;
    for (int k = 1; k <= 40; k++)
        if (signal_table[k].i < 0 || signal_table[k].i >= NSignals)
            return false;
    return true;
}
static_assert(rows_sorted(), "the signal table must hold 40 names in byte order, numbers below 41");

/* The pending and in-handler words of the program state. */
static inline std::atomic_ref<int32_t> pending(struct progstate *p, int sig) { return std::atomic_ref<int32_t>(p->sigstate_a[sig]); }
static inline std::atomic_ref<int32_t> running(struct progstate *p, int sig) { return std::atomic_ref<int32_t>(p->sigstate_b[sig]); }
static inline std::atomic_ref<int32_t> flags(struct progstate *p) { return std::atomic_ref<int32_t>(p->interrupt_flags); }

constexpr int32_t SigEvent = 1, SigPending = 4;

static void name_of(int sig, dptr d)
{
    const char *s = si_i2s(signal_table, sig);
    if (s == nullptr)
        s = "";
    MakeStr(const_cast<char *>(s), word(std::strlen(s)), d);
}

/* The action of a signal nobody handles: SIGPIPE stays ignored, the rest
   have the system's default. */
static int reset_action(int sig)
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = sig == SIGPIPE ? SIG_IGN : SIG_DFL;
    sigemptyset(&sa.sa_mask);
    return sigaction(sig, &sa, nullptr);
}

static void signal_catcher(int sig)
{
    int saved_errno = errno;
    struct progstate *p = curpstate;
    if (sig <= 0 || sig >= NSignals) {
        errno = saved_errno;
        return;
    }
    bool handled = p->sighandlers[sig].dword != D_Null;
    p->pending_signal = 0;
    flags(p).fetch_and(~SigEvent);
    if (!handled) {
        if (p->monitor != nullptr && event_wanted(E_Signal)) {
            p->pending_signal = sig;
            flags(p).fetch_or(SigEvent);
        } else {
            reset_action(sig);
            raise(sig);
        }
    } else if (sig == SIGFPE || sig == SIGSEGV) {
        descrip handler = p->sighandlers[sig];
        descrip name;
        name_of(sig, &name);
        reset_action(sig);
        /* A thread the virtual machine did not start (a plug-in's own) has
           no interpreter to run the handler on. */
        if (get_curtstate() != nullptr)
            call_procedure_from_c(&handler, &name, 1);
        /* Blocked until this handler returns, then the default action. */
        raise(sig);
    } else {
        pending(p, sig).store(1);
        flags(p).fetch_or(SigPending);
    }
    errno = saved_errno;
}

static int install_catcher(int sig)
{
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = signal_catcher;
    sigemptyset(&sa.sa_mask);
    /* Blocking calls of the run time go on after a handled signal; the
       handler itself runs at the next safe point. */
    sa.sa_flags = SA_RESTART;
    return sigaction(sig, &sa, nullptr);
}

void init_signal_dispositions()
{
    reset_action(SIGPIPE);
}

void clear_signal_handlers(struct progstate *p)
{
    for (int i = 0; i < NSignals; i++) p->sighandlers[i] = nulldesc;
    std::memset(p->sigstate_a, 0, sizeof p->sigstate_a);
    std::memset(p->sigstate_b, 0, sizeof p->sigstate_b);
}

descrip set_signal_handler(int sig, dptr handler)
{
    struct progstate *p = curpstate;
    p->pending_signal = 0;
    flags(p).fetch_and(~SigEvent);
    mutex_lock(MtxSignals);
    descrip old = p->sighandlers[sig];
    p->sighandlers[sig] = *handler;
    mutex_unlock(MtxSignals);
    return old;
}

void run_pending_signals()
{
    struct progstate *p = curpstate;
    flags(p).fetch_and(~SigPending);
    for (int sig = 1; sig < NSignals; sig++) {
        if (pending(p, sig).load() == 0)
            continue;
        mutex_lock(MtxSignals);
        if (running(p, sig).load() != 0) {
            mutex_unlock(MtxSignals);
            continue;
        }
        running(p, sig).store(1);
        pending(p, sig).store(0);
        descrip handler = p->sighandlers[sig];
        mutex_unlock(MtxSignals);

        if (handler.dword != D_Null) {
            descrip name;
            name_of(sig, &name);
            call_procedure_from_c(&handler, &name, 1);
        }

        mutex_lock(MtxSignals);
        running(p, sig).store(0);
        bool again = pending(p, sig).load() != 0;
        mutex_unlock(MtxSignals);
        if (again)
            flags(p).fetch_or(SigPending);
    }
}

void report_signal_event(int sig)
{
    descrip name;
    name_of(sig, &name);
    report_event(E_Signal, &name);
}

/*
 * trap(s, p): set (p a one-argument procedure) or clear (p &null) the
 * handler of signal s, a name of the signal table or a number; answers the
 * previous handler.  A signal the platform lacks, a number beyond the
 * handler slots, and the signals no process may catch fail with &errno
 * EINVAL and change nothing.
 */
int Ztrap(dptr argv)
{
    struct threadstate *ts = get_curtstate();
    word sig;
    if (Qual(argv[1])) {
        sig = si_s2i(signal_table, StrLoc(argv[1]), long(StrLen(argv[1])));
        if (sig < 0) {
            err_msg(1043, &argv[1]);
            return A_Resume;
        }
    } else if (argv[1].dword == D_Integer || argv[1].dword == D_Lrgint) {
        if (!cnv_c_int(&argv[1], &sig)) {
            err_msg(101, &argv[1]);
            return A_Resume;
        }
        if (uword(sig) > 50) {
            err_msg(1043, &argv[1]);
            return A_Resume;
        }
    } else {
        err_msg(170, &argv[1]);
        return A_Resume;
    }
    if (sig == 0 || sig >= NSignals) {
        MakeInt(EINVAL, &ts->k_errno);
        return A_Resume;
    }

    int s = int(sig);
    if (argv[2].dword == D_Null) {
        if (reset_action(s) != 0) {
            MakeInt(errno, &ts->k_errno);
            return A_Resume;
        }
    } else if (argv[2].dword == D_Proc) {
        word np = BlkLoc(argv[2])->proc.nparam;
        if (np != 1 && np != -1) {
            err_msg(172, &argv[2]);
            return A_Resume;
        }
        /* The handler is in place before the first delivery can look for
           it; a signal no process may catch leaves the old one. */
        descrip old = set_signal_handler(s, &argv[2]);
        if (install_catcher(s) != 0) {
            int e = errno;
            set_signal_handler(s, &old);
            MakeInt(e, &ts->k_errno);
            return A_Resume;
        }
        argv[0] = old;
        return A_Continue;
    } else {
        err_msg(106, &argv[2]);
        return A_Resume;
    }
    argv[0] = set_signal_handler(s, &argv[2]);
    return A_Continue;
}

/* The interpreter's safe point runs the handlers through the hook table. */
static const vq_hook_filler fill_signals([] { vq_hooks.run_pending_signals = run_pending_signals; });
