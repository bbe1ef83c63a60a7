/*
 * The console layer of the GUI programs wveqentx and wqentt: their
 * standard output and error show in a console window, which opens at the
 * first output and stays until the user strikes a key at the end.
 *
 * Every writer of the system (the builtins, the error reports, the
 * translator's messages) writes to the C streams stdout and stderr, so
 * those streams are replaced by streams of our own whose bytes go to the
 * console window; nothing else needs to know.  Opening the window makes
 * language values (its event list), so in the virtual machine the window
 * opens only at a point where a collection is safe (the interpreter's
 * poll, flush, the exit): bytes written before are held until then.
 *
 * Only on the X11 back end: without a screen the streams stay the
 * process's own, as they are when the window cannot be opened.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/logfile.h"
#include "runtime/builtin.h"
#include "runtime/hooks.h"
#include "runtime/graphics/plat/plat.h"
#include "runtime/graphics/wattrib.h"
#include "runtime/graphics/wrecords.h"
#include "runtime/graphics/wsystem.h"
#include "runtime/graphics/wtext.h"
#include "tools/wconsole.h"

/* Bits of ConsoleFlags: the stream keeps its own file. */
constexpr int Cf_Output = 1, Cf_Error = 2, Cf_Input = 4;

static int ConsoleFlags = 0;
static struct wbinding *ConsoleBinding = nullptr;
static bool console_possible = false;   /* an X11 screen is to be used */
static bool console_failed = false;     /* it could not be opened: the own files take the text */
static bool console_done = false;       /* past the exit's prompt */
static bool open_anywhere = false;      /* no collector to mind (the translator) */
static int own_fd[3] = {-1, -1, -1};    /* the process's own standard files */
static std::string pending;             /* written before the window opened */
static std::recursive_mutex console_lock;
static int (*next_poll)() = nullptr;

/* How the shell set the standard files up: output into an empty file or
   a pipe, and input from a file with text or a pipe, were redirected. */
static int console_flags()
{
    int flags = 0;
    struct stat st;
    if (fstat(STDOUT_FILENO, &st) == 0 && ((S_ISREG(st.st_mode) && st.st_size == 0) || S_ISFIFO(st.st_mode)))
        flags |= Cf_Output;
    if (fstat(STDIN_FILENO, &st) == 0 && ((S_ISREG(st.st_mode) && st.st_size > 0) || S_ISFIFO(st.st_mode)))
        flags |= Cf_Input;
    return flags;
}

static void write_own(int which, const char *s, size_t n)
{
    while (n > 0 && own_fd[which] >= 0) {
        ssize_t k = write(own_fd[which], s, n);
        if (k <= 0)
            return;
        s += k;
        n -= size_t(k);
    }
}

/* Text shown in the console is copied to the log exactly once, here. */
static void show(const char *s, size_t n)
{
    if (n == 0)
        return;
    wputstr(ConsoleBinding, s, n);
    if (flog != nullptr) {
        fwrite(s, 1, n, flog);
        fflush(flog);
    }
}

static bool console_alive()
{
    return ConsoleBinding != nullptr && ConsoleBinding->state != nullptr &&
           !(ConsoleBinding->state->status.load() & Ws_Destroyed);
}

/* The console window: 80 columns by 24 rows of the cells a context has
   before the font is measured, 640 x 368 pixels, titled by the program. */
static bool open_console()
{
    if (ConsoleBinding != nullptr)
        return console_alive();
    if (console_failed || console_done || !console_possible)
        return false;
    std::string title = "console";
    if (StrLen(curpstate->k_progname) > 0)
        title = std::string(StrLoc(curpstate->k_progname), size_t(StrLen(curpstate->k_progname))) + " - console";
    Tended<4> t;
    static const char *const attrs[] = {"cursor=on", "rows=24", "columns=80"};
    for (int i = 0; i < 3; i++)
        MakeStr(const_cast<char *>(attrs[i]), word(strlen(attrs[i])), &t[1 + i]);
    struct b_list *l = alclist(0, 8);
    if (l == nullptr) {
        console_failed = true;
        return false;
    }
    MakeDesc(D_List, reinterpret_cast<union block *>(l), &t[0]);
    int err = 0;
    struct wbinding *w = wopen(title.c_str(), &t[0], &t[1], 3, &err);
    if (w == nullptr) {
        console_failed = true;
        return false;
    }
    ConsoleBinding = w;
    return true;
}

/* The held text goes to the window, or to the own files when there is
   none. */
static void release_pending()
{
    std::string held;
    held.swap(pending);
    if (held.empty())
        return;
    if (open_console())
        show(held.data(), held.size());
    else
        write_own(2, held.data(), held.size());
}

