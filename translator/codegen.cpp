// Code generation: a procedure's syntax tree to the instructions of its
// block in the code section.
#include "translator/codegen.h"

#include <cstdio>
#include <vector>

#include "common/logfile.h"
#include "grammar.hpp"
#include "translator/driver.h"
#include "translator/lexer.h"
#include "translator/linker/linker.h"
#include "translator/symtab.h"
#include "translator/tree.h"
#include "translator/ucode.h"
#include "translator/uwords.h"

int nextlab;
int nocode;

namespace {

/*
 * The loop stack says where "next" and "break" go and how many expression
 * frames lie between them and the loop: each mark made since the loop's own
 * mark must be undone before jumping out.  The bottom entry is the
 * procedure's own (no next, no break), so the stack is never empty while a
 * procedure is walked.  A label of 0 means "not allowed here".
 *
 * The three stacks grow as deep as the source nests; only the recursion of
 * the walk itself is bounded (see MaxDepth).
 */
enum LoopPhase { BodyPhase, ControlPhase };
struct loopentry {
    int nextlab;
    int breaklab;
    int markcount;
    LoopPhase phase;
};
struct caseentry {
    int endlab;
    struct tnode *deflt;     // the default clause's expression, or null
};
struct createentry {
    int nextlab;
    int breaklab;
};

std::vector<loopentry> loopstk;
std::vector<caseentry> casestk;
std::vector<createentry> creatstk;

/*
 * The walk recurses once per level of the tree.  Statement sequences,
 * argument lists and case clauses are walked by loops, so a long procedure
 * or a long list costs no depth; what remains deep is an expression nested
 * thousands of levels, which no person writes.  Past this depth the
 * procedure is refused with a counted error instead of running out of
 * stack.
 */
constexpr int MaxDepth = 4000;
int depth;
bool toodeep;

int traverse1(struct tnode *t);

// The stacks change only through these, kept out of line: the walk's depth
// is bounded by its frames, and a vector's growth path inlined into every
// construct would make each frame several times larger.
[[gnu::noinline]] void push_loop(int next, int brk, int markcount, LoopPhase phase)
{
    loopstk.push_back({next, brk, markcount, phase});
}

[[gnu::noinline]] void push_case(int endlab)
{
    casestk.push_back({endlab, nullptr});
}

[[gnu::noinline]] void push_create(int next, int brk)
{
    creatstk.push_back({next, brk});
}

void mark_adjust(int n)
{
    loopstk.back().markcount += n;
}

int newlabels(int n)
{
    int l = nextlab;
    nextlab += n;
    return l;
}

/* ---- Operators -------------------------------------------------------- */

struct binoprow {
    int tok;
    const char *instr;
    bool augmented;          // also assigns: the instruction, then asgn
};

const binoprow binoptab[] = {
    {MOD, U_Mod, false},          {AUGMOD, U_Mod, true},
    {STAR, U_Mult, false},        {AUGSTAR, U_Mult, true},
    {INTER, U_Inter, false},      {AUGINTER, U_Inter, true},
    {PLUS, U_Plus, false},        {AUGPLUS, U_Plus, true},
    {UNION, U_Unions, false},     {AUGUNION, U_Unions, true},
    {MINUS, U_Minus, false},      {AUGMINUS, U_Minus, true},
    {DIFF, U_Diff, false},        {AUGDIFF, U_Diff, true},
    {SLASH, U_Div, false},        {AUGSLASH, U_Div, true},
    {ASSIGN, U_Asgn, false},      {SWAP, U_Swap, false},
    {REVASSIGN, U_Rasgn, false},  {REVSWAP, U_Rswap, false},
    {NMLT, U_Numlt, false},       {AUGNMLT, U_Numlt, true},
    {NMLE, U_Numle, false},       {AUGNMLE, U_Numle, true},
    {NMEQ, U_Numeq, false},       {AUGNMEQ, U_Numeq, true},
    {NMGT, U_Numgt, false},       {AUGNMGT, U_Numgt, true},
    {NMGE, U_Numge, false},       {AUGNMGE, U_Numge, true},
    {NMNE, U_Numne, false},       {AUGNMNE, U_Numne, true},
    {SLT, U_Lexlt, false},        {AUGSLT, U_Lexlt, true},
    {SLE, U_Lexle, false},        {AUGSLE, U_Lexle, true},
    {SEQ, U_Lexeq, false},        {AUGSEQ, U_Lexeq, true},
    {SGT, U_Lexgt, false},        {AUGSGT, U_Lexgt, true},
    {SGE, U_Lexge, false},        {AUGSGE, U_Lexge, true},
    {SNE, U_Lexne, false},        {AUGSNE, U_Lexne, true},
    {EQUIV, U_Eqv, false},        {AUGEQUIV, U_Eqv, true},
    {NEQUIV, U_Neqv, false},      {AUGNEQUIV, U_Neqv, true},
    {CARET, U_Power, false},      {AUGCARET, U_Power, true},
    {CONCAT, U_Cat, false},       {AUGCONCAT, U_Cat, true},
    {LCONCAT, U_Lconcat, false},  {AUGLCONCAT, U_Lconcat, true},
    {RCV, U_Rcv, false},          {RCVBK, U_Rcvbk, false},
    {SND, U_Snd, false},          {SNDBK, U_Sndbk, false},
    {LBRACK, U_Subsc, false},
};

[[gnu::noinline]] void binop(int tok)
{
    for (const binoprow &r : binoptab)
        if (r.tok == tok) {
            uemit(r.instr);
            if (r.augmented)
                uemit(U_Asgn);
            return;
        }
    uemitn("?binop", tok);
    tsyserr("binop: undefined binary operator");
}

/* Prefix operators; the doubled and tripled spellings are compositions,
   innermost first, each instruction taking one pushed null of its own. */
struct unoprow {
    int tok;
    const char *instrs[4];
};

const unoprow unoptab[] = {
    {BANG, {U_Bang}},
    {STAR, {U_Size}},
    {PLUS, {U_Number}},
    {MINUS, {U_Neg}},
    {DOT, {U_Value}},
    {SLASH, {U_Null}},
    {NMEQ, {U_Tabmat}},
    {QMARK, {U_Random}},
    {BACKSLASH, {U_Nonnull}},
    {CARET, {U_Refresh}},
    {TILDE, {U_Compl}},
    {INTER, {U_Size, U_Size}},
    {UNION, {U_Number, U_Number}},
    {DIFF, {U_Neg, U_Neg}},
    {SEQ, {U_Tabmat, U_Tabmat}},
    {EQUIV, {U_Tabmat, U_Tabmat, U_Tabmat}},
    {NMNE, {U_Tabmat, U_Compl}},
    {SNE, {U_Tabmat, U_Tabmat, U_Compl}},
    {NEQUIV, {U_Tabmat, U_Tabmat, U_Tabmat, U_Compl}},
};

const unoprow *unoprow_of(int tok)
{
    for (const unoprow &r : unoptab)
        if (r.tok == tok)
            return &r;
    return nullptr;
}

/* The nulls a prefix operator's instructions take, pushed before its
   operand. */
[[gnu::noinline]] void unopa(int tok)
{
    const unoprow *r = unoprow_of(tok);
    if (!r)
        tsyserr("unopa: undefined unary operator");
    for (const char *i : r->instrs)
        if (i)
            uemit(U_Pnull);
}

[[gnu::noinline]] void unopb(int tok)
{
    const unoprow *r = unoprow_of(tok);
    if (!r) {
        uemitn("?unop", tok);
        tsyserr("unopb: undefined unary operator");
    }
    for (const char *i : r->instrs)
        if (i)
            uemit(i);
}

/* ---- Control structures ----------------------------------------------- */

/* Walks the expression of a break for the enclosing loop, the one the break
   leaves.  With no enclosing loop the bottom entry stays in place: the
   break is already an error, and the walk must still find a top entry. */
[[gnu::noinline]] void break_expr(struct tnode *e)
{
    if (loopstk.size() > 1) {
        loopentry saved = loopstk.back();
        loopstk.pop_back();
        traverse1(e);
        push_loop(saved.nextlab, saved.breaklab, saved.markcount, saved.phase);
    } else {
        traverse1(e);
    }
}

[[gnu::noinline]] void gen_loop(struct tnode *t)
{
    struct tnode *word = Tree0(t);
    struct tnode *ctl = Tree1(t);
    struct tnode *body = Tree2(t);
    bool hasbody = body->kind != NK_EMPTY;
    int L;

    switch (Val0(word)) {
    case WHILE:
        L = newlabels(3);
        push_loop(L + 1, L + 2, 1, BodyPhase);
        uemitlab(L);
        setloc(t, "while");
        uemit(U_Mark0);
        traverse1(ctl);
        if (hasbody) {
            uemit(U_Unmark);
            uemitl(U_Mark, L);
            traverse1(body);
        } else {
            treefree(body);
        }
        uemitlab(L + 1);
        uemit(U_Unmark);
        uemitl(U_Goto, L);
        uemitlab(L + 2);
        setloc(t, "endwhile");
        break;

    case UNTIL:
        L = newlabels(4);
        push_loop(L + 2, L + 3, 1, BodyPhase);
        uemitlab(L);
        setloc(t, "until");
        uemitl(U_Mark, L + 1);
        traverse1(ctl);
        uemit(U_Unmark);
        uemit(U_Efail);
        uemitlab(L + 1);
        uemitl(U_Mark, L);
        traverse1(body);        // an empty body writes its pnull
        uemitlab(L + 2);
        uemit(U_Unmark);
        uemitl(U_Goto, L);
        uemitlab(L + 3);
        setloc(t, "enduntil");
        break;

    case REPEAT:
        L = newlabels(3);
        push_loop(L + 1, L + 2, 1, BodyPhase);
        uemitlab(L);
        setloc(t, "repeat");
        uemitl(U_Mark, L);
        traverse1(ctl);
        treefree(body);
        uemitlab(L + 1);
        uemit(U_Unmark);
        uemitl(U_Goto, L);
        uemitlab(L + 2);
        setloc(t, "endrepeat");
        break;

    case EVERY:
    case SUSPEND: {
        bool susp = Val0(word) == SUSPEND;
        if (susp && !creatstk.empty())
            nfatal(t, "invalid context for suspend", nullptr);
        L = newlabels(2);
        push_loop(L, L + 1, 1, ControlPhase);
        setloc(t, susp ? "suspend" : "every");
        uemit(U_Mark0);
        traverse1(ctl);
        if (susp) {
            setloc(t, nullptr);
            uemit(U_Psusp);
        }
        uemit(U_Pop);
        if (hasbody) {
            uemit(U_Mark0);
            loopstk.back().markcount++;
            loopstk.back().phase = BodyPhase;
            traverse1(body);
            loopstk.back().markcount--;
            uemit(U_Unmark);
        } else {
            treefree(body);
        }
        uemitlab(L);
        uemit(U_Efail);
        uemitlab(L + 1);
        setloc(t, susp ? "endsuspend" : "endevery");
        break;
    }

    default:
        uemitn("?????", t->kind);
        tsyserr("traverse: undefined node type");
    }
    loopstk.pop_back();
    treefree(word);
}

[[gnu::noinline]] void gen_case(struct tnode *t)
{
    int L = newlabels(1);
    push_case(L);
    setloc(t, "case");
    uemit(U_Mark0);
    mark_adjust(1);
    traverse1(Tree0(t));
    mark_adjust(-1);
    uemit(U_Eret);

    // The clause list is left-nested: find the first clause, then walk back
    // out, so that the clauses are tried in source order.
    std::vector<struct tnode *> chain;
    struct tnode *c = Tree1(t);
    while (c->kind == NK_CLAUSES) {
        chain.push_back(c);
        c = Tree0(c);
    }
    traverse1(c);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        traverse1(Tree1(*it));
        treefree(*it);
    }

