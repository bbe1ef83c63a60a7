/*
 * The C functions of a procedure: its own function with the frame set-up
 * and argument handling of its calling convention, the frame structure all
 * its functions share, and its continuation functions, of which those that
 * only return a signal become small signal functions shared by the file.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "compiler/codegen.h"
#include "compiler/literals.h"
#include "compiler/options.h"

namespace qc {

// In the frame's d[] array the parameters come after the locals and the descriptor temporaries:
// with tnd_loc 3 and a high mark of 2, the first parameter is d[5]. The answer is final only once
// the high mark has stopped growing.
int first_param_slot() { return gc_.proc->tnd_loc + gc_.tmps.high[TmpDesc]; }

// The structure goes to the header while functions go to the C file, so out_proc can call this
// after writing code that already uses the type. Generated code reaches the frame through a cast
// to struct p_frame, so the order of the leading members matters.
void out_frame(const char *prefix, const char *name, int ntend, int ni, int nd, int nsbuf, int ncbuf)
{
    FILE *h = h_file;
    std::fprintf(h, "\nstruct PF%s_%s {\n", prefix, name);
    std::fputs("   struct p_frame *old_pfp;\n   dptr old_argp;\n   dptr rslt;\n   continuation succ_cont;\n", h);
    std::fputs("#ifdef PatternType\n   struct b_table *pattern_cache;\n#endif\n", h);
    std::fputs("   struct {\n      struct tend_desc *previous;\n      int num;\n", h);
    // Standard C has no zero-length arrays, so a frame without descriptors still declares one;
    // t.num keeps the real count.
    std::fprintf(h, "      struct descrip d[%d];\n", ntend < 1 ? 1 : ntend);
    std::fputs("      } t;\n", h);
    if (flag_line_numbers)
        std::fputs("   struct debug debug;\n", h);
    for (int i = 0; i < ni; i++)
        std::fprintf(h, "   word i%d;\n", i);
    for (int i = 0; i < nd; i++)
        std::fprintf(h, "   double d%d;\n", i);
    if (nsbuf > 0)
        std::fprintf(h, "   char sbuf[%d][MaxCvtLen];\n", nsbuf);
    if (ncbuf > 0)
        std::fprintf(h, "   struct b_cset cbuf[%d];\n", ncbuf);
    std::fputs("   };\n", h);
}

// Procedures that pass proc_is_smplinv get only the parameters they use and read their arguments
// in the caller's array. The others take the fixed four-parameter form and copy their arguments
// into the frame. Both then share the code that links the frame and writes the body.
void out_proc(cont_fn *main_fn, int reached)
{
    proc_sym *p = gc_.proc;
    FILE *c = c_file, *h = h_file;
    std::string name = c_ident(p->name);
    const char *pre = p->prefix;
    bool smpl = proc_is_smplinv(p);
    if (proc_has_initial(p))
        std::fprintf(h, "static struct init_clause IC%s;\n", pre);
    std::fputc('\n', c);
    // Bit 4 asks for both a result pointer and a success continuation, bit 1 for the result
    // pointer alone. With flags 0 and no arguments, the function has no parameters.
    int rf = p->result_flags;
    if (smpl) {
        std::fprintf(h, "static int P%s_%s (", pre, name.c_str());
        std::fprintf(c, "static int P%s_%s(", pre, name.c_str());
        // The separator also records whether a parameter was written: while it is still empty, the
        // prototype needs "void".
        const char *sep = "";
        // The prototype takes type and name, the definition the name alone, because its types
        // follow in the old declaration style.
        auto param = [&](const char *type, const char *pname) {
            std::fprintf(h, "%s%s %s", sep, type, pname);
            std::fprintf(c, "%s%s", sep, pname);
            sep = ", ";
        };
        if (p->nargs != 0)
            param("dptr", "r_args");
        if (rf & 5)
            param("dptr", "r_rslt");
        if (rf & 4)
            param("continuation", "r_s_cont");
        if (*sep == '\0')
            std::fputs("void", h);
        std::fputs(");\n", h);
        std::fputs(")\n", c);
        if (p->nargs != 0)
            std::fputs("dptr r_args;\n", c);
        if (rf & 5)
            std::fputs("dptr r_rslt;\n", c);
        if (rf & 4)
            std::fputs("continuation r_s_cont;\n", c);
    } else {
        std::fprintf(c, "static int P%s_%s(r_nargs, r_args, r_rslt, r_s_cont)\n", pre, name.c_str());
        std::fputs("int r_nargs;\ndptr r_args;\ndptr r_rslt;\ncontinuation r_s_cont;\n", c);
    }
    int n = first_param_slot();
    std::fputs("{\n", c);
    std::fprintf(c, "   struct PF%s_%s r_f;\n", pre, name.c_str());
    std::fputs("   register int r_signal;\n   int i;\n\n   CURTSTATE_AND_CE();\n   CStackCheck(&r_f);\n", c);
    // The caller's frame and argument pointers are saved before glbl_argp is overwritten further
    // down.
    std::fputs("   r_f.old_pfp = pfp;\n   pfp = (struct p_frame *)&r_f;\n   r_f.old_argp = glbl_argp;\n", c);
    // Only descriptors inside the frame count here. The simple form leaves its arguments in
    // r_args, so it stays at n; the general form adds its parameters.
    int tended = n;
    if (smpl) {
        std::fputs((rf & 5) ? "   r_f.rslt = r_rslt;\n" : "   r_f.rslt = NULL;\n", c);
        std::fputs((rf & 4) ? "   r_f.succ_cont = r_s_cont;\n" : "   r_f.succ_cont = NULL;\n", c);
        std::fputs("#ifdef PatternType\n   r_f.pattern_cache = NULL;\n#endif\n\n", c);
        // Descriptors get a value before the frame is linked on tend, so nothing that walks that
        // list meets an uninitialized one.
        std::fprintf(c, "   for (i = 0; i < %d; ++i)\n      r_f.t.d[i] = nulldesc;\n", n);
        std::fputs(p->nargs != 0 ? "   glbl_argp = r_args;\n" : "   glbl_argp = NULL;\n", c);
    } else {
        std::fputs("   r_f.rslt = r_rslt;\n   r_f.succ_cont = r_s_cont;\n", c);
        std::fputs("#ifdef PatternType\n   r_f.pattern_cache = NULL;\n#endif\n\n", c);
        std::fprintf(c, "   for (i = 0; i < %d; ++i)\n      r_f.t.d[i] = nulldesc;\n", n);
        // A negative nargs means the last parameter collects the remaining arguments. With nargs
        // -3 and five arguments passed, two are copied singly and varargs gets &r_args[2], a count
        // of 3 and slot n + 2.
        int a = std::abs(p->nargs);
        int fixed = a;
        if (p->nargs < 0) {
            int slot = n + a - 1;
            const char *count = "r_nargs";
            if (a != 1) {
                std::fprintf(c, "   i = r_nargs - %d;\n", a - 1);
                count = "i";
            }
            // With no arguments left over, varargs still runs, with a count of 0, so the slot is
            // filled either way.
            std::fprintf(c, "   if (%s <= 0)\n       varargs(NULL, 0, &r_f.t.d[%d]);\n", count, slot);
            std::fprintf(c, "   else\n       varargs(&r_args[%d], %s, &r_f.t.d[%d]);\n", a - 1, count, slot);
            fixed = a - 1;
        }
        // Missing arguments become null and surplus ones are ignored.
        if (fixed > 0) {
            std::fprintf(c, "   for (i = 0; i < %d; ++i)\n      if (i < r_nargs)\n", fixed);
            std::fprintf(c, "         DerefAny(&r_args[i], &r_f.t.d[i + %d]);\n", n);
            std::fprintf(c, "      else\n         r_f.t.d[i + %d] = nulldesc;\n", n);
        }
        std::fprintf(c, "   glbl_argp = &r_f.t.d[%d];\n", n);
        tended = n + a;
    }
    // The count is stored before the block becomes visible through tend.
    std::fprintf(c, "   r_f.t.num = %d;\n   r_f.t.previous = tend;\n   tend = (struct tend_desc *)&r_f.t;\n", tended);
    if (flag_line_numbers)
        std::fputs("   r_f.debug.old_line = line_num;\n   r_f.debug.old_fname = file_name;\n", c);
    if (flag_debugging) {
        std::fprintf(c, "   r_f.debug.proc = (struct b_proc *)&BP%s_%s;\n", pre, name.c_str());
        std::fputs("   if (k_trace) ctrace();\n   ++k_level;\n\n", c);
    }
    std::fputc('\n', c);
    const tmp_state &t = gc_.tmps;
    out_frame(pre, name.c_str(), tended, t.high[TmpInt], t.high[TmpDbl], t.high[TmpSbuf], t.high[TmpCbuf]);
    if (reached) {
        emit_code(main_fn->head.next, PrtProc);
    } else {
        // The function must still exist for references to it, so it gets a body that stops with an
        // error if called.
        std::fputs("   /*\n    * unreachable function.\n    */\n", c);
        std::fputs("   syserr(\"procedure ", c);
        out_c_chars(c, p->name, std::strlen(p->name));
        std::fputs(" was called, but qentc found no call of it\");\n   return A_Resume;\n", c);
    }
    std::fputs("   }\n", c);
}

