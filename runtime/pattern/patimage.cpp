/*
 * Images of patterns: the element graph turned back into text close to
 * the source (pattern functions named, concatenation " || ", alternation
 * " .| ", assignments " -> ", " => ", " .> "), for `image` and for the
 * builtin `pindex_image`, which brackets one element.
 *
 * The text is built in native memory and copied into the string region
 * once at the end, so a pattern of a hundred thousand elements costs one
 * allocation rather than one growing copy per element.  The walk along a
 * chain, and into the bodies of Arbno and the arms of an alternation,
 * keeps its own stack of frames instead of recursing, so that no pattern
 * can exhaust the native stack.
 *
 * Elements are reached by index through a table of the graph.  Naming a
 * variable or imaging a large integer may allocate, and so collect: the
 * walk then rebuilds the table from the (tended) pattern, and holds no
 * element pointer across such a step.
 */
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/builtin.h"
#include "runtime/exit.h"
#include "runtime/valimage.h"
#include "runtime/threads.h"
#include "runtime/traceback.h"
#include "runtime/pattern/pattern.h"

/* ------------------------------------------------------ the text table */

static descrip patimg_table[28];
static std::atomic<bool> patimg_ready{false};

const descrip &patimg_entry(int i)
{
    static const char *const texts[28] = {
        "Any(", "Break(", "Breakx(", "NotAny(", "NSpan(", "Span(", "Len(", "Rpos(", "Pos(", "Rtab(",
        "Tab(", "Arbno(", "", "(", ")", "[", "]", "`", "\"", "'", ", ", ".", " || ", " .| ", " -> ",
        " => ", " .> ", "",
    };
    if (i < 0 || i > 27)
        syserr(" illegal patimg argument");
    if (!patimg_ready.load(std::memory_order_acquire)) {
        mutex_lock(MtxPatternImage);
        if (!patimg_ready.load(std::memory_order_relaxed)) {
            for (int k = 0; k < 28; k++)
                MakeStr(const_cast<char *>(texts[k]), word(strlen(texts[k])), &patimg_table[k]);
            patimg_ready.store(true, std::memory_order_release);
        }
        mutex_unlock(MtxPatternImage);
    }
    return patimg_table[i];
}

enum {
    PI_TextArbno = 11, PI_TextOpen = 13, PI_TextClose = 14, PI_TextLbrack = 15, PI_TextRbrack = 16,
    PI_TextBackquote = 17, PI_TextQuote = 18, PI_TextComma = 20, PI_TextDot = 21, PI_TextCat = 22,
    PI_TextAlt = 23,
};

static void put(std::string &out, int entry)
{
    const descrip &d = patimg_entry(entry);
    out.append(StrLoc(d), size_t(StrLen(d)));
}

static void put_str(std::string &out, const descrip &s)
{
    out.append(StrLoc(s), size_t(StrLen(s)));
}

/* ------------------------------------------------ common_element_index */

/* The chains are followed by successor only, up to and including
   end_of_pattern (index 0), so two arms that meet nowhere else join at
   the end.  A chain longer than the largest index is a malformed graph;
   the walks stop there. */
word common_element_index(struct b_pelem *p, struct b_pelem *q)
{
    word top = 0;
    for (struct b_pelem *c : {p, q}) {
        word steps = 0;
        for (struct b_pelem *e = c; e != nullptr && steps < (word(1) << 40); e = pat_succ(e), steps++)
            if (e->index > top)
                top = e->index;
    }
    std::vector<char> seen(size_t(top) + 1, 0);
    for (struct b_pelem *e = q; e != nullptr; e = pat_succ(e)) {
        if (e->index < 0 || seen[size_t(e->index)])
            break;
        seen[size_t(e->index)] = 1;
    }
    word steps = 0;
    for (struct b_pelem *e = p; e != nullptr && steps <= top + 1; e = pat_succ(e), steps++)
        if (e->index >= 0 && seen[size_t(e->index)])
            return e->index;
    return -1;
}

/* ------------------------------------------------------------ the walk */