    struct tnode *deflt = casestk.back().deflt;
    if (!deflt) {
        uemit(U_Efail);
    } else {
        uemit(U_Pop);
        traverse1(deflt);
    }
    uemitlab(L);
    setloc(t, "endcase");
    casestk.pop_back();
}

[[gnu::noinline]] void gen_clause(struct tnode *t)
{
    struct tnode *sel = Tree0(t);
    if (sel->kind == NK_RES && Val0(sel) == DEFAULT) {
        if (casestk.back().deflt) {
            nfatal(t, "more than one default clause", nullptr);
            // Never walked, so it is left to the end-of-file sweep.
        } else {
            casestk.back().deflt = Tree1(t);
        }
        treefree(sel);
        return;
    }
    int L = newlabels(1);
    uemitl(U_Mark, L);
    mark_adjust(1);
    uemit(U_Ccase);
    traverse1(sel);
    setloc(t, nullptr);
    uemit(U_Eqv);
    mark_adjust(-1);
    uemit(U_Unmark);
    uemit(U_Pop);
    traverse1(Tree1(t));
    uemitl(U_Goto, casestk.back().endlab);
    uemitlab(L);
}

[[gnu::noinline]] void gen_create(struct tnode *t)
{
    loopentry &top = loopstk.back();
    push_create(top.nextlab, top.breaklab);
    top.nextlab = 0;
    top.breaklab = 0;
    int L = newlabels(3);
    uemitl(U_Goto, L + 2);
    uemitlab(L);
    uemit(U_Pop);
    uemitl(U_Mark, L + 1);
    mark_adjust(1);
    traverse1(Tree0(t));
    mark_adjust(-1);
    setloc(t, nullptr);
    uemit(U_Coret);
    uemit(U_Efail);
    uemitlab(L + 1);
    uemit(U_Cofail);
    uemitl(U_Goto, L + 1);
    uemitlab(L + 2);
    uemitl(U_Create, L);
    loopstk.back().nextlab = creatstk.back().nextlab;
    loopstk.back().breaklab = creatstk.back().breaklab;
    creatstk.pop_back();
}

