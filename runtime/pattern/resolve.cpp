/*
 * Resolution of the unevaluated parts of a pattern before a match, and the
 * evaluation of its unevaluated calls during one.
 *
 * A pattern names variables and procedures by text, so that it can be
 * built once and matched in any procedure: resolution binds the names to
 * the variables of the activation that matches, in a copy of the graph
 * kept in that activation's cache (word 9 of its frame).  The pattern's own
 * lists are never changed, so the same pattern matches alike any number of
 * times.
 *
 * Everything here may allocate, and so move blocks: parameters are worked
 * on in tended arrays and written into the copy only once it exists and no
 * further allocation can come before the writes.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/builtin.h"
#include "runtime/callc.h"
#include "runtime/exit.h"
#include "runtime/hash.h"
/* The cache lives in the procedure frame (proc_frame), which only the
   interpreter's header describes. */
#include "runtime/interp.h"
#include "runtime/lookup.h"
#include "runtime/pattern/pattern.h"
#include "runtime/pattern/ptended.h"

namespace {

std::string text_of(const descrip &s)
{
    return std::string(StrLoc(s), size_t(StrLen(s)));
}

/* The list's single element block, or null when it has several. */
struct b_lelem *single_block(const descrip &l)
{
    struct b_list *lp = &BlkLoc(l)->list;
    if (lp->listtail == nullptr)
        return nullptr;
    struct b_lelem *b = &lp->listhead->lelem;
    if (lp->listhead != lp->listtail && lp->size > 0 && b->nused != lp->size)
        return nullptr;
    return b;
}

/* Element i (0-based) of a list held in one block. */
descrip list_item(const descrip &l, word i)
{
    descrip d;
    if (!c_traverse(&BlkLoc(l)->list, &d, i))
        d = nulldesc;
    return d;
}

void set_list_item(const descrip &l, word i, const descrip &v)
{
    struct b_lelem *b = &BlkLoc(l)->list.listhead->lelem;
    b->lslots[(b->first + i) % b->nslots] = v;
}

/* A new list of n &null elements into *d, or false with 307 pending. */
bool new_list(word n, dptr d)
{
    struct b_list *lp = alclist(n, n);
    if (lp == nullptr)
        return false;
    MakeDesc(D_List, reinterpret_cast<union block *>(lp), d);
    return true;
}

/* The variable called name, into *d; false with 160 pending. */
bool variable_named(const descrip &name, dptr d)
{
    std::string n = text_of(name);
    if (find_variable(n.c_str(), d) == -5) {
        set_pending_error_value(160, const_cast<dptr>(&name));
        return false;
    }
    return true;
}

/* The complement of the cset *c into *d; false with 307 pending. */
bool complement(dptr c, dptr d)
{
    uint32_t bits[8];
    for (int i = 0; i < 8; i++)
        bits[i] = ~BlkLoc(*c)->cset.bits[i];
    struct b_cset *r = alccset();
    if (r == nullptr)
        return false;
    std::memcpy(r->bits, bits, sizeof bits);
    MakeDesc(D_Cset, reinterpret_cast<union block *>(r), d);
    return true;
}

/*
 * The value an argument text of an unevaluated function call stands for,
 * into *out (tended by the caller): false with an error pending.
 */
bool read_argument_text(dptr text, dptr out)
{
    const char *s = StrLoc(*text);
    word n = StrLen(*text);
    bool compl_ = false;
    if (n > 0 && s[0] == '~') {
        compl_ = true;
        s++;
        n--;
    }
    Tended<2> t;
    if (n > 0 && s[0] == '"') {
        /* The text without its quotes: a substring of the same string. */
        *out = *text;
        out->vword.sptr += (compl_ ? 1 : 0) + 1;
        out->dword = n >= 2 ? word(n - 2) : 0;
        return true;
    }
    if (n > 0 && s[0] == '\'') {
        t[0] = *text;
        t[0].vword.sptr += (compl_ ? 1 : 0) + 1;
        t[0].dword = n >= 2 ? word(n - 2) : 0;
        if (!cnv_cset(&t[0], out)) {
            set_pending_error_value(104, &t[0]);
            return false;
        }
        return true;
    }
    if (n > 0 && s[0] == '&') {
        std::string name(s, size_t(n));
        if (cset_keyword_lookup(name.c_str(), &t[0]) != -7) {
            t[1] = *text;
            set_pending_error_value(160, &t[1]);
            return false;
        }
        if (compl_)
            return complement(&t[0], out);
        *out = t[0];
        return true;
    }
    if (n > 0 && s[0] >= '0' && s[0] <= '9') {
        t[0] = *text;
        t[0].vword.sptr += compl_ ? 1 : 0;
        t[0].dword = word(n);
        if (cnv_int(&t[0], out))
            return true;
        *out = t[0];
        return true;
    }
    t[1] = *text;
    t[1].vword.sptr += compl_ ? 1 : 0;
    t[1].dword = word(n);
    if (!variable_named(t[1], &t[0]))
        return false;
    if (!compl_) {
        *out = t[0];
        return true;
    }
    deref(&t[0], &t[0]);
    if (!cnv_cset(&t[0], &t[0])) {
        set_pending_error_value(104, &t[0]);
        return false;
    }
    return complement(&t[0], out);
}

/* The value of the program's global called name. */
bool global_named(const std::string &name, dptr d)
{
    struct progstate *p = curpstate;
    if (p->gnames == nullptr)
        return false;
    for (dptr g = p->gnames; g < p->egnames; g++)
        if (StrLen(*g) == word(name.size()) && std::memcmp(StrLoc(*g), name.data(), name.size()) == 0) {
            *d = p->globals[g - p->gnames];
            return true;
        }
    return false;
}

} // namespace