namespace {

/* The elements of a pattern by index, refreshed after a collection. */
struct Graph {
    dptr pat;
    word n = 0;
    word colltot = 0;
    std::vector<struct b_pelem *> at;

    explicit Graph(dptr p) : pat(p) { refresh(); }
    void refresh()
    {
        struct b_pelem *h = pat_head(*pat);
        n = h == nullptr || h == &end_of_pattern ? 0 : h->index;
        at.assign(size_t(n) + 1, nullptr);
        if (n > 0)
            collect_pattern_elements(h, at.data());
        at[0] = &end_of_pattern;
        colltot = curpstate->colltot;
    }
    /* After a step that may have collected. */
    void check() { if (curpstate->colltot != colltot) refresh(); }
    struct b_pelem *el(word i) { return i >= 0 && i <= n ? at[size_t(i)] : nullptr; }
    /* The index of a link, -1 for null, -2 for an element outside the
       graph's numbering. */
    word idx(struct b_pelem *e)
    {
        if (e == nullptr)
            return -1;
        if (e == &end_of_pattern)
            return 0;
        return el(e->index) == e ? e->index : -2;
    }
};

/* The text of one value of an unevaluated call or name: a string as it
   is, a variable by its name; false for anything else. */
bool value_text(dptr v, std::string &out)
{
    if (Qual(*v)) {
        put_str(out, *v);
        return true;
    }
    Tended<2> t;
    t[0] = *v;
    if (Var(t[0]) || Tvar(t[0])) {
        if (get_name(&t[0], &t[1]) == RunError)
            return false;
        put_str(out, t[1]);
        return true;
    }
    char sbuf[MaxCvtLen];
    if (!cnv_tstr(sbuf, &t[0], &t[1]))
        return false;
    put_str(out, t[1]);
    return true;
}

/* A direct argument: a string in quotes as it is, an integer or cset as
   its value image. */
bool value_argument(dptr v, std::string &out)
{
    if (Qual(*v)) {
        put(out, PI_TextQuote);
        put_str(out, *v);
        put(out, PI_TextQuote);
        return true;
    }
    switch (v->dword) {
    case D_Integer: {
        char buf[32];
        snprintf(buf, sizeof buf, "%lld", (long long)IntVal(*v));
        out += buf;
        return true;
    }
    case D_Lrgint:
    case D_Cset: {
        Tended<2> t;
        t[0] = *v;
        if (value_image(&t[0], &t[1]) != Succeeded)
            return false;
        put_str(out, t[1]);
        return true;
    }
    default:
        syserr("unexpected type in a PT_EVAL");
    }
}

/* The element k (1-based) of the tended list *l into *d. */
void list_at(dptr l, word k, dptr d)
{
    cpslots(l, d, k, k + 1);
}

bool arg_text(dptr param, word code, int kind, std::string &out)
{
    if (param->dword != D_List) {
        if (kind == PV_Direct)
            return value_argument(param, out);
        put(out, PI_TextBackquote);
        if (!value_text(param, out))
            return false;
        put(out, PI_TextBackquote);
        return true;
    }
    Tended<2> t;
    t[0] = *param;
    word size = BlkLoc(t[0])->list.size;
    if (kind != PV_Var && kind != PV_Call && kind != PV_Method)
        syserr("unknown pcode in arg_image()");
    bool twice = code == PC_String_Call || code == PC_String_Method;
    put(out, PI_TextBackquote);
    if (twice)
        put(out, PI_TextBackquote);
    if (size >= 1) {
        list_at(&t[0], 1, &t[1]);
        if (!value_text(&t[1], out))
            return false;
    }
    word first_arg = 2;
    if (kind == PV_Var) {
        for (word k = 2; k <= size; k++) {
            put(out, PI_TextDot);
            list_at(&t[0], k, &t[1]);
            if (!value_text(&t[1], out))
                return false;
        }
    } else {
        if (kind == PV_Method) {
            put(out, PI_TextDot);
            if (size >= 2) {
                list_at(&t[0], 2, &t[1]);
                if (!value_text(&t[1], out))
                    return false;
            }
            first_arg = 3;
        }
        put(out, PI_TextOpen);
        for (word k = first_arg; k <= size; k++) {
            if (k > first_arg)
                put(out, PI_TextComma);
            list_at(&t[0], k, &t[1]);
            if (!value_text(&t[1], out))
                return false;
        }
        put(out, PI_TextClose);
    }
    if (twice)
        put(out, PI_TextBackquote);
    put(out, PI_TextBackquote);
    return true;
}

/* The name of an assignment's target: a name, a variable, or an
   object-field list written with dots. */
bool target_text(dptr param, std::string &out)
{
    if (param->dword != D_List)
        return value_text(param, out);
    Tended<2> t;
    t[0] = *param;
    word size = BlkLoc(t[0])->list.size;
    for (word k = 1; k <= size; k++) {
        if (k > 1)
            put(out, PI_TextDot);
        list_at(&t[0], k, &t[1]);
        if (!value_text(&t[1], out))
            return false;
    }
    return true;
}

/* One walk along a chain: the element to image next, its stops and
   count, and what a nested walk it started leaves to do. */
struct Frame {
    word e;
    word stop1, stop2, count;
    enum { Chain, ArbnoBody, AltLeft, AltRight } phase = Chain;
    bool bracket = false;
    word next = -1;      /* ArbnoBody: the element after the Arbno */
    word left = -1, right = -1, join = -1;   /* the alternation's arms */
};

struct Walk {
    Graph g;
    std::string &out;
    word mark;
    std::vector<Frame> stack;
    Tended<1> param;