[[gnu::noinline]] void gen_proc(struct tnode *t)
{
    loopstk.assign(1, {0, 0, 0, BodyPhase});
    casestk.clear();
    creatstk.clear();
    struct tnode *name = Tree0(t);
    struct tnode *init = Tree1(t);
    struct tnode *body = Tree2(t);
    struct tnode *endword = Tree3(t);

    writecheck(std::fprintf(codefile, "%s %s\n", U_Proc, Str0(name)));
    lout(codefile);
    constout(codefile);
    uemit(U_Declend);
    setloc(t, nullptr);
    if (init->kind != NK_EMPTY) {
        int L = newlabels(3);
        uemitlab(L);
        uemitl(U_Init, L + 2);
        uemitl(U_Mark, L + 1);
        traverse1(init);
        uemit(U_Unmark);
        uemitlab(L + 1);
        uemitl(U_Einit, L);
        uemitlab(L + 2);
    } else {
        treefree(init);
    }
    if (body->kind != NK_EMPTY)
        traverse1(body);
    else
        treefree(body);
    setloc(endword, nullptr);
    uemit(U_Pfail);
    uemit(U_End);
    /* The GUI translator's console copies what it shows to the log
       itself, so the name is written there only once. */
    bool shown = !lnk::silent;
    if (shown)
        std::fprintf(stderr, "  %s\n", Str0(name));
    if (flog && !(shown && stderr_logged != nullptr && stderr_logged())) {
        std::fprintf(flog, "  %s\n", Str0(name));
        std::fflush(flog);
    }
    treefree(name);
    treefree(endword);
}

