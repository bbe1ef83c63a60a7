/*
 * Plug-ins: C functions of dynamic libraries made callable as procedures
 * with loadfunc(library, name).
 *
 * The virtual machine exports nothing to a plug-in; what it can call of the
 * run time it receives as the table of plugins/include/veqent_plugin.h,
 * passed to the library's `init` at every loadfunc.  A loaded function gets
 * an external procedure block of its own: a procedure block whose entry is
 * extfunc_glue, followed by the function's address, allocated outside the
 * collected regions and never freed.
 *
 * A library is looked for where the system loader looks, then in the
 * plug-in directories beside the running virtual machine (never beside
 * whatever program of that name PATH or the working directory offers, which
 * would let a planted file choose the code that is loaded).
 */
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/alloc.h"
#include "plugins/include/veqent_plugin.h"
#include "runtime/builtin.h"
#include "runtime/threads.h"

/* The plug-in header describes the same cells and answers as the run time. */
static_assert(sizeof(vq_descrip) == sizeof(descrip));
static_assert(VQ_F_NQUAL == F_Nqual && VQ_F_VARIABLE == F_Variable && VQ_F_HASTYPE == F_HasType &&
              VQ_F_POINTER == F_Pointer);
static_assert(VQ_D_NULL == D_Null && VQ_D_INTEGER == D_Integer && VQ_D_REAL == D_Real);
static_assert(VQ_CVT_BUFSIZE == MaxCvtLen);
static_assert(sizeof(vq_callbacks) == 10 * sizeof(word));

/* A procedure block with the loaded function after it. */
struct b_extproc {
    word title;                 /* T_Proc */
    word blksize;               /* 88 */
    union { int (*ccode)(); char *icode; void *any; } entryp;
    word nparam;                /* -1: any number of arguments */
    word ndynam;                /* -1: called like a builtin */
    word nstatic;
    word fstatic;
    descrip pname;
    word reserved;
    vq_function *func;
};
static_assert(sizeof(b_extproc) == 88);
static_assert(offsetof(b_extproc, pname) == offsetof(b_proc, pname) &&
              offsetof(b_extproc, nparam) == offsetof(b_proc, nparam));

/* The library asked for last and its handle (null when that load failed);
   libraries are never unloaded.  Both change only under mutex 15. */
static char *remembered_name;
static void *remembered_handle;

/*
 * Call the function with the arguments, and make its answer a result, a
 * failure or a run-time error.  Slot 0 is &null while it runs, so that a
 * function that produces nothing leaves nothing stale there.
 */
static int extfunc_glue(int nargs, dptr argv)
{
    Tended<2> keep;
    keep[0] = argv[0];
    auto *ep = reinterpret_cast<struct b_extproc *>(BlkLoc(argv[0]));
    argv[0] = nulldesc;
    int rc = ep->func(nargs, reinterpret_cast<vq_descrip *>(argv));
    if (rc == 0)
        return A_Continue;
    if (rc < 0)
        return A_Resume;
    keep[1] = argv[0];
    argv[0] = keep[0];
    err_msg(rc, keep[1].dword == D_Null ? nullptr : &keep[1]);
    return A_Resume;
}

/* Every external procedure block, so that the blocks stay reachable from
   the run time itself to the end (the collector never owns them). */
static struct b_extproc **extprocs;
static size_t n_extprocs;

/* Fill an external procedure block for func and put its procedure value in
   *result; false when no memory is left.  Runs under mutex 15. */
static bool make_extfunc_proc(dptr result, const char *name, vq_function *func)
{
    auto **grown = static_cast<struct b_extproc **>(std::realloc(extprocs, (n_extprocs + 1) * sizeof *extprocs));
    if (grown == nullptr)
        return false;
    extprocs = grown;
    auto *ep = static_cast<struct b_extproc *>(std::calloc(1, sizeof(struct b_extproc)));
    if (ep == nullptr)
        return false;
    extprocs[n_extprocs++] = ep;
    ep->title = T_Proc;
    ep->blksize = sizeof(struct b_extproc);
    ep->entryp.ccode = as_entry(&extfunc_glue);
    ep->nparam = -1;
    ep->ndynam = -1;
    ep->nstatic = 0;
    ep->fstatic = 0;
    char *copy = salloc(name);
    MakeStr(copy, word(std::strlen(copy)), &ep->pname);
    ep->reserved = 0;
    ep->func = func;
    result->dword = D_Proc;
    result->vword.bptr = reinterpret_cast<union block *>(ep);
    return true;
}

/* The directory of the running virtual machine, with its final '/'; empty
   when the system does not tell. */
static std::string own_directory()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return std::string();
    buf[n] = '\0';
    char *slash = std::strrchr(buf, '/');
    if (slash == nullptr)
        return std::string();
    return std::string(buf, size_t(slash - buf + 1));
}

