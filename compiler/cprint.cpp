/*
 * The printer of code lists: one list of code nodes becomes C statements
 * of a procedure's own function or of one of its continuation functions.
 * The two contexts reach the frame differently (a local structure, or a
 * pointer to it), which is all the printer has to know about them.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/codegen.h"
#include "compiler/literals.h"
#include "compiler/options.h"

namespace qc {

// Writes finished code lists to c_file as C statements, for a procedure's main function or for a
// continuation. emit_code walks a list and emit_node prints one node, calling itself for the
// actions inside conditions and calls. print_call holds the densest logic: it turns the signals a
// call can return into a plain call, a return, an if or a switch. Labels and signals draw their
// numbers from one counter on first mention, so a returned signal and the case that catches it
// agree whichever is printed first. Names and offsets come from gc_.proc, so a list has to be
// printed while its procedure is still the current one.
int label_counter;

namespace {

const char *frame_text(int ctx) { return ctx == PrtProc ? "r_f" : "(*r_pfp)"; }

void out(const char *s) { std::fputs(s, c_file); }

/* A bound label stands for the procedure's one bound signal. */
code_node *real_label(code_node *l) { return (l->lab_flags & 2) ? gc_.bound : l; }

int label_number(code_node *l)
{
    // 0 means not numbered yet, so the counter is raised before use. A label that has a number
    // keeps it.
    if (l->lab_num == 0)
        l->lab_num = ++label_counter;
    return l->lab_num;
}

void out_var_ref(local_sym *l, int ctx)
{
    switch (l->flags) {
    case F_Global:
        // A global's position is kept in its global_sym, reached through the link; the other
        // classes use the index of the local symbol itself.
        std::fprintf(c_file, "globals[%lld]", static_cast<long long>(static_cast<global_sym *>(l->link)->index));
        break;
    case F_Dynamic: std::fprintf(c_file, "%s.t.d[%lld]", frame_text(ctx), static_cast<long long>(l->index)); break;
    case F_Static: std::fprintf(c_file, "statics[%lld]", static_cast<long long>(l->index)); break;
    case F_Argument: std::fprintf(c_file, "glbl_argp[%lld]", static_cast<long long>(l->index)); break;
    default: break;
    }
    out(" /* ");
    out_comment_text(c_file, l->name);
    out(" */");
}

void emit_node(code_node *n, int ctx);

}  // namespace

// Writes a place as a C expression: an opening for the modifier, the storage, then the member the
// modifier selects. Temporary 2 with tnd_loc 3, as a pointer to block b_x, gives (*(struct b_x
// **)&r_f.t.d[5].vword.bptr) in a procedure. The opening test and the closing switch have to
// agree, or the brackets come out unbalanced.
void out_val_loc(value_place *p, int ctx)
{
    if (p->mod == M_BlkPtr && p->blk_name != nullptr)
        std::fprintf(c_file, "(*(struct %s **)&", p->blk_name);
    else if (p->mod == M_Addr)
        out("(&");
    switch (p->kind) {
    case V_NamedVar: out_var_ref(p->var, ctx); break;
    case V_Temp:
        // Temporaries live in the same t.d array as the dynamic variables, shifted by tnd_loc.
        std::fprintf(c_file, "%s.t.d[%lld]", frame_text(ctx), static_cast<long long>(p->index + gc_.proc->tnd_loc));
        break;
    case V_ITemp: std::fprintf(c_file, "%s.i%lld", frame_text(ctx), static_cast<long long>(p->index)); break;
    case V_DTemp: std::fprintf(c_file, "%s.d%lld", frame_text(ctx), static_cast<long long>(p->index)); break;
    case V_PRslt: out(ctx == PrtProc ? "(*r_rslt)" : "(*r_pfp->rslt)"); break;
    case V_Const: std::fprintf(c_file, "%lld", static_cast<long long>(p->index)); break;
    case V_IntLit:
        // An integer literal an expanded body only reads: the number itself
        // where the body wants the C integer, else a descriptor of it made
        // on the spot for the library routine of the slow path.
        if (p->mod == M_CInt) {
            std::fprintf(c_file, "((word)%lldL)", static_cast<long long>(p->index));
            // Returning here skips the .vword.integr that M_CInt appends below, which a plain
            // number cannot take.
            return;
        }
        std::fprintf(c_file, "((struct descrip){D_Integer, {.integr = %lldL}})", static_cast<long long>(p->index));
        break;
    case V_CVar: out(p->cvar); break;
    case V_Ignore: out("trashcan"); break;
    default: break;
    }
    switch (p->mod) {
    case M_CharPtr: out(".vword.sptr"); break;
    case M_BlkPtr: out(p->blk_name != nullptr ? ".vword.bptr)" : ".vword.bptr"); break;
    case M_CInt: out(".vword.integr"); break;
    case M_Addr: out(")"); break;
    default: break;
    }
}