/*
 * Right-nested: "a; b; c" is SEQ(a, SEQ(b, c)).  Walked along the right
 * spine so that a procedure of any length costs no depth.
 */
[[gnu::noinline]] void gen_seq(struct tnode *t)
{
    struct tnode *s = t;
    while (s->kind == NK_SEQ) {
        int L = newlabels(1);
        uemitl(U_Mark, L);
        mark_adjust(1);
        traverse1(Tree0(s));
        mark_adjust(-1);
        uemit(U_Unmark);
        uemitlab(L);
        struct tnode *rest = Tree1(s);
        if (s != t)
            treefree(s);
        s = rest;
        if (toodeep)
            return;
    }
    traverse1(s);
}

/*
 * Left-nested: "a, b, c" is ELIST(ELIST(a, b), c).  Walked down the left
 * spine, then the elements in source order; answers how many there are.
 */
[[gnu::noinline]] int gen_elist(struct tnode *t)
{
    std::vector<struct tnode *> chain;
    struct tnode *e = t;
    while (e->kind == NK_ELIST) {
        chain.push_back(e);
        e = Tree0(e);
    }
    int n = traverse1(e);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        n += traverse1(Tree1(*it));
        if (*it != t)
            treefree(*it);
    }
    return n;
}

/* ---- Expressions ------------------------------------------------------ */