int find_object_methods(dptr v)
{
    struct b_proc *bp;
    word n;
    if (v->dword == D_Record) {
        bp = &BlkLoc(*v)->record.recdesc->proc;
        n = bp->nparam;
    } else if (v->dword == D_Proc) {
        bp = &BlkLoc(*v)->proc;
        n = bp->nparam < 0 ? -bp->nparam : bp->nparam;
        if (bp->ndynam < 0)
            return -1;
    } else {
        fatalerr(107, v);
    }
    for (word i = 0; i < n; i++)
        if (StrLen(bp->lnames[i]) == 3 && std::memcmp(StrLoc(bp->lnames[i]), "__m", 3) == 0)
            return int(i);
    return -1;
}

int build_uneval_args(dptr l, dptr result)
{
    Tended<3> t;
    t[0] = *l;
    word size = BlkLoc(t[0])->list.size;
    word k = size > 0 ? size - 1 : 0;
    if (!new_list(k + 1, &t[1]))
        return -8;
    t[2] = list_item(t[0], 0);
    if (!Qual(t[2])) {
        set_pending_error_value(103, &t[2]);
        return -8;
    }
    struct b_proc *pp = find_proc(&t[2], int(k));
    if (pp == nullptr) {
        set_pending_error_value(106, &t[2]);
        return -8;
    }
    descrip pd;
    MakeDesc(D_Proc, reinterpret_cast<union block *>(pp), &pd);
    set_list_item(t[1], 0, pd);
    if (single_block(t[0]) == nullptr) {
        set_pending_error_value(164, &t[0]);
        return -8;
    }
    for (word i = 1; i <= k; i++) {
        t[2] = list_item(t[0], i);
        if (t[2].dword == D_List) {
            if (build_uneval_args(&t[2], &t[2]) != -7)
                return -8;
        } else if (Qual(t[2])) {
            if (StrLen(t[2]) == 0) {
                set_pending_error_value(164, &nulldesc);
                return -8;
            }
            if (!read_argument_text(&t[2], &t[2]))
                return -8;
        }
        set_list_item(t[1], i, t[2]);
    }
    *result = t[1];
    return -7;
}

/* The value an element of a call list stands for, into *out: nested calls
   run, variables give their values.  False when a nested call failed or
   met an error. */
static bool call_argument(dptr item, dptr out)
{
    if (item->dword == D_List) {
        Tended<2> t;
        t[0] = *item;
        t[1] = list_item(t[0], 0);
        /* A method call names the variable that holds its object. */
        if (Qual(t[1])) {
            std::string n = text_of(t[1]);
            if (find_variable(n.c_str(), &t[1]) == -5)
                t[1] = nulldesc;
        }
        if (Var(t[1]))
            deref(&t[1], &t[1]);
        if ((t[1].dword == D_Record || t[1].dword == D_Proc) && find_object_methods(&t[1]) >= 0)
            return eval_pattern_method_call(&t[0], out);
        return eval_pattern_call(&t[0], out);
    }
    if (Var(*item)) {
        deref(item, out);
        return true;
    }
    *out = *item;
    return true;
}

/* Call proc with the n arguments that the tended array holds from slot
   `first`; the result copied at once into *out.  The vector is the array
   itself, sized to the call and released with it. */