void out_c_text(code_node *t, int ctx)
{
    for (const c_operand &o : t->ops) {
        switch (o.kind) {
        case A_Str: out(o.str); break;
        case A_ValLoc: out_val_loc(o.place, ctx); break;
        case A_Intgr: std::fprintf(c_file, "%lld", static_cast<long long>(o.n)); break;
        case A_ProcCont: out(ctx == PrtProc ? "r_s_cont" : "r_pfp->succ_cont"); break;
        // The two buffer kinds differ: sbuf gives the element itself, cbuf the address of one.
        case A_SBuf: std::fprintf(c_file, "%s.sbuf[%lld]", frame_text(ctx), static_cast<long long>(o.n)); break;
        case A_CBuf: std::fprintf(c_file, "&(%s.cbuf[%lld])", frame_text(ctx), static_cast<long long>(o.n)); break;
        // Nested text ends at its own A_End, which returns only from the inner call, so the outer
        // operands go on.
        case A_Ary: out_c_text(o.ary, ctx); break;
        case A_End: return;
        default: break;
        }
    }
}

// Writes a signal in a form that fits both a case label and a comparison: a named constant for a
// marker, otherwise the label's number. Anything that is not a marker is read as a label.
void out_signal(code_node *sig)
{
    switch (sig->kind) {
    case C_Resume: out("A_Resume"); return;
    case C_Continue: out("A_Continue"); return;
    case C_FallThru: out("A_FallThru"); return;
    default: break;
    }
    code_node *l = real_label(sig);
    std::fprintf(c_file, "%d /* ", label_number(l));
    out_comment_text(c_file, l->comment);
    out(" */");
}

/* The signal a signal-only function returns: the target of its first node. */
static code_node *sig_of(cont_fn *f) { return f->head.next->ref->target; }

void out_cont_name(cont_fn *f)
{
    // A function that only returns a signal is replaced by a name built from that signal, so those
    // returning the same signal share one name. sig_of needs the first node after the head to be
    // that return.
    if (f->flags & 1) {
        code_node *t = sig_of(f);
        if (t->kind == C_Resume)
            out("sig_rsm");
        else
            std::fprintf(c_file, "sig_%d", label_number(real_label(t)));
        return;
    }
    // The prefix is drawn on first mention and then kept, so the definition and the uses agree in
    // whatever order they are printed.
    if (f->prefix[0] == '\0')
        unique_prefix(f->prefix, &prefix_counter);
    std::fprintf(c_file, "P%s_%s", f->prefix, c_ident(gc_.proc->name).c_str());
}

void out_call_expr(code_node *c, int ctx)
{
    if (c->fname == nullptr) {
        out_cont_name(c->cont);
        out("()");
        return;
    }
    out(c->fname);
    out("(");
    bool any = false;
    if (c->args != nullptr) {
        out_c_text(c->args, ctx);
        any = true;
    }
    // The continuation is the last argument. Flag 1 without a continuation writes a null one, as
    // in name(args, (continuation)NULL); with neither, the argument is left out.
    if (c->cont != nullptr || (c->flags & 1)) {
        if (any)
            out(", ");
        if (c->cont != nullptr)
            out_cont_name(c->cont);
        else
            out("(continuation)NULL");
    }
    out(")");
}

// Follows a call that may move pfp. When pfp no longer points to this frame, the signal is handed
// up at once instead of being matched against the cases. The procedure's own function first takes
// its local frame off the tend chain; a continuation only borrows the frame and leaves it alone.
// r_signal must already hold the call's result.
static void out_pfp_check(int ctx)
{
    out("   if (pfp != (struct p_frame *)");
    if (ctx == PrtProc)
        out("&r_f) {\n      tend = r_f.t.previous;\n");
    else
        out("r_pfp) {\n");
    out("      return r_signal;\n      }\n");
}