static void *open_library(const std::string &path)
{
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

/* The name as the system loader finds it, then in the plug-in directories
   beside the virtual machine. */
static void *open_in_places(const std::string &name, const std::string &vmdir)
{
    void *h = open_library(name);
    if (h == nullptr && !vmdir.empty()) {
        h = open_library(vmdir + "../plugins/lib/" + name);
        if (h == nullptr)
            h = open_library(vmdir + "../lib/veqent/plugins/lib/" + name);
    }
    return h;
}

/* The table init receives: the conversions and allocator the program's
   routine table holds now (its event-reporting ones while monitored). */
static void fill_callbacks(vq_callbacks *cb)
{
    const struct routine_table &rt = curpstate->rt;
    cb->cnv_int = reinterpret_cast<int (*)(vq_descrip *, vq_descrip *)>(rt.cnv_int);
    cb->cnv_real = reinterpret_cast<int (*)(vq_descrip *, vq_descrip *)>(rt.cnv_real);
    cb->cnv_str = reinterpret_cast<int (*)(vq_descrip *, vq_descrip *)>(rt.cnv_str);
    cb->cnv_tstr = reinterpret_cast<int (*)(char *, vq_descrip *, vq_descrip *)>(rt.cnv_tstr);
    cb->cnv_cset = reinterpret_cast<int (*)(vq_descrip *, vq_descrip *)>(rt.cnv_cset);
    cb->deref = reinterpret_cast<void (*)(vq_descrip *, vq_descrip *)>(rt.deref);
    cb->alcstr = reinterpret_cast<char *(*)(const char *, vq_word)>(rt.alcstr);
    cb->reserved = nullptr;
    cb->desc_real_value = reinterpret_cast<double (*)(vq_descrip *)>(&desc_real_value);
    cb->cnv_c_str = reinterpret_cast<int (*)(vq_descrip *, vq_descrip *)>(&cnv_c_str);
}

struct LoadLock {
    LoadLock() { mutex_lock(MtxLoadFunc); }
    ~LoadLock() { mutex_unlock(MtxLoadFunc); }
    LoadLock(const LoadLock &) = delete;
    LoadLock &operator=(const LoadLock &) = delete;
};

enum { Loaded, CannotOpen, NotFound, NoSpace };

/* The body of loadfunc, under mutex 15 so that libraries are loaded and
   initialised by one thread at a time. */
static int load_extfunc(const std::string &lib, const std::string &func, dptr result)
{
    LoadLock locked;
    void *handle = nullptr;
    if (remembered_handle != nullptr && remembered_name != nullptr && lib == remembered_name) {
        handle = remembered_handle;
    } else {
        std::free(remembered_name);
        remembered_name = salloc(lib.c_str());
        std::string vmdir = own_directory();
        handle = open_in_places(lib, vmdir);
        /* A program written for a system whose libraries end in ".dll"
           names the library of this one that ends in ".so". */
        if (handle == nullptr && lib.size() > 4 && lib.compare(lib.size() - 4, 4, ".dll") == 0)
            handle = open_in_places(lib.substr(0, lib.size() - 4) + ".so", vmdir);
        remembered_handle = handle;
        if (handle == nullptr)
            return CannotOpen;
    }

    if (auto *init = reinterpret_cast<vq_init_function *>(dlsym(handle, "init"))) {
        vq_callbacks cb;
        fill_callbacks(&cb);
        init(&cb);
    }
    void *f = dlsym(handle, func.c_str());
    if (f == nullptr)
        f = dlsym(handle, ("_" + func).c_str());
    if (f == nullptr)
        return NotFound;
    if (!make_extfunc_proc(result, func.c_str(), reinterpret_cast<vq_function *>(f)))
        return NoSpace;
    return Loaded;
}

/*
 * loadfunc(library, name): the C function `name` of the dynamic library
 * as a procedure.
 */
int Zloadfunc(dptr argv)
{
    /* Converted apart from the arguments, which a traceback shows as
       they were given. */
    Tended<2> cstr;
    for (int i = 0; i < 2; i++)
        if (!cnv_c_str(&argv[i + 1], &cstr[i])) {
            err_msg(103, &argv[i + 1]);
            return A_Resume;
        }
    /* Copies: init may allocate, and the collector move the strings. */
    std::string lib(StrLoc(cstr[0])), func(StrLoc(cstr[1]));
    switch (load_extfunc(lib, func, &argv[0])) {
    case Loaded:
        return A_Continue;
    case CannotOpen:
        std::fprintf(stderr, "\nloadfunc(\"%s\",\"%s\"): cannot open file\n", lib.c_str(), func.c_str());
        std::fflush(stderr);
        err_msg(216, nullptr);
        return A_Resume;
    case NotFound:
        std::fprintf(stderr, "\nloadfunc(\"%s\",\"%s\"): %s\n", lib.c_str(), func.c_str(),
                     "undiagnosed dynamic load error");
        std::fflush(stderr);
        err_msg(216, nullptr);
        return A_Resume;
    default:
        err_msg(305, nullptr);
        return A_Resume;
    }
}