void out_sig_funcs(cont_fn *f)
{
    FILE *c = c_file, *h = h_file;
    if (f->flags & 1) {
        // A signal-only continuation is judged by the label its first instruction refers to.
        code_node *t = f->head.next->ref->target;
        if (t->kind == C_Resume)
            return;   // the run time's sig_rsm
        // Labels with flag 2 stand for the current bound label, whose number is returned instead.
        code_node *l = (t->lab_flags & 2) ? gc_.bound : t;
        // Flag 1 means the function for this label is already written, so continuations with the
        // same target share it.
        if (l->lab_flags & 1)
            return;
        // The label number is both the name's suffix and the returned signal: label 7 gives sig_7,
        // returning 7.
        if (l->lab_num == 0)
            l->lab_num = ++label_counter;
        std::fprintf(h, "static int sig_%d (void);\n", l->lab_num);
        std::fprintf(c, "\nstatic int sig_%d()\n   {\n   return %d; /* ", l->lab_num, l->lab_num);
        out_comment_text(c, l->comment);
        std::fputs(" */\n   }\n", c);
        l->lab_flags |= 1;
        return;
    }
    // The prefix may have been assigned earlier; a new one would then not match the name already
    // in use.
    if (f->prefix[0] == '\0')
        unique_prefix(f->prefix, &prefix_counter);
    std::string name = c_ident(gc_.proc->name);
    std::fprintf(h, "static int P%s_%s (void);\n", f->prefix, name.c_str());
    std::fprintf(c, "\nstatic int P%s_%s()\n   {\n", f->prefix, name.c_str());
    bool coexpr = (f->flags & 8) != 0;
    // The conditional opens before the local declarations, so without CoExpr the entire body is
    // replaced by the fatalerr call.
    if (coexpr)
        std::fputs("#ifdef CoExpr\n", c);
    // A co-expression body and its continuations run in the body's frame.
    const char *frame = f->frame_prefix[0] != '\0' ? f->frame_prefix : gc_.proc->prefix;
    std::fprintf(c, "   register int r_signal;\n   register struct PF%s_%s *r_pfp;\n", frame, name.c_str());
    std::fputs("   CURTSTATE_AND_CE();\n\n", c);
    // A continuation has no frame of its own; it works on the one pfp points to, so the structure
    // named here must be that frame's.
    std::fprintf(c, "   r_pfp  = (struct PF%s_%s *)pfp;\n", frame, name.c_str());
    emit_code(f->head.next, PrtCont);
    if (coexpr)
        std::fputs("#else\t\t\t\t\t/* CoExpr */\n   fatalerr(401, NULL);\n#endif\t\t\t\t\t/* CoExpr */\n", c);
    std::fputs("   }\n", c);
}

}  // namespace qc
