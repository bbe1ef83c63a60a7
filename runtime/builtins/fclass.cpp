/*
 * Class and record reflection: classname, membernames, methods,
 * methodnames, oprec and constructor.
 *
 * A class reaches the run time only as globals that follow naming
 * conventions: for class C, C__state holds the constructor of its
 * instances (first fields __s and __m, then the members), C__methods the
 * constructor of its methods vector, C__oprec the vector itself, and C_m
 * each method m.  Everything here recovers a class from those names, so
 * every comparison is on the bytes of the names and never reads past a
 * name's length: names are not NUL-terminated.
 */
#include <cstring>
#include <string_view>

#include "runtime/alloc.h"
#include "runtime/builtin_decls.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/builtin.h"
#include "runtime/lookup.h"

using std::string_view;

static string_view name_of(const descrip &d)
{
    return string_view(StrLoc(d), size_t(StrLen(d)));
}

static bool is_constructor(const descrip &d)
{
    return d.dword == D_Proc && (BlkLoc(d)->proc.ndynam == -2 || BlkLoc(d)->proc.ndynam == -3);
}

/*
 * The class name of a record: its constructor's name up to the first
 * "__state".  False when the name holds none, or holds it at its start
 * (a constructor named __state belongs to no class).
 */
static bool record_class(const descrip &rec, descrip *cname)
{
    descrip n = BlkLoc(rec)->record.recdesc->proc.pname;
    size_t at = name_of(n).find("__state");
    if (at == string_view::npos || at == 0)
        return false;
    MakeStr(StrLoc(n), word(at), cname);
    return true;
}

/* A new list of the n descriptors vals[0 .. n-1]; false with the
   allocator's error raised. */
static bool make_list(word n, const descrip *vals, dptr result)
{
    struct b_list *lp = alclist(n, n > 0 ? n : 8);
    if (lp == nullptr) {
        err_msg(0, nullptr);
        return false;
    }
    if (n > 0) {
        dptr slots = lp->listhead->lelem.lslots;
        for (word k = 0; k < n; k++)
            slots[k] = vals[k];
    }
    MakeDesc(D_List, reinterpret_cast<union block *>(lp), result);
    return true;
}

/*
 * The methods of class C as the globals show them: procedures named C_...
 * other than the class's two constructors.  Each match is put in *out as
 * the procedure (names == false) or, for names, the part after C_ (short)
 * or the whole name.  The names live in the icode's string space and the
 * procedures are static blocks, so nothing here can move while the list
 * is being filled.
 */
enum class ScanForm { Procs, ShortNames, FullNames };

static bool method_scan(const descrip &cname, ScanForm form, dptr result)
{
    string_view c = name_of(cname);
    struct progstate *p = curpstate;
    auto matches = [&](const descrip &g) {
        if (g.dword != D_Proc)
            return false;
        string_view pn = name_of(BlkLoc(g)->proc.pname);
        if (pn.size() <= c.size() || pn.substr(0, c.size()) != c || pn[c.size()] != '_')
            return false;
        string_view rest = pn.substr(c.size());
        return rest != "__state" && rest != "__methods";
    };
    word n = 0;
    for (dptr g = p->globals; g != nullptr && g < p->eglobals; g++)
        if (matches(*g))
            n++;
    struct b_list *lp = alclist(n, n > 0 ? n : 8);
    if (lp == nullptr) {
        err_msg(0, nullptr);
        return false;
    }
    dptr slots = lp->listhead->lelem.lslots;
    word k = 0;
    for (dptr g = curpstate->globals; g != nullptr && g < curpstate->eglobals && k < n; g++) {
        if (!matches(*g))
            continue;
        descrip pn = BlkLoc(*g)->proc.pname;
        if (form == ScanForm::Procs)
            slots[k] = *g;
        else if (form == ScanForm::FullNames)
            slots[k] = pn;
        else
            MakeStr(StrLoc(pn) + c.size() + 1, StrLen(pn) - word(c.size()) - 1, &slots[k]);
        k++;
    }
    MakeDesc(D_List, reinterpret_cast<union block *>(lp), result);
    return true;
}

/* The global whose name is exactly C followed by `suffix`, or null. */
static dptr find_global(const descrip &cname, string_view suffix, bool prefix_only = false)
{
    string_view c = name_of(cname);
    struct progstate *p = curpstate;
    word ng = p->eglobals - p->globals;
    for (word i = 0; i < ng; i++) {
        string_view g = name_of(p->gnames[i]);
        if (g.size() < c.size() + suffix.size() || g.substr(0, c.size()) != c ||
            g.substr(c.size(), suffix.size()) != suffix)
            continue;
        if (prefix_only || g.size() == c.size() + suffix.size())
            return &p->globals[i];
    }
    return nullptr;
}

/* The methods vector of class C: the record held by C__oprec, or null. */
static union block *find_oprec(const descrip &cname)
{
    dptr g = find_global(cname, "__oprec");
    return g != nullptr && g->dword == D_Record ? BlkLoc(*g) : nullptr;
}

