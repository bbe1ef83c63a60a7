// The translator's symbol tables (globals, locals, constants), the keyword
// lookup and the checked allocation routines the linker shares.
#include "translator/symtab.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/keywords.h"
#include "translator/lexer.h"
#include "translator/tree.h"
#include "translator/ucode.h"

int lhsize = 128, ihsize = 128, ghsize = 128, fhsize = 32, lchsize = 128;
unsigned lmask, imask, gmask, fmask, cmask;

struct gentry *gfirst, *glast;
struct lentry *lfirst, *llast;
struct centry *cfirst, *clast;

namespace {

struct gentry **ghash;
struct lentry **lhash;
struct centry **chash;

// A block trealloc has replaced.  It is kept for the rest of the run, never
// freed: a caller may still hold pointers into the old block, and reading
// through one must not touch freed memory.
struct freedchunk {
    struct freedchunk *next;
    void *block;
};
struct freedchunk *freedchunks;

// Names are interned, so the address is the identity and the hash.
inline unsigned addrhash(const void *p, unsigned mask)
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)) & mask;
}

/*
 * The three tables differ only in their entries, so each is described once
 * (its chain heads and their count, its order list, and the fields that
 * chain, name, number and order an entry) and one set of routines serves
 * them all.
 */
template <class E>
struct table {
    E **&heads;
    int &size;
    unsigned &mask;
    E *&first;
    E *&last;
    E *E::*blink;
    const char *E::*name;
    int E::*index;
    E *E::*next;
};

table<gentry> globals()
{
    return {ghash, ghsize, gmask, gfirst, glast, &gentry::g_blink, &gentry::g_name, &gentry::g_index, &gentry::g_next};
}

table<lentry> locals()
{
    return {lhash, lhsize, lmask, lfirst, llast, &lentry::l_blink, &lentry::l_name, &lentry::l_index, &lentry::l_next};
}

table<centry> constants()
{
    return {chash, lchsize, cmask, cfirst, clast, &centry::c_blink, &centry::c_name, &centry::c_index, &centry::c_next};
}

// The entry of that (interned) name for which `same` holds, or null.
template <class E, class Same>
E *find(const table<E> &t, const char *name, Same same)
{
    for (E *e = t.heads[addrhash(name, t.mask)]; e; e = e->*t.blink)
        if (e->*t.name == name && same(e))
            return e;
    return nullptr;
}

/*
 * The chain heads double whenever a table's entries outnumber them, so that
 * a declaration with tens of thousands of names or literals is entered in
 * linear time; the entries are chained again from the order list.
 */
template <class E>
void grow(const table<E> &t)
{
    if ((t.last->*t.index) < t.size || t.size > (1 << 29))
        return;
    std::free(t.heads);
    t.size *= 2;
    t.mask = static_cast<unsigned>(t.size) - 1;
    t.heads = static_cast<E **>(tcalloc(t.size, sizeof(E *)));
    for (E *e = t.first; e; e = e->*t.next) {
        unsigned h = addrhash(e->*t.name, t.mask);
        e->*t.blink = t.heads[h];
        t.heads[h] = e;
    }
}

// A new zero-filled entry of that name, chained, numbered next and put last
// in order of entry.
template <class E>
E *append(const table<E> &t, const char *name)
{
    auto *e = static_cast<E *>(tcalloc(1, sizeof(E)));
    unsigned h = addrhash(name, t.mask);
    e->*t.blink = t.heads[h];
    t.heads[h] = e;
    e->*t.name = name;
    e->*t.index = t.last ? t.last->*t.index + 1 : 0;
    if (t.last)
        t.last->*t.next = e;
    else
        t.first = e;
    t.last = e;
    grow(t);
    return e;
}

// Emptying a table clears only the heads its entries used, so that the room
// one huge procedure made costs the many small ones after it nothing.
template <class E>
void empty(const table<E> &t)
{
    for (E *e = t.first; e;) {
        E *n = e->*t.next;
        if (t.heads)
            t.heads[addrhash(e->*t.name, t.mask)] = nullptr;
        std::free(e);
        e = n;
    }
    t.first = t.last = nullptr;
}

bool any(const void *)
{
    return true;
}

void free_globals()
{
    empty(globals());
}

}  // namespace

void initglob()
{
    lhsize = static_cast<int>(round2(lhsize));
    ihsize = static_cast<int>(round2(ihsize));
    ghsize = static_cast<int>(round2(ghsize));
    fhsize = static_cast<int>(round2(fhsize));
    lchsize = static_cast<int>(round2(lchsize));
    lmask = lhsize - 1;
    imask = ihsize - 1;
    gmask = ghsize - 1;
    fmask = fhsize - 1;
    cmask = lchsize - 1;
}

void tmalloc()
{
    // The masks must match the sizes even when the driver forgot initglob.
    initglob();
    std::free(chash);
    std::free(ghash);
    std::free(lhash);
    chash = static_cast<struct centry **>(tcalloc(lchsize, sizeof(*chash)));
    ghash = static_cast<struct gentry **>(tcalloc(ghsize, sizeof(*ghash)));
    lhash = static_cast<struct lentry **>(tcalloc(lhsize, sizeof(*lhash)));
    // Start both afresh: a buffer already in use would leak its blocks, and
    // a table left over would point into the blocks freed with it.
    free_stbl();
    clear_sbuf(&lex_sbuf);
    init_str();
    init_sbuf(&lex_sbuf);
}

