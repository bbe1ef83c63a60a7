/*
 * Sets and tables: hashing, the segmented hash directory, lookup, linking,
 * growth and shrinking, the iteration that survives growth, copies, and
 * the operations the builtins and operators share.
 *
 * A set or table header (b_set, b_table) holds up to 18 segments of chain
 * heads; segment 0 has 16 slots, segment i >= 1 has 16 * 2^(i-1), so that
 * with segments 0 .. k the table has 16 * 2^k slots and mask 16 * 2^k - 1.
 * Doubling adds one segment as large as all the others together and splits
 * every chain between its old slot and the matching new one; no existing
 * segment is ever moved or rehashed.  Chains are sorted by ascending hash
 * number (equal numbers in insertion order): lookups stop early, a shrink
 * can merge two chains, and an iteration suspended between two elements
 * can tell after a growth which elements it has already produced.
 *
 * A set's chains end with a null link; a table's end with a pointer to the
 * table header itself (every walk stops at null or at a block titled 12).
 * Set and table elements share their first four words (title, link, hash
 * number, member or key), so the chain code treats both as b_selem.
 *
 * None of the chain routines allocates except make_hash, hash_grow and the
 * copies; a caller that holds a link address must not allocate before it
 * has used it, since a collection moves the blocks the link lies in.
 */
#ifndef VEQENT_RUNTIME_HASH_H
#define VEQENT_RUNTIME_HASH_H

#include <cstdint>
#include "runtime/value.h"

/* The hash number of a value; equal (===) values hash alike. */
uword hash_value(dptr d);

/*
 * A new empty set (10) or table (12) with room for about five elements per
 * slot: `nslots` slots when nonzero, else enough for `nelems` elements.
 * Block-region room for the header, its segments and `nelems` elements is
 * reserved in one request.  Null with the allocator's error pending.
 */
union block *make_hash(int tcode, word nslots, word nelems);

/*
 * The link at which an element === x (hash number hn) stands, or at which
 * it would be linked; *found tells which.  The link is a slot or the next
 * field of the element before.
 */
union block **hash_find(union block *s, dptr x, uword hn, int *found);

/* Link a filled-in element at a link from hash_find and count it. */
void hash_link(union block *s, union block *elem, union block **link);

/* Slots of segment i, and the test for the end of a chain. */
inline word hash_seg_size(int i) { return i == 0 ? 16 : word(16) << (i - 1); }
inline bool hash_chain_end(const union block *e) { return e == nullptr || e->title == T_Table; }

/* The load rule: more than five elements per slot and room to double. */
inline bool hash_wants_growth(const union block *s)
{
    return s->set.size > 5 * (s->set.mask + 1) && s->set.hdir[HSegs - 1] == nullptr;
}

/*
 * Double the slots by adding a segment.  Leaves the table as it was when
 * it has all 18 segments or the segment cannot be allocated (the chains
 * only get longer).  May collect: the caller's pointers into the table's
 * blocks are stale afterwards.
 */
void hash_grow(union block *s);

/* Halve the slots while there are more slots than elements (never below
   one segment).  Never used on a table that is being iterated. */
void hash_shrink(union block *s);

/*
 * The state of one iteration over a set or table, kept by the generator
 * across its suspensions; the element it produced last must be kept
 * tended beside it and handed back to hash_next.
 */
struct hash_iter {
    int32_t seg;                 /* segment of the current position */
    word slot;                   /* slot in the segment; -1 before the first step */
    uword seen_mask;             /* the mask at the previous step */
    uword split_mask[HSegs];     /* per segment: the mask when it was added meanwhile, else 0 */
    uword split_hash[HSegs];     /* per segment: hash number produced last at that growth */
};

/*
 * The first element, and the element after `prev`, of an iteration that
 * produces each element once even when the table grows, or gains or loses
 * other elements, between the steps.  Null at the end.
 */
union block *hash_first(union block *s, struct hash_iter *it);
union block *hash_next(union block *s, struct hash_iter *it, union block *prev);

/*
 * The plain walk in hash order that the structure operators and the sorts
 * use: segments in order, the slots of each from the last to the first,
 * each chain from its head.  It does not survive growth; a caller that
 * allocates between steps keeps the element it had tended and passes it
 * back (the chains themselves do not change).
 */
struct hash_walk {
    int32_t seg;
    word slot;
};
union block *hash_walk_next(union block *s, struct hash_walk *w, union block *prev);
inline union block *hash_walk_first(union block *s, struct hash_walk *w)
{
    w->seg = 0;
    w->slot = hash_seg_size(0);
    return hash_walk_next(s, w, nullptr);
}

/*
 * A copy of the set or table *src (type code tcode) with new elements in
 * the same order, sized by its slot count; `n` is the number of elements
 * the copy is expected to end up with (it only sizes the reservation).
 * -7, or -8 with the allocator's error pending.
 */
int copy_hash(dptr src, dptr result, word n, int tcode);

/* Routine-table slots 4 and 5; a table copy keeps the default value.  The
   _1 twins report event 208 (set) or 214 (table) with the copy. */
int copy_set_0(dptr s, dptr result, word n);
int copy_set_1(dptr s, dptr result, word n);
int copy_table_0(dptr t, dptr result, word n);
int copy_table_1(dptr t, dptr result, word n);

/*
 * Insertion shared by the builtins.  set_insert_member adds *v to the set
 * *s unless it is a member; table_insert_pairs inserts the key/value pairs
 * in the `count` cells from `first` (an odd count gives the last key the
 * null value), replacing the value of a key already present.  Both apply
 * the load rule.  0, or -1 with the allocator's error pending (what was
 * inserted before stays).
 */
int set_insert_member(dptr s, dptr v);
int table_insert_pairs(dptr t, word count, dptr first);

/*
 * !S and !T for the element generator (operator_bang): the members of a set
 * as values, the entries of a table as table-element trapped variables, in
 * iteration order, each suspended through the operator signal with argv.
 * x is the dereferenced set or table.  Answers as an operator does: 1 when
 * the elements are exhausted (or after an error), else whatever the
 * interpreter answered.
 */
int bang_hashed(dptr argv, dptr x);

#endif