/* One routine per kind of node, each out of line: the walk recurses through
   traverse1 and one of these, so no construct pays for the locals of the
   others in every level of the recursion. */

[[gnu::noinline]] void gen_key(struct tnode *t)
{
    setloc(t, nullptr);
    uemits(U_Keywd, Str0(t));
}

[[gnu::noinline]] void gen_conj(struct tnode *t)
{
    if (Val0(Tree0(t)) == AND) {
        traverse1(Tree1(t));
        uemit(U_Pop);
        traverse1(Tree2(t));
    } else {
        uemit(U_Pnull);
        traverse1(Tree1(t));
        traverse1(Tree2(t));
        setloc(t, nullptr);
        uemit(U_Asgn);
    }
    treefree(Tree0(t));
}

[[gnu::noinline]] void gen_binop(struct tnode *t)
{
    uemit(U_Pnull);
    traverse1(Tree1(t));
    traverse1(Tree2(t));
    setloc(t, nullptr);
    binop(static_cast<int>(Val0(Tree0(t))));
    treefree(Tree0(t));
}

[[gnu::noinline]] void gen_augop(struct tnode *t)
{
    uemit(U_Pnull);
    traverse1(Tree1(t));
    uemit(U_Dup);
    traverse1(Tree2(t));
    setloc(t, nullptr);
    binop(static_cast<int>(Val0(Tree0(t))));
    treefree(Tree0(t));
}

[[gnu::noinline]] void gen_unop(struct tnode *t)
{
    unopa(static_cast<int>(Val0(Tree0(t))));
    traverse1(Tree1(t));
    setloc(t, nullptr);
    unopb(static_cast<int>(Val0(Tree0(t))));
    treefree(Tree0(t));
}

[[gnu::noinline]] void gen_alt(struct tnode *t)
{
    int L;
    L = newlabels(2);
    uemitl(U_Mark, L);
    mark_adjust(1);
    traverse1(Tree0(t));
    mark_adjust(-1);
    setloc(t, nullptr);
    uemit(U_Esusp);
    uemitl(U_Goto, L + 1);
    uemitlab(L);
    traverse1(Tree1(t));
    uemitlab(L + 1);
}

[[gnu::noinline]] void gen_repalt(struct tnode *t)
{
    int L;
    L = newlabels(1);
    uemitlab(L);
    uemit(U_Mark0);
    mark_adjust(1);
    traverse1(Tree0(t));
    mark_adjust(-1);
    uemitl(U_Chfail, L);
    uemit(U_Esusp);
}

[[gnu::noinline]] void gen_not(struct tnode *t)
{
    int L;
    L = newlabels(1);
    uemitl(U_Mark, L);
    mark_adjust(1);
    traverse1(Tree0(t));
    mark_adjust(-1);
    uemit(U_Unmark);
    uemit(U_Efail);
    uemitlab(L);
    uemit(U_Pnull);
}

[[gnu::noinline]] void gen_activate(struct tnode *t)
{
    bool aug = Val0(Tree0(t)) == AUGAT;
    if (aug)
        uemit(U_Pnull);
    traverse1(Tree2(t));
    if (aug)
        uemit(U_Sdup);
    traverse1(Tree1(t));
    setloc(t, nullptr);
    uemit(U_Coact);
    if (aug)
        uemit(U_Asgn);
    treefree(Tree0(t));
}

[[gnu::noinline]] void gen_scan(struct tnode *t)
{
    bool aug = Val0(Tree0(t)) == AUGQMARK;
    if (aug)
        uemit(U_Pnull);
    traverse1(Tree1(t));
    if (aug)
        uemit(U_Sdup);
    setloc(t, nullptr);
    uemit(U_Bscan);
    traverse1(Tree2(t));
    setloc(t, nullptr);
    uemit(U_Escan);
    if (aug)
        uemit(U_Asgn);
    treefree(Tree0(t));
}