    Walk(dptr pat, std::string &o, word m) : g(pat), out(o), mark(m) {}

    [[noreturn]] void bad(struct b_pelem *e)
    {
        char msg[80];
        if (e->title != T_Pelem)
            snprintf(msg, sizeof msg, "pattern_image: bad pattern element, title %ld\n", (long)e->title);
        else
            snprintf(msg, sizeof msg, "pattern_image: bad pattern element code %ld\n", (long)e->pcode);
        syserr(msg);
    }

    /* Step 3: whether and how the walk of frame f goes on after an
       element whose text was `t_empty` / an opening, at element n. */
    void go_on(bool t_empty, bool t_open, word n)
    {
        Frame &f = stack.back();
        struct b_pelem *ne = g.el(n);
        if (n < 0 || ne == nullptr || ne->pcode == PC_Arbno_Again || ne->pcode == PC_EOP || ne->index == f.stop1 ||
            ne->index == f.stop2) {
            stack.pop_back();
            return;
        }
        word c = ne->pcode;
        if (c == PC_Assign_Imm || c == PC_Assign_OnMatch || c == PC_Setcur || c == PC_Fence_End) {
            f.e = n;
            return;
        }
        if (t_empty && (f.count == 0 || c != PC_R_Enter)) {
            f.e = n;
            return;
        }
        if (!t_open)
            put(out, PI_TextCat);
        f.e = n;
    }

    void bracket_open(bool b) { if (b) put(out, PI_TextLbrack); }
    void bracket_close(bool b) { if (b) put(out, PI_TextRbrack); }