namespace {

/* Two actions do the same when both return the same signal or both go to
   the same label. */
code_node *returned(code_node *a)
{
    if (a->kind != C_RetSig)
        return nullptr;
    code_node *t = a->ref->target;
    return t->kind == C_Label ? real_label(t) : t;
}

// Each marker is a single global object, so comparing addresses is enough. Labels go through
// real_label, so two different bound labels count as the same signal.
bool same_signal(code_node *a, code_node *b)
{
    if (a->kind == C_Label && b->kind == C_Label)
        return real_label(a) == real_label(b);
    return a == b;
}

// True when a case just hands on the signal it catches, such as resume answered by returning
// resume. Several of these can share one return of r_signal.
bool passes_through(sig_case *sc)
{
    code_node *r = returned(sc->action);
    return r != nullptr && same_signal(r, sc->sig);
}

// Signals that lead to the same action. The action node comes from the first case of the group and
// stands for the rest.
struct group {
    std::vector<code_node *> sigs;
    code_node *action;
};

// Writes the entries and the closing brace of a switch whose opening line the caller has printed.
// The default entry reads r_signal, so it is usable only when the call's result was stored there.
void print_groups_switch(const std::vector<group> &groups, bool dflt_return, int ctx)
{
    for (const group &g : groups) {
        for (code_node *s : g.sigs) {
            out("      case ");
            out_signal(s);
            out(":\n");
        }
        out("      ");
        emit_node(g.action, ctx);
    }
    if (dflt_return)
        out("      default:\n         return r_signal;\n");
    out("      }\n");
}

// Prints a call and the reaction to its signal. It counts how the cases end, picks a default,
// groups the remaining cases by action, and then chooses the form from the number of signals and
// actions left.
void print_call(code_node *c, int ctx)
{
    bool check = (c->flags & 2) != 0;
    // Without the optimisation each case gets its own entry and there is no default, so a signal
    // that is not listed falls out of the switch.
    if (!enable_switch_opt) {
        out("   r_signal = ");
        out_call_expr(c, ctx);
        out(";\n");
        if (check)
            out_pfp_check(ctx);
        out("   switch (r_signal) {\n");
        for (sig_case *sc = c->cases; sc != nullptr; sc = sc->next) {
            out("      case ");
            out_signal(sc->sig);
            out(":\n      ");
            emit_node(sc->action, ctx);
        }
        out("      }\n");
        return;
    }
    int i = 0, j = 0;
    code_node *last_break = nullptr;
    for (sig_case *sc = c->cases; sc != nullptr; sc = sc->next) {
        if (passes_through(sc))
            i++;
        else if (sc->action->kind == C_Break) {
            j++;
            last_break = sc->sig;
        }
    }
    // Two pass-through cases and one break make returning r_signal the default and keep the break
    // explicit. One of each makes the break the default, which needs no text, since an untested
    // signal goes on after the call. A single pass-through case without a break gets no default.
    enum { NoDefault, DefReturn, DefFall } dflt = NoDefault;
    if (j == 0 || j < i)
        dflt = i >= 2 ? DefReturn : NoDefault;
    else
        dflt = DefFall;

    // Groups in the order the cases come, each new group in front.
    std::vector<group> groups;
    int kept = 0;
    bool all_pass = true;
    for (sig_case *sc = c->cases; sc != nullptr; sc = sc->next) {
        bool pass = passes_through(sc);
        bool brk = !pass && sc->action->kind == C_Break;
        // Cases covered by the default are dropped here, so kept and groups describe only what has
        // to be tested.
        if ((pass && dflt == DefReturn) || (brk && dflt == DefFall))
            continue;
        kept++;
        if (!pass)
            all_pass = false;
        group *found = nullptr;
        for (group &g : groups) {
            code_node *a = g.action;
            // A case joins a group only when one action serves both: the same returned signal, a
            // break, or a goto to the same label. Other actions get a group of their own.
            if (pass && returned(a) != nullptr && same_signal(returned(a), returned(sc->action)))
                found = &g;
            else if (brk && a->kind == C_Break)
                found = &g;
            else if (!pass && !brk && sc->action->kind == C_Goto && a->kind == C_Goto && a->label == sc->action->label)
                found = &g;
            if (found != nullptr)
                break;
        }
        if (found != nullptr)
            found->sigs.push_back(sc->sig);
        else
            groups.insert(groups.begin(), group{{sc->sig}, sc->action});
    }
    // k counts the signals to tell apart and g the different actions, with a default counted once
    // in each. Two signals going to one label, with a break as default, give k = 3 and g = 2.
    int k = kept + (dflt != NoDefault ? 1 : 0);
    int g = static_cast<int>(groups.size()) + (dflt != NoDefault ? 1 : 0);
    bool pass_all = (kept > 0 && all_pass) || dflt == DefReturn;

    const char *test = "r_signal";
    if (check) {
        // The frame check returns r_signal, so the result is stored even when no case is left to
        // test.
        out("   r_signal = ");
        out_call_expr(c, ctx);
        out(";\n");
        out_pfp_check(ctx);
        if (g == 0)
            return;
        if (g == 1) {
            if (pass_all)
                out("   return r_signal;\n");
            else if (dflt != DefFall && !groups.empty())
                emit_node(groups[0].action, ctx);
            return;
        }
    } else {
        if (g == 0) {
            out("   ");
            out_call_expr(c, ctx);
            out(";\n");
            return;
        }
        if (g == 1) {
            // One outcome needs no test. If the signal is passed on, the call becomes the return
            // expression; if the only outcome is to fall through, the code after the call simply
            // follows.
            if (pass_all) {
                out("   return ");
                out_call_expr(c, ctx);
                out(";\n");
            } else {
                out("   ");
                out_call_expr(c, ctx);
                out(";\n");
                if (dflt != DefFall && !groups.empty())
                    emit_node(groups[0].action, ctx);
            }
            return;
        }
        // Only a default return names r_signal later, so only then is the result stored. Otherwise
        // the call is written inside the test, and each path below must use out_test just once, or
        // the generated program would make the call twice.
        if (dflt == DefReturn) {
            out("   r_signal = ");
            out_call_expr(c, ctx);
            out(";\n");
        } else {
            test = nullptr;   // the call itself is tested
        }
    }
    auto out_test = [&]() {
        if (test != nullptr)
            out(test);
        else
            out_call_expr(c, ctx);
    };
    // Two signals need one comparison. With resume and continue passed on and fall-through
    // breaking, the default returns, one case is kept and k is 2, which gives if (r_signal !=
    // A_FallThru) return r_signal.
    if (k == 2 && !groups.empty()) {
        const group &g0 = groups[0];
        out("   if (");
        out_test();
        out(g0.action->kind == C_Break ? " != " : " == ");
        out_signal(g0.sigs[0]);
        out(")\n   ");
        if (g0.action->kind == C_Break) {
            // The test already returns every other signal: the break
            // falls through, and an else would return it as well.
            out("   return r_signal;\n");
            return;
        }
        // No braces are written here, so this action has to be a single C statement, or the else
        // below would not attach to the if.
        emit_node(g0.action, ctx);
        if (groups.size() > 1) {
            out("   else\n   ");
            emit_node(groups[1].action, ctx);
        } else if (dflt == DefReturn) {
            out("   else\n       return r_signal;\n");
        }
        return;
    }
    // One action for several signals and a break for one: testing the break's signal covers them
    // all. If two signals go to the same label and a third breaks, every value but the third takes
    // the goto.
    if (g == 2 && j == 1 && last_break != nullptr && !groups.empty()) {
        out("   if (");
        out_test();
        out(" != ");
        out_signal(last_break);
        out(") {\n   ");
        emit_node(groups[0].action, ctx);
        out("      }\n");
        return;
    }
    out("   switch (");
    out_test();
    out(") {\n");
    print_groups_switch(groups, dflt == DefReturn, ctx);
}

void print_literal(code_node *n, int ctx)
{
    literal_sym *l = n->lit;
    auto place = [&]() {
        out("   ");
        out_val_loc(n->rslt, ctx);
    };
    if (l->kind == F_StrLit) {
        place();
        out(".vword.sptr = ");
        long len = 0;
        // A text that is empty or decodes to nothing points at strfree, and len stays 0.
        if (l->length == 0 || decode_literal(l->text, l->length).empty()) {
            out("strfree;\n");
        } else {
            out("\"");
            // The length is known only once the text has been written, which is why the pointer is
            // set before dword.
            len = out_c_string(c_file, l->text, l->length);
            out("\";\n");
        }
        place();
        std::fprintf(c_file, ".dword = %ld;\n", len);
    } else if (l->kind == F_IntLit) {
        bool overflow;
        int_literal_scan(l->text, &overflow);
        // ivalue is used only when the scan reports no overflow. A larger literal is stored as a
        // string of its digits, and cnv_int converts it at run time with the same place as source
        // and result.
        if (!overflow) {
            place();
            out(".dword = D_Integer;\n");
            place();
            std::fprintf(c_file, ".vword.integr = %ld;\n", static_cast<long>(l->ivalue));
        } else {
            place();
            out(".vword.sptr = \"");
            size_t len = std::strlen(l->text);
            out_c_chars(c_file, l->text, len);
            out("\";\n");
            place();
            std::fprintf(c_file, ".dword = %zu;\n", len);
            out("   cnv_int(&");
            out_val_loc(n->rslt, ctx);
            out(", &");
            out_val_loc(n->rslt, ctx);
            out(");\n");
        }
    } else if (l->kind == F_RealLit) {
        place();
        out(".dword = D_Real;\n");
        place();
        // The descriptor only points to a block named BDR plus the literal's prefix, so the
        // generated program has to define that name. Csets do the same with BDC, and any kind not
        // tested above is printed as a cset.
        std::fprintf(c_file, ".vword.realval = *(double *)&BDR%s;\n", l->prefix);
    } else {
        place();
        out(".dword = D_Cset;\n");
        place();
        std::fprintf(c_file, ".vword.bptr = (union block *)&BDC%s;\n", l->prefix);
    }
}

// Writes the failure and the return exit, which differ only in the trace call and the signal. Both
// put back the caller's tend, pfp and argument pointer from r_f, named directly whatever ctx says,
// so these nodes belong only in the procedure's own function.
void print_leave(code_node *n, int ctx)
{
    proc_sym *p = gc_.proc;
    bool fail = n->kind == C_PFail;
    if (proc_has_initial(p))
        std::fprintf(c_file, "   InitLeave(IC%s);\n", p->prefix);
    if (flag_debugging)
        out(fail ? "   --k_level;\n   if (k_trace) failtrace();\n" : "   --k_level;\n   if (k_trace) rtrace();\n");
    (void)ctx;
    out("   tend = r_f.t.previous;\n   pfp = r_f.old_pfp;\n   glbl_argp = r_f.old_argp;\n");
    if (flag_line_numbers)
        out("   line_num = r_f.debug.old_line;\n   file_name = r_f.debug.old_fname;\n");
    out(fail ? "   return A_Resume;\n" : "   return A_Continue;\n");
}

// Suspends by calling the success continuation from inside the procedure, so the frame stays alive
// while the value is in use. The caller's pfp and argument pointer are in place during that call.
// A_Resume asks for the next value, and the procedure's own state is set up again; any other
// signal is returned at once.
void print_suspend(int ctx)
{
    proc_sym *p = gc_.proc;
    const char *f = frame_text(ctx);
    bool smpl = proc_is_smplinv(p);
    if (proc_has_initial(p))
        std::fprintf(c_file, "   InitLeave(IC%s);\n", p->prefix);
    // The main function can take its argument pointer from r_args again, and a procedure that is
    // not smplinv finds its arguments in the frame. A continuation of a smplinv procedure has
    // neither, so it saves the pointer in a local first.
    bool block = ctx == PrtCont && p->nargs != 0 && smpl;
    // Resumed, the procedure goes on at the line it suspended from, not at
    // the caller's line that the resumption comes from.
    if (flag_line_numbers)
        out("   {\n   int r_line_sav = line_num;\n   const char *r_fname_sav = file_name;\n\n");
    if (block)
        out("   {\n   dptr r_argp_sav;\n\n   r_argp_sav = glbl_argp;\n");
    if (flag_debugging)
        out("   --k_level;\n   if (k_trace) strace();\n");
    std::fprintf(c_file, "   pfp = %s.old_pfp;\n   glbl_argp = %s.old_argp;\n", f, f);
    if (flag_line_numbers)
        std::fprintf(c_file, "   line_num = %s.debug.old_line;\n   file_name = %s.debug.old_fname;\n", f, f);
    out(ctx == PrtProc ? "   r_signal = (*r_s_cont)();\n" : "   r_signal = (*r_pfp->succ_cont)();\n");
    out("   if (r_signal != A_Resume) {\n");
    if (ctx == PrtProc)
        out("      tend = r_f.t.previous;\n");
    out("      return r_signal;\n      }\n");
    std::fprintf(c_file, "   pfp = (struct p_frame *)&%s;\n", f);
    // The argument pointer comes back from one of four sources: NULL without arguments, the first
    // parameter slot of the frame when not smplinv, otherwise r_args in the procedure or the saved
    // pointer in a continuation.
    if (p->nargs == 0)
        out("   glbl_argp = NULL;\n");
    else if (!smpl)
        std::fprintf(c_file, "   glbl_argp = &%st.d[%d];\n", ctx == PrtProc ? "r_f." : "r_pfp->", first_param_slot());
    else if (ctx == PrtProc)
        out("   glbl_argp = r_args;\n");
    else
        out("   glbl_argp = r_argp_sav;\n");
    if (flag_debugging)
        out("   if (k_trace) atrace();\n   ++k_level;\n");
    // The blocks close in reverse order of opening: the locals of the line-number block are still
    // read below, so the argument block has to end first.
    if (block)
        out("   }\n");
    if (flag_line_numbers)
        out("   line_num = r_line_sav;\n   file_name = r_fname_sav;\n   }\n");
}

void emit_node(code_node *n, int ctx)
{
    switch (n->kind) {
    case C_NamedVar:
        out("   ");
        out_val_loc(n->rslt, ctx);
        // The result is a reference to the variable and not its value: the type word D_Var
        // together with the variable's address.
        out(".dword = D_Var;\n   ");
        out_val_loc(n->rslt, ctx);
        out(".vword.descptr = &");
        out_val_loc(n->var, ctx);
        out(";\n");
        break;
    case C_Call: print_call(n, ctx); break;
    case C_RetSig:
        if (n->ref->target->kind == C_Resume) {
            out("   return A_Resume;\n");
        } else {
            // Going through real_label makes returns to different bound labels give the same
            // number, the one out_signal writes in the matching case.
            code_node *l = real_label(n->ref->target);
            std::fprintf(c_file, "   return %d; /* ", label_number(l));
            out_comment_text(c_file, l->comment);
            out(" */\n");
        }
        break;
    case C_Goto:
        // Uses the label itself and not real_label: a goto needs the actual spot in this function,
        // while bound labels are merged only as signals.
        std::fprintf(c_file, "   goto L%d /* ", label_number(n->label));
        out_comment_text(c_file, n->label->comment);
        out(" */;\n");
        break;
    case C_Label:
        // A label without gotos is not printed. The empty statement after the colon lets a label
        // stand directly before a closing brace, where C expects a statement.
        if (n->refs > 0) {
            std::fprintf(c_file, "L%d: ; /* ", label_number(n));
            out_comment_text(c_file, n->comment);
            out(" */\n");
        }
        break;
    case C_Lit: print_literal(n, ctx); break;
    case C_PFail:
    case C_PRet: print_leave(n, ctx); break;
    case C_PSusp: print_suspend(ctx); break;
    case C_Break: out("   break;\n"); break;
    case C_LBrack: out("   {\n"); break;
    case C_RBrack: out("   }\n"); break;
    case C_Create:
        out("   ");
        out_val_loc(n->rslt, ctx);
        out(".vword.bptr = (union block *)create(");
        // Has to run before the line below, since naming the function can assign the prefix that
        // the frame structure's name is built from.
        out_cont_name(n->cont);
        // The run time lays the body's frame out itself: it is told the
        // frame's size, not only the count of its C integers.
        std::fprintf(c_file, ", (struct b_proc *)&BP%s_%s, %d, sizeof(struct PF%s_%s));\n", gc_.proc->prefix,
                     c_ident(gc_.proc->name).c_str(), n->ntemps, n->cont->prefix, c_ident(gc_.proc->name).c_str());
        out("   ");
        out_val_loc(n->rslt, ctx);
        out(".dword = D_Coexpr;\n");
        break;
    case C_If:
        out("   if (");
        out_c_text(n->args, ctx);
        out(")\n   ");
        // The condition guards only the first C statement of the action, because no braces are
        // added; a goto or a return fits.
        emit_node(n->action, ctx);
        break;
    case C_SrcLoc:
        if (n->file != nullptr) {
            out("   file_name = \"");
            out_c_chars(c_file, n->file, std::strlen(n->file));
            out("\";\n");
        }
        if (n->line != 0)
            std::fprintf(c_file, "   line_num = %d;\n", n->line);
        break;
    case C_CdAry:
        out("   ");
        out_c_text(n, ctx);
        out("\n");
        break;
    default: break;
    }
}

}  // namespace

// Prints from the given node to the end of the list. A function's head may be passed as well,
// since C_Head has no case in emit_node and prints nothing.
void emit_code(code_node *first, int ctx)
{
    for (code_node *n = first; n != nullptr; n = n->next)
        emit_node(n, ctx);
}

}  // namespace qc
