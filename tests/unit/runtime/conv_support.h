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
#include "runtime/hash.h"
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

/*
 * A set or table of one 16-slot segment with the given members (or keys)
 * placed in the given slots, linked in order; a table's values are the
 * integers 100, 101, ...  The hash numbers are left 0: these tests exercise
 * the walks over segments and chains, not hashing.
 */
struct Placed {
    descrip member;
    int slot;
};
inline descrip make_hashed(int tcode, std::initializer_list<Placed> elems)
{
    union block *h = alchash(tcode);
    struct b_slots *seg = alchashblock(16);
    h->set.hdir[0] = (union block *)seg;
    h->set.mask = 15;
    union block *end = tcode == T_Table ? h : nullptr;   /* a table's chains end at its header */
    for (int i = 0; i < 16; i++)
        seg->hslots[i] = end;
    word n = 0;
    for (const Placed &e : elems) {
        union block **link = &seg->hslots[e.slot];
        while (*link != end)
            link = &(*link)->selem.clink;
        union block *el;
        if (tcode == T_Table) {
            struct b_telem *te = alctableelem();
            te->tref = e.member;
            MakeInt(100 + n, &te->tval);
            te->clink = end;
            el = (union block *)te;
        } else {
            el = (union block *)alcsetelem(const_cast<dptr>(&e.member), 0);
        }
        *link = el;
        n++;
    }
    h->set.size = n;
    descrip d;
    MakeDesc(tcode == T_Table ? D_Table : D_Set, h, &d);
    return d;
}

/*
 * A set or table holding the given members (or keys) as the run time's own
 * insertion places them, by their real hash numbers; a table's values are
 * the integers 100, 101, ...  For the tests that look elements up.
 */
inline descrip make_hash_of(int tcode, std::initializer_list<descrip> members)
{
    descrip d;
    MakeDesc(tcode == T_Table ? D_Table : D_Set, make_hash(tcode, 0, word(members.size())), &d);
    word n = 0;
    for (descrip m : members) {
        uword hn = hash_value(&m);
        int found;
        union block *el;
        if (tcode == T_Table) {
            struct b_telem *te = alctableelem();
            te->hashnum = hn;
            te->tref = m;
            MakeInt(100 + n, &te->tval);
            el = (union block *)te;
        } else {
            el = (union block *)alcsetelem(&m, hn);
        }
        hash_link(BlkLoc(d), el, hash_find(BlkLoc(d), &m, hn, &found));
        n++;
    }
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