static ssize_t console_write(void *cookie, const char *buf, size_t n)
{
    int which = int(reinterpret_cast<intptr_t>(cookie));
    std::lock_guard<std::recursive_mutex> hold(console_lock);
    if (console_failed || console_done) {
        write_own(which, buf, n);
        return ssize_t(n);
    }
    /* The caller's bytes may lie in the string region, which opening the
       window can move: they are copied first. */
    std::string copy(buf, n);
    if (ConsoleBinding == nullptr && !open_anywhere) {
        pending += copy;
        return ssize_t(n);
    }
    if (!pending.empty() || ConsoleBinding == nullptr) {
        pending += copy;
        release_pending();
        return ssize_t(n);
    }
    if (console_alive())
        show(copy.data(), copy.size());
    return ssize_t(n);
}

static int console_poll()
{
    if (!pending.empty()) {
        std::lock_guard<std::recursive_mutex> hold(console_lock);
        release_pending();
    }
    return next_poll();
}

static void console_flush(FILE *fp)
{
    if (fp != stdout && fp != stderr)
        return;
    if (fp == stdout && (ConsoleFlags & Cf_Output))
        return;
    std::lock_guard<std::recursive_mutex> hold(console_lock);
    if (flog != nullptr)
        fflush(flog);
    release_pending();
    open_console();
}

/* Any event of the console: a key, a button, a resize. */
static void waitkey()
{
    const plat_backend *b = window_backend();
    while (console_alive()) {
        wpoll(true);
        if (!console_alive())
            return;
        struct b_list *q = ConsoleBinding->state->eventqueue.dword == D_List
                               ? &BlkLoc(ConsoleBinding->state->eventqueue)->list
                               : nullptr;
        if (q != nullptr && q->size > 0)
            return;
        if (b != nullptr)
            b->wait(50);
    }
}

/* The prompt at the end, the title saying so and the wait for a key.  The
   virtual machine's log ends here; the translator's stays for its driver,
   which closes it and says when it lost text. */
static void console_finish(bool close_log)
{
    {
        std::lock_guard<std::recursive_mutex> hold(console_lock);
        if (console_done)
            return;
        fflush(stdout);
        fflush(stderr);
        if (!pending.empty())
            release_pending();
    }
    if (console_alive()) {
        static const char prompt[] = "Strike any key to close console...";
        wputstr(ConsoleBinding, prompt, sizeof prompt - 1);
        /* Shown before the title says the program ended. */
        wpoll(true);
        if (flog != nullptr) {
            if (close_log) {
                fclose(flog);
                flog = nullptr;
            } else {
                fflush(flog);
            }
        }
        std::string progname(StrLoc(curpstate->k_progname), size_t(StrLen(curpstate->k_progname)));
        std::string label = "label=" + progname + " - execution terminated";
        descrip answer = nulldesc;
        char abuf[256];
        wattrib(ConsoleBinding, label.c_str(), long(label.size()), &answer, abuf, sizeof abuf);
        waitkey();
    }
    std::lock_guard<std::recursive_mutex> hold(console_lock);
    console_done = true;
    ConsoleBinding = nullptr;
}

static void console_exit(int) { console_finish(true); }

void console_end() { console_finish(false); }

bool console_logs() { return console_alive(); }

static int console_build() { return 1; }

/* A stream of ours in place of a standard one, writing through the
   console. */
static FILE *console_stream(int which)
{
    cookie_io_functions_t io = {};
    io.write = console_write;
    FILE *f = fopencookie(reinterpret_cast<void *>(intptr_t(which)), "w", io);
    if (f != nullptr && which == 2)
        setvbuf(f, nullptr, _IONBF, 0);
    return f;
}

void console_start(bool translator)
{
    ConsoleFlags = console_flags();
    const char *force = getenv("VEQENT_WINSYS");
    const char *display = getenv("DISPLAY");
    if (force != nullptr)
        console_possible = strcmp(force, "x11") == 0;
    else
        console_possible = display != nullptr && *display != '\0';
    open_anywhere = translator;
    if (!console_possible)
        return;
    vq_hooks.console_build = console_build;
    own_fd[1] = dup(STDOUT_FILENO);
    own_fd[2] = dup(STDERR_FILENO);
    if (!(ConsoleFlags & Cf_Output)) {
        if (FILE *f = console_stream(1))
            stdout = f;
    }
    if (FILE *f = console_stream(2))
        stderr = f;
    next_poll = vq_hooks.pollevent;
    vq_hooks.pollevent = console_poll;
    vq_hooks.console_flush = console_flush;
    vq_hooks.console_exit = console_exit;
}