    /* One element of the frame on top; false when the image fails. */
    bool step()
    {
        Frame &f = stack.back();
        struct b_pelem *e = g.el(f.e);
        if (e == nullptr)
            return false;
        if (e->title != T_Pelem)
            bad(e);
        word code = e->pcode;
        const PcodeInfo *info = pcode_info(code);
        if (info == nullptr || info->image == PI_None)
            bad(e);
        bool marked = e->index == mark;
        word succ = g.idx(pat_succ(e));
        if (succ == -2)
            return false;
        switch (info->image) {
        case PI_Family: {
            word n = succ;
            if (info->family == PF_Breakx) {
                struct b_pelem *x = g.el(succ);
                if (succ <= 0 || x == nullptr)
                    return false;
                marked = marked || mark == x->index + 1;
                n = g.idx(pat_succ(x));
                if (n == -2)
                    return false;
            }
            param[0] = e->parameter;
            bracket_open(marked);
            const descrip &fn = patimg_entry(info->family);
            put_str(out, fn);
            if (!arg_text(&param[0], -1, info->variant, out))
                return false;
            put(out, PI_TextClose);
            bracket_close(marked);
            g.check();
            f.count++;
            go_on(false, false, n);
            return true;
        }
        case PI_String:
            bracket_open(marked);
            put(out, PI_TextQuote);
            if (Qual(e->parameter))
                put_str(out, e->parameter);
            put(out, PI_TextQuote);
            bracket_close(marked);
            f.count++;
            go_on(false, false, succ);
            return true;
        case PI_Call:
        case PI_Method:
        case PI_Unevalvar:
            param[0] = e->parameter;
            bracket_open(marked);
            if (!arg_text(&param[0], info->image == PI_Unevalvar ? -1 : code,
                          info->image == PI_Call ? PV_Call : info->image == PI_Method ? PV_Method : PV_Var, out))
                return false;
            bracket_close(marked);
            g.check();
            f.count++;
            go_on(false, false, succ);
            return true;
        case PI_Fixed:
            bracket_open(marked);
            out += info->text;
            bracket_close(marked);
            f.count++;
            go_on(false, false, succ);
            return true;
        case PI_Arb: {
            struct b_pelem *a = pat_alt(e);
            marked = marked || (a != nullptr && a->index == mark);
            bracket_open(marked);
            out += "Arb()";
            bracket_close(marked);
            f.count++;
            go_on(false, false, succ);
            return true;
        }
        case PI_Assign:
            param[0] = e->parameter;
            put(out, PI_TextClose);
            out += marked ? " [" : " ";
            out += info->text;
            out += " ";
            if (!target_text(&param[0], out))
                return false;
            bracket_close(marked);
            g.check();
            f.count++;
            go_on(false, false, succ);
            return true;
        case PI_Setcur:
            param[0] = e->parameter;
            bracket_open(marked);
            out += " .> ";
            if (!target_text(&param[0], out))
                return false;
            bracket_close(marked);
            g.check();
            f.count++;
            go_on(false, false, succ);
            return true;
        case PI_Open: {
            /* A region closed by a Fence_End (numbered one below its
               opening) is the pattern of Fence(p). */
            struct b_pelem *c = g.el(e->index - 1);
            bool fence = c != nullptr && c->pcode == PC_Fence_End;
            out += fence ? "Fence(" : "(";
            go_on(false, true, succ);
            return true;
        }
        case PI_Close:
            put(out, PI_TextClose);
            f.count++;
            go_on(false, false, succ);
            return true;
        case PI_Empty:
        case PI_Arbno_Again:
            go_on(true, false, succ);
            return true;
        case PI_Arbno_Simple: {
            if (e->index == f.stop1) {
                stack.pop_back();
                return true;
            }
            word body = g.idx(pat_alt(e));
            if (body == -2)
                return false;
            bracket_open(marked);
            put(out, PI_TextArbno);
            f.phase = Frame::ArbnoBody;
            f.bracket = marked;
            f.next = succ;
            Frame child{body, e->index, f.stop2, 0};
            stack.push_back(child);
            return true;
        }
        case PI_Arbno_X: {
            struct b_pelem *r = pat_alt(e);
            if (r == nullptr || r->pcode != PC_R_Enter)
                syserr("PC_Arbno_X whose param is not a PC_R_Enter");
            word body = g.idx(pat_succ(r));
            if (body == -2)
                return false;
            bracket_open(marked);
            put(out, PI_TextArbno);
            f.phase = Frame::ArbnoBody;
            f.bracket = marked;
            f.next = succ;
            Frame child{body, f.stop1, f.stop2, 0};
            stack.push_back(child);
            return true;
        }
        case PI_Alternate: {
            struct b_pelem *a = pat_succ(e), *b = pat_alt(e);
            word ai = g.idx(a), bi = g.idx(b);
            if (ai == -2 || bi == -2)
                return false;
            f.join = a != nullptr && b != nullptr ? common_element_index(a, b) : -1;
            f.left = ai;
            f.right = bi;
            f.phase = Frame::AltLeft;
            put(out, PI_TextOpen);
            Frame child{ai, f.stop1, f.join, f.count};
            stack.push_back(child);
            return true;
        }
        default:
            bad(e);
        }
    }