static bool run_call(dptr proc, TendedArray &args, word first, word n, dptr out)
{
    dptr r = call_procedure_from_c(proc, &args[first], int(n));
    if (r == nullptr)
        return false;
    *out = *r;
    return true;
}

bool eval_pattern_call(dptr l, dptr out)
{
    word size = BlkLoc(*l)->list.size;
    word k = size > 0 ? size - 1 : 0;
    /* Slot 0 the result, 1 the call list, 2 the procedure, 3.. the
       arguments. */
    TendedArray a(k + 3);
    a[1] = *l;
    a[2] = list_item(a[1], 0);
    if (a[2].dword != D_Proc) {
        /* A call of a pattern that was never resolved here (held in a
           variable): resolve its names now. */
        if (build_uneval_args(&a[1], &a[1]) != -7)
            return false;
        a[2] = list_item(a[1], 0);
    }
    for (word i = 1; i <= k; i++) {
        a[2 + i] = list_item(a[1], i);
        if (!call_argument(&a[2 + i], &a[2 + i]))
            return false;
    }
    if (!run_call(&a[2], a, 3, k, &a[0]))
        return false;
    *out = a[0];
    return true;
}

bool eval_pattern_method_call(dptr l, dptr out)
{
    word size = BlkLoc(*l)->list.size;
    word k = size > 2 ? size - 2 : 0;
    /* Slot 0 the result, 1 the list, 2 the method, 3 the object, 4.. the
       arguments, then two work slots. */
    TendedArray a(k + 6);
    word w = k + 4;
    a[1] = *l;
    a[w] = list_item(a[1], 0);
    if (Var(a[w]))
        deref(&a[w], &a[3]);
    else {
        if (!Qual(a[w])) {
            set_pending_error_value(103, &a[w]);
            return false;
        }
        if (!variable_named(a[w], &a[3]))
            return false;
        deref(&a[3], &a[3]);
    }
    if (a[3].dword != D_Record) {
        set_pending_error_value(107, &a[3]);
        return false;
    }
    a[w] = list_item(a[1], 1);
    if (!Qual(a[w])) {
        set_pending_error_value(103, &a[w]);
        return false;
    }
    /* The method vector. */
    int m = find_object_methods(&a[3]);
    if (m >= 0) {
        a[w + 1] = BlkLoc(a[3])->record.fields[m];
    } else {
        struct b_proc *rp = &BlkLoc(a[3])->record.recdesc->proc;
        std::string rn = text_of(rp->pname);
        const std::string suffix = "__state";
        if (rn.size() < 8 || rn.compare(rn.size() - suffix.size(), suffix.size(), suffix) != 0)
            fatalerr(163, nullptr);
        std::string gname = rn.substr(0, rn.size() - suffix.size()) + "__oprec";
        descrip gv;
        if (!global_named(gname, &gv))
            fatalerr(163, nullptr);
        a[w + 1] = gv;
    }
    if (a[w + 1].dword != D_Record) {
        set_pending_error_value(107, &a[w + 1]);
        return false;
    }
    struct b_record *mv = &BlkLoc(a[w + 1])->record;
    struct b_proc *mp = &mv->recdesc->proc;
    word found = -1;
    for (word i = 0; i < mp->nparam; i++)
        if (StrLen(mp->lnames[i]) == StrLen(a[w]) &&
            std::memcmp(StrLoc(mp->lnames[i]), StrLoc(a[w]), size_t(StrLen(a[w]))) == 0) {
            found = i;
            break;
        }
    if (found < 0)
        fatalerr(207, &a[w]);
    a[2] = mv->fields[found];
    for (word i = 0; i < k; i++) {
        dptr slot = &a[4 + i];
        *slot = list_item(a[1], 2 + i);
        if (slot->dword == D_List || Var(*slot)) {
            if (!call_argument(slot, slot))
                return false;
            continue;
        }
        if (cnv_int(slot, &a[w + 1])) {
            *slot = a[w + 1];
            continue;
        }
        if (Qual(*slot) && StrLen(*slot) > 0 && (StrLoc(*slot)[0] == '"' || StrLoc(*slot)[0] == '\'')) {
            bool cs = StrLoc(*slot)[0] == '\'';
            word n = StrLen(*slot);
            slot->vword.sptr += 1;
            slot->dword = n >= 2 ? n - 2 : 0;
            if (cs && !cnv_cset(slot, slot)) {
                set_pending_error_value(104, slot);
                return false;
            }
            continue;
        }
        if (Qual(*slot)) {
            a[w] = *slot;
            if (!variable_named(a[w], slot))
                return false;
            deref(slot, slot);
        }
    }
    if (!run_call(&a[2], a, 3, k + 1, &a[0]))
        return false;
    *out = a[0];
    return true;
}