[[gnu::noinline]] void gen_limit(struct tnode *t)
{
    traverse1(Tree1(t));
    setloc(t, nullptr);
    uemit(U_Limit);
    mark_adjust(1);
    traverse1(Tree0(t));
    mark_adjust(-1);
    uemit(U_Lsusp);
}

[[gnu::noinline]] void gen_to(struct tnode *t)
{
    uemit(U_Pnull);
    traverse1(Tree0(t));
    traverse1(Tree1(t));
    uemit(U_Push1);
    setloc(t, nullptr);
    uemit(U_Toby);
}

[[gnu::noinline]] void gen_toby(struct tnode *t)
{
    uemit(U_Pnull);
    traverse1(Tree0(t));
    traverse1(Tree1(t));
    traverse1(Tree2(t));
    setloc(t, nullptr);
    uemit(U_Toby);
}

[[gnu::noinline]] void gen_sect(struct tnode *t)
{
    int op = static_cast<int>(Val0(Tree0(t)));
    uemit(U_Pnull);
    traverse1(Tree1(t));
    traverse1(Tree2(t));
    if (op == PCOLON || op == MCOLON)
        uemit(U_Dup);
    traverse1(Tree3(t));
    setloc(Tree0(t), nullptr);
    if (op == PCOLON)
        uemit(U_Plus);
    else if (op == MCOLON)
        uemit(U_Minus);
    setloc(t, nullptr);
    uemit(U_Sect);
    treefree(Tree0(t));
}

[[gnu::noinline]] void gen_field(struct tnode *t)
{
    uemit(U_Pnull);
    traverse1(Tree0(t));
    setloc(t, nullptr);
    uemits(U_Field, Str0(Tree1(t)));
    treefree(Tree1(t));
}

[[gnu::noinline]] void gen_list(struct tnode *t)
{
    uemit(U_Pnull);
    int count = 0;
    if (Tree0(t)->kind == NK_EMPTY)
        treefree(Tree0(t));
    else
        count = traverse1(Tree0(t));
    setloc(t, nullptr);
    uemitn(U_Llist, count);
}

[[gnu::noinline]] void gen_invoke(struct tnode *t)
{
    if (Tree0(t)->kind == NK_EMPTY) {
        uemit(U_Pushn1);
        treefree(Tree0(t));
    } else {
        traverse1(Tree0(t));
    }
    int count = 0;
    if (Tree1(t)->kind == NK_EMPTY)
        treefree(Tree1(t));
    else
        count = traverse1(Tree1(t));
    setloc(t, nullptr);
    uemitn(U_Invoke, count);
}

[[gnu::noinline]] void gen_apply(struct tnode *t)
{
    traverse1(Tree0(t));
    traverse1(Tree1(t));
    uemitn(U_Invoke, -1);
}

[[gnu::noinline]] void gen_if(struct tnode *t)
{
    int L;
    if (Tree2(t)->kind == NK_EMPTY) {
        setloc(t, "if");
        uemit(U_Mark0);
        mark_adjust(1);
        traverse1(Tree0(t));
        mark_adjust(-1);
        uemit(U_Unmark);
        traverse1(Tree1(t));
        treefree(Tree2(t));
        setloc(t, "endif");
    } else {
        L = newlabels(2);
        setloc(t, "ifelse");
        uemitl(U_Mark, L);
        mark_adjust(1);
        traverse1(Tree0(t));
        mark_adjust(-1);
        uemit(U_Unmark);
        traverse1(Tree1(t));
        uemitl(U_Goto, L + 1);
        uemitlab(L);
        traverse1(Tree2(t));
        uemitlab(L + 1);
        setloc(t, "endifelse");
    }
}

