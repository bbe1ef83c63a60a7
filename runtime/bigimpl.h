/*
 * Internals shared by the large-integer files.
 *
 * Work space of the large-integer kernels: a stack of digits taken from the
 * C heap in chunks.  The recursive multiplication and division need many
 * short-lived temporaries whose total is bounded by a few times the operand
 * size; a stack released by scope (`ScratchMark`) gives them that without a
 * heap call per temporary, and chunks never move, so pointers taken earlier
 * stay valid while later ones are taken.
 *
 * Running out of C heap throws `ScratchExhausted`; only the kernel entry
 * points catch it and answer false, so the recursive code needs no failure
 * paths of its own.  Nothing in here holds region pointers: a collection may
 * run between two kernel calls without affecting it.
 */
#ifndef VEQENT_RUNTIME_BIGIMPL_H
#define VEQENT_RUNTIME_BIGIMPL_H

#include <cstdlib>
#include "runtime/bigint.h"
#include "runtime/value.h"

struct ScratchExhausted {};

struct Scratch {
    struct Chunk {
        Chunk *prev;
        word cap;      /* digits in data */
        word used;
        digit data[1];
    };
    Chunk *top = nullptr;

    Scratch() = default;
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    ~Scratch()
    {
        while (top) {
            Chunk *p = top->prev;
            free(top);
            top = p;
        }
    }

    digit *take(word n)
    {
        if (n < 1)
            n = 1;
        if (!top || top->cap - top->used < n) {
            /* Chunks at least double, so a kernel makes O(log n) heap calls. */
            word cap = top ? 2 * top->cap : 4096;
            if (cap < n)
                cap = n;
            if (uword(cap) > (uword(1) << 60) / sizeof(digit))
                throw ScratchExhausted();
            Chunk *c = static_cast<Chunk *>(malloc(sizeof(Chunk) + size_t(cap) * sizeof(digit)));
            if (!c)
                throw ScratchExhausted();
            c->prev = top;
            c->cap = cap;
            c->used = 0;
            top = c;
        }
        digit *p = top->data + top->used;
        top->used += n;
        return p;
    }
};

/* Releases everything taken since its construction (chunks are kept for
   reuse until the Scratch itself goes). */
struct ScratchMark {
    Scratch &sc;
    Scratch::Chunk *chunk;
    word used;
    explicit ScratchMark(Scratch &s) : sc(s), chunk(s.top), used(s.top ? s.top->used : 0) {}
    ScratchMark(const ScratchMark &) = delete;
    ScratchMark &operator=(const ScratchMark &) = delete;
    ~ScratchMark()
    {
        /* Chunks taken after the mark become empty: zero them, keep them. */
        for (Scratch::Chunk *c = sc.top; c && c != chunk; c = c->prev)
            c->used = 0;
        if (chunk)
            chunk->used = used;
    }
};

/*
 * An operand of a value routine: the magnitude's digits and the sign, from a
 * large-integer block or, for an ordinary integer, from the two-digit
 * temporary inside the Operand itself (magnitude 2^63 for the most negative
 * integer).  The digits of a block are only valid until the next allocation,
 * which may move the block: reload from the tended descriptor after it.
 */
struct Operand {
    const digit *d;
    word n;
    bool neg;
    digit tmp[2];

    Operand() = default;
    Operand(const Operand &) = delete;
    Operand &operator=(const Operand &) = delete;

    void load(const descrip &v)
    {
        if (v.dword == D_Integer) {
            word i = IntVal(v);
            uword m = i < 0 ? uword(0) - uword(i) : uword(i);
            neg = i < 0;
            tmp[0] = digit(m >> 32);
            tmp[1] = digit(m);
            d = m >> 32 ? tmp : tmp + 1;
            n = m >> 32 ? 2 : 1;
        } else {
            const b_bignum *b = &BlkLoc(v)->bignum;
            d = b->digits + b->msd;
            n = b->lsd - b->msd + 1;
            neg = b->sign != 0;
        }
    }
};

/* The digits of a block, by index as msd and lsd count them. */
inline digit *BigDigits(b_bignum *b) { return b->digits; }

/* A new block of n digits (msd 0, lsd n-1, sign 0, digits unset), or null
   with error 307 pending for a count no block could hold. */
b_bignum *bignum_alloc(word n);

/* Leaves 307 pending and answers -8: the common failure of the value
   routines when work space or a block cannot be had. */
int bignum_nospace();

/* Kernels for code that already holds a Scratch (bigdigits.cpp). */
void dig_mul_scratch(digit *r, const digit *a, word na, const digit *b, word nb, Scratch &sc);
void dig_divmod_scratch(digit *q, digit *r, const digit *u, word nu, const digit *v, word nv, Scratch &sc);

#endif
