/*
 * Record constructors made at run time from a name and field names: the
 * database, messaging and system-call builtins return records whose types
 * no program declared.  Asking twice for the same name and fields gives the
 * same constructor, so records of one kind compare and sort as one type.
 *
 * The constructors and their names live in the C heap, not in the regions:
 * the collector must never move or free them, since the cache holds plain
 * pointers to them.
 */
#include <cstdlib>
#include <cstring>

#include "runtime/exit.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/builtin.h"
#include "runtime/lookup.h"
#include "runtime/pstate.h"

/* A NUL-terminated heap copy of a name, as a qualifier without the NUL. */
static bool heap_name(dptr src, dptr dst)
{
    word len = StrLen(*src);
    char *p = (char *)malloc(size_t(len) + 1);
    if (p == nullptr)
        return false;
    if (len > 0)
        memcpy(p, StrLoc(*src), size_t(len));
    p[len] = '\0';
    MakeStr(p, len, dst);
    return true;
}

static bool same_name(dptr a, dptr b)
{
    return StrLen(*a) == StrLen(*b) && (StrLen(*a) == 0 || memcmp(StrLoc(*a), StrLoc(*b), size_t(StrLen(*a))) == 0);
}

static void free_constructor(struct b_proc *bp)
{
    free(StrLoc(bp->pname));
    for (word i = 0; i < bp->nparam; i++)
        free(StrLoc(bp->lnames[i]));
    free(bp);
}

/* Pool mutex 17 guards the chains once the program is concurrent, so two
   threads asking for the same new type make one constructor. */
struct DynrecLock {
    bool held;
    DynrecLock() : held(is_concurrent != 0) { if (held) mutex_lock(MtxDynrec); }
    ~DynrecLock() { if (held) mutex_unlock(MtxDynrec); }
};

/*
 * The cache array grows only while every other thread is stopped, because
 * lookups on other threads index it without the lock.
 */
struct b_proc *dynrecord(dptr name, dptr fields, int nfields)
{
    if (nfields < 0)
        return nullptr;
    struct progstate *p = curpstate;

    if (nfields >= p->dynrec_capacity || p->dynrecs == nullptr) {
        thread_control(3);
        int newcap = nfields + 1 > p->dynrec_capacity ? nfields + 1 : p->dynrec_capacity;
        struct dynrec_node **t =
            (struct dynrec_node **)realloc(p->dynrecs, sizeof(struct dynrec_node *) * size_t(newcap));
        if (t == nullptr) {
            thread_control(2);
            return nullptr;
        }
        int old = p->dynrecs == nullptr ? 0 : p->dynrec_capacity;
        for (int i = old; i < newcap; i++)
            t[i] = nullptr;
        p->dynrecs = t;
        p->dynrec_capacity = newcap;
        thread_control(2);
    }

    DynrecLock lock;
    for (struct dynrec_node *n = p->dynrecs[nfields]; n != nullptr; n = n->next) {
        struct b_proc *bp = n->proc;
        if (!same_name(&bp->pname, name))
            continue;
        int i = 0;
        while (i < nfields && same_name(&bp->lnames[i], &fields[i]))
            i++;
        if (i == nfields)
            return bp;
    }

    size_t size = ProcSize(size_t(nfields > 0 ? nfields : 1));
    struct b_proc *bp = (struct b_proc *)calloc(1, size);
    struct dynrec_node *node = (struct dynrec_node *)malloc(sizeof *node);
    if (bp == nullptr || node == nullptr || !heap_name(name, &bp->pname)) {
        free(bp);
        free(node);
        return nullptr;
    }
    bp->title = T_Proc;
    bp->blksize = word(ProcSize(size_t(nfields)));
    bp->entryp.any = reinterpret_cast<void *>(&mkrec);
    bp->nparam = nfields;
    bp->ndynam = -2;      /* the record-constructor mark */
    bp->nstatic = -1;
    bp->fstatic = 1;      /* serial counter of this type's records */
    for (int i = 0; i < nfields; i++) {
        if (!heap_name(&fields[i], &bp->lnames[i])) {
            bp->nparam = i;   /* free what was copied so far */
            free_constructor(bp);
            free(node);
            return nullptr;
        }
    }
    node->proc = bp;
    node->next = p->dynrecs[nfields];
    p->dynrecs[nfields] = node;
    return bp;
}

/* At exit: every constructor of every chain, then the cache itself. */
void free_dynrecords(struct progstate *p)
{
    if (p->dynrecs == nullptr)
        return;
    for (int i = 0; i < p->dynrec_capacity; i++) {
        struct dynrec_node *n = p->dynrecs[i];
        while (n != nullptr) {
            struct dynrec_node *next = n->next;
            free_constructor(n->proc);
            free(n);
            n = next;
        }
    }
    free(p->dynrecs);
    p->dynrecs = nullptr;
}

/* Method records pair an object ("__s") with one of its methods ("__m");
   ndynam -3 marks their constructor, which field references and images
   tell apart from a record's. */
struct b_proc *start_dynrecords()
{
    if (rootpstate.dynrecs == nullptr) {
        rootpstate.dynrecs = static_cast<struct dynrec_node **>(std::calloc(16, sizeof(struct dynrec_node *)));
        if (rootpstate.dynrecs == nullptr)
            fatalerr(305, nullptr);
        rootpstate.dynrec_capacity = 16;
    }
    descrip fields[2];
    MakeStr(const_cast<char *>("__s"), 3, &fields[0]);
    MakeStr(const_cast<char *>("__m"), 3, &fields[1]);
    struct b_proc *bp = dynrecord(&emptystr, fields, 2);
    if (bp == nullptr)
        fatalerr(0, nullptr);
    bp->ndynam = -3;
    return bp;
}
