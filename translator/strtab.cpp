/*
 * The string table: every identifier and literal text of a translation is
 * kept once, so that the symbol tables can hash and compare names by their
 * address.  Texts may hold NUL bytes (string literals), so an entry records
 * its length and equality is by length and bytes.
 *
 * The texts live where they were collected, in the string buffer's blocks;
 * the table only points at them.  Both are freed together at the end of the
 * run, never one without the other.
 */
#include <cstdlib>
#include <cstring>

#include "common/alloc.h"
#include "translator/lexer.h"

struct str_buf lex_sbuf;

/* ---- String buffers ---------------------------------------------------------- */

/* A block of a string buffer; its characters follow the header. */
struct str_buf_frag {
    struct str_buf_frag *next;
};

static char *frag_text(struct str_buf_frag *f)
{
    return reinterpret_cast<char *>(f + 1);
}

static void add_block(struct str_buf *sbuf, std::size_t size)
{
    auto *f = static_cast<str_buf_frag *>(alloc(sizeof(str_buf_frag) + size));
    f->next = sbuf->frag_lst;
    sbuf->frag_lst = f;
    sbuf->size = size;
    sbuf->end = frag_text(f) + size;
}

void init_sbuf(struct str_buf *sbuf)
{
    sbuf->frag_lst = nullptr;
    add_block(sbuf, 1024);
    sbuf->strtimage = sbuf->endimage = frag_text(sbuf->frag_lst);
}

/*
 * The current block is full: the next is twice as large, and the string
 * being collected moves into it (installed strings stay where they are).
 * A buffer that was cleared, or never set up, starts again from scratch.
 */
void new_sbuf(struct str_buf *sbuf)
{
    if (sbuf->frag_lst == nullptr) {
        init_sbuf(sbuf);
        return;
    }
    const char *old = sbuf->strtimage;
    std::size_t len = sbuf->endimage - sbuf->strtimage;
    std::size_t size = sbuf->size * 2;
    while (size <= len)
        size *= 2;
    add_block(sbuf, size);
    char *s = frag_text(sbuf->frag_lst);
    memcpy(s, old, len);
    sbuf->strtimage = s;
    sbuf->endimage = s + len;
}

void clear_sbuf(struct str_buf *sbuf)
{
    while (sbuf->frag_lst != nullptr) {
        str_buf_frag *f = sbuf->frag_lst;
        sbuf->frag_lst = f->next;
        free(f);
    }
    sbuf->size = 0;
    sbuf->strtimage = sbuf->endimage = sbuf->end = nullptr;
}

/* ---- The table ---------------------------------------------------------------- */

/*
 * The chains are kept short whatever the number of texts: the hash mixes
 * every byte (a plain sum puts all the numerals of a long program into a
 * few dozen chains), and the chain heads double whenever the entries
 * outnumber them.  A source with tens of thousands of distinct literals is
 * then interned in linear time rather than quadratic.
 */
constexpr std::size_t FirstBuckets = 256;     /* a power of two */

struct str_entry {
    const char *s;
    std::size_t length;     /* including the terminating NUL */
    unsigned hash;
    struct str_entry *next;
};

static struct str_entry **strtbl;
static std::size_t nbuckets;                  /* chain heads, a power of two */
static std::size_t nentries;

static unsigned strhash(const char *s, std::size_t len)
{
    unsigned h = 2166136261u;
    for (std::size_t i = 0; i < len; i++)
        h = (h ^ static_cast<unsigned char>(s[i])) * 16777619u;
    return h;
}

void init_str()
{
    if (strtbl != nullptr)
        return;
    nbuckets = FirstBuckets;
    nentries = 0;
    strtbl = static_cast<str_entry **>(alloc(nbuckets * sizeof(str_entry *)));
}

void free_stbl()
{
    if (strtbl == nullptr)
        return;
    for (std::size_t i = 0; i < nbuckets; i++) {
        while (strtbl[i] != nullptr) {
            str_entry *e = strtbl[i];
            strtbl[i] = e->next;
            free(e);
        }
    }
    free(strtbl);
    strtbl = nullptr;
    nbuckets = nentries = 0;
}

static void grow_stbl()
{
    std::size_t n = nbuckets * 2;
    auto **t = static_cast<str_entry **>(alloc(n * sizeof(str_entry *)));
    for (std::size_t i = 0; i < nbuckets; i++) {
        while (strtbl[i] != nullptr) {
            str_entry *e = strtbl[i];
            strtbl[i] = e->next;
            e->next = t[e->hash & (n - 1)];
            t[e->hash & (n - 1)] = e;
        }
    }
    free(strtbl);
    strtbl = t;
    nbuckets = n;
}

const char *str_install(struct str_buf *sbuf)
{
    init_str();
    AppendChar(sbuf, '\0');
    const char *s = sbuf->strtimage;
    std::size_t len = sbuf->endimage - sbuf->strtimage;
    unsigned h = strhash(s, len);

    for (str_entry *e = strtbl[h & (nbuckets - 1)]; e != nullptr; e = e->next) {
        if (e->hash == h && e->length == len && memcmp(e->s, s, len) == 0) {
            sbuf->endimage = sbuf->strtimage;
            return e->s;
        }
    }
    if (nentries >= nbuckets)
        grow_stbl();
    auto *e = static_cast<str_entry *>(alloc(sizeof(str_entry)));
    e->s = s;
    e->length = len;
    e->hash = h;
    e->next = strtbl[h & (nbuckets - 1)];
    strtbl[h & (nbuckets - 1)] = e;
    nentries++;
    sbuf->strtimage = sbuf->endimage;
    return s;
}

const char *str_intern(const char *s)
{
    for (; *s != '\0'; s++)
        AppendChar(&lex_sbuf, *s);
    return str_install(&lex_sbuf);
}
