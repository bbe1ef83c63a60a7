/*
 * Type vectors: the sets of type bits type inference computes with.  Every
 * distinct set exists once (the vectors are immutable and interned), so
 * equal sets are equal pointers and the fixed-point iteration, which asks
 * the same unions pass after pass, answers most of them from a memo or
 * from a single scan that finds nothing new.
 *
 * Code that owns a type keeps a handle: a slot holding a pointer to a
 * vector.  Every modifying operation computes the resulting set, finds or
 * makes its vector, and stores it into the handle.
 */
#ifndef VEQENT_COMPILER_TYPEVEC_H
#define VEQENT_COMPILER_TYPEVEC_H

#include <cstdint>

namespace qc {

struct type_vec {
    std::uint64_t checksum;       /* word 0 + sum of (i x word i) mod 2^32, in 64 bits */
    std::int64_t stamp;           /* the dereference step that last took this vector */
    int first_nonzero;            /* 0 when every word is zero */
    std::uint32_t *words;
    type_vec *chain;              /* the next vector of its bucket */
    type_vec *union_operand, *union_result;   /* memo of the last union into it */
    int union_words;
    unsigned union_changes;
    type_vec *clear_result;       /* memo of the last tv_clear_below */
    int clear_words;
};

typedef type_vec *tv_slot;   /* a handle is a tv_slot * */

/* The bits of one type (a type index of the inference's bit table). */
struct tv_run {
    int first, count;
};

/* Fix the sizes for one run of type inference, dropping every vector and
   handle of the run before. */
void tv_init(bool inference_on, int first_class_bits, int total_bits);
/* The table of type bits that tv_set_range, tv_has_type and
   tv_outside_range read (type index -> its run), and the end of the
   variable bits (which begin at the first-class bits). */
void tv_set_runs(const tv_run *runs, int nruns, int variable_end);

tv_slot *tv_new();
tv_slot *tv_new_universal();

void tv_empty(tv_slot *h);
void tv_set_bit(tv_slot *h, int bit);
void tv_clear_bit(tv_slot *h, int bit);
/* type >= 0: its run; -1 all first-class bits; -2 nothing; -3 the
   variable bits. */
void tv_set_range(tv_slot *h, int type);
void tv_clear_below(tv_slot *h, int bound);
void tv_union(tv_slot *p, tv_slot *q, int bound);
unsigned tv_union_words(tv_slot *p, tv_slot *q, int nwords);
unsigned tv_union_count(tv_slot *p, tv_slot *q, int bound);
unsigned tv_union_types(tv_slot *p, tv_slot *q);
/* For each index first..last: a[i] |= b[i] over the first-class words. */
void tv_union_range(tv_slot **a, tv_slot **b, int first, int last);
void tv_intersect(tv_slot *p, tv_slot *q, int nwords);

std::uint32_t tv_word(const tv_slot *h, int index);
bool tv_is_empty(const tv_slot *h);
bool tv_has_type(tv_slot *h, int type, bool clear);
bool tv_outside_range(const tv_slot *h, int type);
/* The set bits from..to inclusive in ascending order, in a buffer of the
   module valid until the next call; answers their count. */
int tv_range_bits(const tv_slot *h, int from, int to, const int **bits);

/* The words changed by tv_union_count since type inference began. */
extern std::uint64_t tv_changes;

/* The distinguished vectors, and what the intern table holds. */
const type_vec *tv_empty_vec();
const type_vec *tv_universal_vec();
const type_vec *tv_start_vec();
long tv_interned();
long tv_buckets();
int tv_nwords();

/* Every vector, handle and table goes (at a restart and at the end). */
void tv_release();

}  // namespace qc

#endif