/* The cache of the current activation: the table, or null when there is
   no procedure frame (nothing is cached then). */
static struct proc_frame *cache_frame()
{
    struct threadstate *ts = get_curtstate();
    return ts->c != nullptr ? ts->c->pfp : nullptr;
}

/* Resolve one parameter of an element of code `code` in place: false with
   an error pending. */
static bool resolve_parameter(word code, dptr param)
{
    const PcodeInfo *info = pcode_info(code);
    bool call = code == PC_String_Call || code == PC_Bool_Call || (info && info->variant == PV_Call);
    bool var = code == PC_Unevalvar || code == PC_Assign_Imm || code == PC_Assign_OnMatch ||
               (info && info->variant == PV_Var);
    if (call) {
        if (param->dword != D_List)
            return true;
        return build_uneval_args(param, param) == -7;
    }
    if (!var)
        return true;
    if (Qual(*param))
        return variable_named(*param, param);
    if (param->dword == D_List && BlkLoc(*param)->list.size == 2) {
        Tended<3> t;
        t[0] = *param;
        t[1] = list_item(t[0], 0);
        if (!Qual(t[1]))
            return true;
        if (!variable_named(t[1], &t[1]))
            return false;
        if (!new_list(2, &t[2]))
            return false;
        set_list_item(t[2], 0, t[1]);
        set_list_item(t[2], 1, list_item(t[0], 1));
        *param = t[2];
    }
    return true;
}

struct b_pelem *resolve_pattern(dptr pat)
{
    Tended<3> t;
    t[0] = *pat;
    MakeInt(BlkLoc(t[0])->pattern.id, &t[1]);
    uword hn = hash_value(&t[1]);
    struct proc_frame *pf = cache_frame();
    if (pf != nullptr && pf->pattern_cache != nullptr) {
        union block *tb = pf->pattern_cache;
        if (tb->title != T_Table)
            syserr("corrupt pattern_cache\n");
        int found = 0;
        union block **link = hash_find(tb, &t[1], hn, &found);
        if (found)
            return as_pelem(BlkLoc((*link)->telem.tval));
    }
    struct b_pelem *head = pat_head(t[0]);
    if (head == nullptr) {
        set_pending_error(163);
        return nullptr;
    }
    if (head == &end_of_pattern)
        return head;
    word n = head->index;
    /* The parameters, resolved apart from the graph. */
    TendedArray params(n + 1);
    std::vector<word> codes(size_t(n + 1), -1);
    {
        PatIndexArray src(n + 1);
        collect_pattern_elements(head, src.a);
        for (word k = 1; k <= n; k++)
            if (src[k] != nullptr) {
                codes[size_t(k)] = src[k]->pcode;
                params[k] = src[k]->parameter;
            }
    }
    for (word k = 1; k <= n; k++)
        if (codes[size_t(k)] >= 0 && !is_branching(codes[size_t(k)]) &&
            !resolve_parameter(codes[size_t(k)], &params[k]))
            return nullptr;
    struct b_pelem *copy = copy_pattern(&t[0]);
    if (copy == nullptr)
        return nullptr;
    {
        PatIndexArray cp(n + 1);
        collect_pattern_elements(copy, cp.a);
        for (word k = 1; k <= n; k++)
            if (cp[k] != nullptr && !is_branching(cp[k]->pcode))
                cp[k]->parameter = params[k];
    }
    t[2].dword = D_Pelem;
    t[2].vword.bptr = as_block(copy);
    pf = cache_frame();
    if (pf == nullptr)
        return copy;
    if (pf->pattern_cache == nullptr) {
        union block *tb = make_hash(T_Table, 0, 0);
        if (tb == nullptr)
            return nullptr;
        tb->table.defvalue = nulldesc;
        pf = cache_frame();
        pf->pattern_cache = tb;
    }
    descrip tdesc;
    MakeDesc(D_Table, pf->pattern_cache, &tdesc);
    Tended<3> pair;
    pair[0] = tdesc;
    pair[1] = t[1];
    pair[2] = t[2];
    if (table_insert_pairs(&pair[0], 2, &pair[1]) != 0)
        return nullptr;
    return as_pelem(BlkLoc(pair[2]));
}
