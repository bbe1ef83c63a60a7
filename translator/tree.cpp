// Syntax-tree nodes: constructors, the subscript builder and freeing.
#include "translator/tree.h"

#include <cstddef>
#include <cstdlib>
#include <vector>

#include "translator/symtab.h"

namespace {

// A node lives behind a small header that links it into the list of live
// nodes; the header is invisible to everyone but this file.
struct nodehdr {
    nodehdr *prev;
    nodehdr *next;
    struct tnode node;
};

nodehdr *live_nodes = nullptr;
long live_count = 0;

nodehdr *hdr_of(struct tnode *t)
{
    return reinterpret_cast<nodehdr *>(reinterpret_cast<char *>(t) - offsetof(nodehdr, node));
}

struct tnode *newnode(int kind, struct tnode *pos)
{
    auto *h = static_cast<nodehdr *>(tcalloc(1, sizeof(nodehdr)));
    h->next = live_nodes;
    if (live_nodes)
        live_nodes->prev = h;
    live_nodes = h;
    live_count++;
    struct tnode *t = &h->node;
    t->kind = kind;
    if (pos) {
        t->file = pos->file;
        t->line = pos->line;
        t->col = pos->col;
    }
    return t;
}

}  // namespace

struct tnode *tree1(int kind)
{
    return newnode(kind, nullptr);
}

struct tnode *tree2(int kind, struct tnode *pos)
{
    return newnode(kind, pos);
}

struct tnode *tree3(int kind, struct tnode *pos, struct tnode *a)
{
    struct tnode *t = newnode(kind, pos);
    Tree0(t) = a;
    return t;
}

struct tnode *tree4(int kind, struct tnode *pos, struct tnode *a, struct tnode *b)
{
    struct tnode *t = tree3(kind, pos, a);
    Tree1(t) = b;
    return t;
}

struct tnode *tree5(int kind, struct tnode *pos, struct tnode *a, struct tnode *b, struct tnode *c)
{
    struct tnode *t = tree4(kind, pos, a, b);
    Tree2(t) = c;
    return t;
}

struct tnode *tree6(int kind, struct tnode *pos, struct tnode *a, struct tnode *b, struct tnode *c,
                    struct tnode *d)
{
    struct tnode *t = tree5(kind, pos, a, b, c);
    Tree3(t) = d;
    return t;
}

struct tnode *int_leaf(int kind, struct tnode *pos, long value)
{
    struct tnode *t = newnode(kind, pos);
    Val0(t) = value;
    return t;
}

struct tnode *c_str_leaf(int kind, struct tnode *pos, const char *s)
{
    struct tnode *t = newnode(kind, pos);
    Str0(t) = s;
    return t;
}

struct tnode *i_str_leaf(int kind, struct tnode *pos, const char *s, long len)
{
    struct tnode *t = newnode(kind, pos);
    Str0(t) = s;
    Val1(t) = len;
    return t;
}

/*
 * e[s1, ..., sn] becomes ((e[s1])[s2])...[sn].  The subscript list arrives
 * left-nested, so the last subscript is at the top; it is unwound with a
 * loop rather than recursion because a machine-written source may carry a
 * subscript list of any length.  The innermost node takes the given "["
 * leaf, every outer one a fresh copy of it, since the code generator frees
 * each operator leaf it reads.
 */
struct tnode *buildarray(struct tnode *e, struct tnode *lbrack, struct tnode *subs, struct tnode *rbrack)
{
    (void)rbrack;
    std::vector<struct tnode *> lasts;      // outermost subscript first
    while (subs->kind == NK_ELIST) {
        struct tnode *el = subs;
        lasts.push_back(Tree1(el));
        subs = Tree0(el);
        treefree(el);
    }
    struct tnode *t = tree5(NK_BINOP, lbrack, lbrack, e, subs);
    for (auto it = lasts.rbegin(); it != lasts.rend(); ++it) {
        struct tnode *copy = int_leaf(lbrack->kind, lbrack, Val0(lbrack));
        t = tree5(NK_BINOP, copy, copy, t, *it);
    }
    return t;
}

void treefree(struct tnode *t)
{
    if (!t)
        return;
    nodehdr *h = hdr_of(t);
    if (h->prev)
        h->prev->next = h->next;
    else
        live_nodes = h->next;
    if (h->next)
        h->next->prev = h->prev;
    live_count--;
    free(h);
}

void treefree_all()
{
    while (live_nodes) {
        nodehdr *h = live_nodes;
        live_nodes = h->next;
        free(h);
    }
    live_count = 0;
}

long tree_live_count()
{
    return live_count;
}