    /* The frame on top resumes after the nested walk it started. */
    bool resume()
    {
        Frame &f = stack.back();
        switch (f.phase) {
        case Frame::ArbnoBody:
            put(out, PI_TextClose);
            bracket_close(f.bracket);
            f.phase = Frame::Chain;
            f.count++;
            go_on(false, false, f.next);
            return true;
        case Frame::AltLeft: {
            put(out, PI_TextAlt);
            f.phase = Frame::AltRight;
            Frame child{f.right, f.stop1, f.join, f.count};
            stack.push_back(child);
            return true;
        }
        case Frame::AltRight: {
            put(out, PI_TextClose);
            f.phase = Frame::Chain;
            word n = f.left;
            if (f.join != -1) {
                word steps = 0;
                struct b_pelem *x = g.el(f.left);
                while (x != nullptr && x->index != f.join && steps++ <= g.n)
                    x = pat_succ(x);
                n = g.idx(x);
                if (n == -2)
                    return false;
            }
            go_on(false, false, n);
            return true;
        }
        default:
            return false;
        }
    }

    bool run()
    {
        struct b_pelem *h = pat_head(*g.pat);
        if (h == nullptr)
            return false;
        stack.push_back(Frame{g.idx(h), -1, -1, 0});
        if (stack.back().e == -2)
            return false;
        /* A frame whose nested walk has ended is no longer in Chain
           phase; the loop tells it to resume. */
        while (!stack.empty()) {
            Frame &f = stack.back();
            bool ok = f.phase == Frame::Chain ? step() : resume();
            if (!ok)
                return false;
        }
        return true;
    }
};

} // namespace

int pattern_image(dptr pat, word mark, std::string &out)
{
    Walk w(pat, out, mark);
    return w.run() ? Succeeded : RunError;
}

int pattern_value_image(dptr pat, dptr result)
{
    Tended<1> t;
    t[0] = *pat;
    struct b_pattern *pp = &BlkLoc(t[0])->pattern;
    struct b_pelem *h = as_pelem(pp->pe);
    char buf[64];
    snprintf(buf, sizeof buf, "pattern_%ld(%ld) = ", (long)pp->id,
             (long)(h == nullptr || h == &end_of_pattern ? 0 : h->index));
    std::string out(buf);
    if (pattern_image(&t[0], -1, out) != Succeeded) {
        set_pending_error_value(166, &t[0]);
        return RunError;
    }
    char *s = alcstr(out.data(), word(out.size()));
    if (s == nullptr)
        return RunError;
    MakeStr(s, word(out.size()), result);
    return Succeeded;
}

int arg_image(dptr param, word code, int kind, dptr result)
{
    Tended<1> t;
    t[0] = *param;
    std::string out;
    if (!arg_text(&t[0], code, kind, out))
        return RunError;
    char *s = alcstr(out.data(), word(out.size()));
    if (s == nullptr)
        return RunError;
    MakeStr(s, word(out.size()), result);
    return Succeeded;
}

int Zpindex_image(dptr argv)
{
    word i = 0;
    if (!cnv_c_int(&argv[2], &i)) {
        err_msg(101, &argv[2]);
        return A_Resume;
    }
    if (!cnv_pattern(&argv[1], &argv[1])) {
        err_msg(127, &argv[1]);
        return A_Resume;
    }
    std::string out;
    if (pattern_image(&argv[1], i, out) != Succeeded) {
        err_msg(166, &argv[1]);
        return A_Resume;
    }
    char *s = alcstr(out.data(), word(out.size()));
    if (s == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeStr(s, word(out.size()), &argv[0]);
    return A_Continue;
}
