/*
 * Shared set-up for the conversion, error and comparison tests: a root
 * program and thread with real regions, string descriptors over literals,
 * and a way to run code that ends the process and capture what it wrote.
 */
#ifndef VEQENT_TESTS_CONV_SUPPORT_H
#define VEQENT_TESTS_CONV_SUPPORT_H

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "runtime/alloc.h"
#include "runtime/pstate.h"
#include "runtime/value.h"

/* The root records filled as start-up fills them, once per test program. */
inline void vm_setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    curpstate = &rootpstate;
    global_curtstate = &roottstate;
    init_program_state(&rootpstate);
    init_threadstate(&roottstate);
    rootpstate.tstate = &roottstate;
    initalloc(0, &rootpstate);
}

/* A string descriptor over characters that outlive the test. */
inline descrip S(const char *s, size_t n)
{
    descrip d;
    MakeStr(const_cast<char *>(s), word(n), &d);
    return d;
}
inline descrip S(const char *s) { return S(s, strlen(s)); }
inline std::string Txt(const descrip &d) { return std::string(StrLoc(d), size_t(StrLen(d))); }

inline descrip I(word i)
{
    descrip d;
    MakeInt(i, &d);
    return d;
}
inline descrip R(double r)
{
    descrip d;
    MakeReal(r, &d);
    return d;
}

struct Outcome {
    int status;          /* exit status, or 128 + signal */
    std::string err;     /* everything written to standard error */
};

/*
 * Runs fn in a child process whose standard error goes to a file, and
 * answers how it ended and what it wrote: the error report ends the
 * process, so it can only be observed from outside.
 */
inline Outcome run_child(const std::function<void()> &fn)
{
    char path[] = "/tmp/vqconvXXXXXX";
    int fd = mkstemp(path);
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fd, 2);
        fn();
        fflush(nullptr);
        _exit(99);   /* fn was expected not to return */
    }
    int st = 0;
    waitpid(pid, &st, 0);
    Outcome o;
    o.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    FILE *f = fdopen(fd, "r");
    rewind(f);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        o.err.append(buf, n);
    fclose(f);
    unlink(path);
    return o;
}

#endif
