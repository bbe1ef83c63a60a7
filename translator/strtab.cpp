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

constexpr unsigned NBUCKETS = 149;

struct str_entry {
    const char *s;
    std::size_t length;     /* including the terminating NUL */
    struct str_entry *next;
};

static struct str_entry **strtbl;

void init_str()
{
    if (strtbl == nullptr)
        strtbl = static_cast<str_entry **>(alloc(NBUCKETS * sizeof(str_entry *)));
}

void free_stbl()
{
    if (strtbl == nullptr)
        return;
    for (unsigned i = 0; i < NBUCKETS; i++) {
        while (strtbl[i] != nullptr) {
            str_entry *e = strtbl[i];
            strtbl[i] = e->next;
            free(e);
        }
    }
    free(strtbl);
    strtbl = nullptr;
}

const char *str_install(struct str_buf *sbuf)
{
    init_str();
    AppendChar(sbuf, '\0');
    const char *s = sbuf->strtimage;
    std::size_t len = sbuf->endimage - sbuf->strtimage;

    unsigned h = 0;
    for (std::size_t i = 0; i < len; i++)
        h += static_cast<unsigned char>(s[i]);
    h %= NBUCKETS;

    for (str_entry *e = strtbl[h]; e != nullptr; e = e->next) {
        if (e->length == len && memcmp(e->s, s, len) == 0) {
            sbuf->endimage = sbuf->strtimage;
            return e->s;
        }
    }
    auto *e = static_cast<str_entry *>(alloc(sizeof(str_entry)));
    e->s = s;
    e->length = len;
    e->next = strtbl[h];
    strtbl[h] = e;
    sbuf->strtimage = sbuf->endimage;
    return s;
}

const char *str_intern(const char *s)
{
    for (; *s != '\0'; s++)
        AppendChar(&lex_sbuf, *s);
    return str_install(&lex_sbuf);
}