[[gnu::noinline]] void gen_return(struct tnode *t)
{
    int L;
    if (!creatstk.empty())
        nfatal(t, "invalid context for return or fail", nullptr);
    if (Val0(Tree0(t)) == FAIL) {
        setloc(t, nullptr);
        uemit(U_Pfail);
        treefree(Tree1(t));
    } else {
        L = newlabels(1);
        uemitl(U_Mark, L);
        mark_adjust(1);
        traverse1(Tree1(t));
        mark_adjust(-1);
        setloc(t, nullptr);
        uemit(U_Pret);
        uemitlab(L);
        setloc(t, nullptr);
        uemit(U_Pfail);
    }
    treefree(Tree0(t));
}

[[gnu::noinline]] void gen_break(struct tnode *t)
{
    const loopentry &top = loopstk.back();
    int breaklab = top.breaklab;
    if (breaklab == 0)
        nfatal(t, "invalid context for break", nullptr);
    for (int i = 0; i < top.markcount; i++)
        uemit(U_Unmark);
    break_expr(Tree0(t));
    uemitl(U_Goto, breaklab);
}

[[gnu::noinline]] void gen_next(struct tnode *t)
{
    const loopentry &top = loopstk.back();
    if (top.nextlab == 0)
        nfatal(t, "invalid context for next", nullptr);
    if (top.phase != ControlPhase)
        for (int i = 1; i < top.markcount; i++)
            uemit(U_Unmark);
    uemitl(U_Goto, top.nextlab);
}


/* ---- The walk --------------------------------------------------------- */

int traverse1(struct tnode *t)
{
    if (toodeep)
        return 1;     // the rest is freed with the file
    if (++depth > MaxDepth) {
        nfatal(t, "expression too deeply nested", nullptr);
        toodeep = true;
        --depth;
        return 1;
    }

    int n = 1;
    switch (t->kind) {
    case NK_PROC:
        gen_proc(t);
        break;

    case NK_EMPTY:
        uemit(U_Pnull);
        break;

    case NK_ID:
        uemitn(U_Var, Val0(t));
        break;

    case NK_INT:
        uemitn(U_Int, Val0(t));
        break;

    case NK_REAL:
        uemitn(U_Real, Val0(t));
        break;

    case NK_STR:
        uemitn(U_Str, Val0(t));
        break;

    case NK_CSET:
        uemitn(U_Cset, Val0(t));
        break;

    case NK_KEY:
        gen_key(t);
        break;

    case NK_SEQ:
        gen_seq(t);
        break;

    case NK_CONJ:
        gen_conj(t);
        break;

    case NK_BINOP:
        gen_binop(t);
        break;

    case NK_AUGOP:
        gen_augop(t);
        break;

    case NK_UNOP:
        gen_unop(t);
        break;

    case NK_ALT:
        gen_alt(t);
        break;

    case NK_REPALT:
        gen_repalt(t);
        break;

    case NK_NOT:
        gen_not(t);
        break;

    case NK_ACTIVATE:
        gen_activate(t);
        break;

    case NK_SCAN:
        gen_scan(t);
        break;

    case NK_LIMIT:
        gen_limit(t);
        break;

    case NK_TO:
        gen_to(t);
        break;

    case NK_TOBY:
        gen_toby(t);
        break;

    case NK_SECT:
        gen_sect(t);
        break;

    case NK_FIELD:
        gen_field(t);
        break;

    case NK_LIST:
        gen_list(t);
        break;

    case NK_INVOKE:
        gen_invoke(t);
        break;

    case NK_APPLY:
        gen_apply(t);
        break;

    case NK_ELIST:
        n = gen_elist(t);
        break;

    case NK_CREATE:
        gen_create(t);
        break;

    case NK_IF:
        gen_if(t);
        break;

    case NK_CASE:
        gen_case(t);
        break;

    case NK_CLAUSE:
        gen_clause(t);
        break;

    case NK_RETURN:
        gen_return(t);
        break;

    case NK_BREAK:
        gen_break(t);
        break;

    case NK_NEXT:
        gen_next(t);
        break;

    case NK_LOOP:
        gen_loop(t);
        break;
    default:
        uemitn("?????", t->kind);
        tsyserr("traverse: undefined node type");
    }
    treefree(t);
    --depth;
    return n;
}

}  // namespace

int traverse(struct tnode *t)
{
    return traverse1(t);
}

void codegen(struct tnode *t)
{
    nextlab = 1;
    depth = 0;
    toodeep = false;
    traverse1(t);
}
