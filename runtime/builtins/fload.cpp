/*
 * load(s, L, fin, fout, ferr, blocksize, stringsize, stacksize): another
 * icode file as a second program of this process, under the caller as its
 * monitor.  The answer is the new program's &main; activating it runs the
 * program's main with L.
 */
#include <cstdint>
#include <cstring>
#include <string>

#include "common/opcodes.h"
#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/coexpr.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/builtin.h"
#include "runtime/loadprog.h"

/*
 * The code every loaded &main starts at: call main with its one argument,
 * return its result to the activator, and from then on answer every
 * activation with failure (efail reaches the bottom frame, whose failure
 * address is the cofail word, and the goto keeps coming back to it).
 *
 *   0 noop | 4 invoke | 8 1 (8 bytes) | 16 coret | 20 efail | 24 cofail | 28 goto_addr | 32 &cofail
 *
 * Operands sit on 8-byte boundaries as the loop expects of aligned code.
 * One process-wide block: every load writes the same words, so rewriting
 * it while a loaded program runs it changes nothing.
 */
alignas(8) static int32_t load_bootstrap[10];
constexpr int BootCofail = 6;

static void write_bootstrap()
{
    static_assert(Op_Noop == 98 && Op_Invoke == 61 && Op_Coret == 49 && Op_Efail == 53 && Op_Cofail == 48 &&
                  Op_GotoAddr == 95);
    load_bootstrap[0] = Op_Noop;
    load_bootstrap[1] = Op_Invoke;
    word one = 1;
    std::memcpy(&load_bootstrap[2], &one, sizeof one);
    load_bootstrap[4] = Op_Coret;
    load_bootstrap[5] = Op_Efail;
    load_bootstrap[BootCofail] = Op_Cofail;
    load_bootstrap[7] = Op_GotoAddr;
    word target = reinterpret_cast<word>(&load_bootstrap[BootCofail]);
    std::memcpy(&load_bootstrap[8], &target, sizeof target);
}

/* A file argument into *f: &null stands for the caller's own standard
   file. */
static bool file_arg(dptr d, struct b_file *dflt, dptr f)
{
    if (d->dword == D_Null) {
        MakeDesc(D_File, reinterpret_cast<union block *>(dflt), f);
        return true;
    }
    if (d->dword != D_File) {
        err_msg(105, d);
        return false;
    }
    *f = *d;
    return true;
}

int Zload(dptr argv)
{
    struct threadstate *ts = get_curtstate();
    struct progstate *caller = curpstate;

    if (!cnv_c_str(&argv[1], &argv[1])) {
        err_msg(103, &argv[1]);
        return A_Resume;
    }
    /* The converted name may move with the first collection the loading
       makes: the loader works on its own copy.  The argument keeps the
       name without its terminator, as the value of a load error. */
    std::string name(StrLoc(argv[1]), size_t(StrLen(argv[1]) - 1));
    argv[1].dword = uword(name.size());
    word blocksize, stringsize, stacksize;
    if (!def_c_int(&argv[6], ts->blockregion->size, &blocksize)) {
        err_msg(101, &argv[6]);
        return A_Resume;
    }
    if (!def_c_int(&argv[7], ts->stringregion->size, &stringsize)) {
        err_msg(101, &argv[7]);
        return A_Resume;
    }
    if (!def_c_int(&argv[8], mstksize, &stacksize)) {
        err_msg(101, &argv[8]);
        return A_Resume;
    }
    write_bootstrap();

    if (argv[2].dword != D_Null && argv[2].dword != D_List) {
        err_msg(108, &argv[2]);
        return A_Resume;
    }
    Tended<3> files;
    if (!file_arg(&argv[3], &caller->K_input, &files[0]) || !file_arg(&argv[4], &caller->K_output, &files[1]) ||
        !file_arg(&argv[5], &caller->K_errout, &files[2]))
        return A_Resume;

    bool damaged;
    struct b_coexpr *ce = load_icode_program(name.c_str(), &files[0], &files[1], &files[2], blocksize, stringsize,
                                             stacksize, &damaged);
    if (ce == nullptr) {
        if (damaged) {
            err_msg(LoadFileError, &argv[1]);
            return A_Resume;
        }
        return A_Resume;
    }

    /* Linked before anything more is allocated: from here on the program
       list is what keeps the new program and its &main alive. */
    struct progstate *p = ce->program;
    p->monitor = caller;
    p->eventmon = caller->k_main;
    p->next = rootpstate.next;
    rootpstate.next = p;

    if (p->n_globals < 1 || p->globals[0].dword != D_Proc)
        fatalerr(117, nullptr);

    /*
     * The stack of the first activation: an expression frame at the bottom
     * whose failure address is the bootstrap's cofail word, then main and
     * its argument.  The frame's level is the level the new context's loop
     * runs at (its first invocation), the one it is removed at.
     */
    word *base = ce->es_stackbase;
    struct expr_frame *ef = reinterpret_cast<struct expr_frame *>(base);
    ef->failure_ipc = reinterpret_cast<char *>(&load_bootstrap[BootCofail]);
    ef->efp = nullptr;
    ef->gfp = nullptr;
    ef->ilevel = 1;
    dptr d = reinterpret_cast<dptr>(base + 4);
    d[0] = p->globals[0];
    d[1] = nulldesc;
    ce->efp = ef;
    ce->gfp = nullptr;
    ce->pfp = nullptr;
    ce->ilevel = 0;
    ce->es_argp = nullptr;
    ce->ipc = reinterpret_cast<char *>(load_bootstrap);
    ce->sp = base + 7;

    if (argv[2].dword == D_List) {
        d[1] = argv[2];
    } else if (operator_llist(0, &d[1]) != A_Continue) {
        return A_Resume;
    }
    MakeDesc(D_Coexpr, reinterpret_cast<union block *>(ce), &argv[0]);
    return A_Continue;
}