/*
 * Before each source file.  Besides the tables, whatever the last file left
 * behind when its parse ended early is dropped here: its unwalked trees,
 * and link and invocable items that never reached a globals section (they
 * would otherwise be written into the next file's).
 */
void tminit()
{
    loc_init();
    free_globals();
    treefree_all();
    while (invkls) {
        struct invkl *next = invkls->iv_link;
        std::free(invkls);
        invkls = next;
    }
    while (lfiles) {
        struct lfile *next = lfiles->lf_link;
        std::free(lfiles);
        lfiles = next;
    }
    setloc_reset();
}

void tmfree()
{
    tminit();
    std::free(chash);
    std::free(ghash);
    std::free(lhash);
    chash = nullptr;
    ghash = nullptr;
    lhash = nullptr;
    free_stbl();
    clear_sbuf(&lex_sbuf);
    // The source names the positions hold were interned: they go with the
    // table.
    tok_loc.file = nullptr;
    yyfilename = nullptr;
}

void loc_init()
{
    empty(locals());
    empty(constants());
}

struct gentry *glocate(const char *name)
{
    return find(globals(), name, any);
}

struct lentry *llocate(const char *name)
{
    return find(locals(), name, any);
}

struct gentry *putglob(const char *name, int flags, int nargs)
{
    if (struct gentry *g = glocate(name))
        return g;
    struct gentry *g = append(globals(), name);
    g->g_flag = flags;
    g->g_nargs = nargs;
    return g;
}

int putloc(const char *name, int flags)
{
    if (struct lentry *l = llocate(name))
        return l->l_index;
    struct lentry *l = append(locals(), name);
    l->l_flag = flags;
    return l->l_index;
}

/* A string and a cset of the same text are two constants: the text is the
   same interned pointer, so the flags must take part in the match. */
int putlit(const char *text, int flags, int length)
{
    if (struct centry *c = find(constants(), text, [flags](struct centry *c) { return c->c_flag == flags; }))
        return c->c_index;
    struct centry *c = append(constants(), text);
    c->c_length = length;
    c->c_flag = flags;
    return c->c_index;
}

/*
 * A "global" declaration only marks a name; a procedure or record may follow
 * and complete it, but two procedures, two records or a procedure and a
 * record of one name cannot both stand.
 */
void install(const char *name, int flags, int nargs)
{
    switch (flags) {
    case F_Global:
        if (struct gentry *g = glocate(name))
            g->g_flag |= F_Global;
        else
            putglob(name, F_Global, nargs);
        break;

    case F_Global | F_Proc:
    case F_Global | F_Record:
        if (struct gentry *g = glocate(name)) {
            if (g->g_flag == 0 || g->g_flag == F_Global) {
                g->g_nargs = nargs;
                g->g_flag |= flags;
            } else {
                tfatal("inconsistent redeclaration", name);
            }
        } else {
            putglob(name, flags, nargs);
        }
        break;

    case F_Dynamic:
    case F_Static:
    case F_Argument:
        if (struct lentry *l = llocate(name)) {
            if (l->l_flag == flags)
                tfatal("redeclared identifier", name);
            else
                tfatal("inconsistent redeclaration", name);
        } else {
            putloc(name, flags);
        }
        break;

    default:
        tsyserr("install: unrecognized symbol table flag.");
    }
}

int klookup(const char *name)
{
    for (const keyentry *k = keytab.data(); k->number >= 0; k++)
        if (std::strcmp(k->name, name) == 0)
            return k->number;
    return 0;
}

void *tcalloc(size_t count, size_t size)
{
    if (count == 0 || size == 0)
        count = size = 1;
    void *p = std::calloc(count, size);
    if (!p)
        quit("out of memory");
    return p;
}

void *trealloc(void *table, void *tblfree, int *size, int unitsize, int min_units, const char *tbl_name)
{
    if (min_units < 0)
        quitf("out of memory for %s", tbl_name);
    long long c = *size;
    long long grow = c / 2 < min_units ? min_units : c / 2;
    long long n = c + grow;
    if (n > 2147483647LL || unitsize <= 0)
        quitf("out of memory for %s", tbl_name);

    char *newtbl = static_cast<char *>(std::calloc(static_cast<size_t>(n), static_cast<size_t>(unitsize)));
    auto *chunk = static_cast<struct freedchunk *>(std::calloc(1, sizeof(struct freedchunk)));
    if (!newtbl || !chunk)
        quitf("out of memory for %s", tbl_name);
    if (table && c > 0)
        std::memcpy(newtbl, table, static_cast<size_t>(c) * unitsize);

    // The free-position pointer may be of any pointer type; it is moved by
    // its byte offset, read and written through memcpy.
    if (tblfree) {
        char *freep;
        std::memcpy(&freep, tblfree, sizeof freep);
        if (freep && table)
            freep = newtbl + (freep - static_cast<char *>(table));
        std::memcpy(tblfree, &freep, sizeof freep);
    }

    chunk->block = table;
    chunk->next = freedchunks;
    freedchunks = chunk;
    *size = static_cast<int>(n);
    return newtbl;
}

long round2(long n)
{
    long r = 1;
    while (r < n)
        r <<= 1;
    return r;
}