int Zclassname(dptr argv)
{
    if (argv[1].dword != D_Record)
        return A_Resume;
    if (!record_class(argv[1], &argv[0]))
        return A_Resume;
    return A_Continue;
}

int Zmembernames(dptr argv)
{
    dptr x = &argv[1];
    if (x->dword == D_Record) {
        struct b_proc *c = &BlkLoc(*x)->record.recdesc->proc;
        return make_list(c->nparam, c->lnames, &argv[0]) ? A_Continue : A_Resume;
    }
    if (!Qual(*x)) {
        err_msg(107, x);
        return A_Resume;
    }
    /* Longer names cannot be those of a class's state global. */
    if (StrLen(*x) >= 250)
        return A_Resume;
    char name[256];
    std::memcpy(name, StrLoc(*x), size_t(StrLen(*x)));
    std::strcpy(name + StrLen(*x), "__state");
    descrip var;
    if (find_variable(name, &var) == -5)
        return A_Resume;
    descrip val;
    deref(&var, &val);
    if (!is_constructor(val)) {
        err_msg(131, &val);
        return A_Resume;
    }
    struct b_proc *c = &BlkLoc(val)->proc;
    word first = 0;
    if (first < c->nparam && name_of(c->lnames[first]) == "__s")
        first++;
    if (first < c->nparam && name_of(c->lnames[first]) == "__m")
        first++;
    return make_list(c->nparam - first, c->lnames + first, &argv[0]) ? A_Continue : A_Resume;
}

int Zmethods(dptr argv)
{
    descrip cname;
    if (argv[1].dword == D_Record) {
        /* A record of no class has no methods. */
        if (!record_class(argv[1], &cname))
            return make_list(0, nullptr, &argv[0]) ? A_Continue : A_Resume;
    } else if (Qual(argv[1])) {
        cname = argv[1];
    } else {
        err_msg(107, &argv[1]);
        return A_Resume;
    }
    return method_scan(cname, ScanForm::Procs, &argv[0]) ? A_Continue : A_Resume;
}

int Zmethodnames(dptr argv)
{
    bool short_form = argv[2].vword.integr != 0;
    descrip cname;
    if (argv[1].dword == D_Record) {
        if (!record_class(argv[1], &cname))
            return make_list(0, nullptr, &argv[0]) ? A_Continue : A_Resume;
    } else if (!Qual(argv[1]) && (argv[1].dword & F_HasType)) {
        err_msg(107, &argv[1]);
        return A_Resume;
    } else {
        if (!cnv_str(&argv[1], &argv[1])) {
            err_msg(103, &argv[1]);
            return A_Resume;
        }
        cname = argv[1];
    }

    union block *v = find_oprec(cname);
    if (v == nullptr)
        return method_scan(cname, short_form ? ScanForm::ShortNames : ScanForm::FullNames, &argv[0])
                   ? A_Continue
                   : A_Resume;

    /* Field names and procedure names are static, so the vector's fields
       can be read again after the list is allocated even if it moved. */
    Tended<1> vec;
    MakeDesc(D_Record, v, &vec[0]);
    struct b_proc *c = &v->record.recdesc->proc;
    word n = 0;
    for (word i = 0; i < c->nparam; i++)
        if (v->record.fields[i].dword == D_Proc)
            n++;
    struct b_list *lp = alclist(n, n > 0 ? n : 8);
    if (lp == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    v = BlkLoc(vec[0]);
    dptr slots = lp->listhead->lelem.lslots;
    word k = 0;
    for (word i = 0; i < c->nparam && k < n; i++) {
        const descrip &f = v->record.fields[i];
        if (f.dword != D_Proc)
            continue;
        slots[k++] = short_form ? c->lnames[i] : BlkLoc(f)->proc.pname;
    }
    MakeDesc(D_List, reinterpret_cast<union block *>(lp), &argv[0]);
    return A_Continue;
}

int Zoprec(dptr argv)
{
    descrip cname;
    if (argv[1].dword == D_Record) {
        if (!record_class(argv[1], &cname))
            return A_Resume;
    } else {
        if (!cnv_str(&argv[1], &argv[1])) {
            err_msg(103, &argv[1]);
            return A_Resume;
        }
        cname = argv[1];
    }
    dptr g = find_global(cname, "__oprec", true);
    if (g == nullptr)
        return A_Resume;
    MakeVarDesc(g, &argv[0]);
    return A_Continue;
}

int Zconstructor(int nargs, dptr argv)
{
    if (!cnv_str(&argv[1], &argv[1])) {
        err_msg(103, &argv[1]);
        return A_Resume;
    }
    for (int i = 2; i <= nargs; i++)
        if (!Qual(argv[i])) {
            err_msg(103, &argv[i]);
            return A_Resume;
        }
    struct b_proc *bp = dynrecord(&argv[1], &argv[2], nargs - 1);
    if (bp == nullptr)
        syserr("out of memory in constructor()");
    MakeDesc(D_Proc, reinterpret_cast<union block *>(bp), &argv[0]);
    return A_Continue;
}
