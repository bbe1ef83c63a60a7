/*
 * Lists: the element-block chains behind every list, the packed integer
 * and real arrays some lists are backed by, and the operations on both
 * that the list builtins, the subscripts, the element generator, the
 * concatenation of lists, assignment and other subsystems share.
 *
 * A list header (b_list) leads a ring of element blocks (b_lelem); each
 * block is a circular buffer whose used slots run from `first` for `nused`
 * slots, wrapping at `nslots`.  The list's size is the sum of the blocks'
 * used counts, and empty blocks may stay in the ring (only at its ends).
 * A list whose `listtail` is null is backed by one packed array block
 * (b_intarray or b_realarray) in `listhead`, whose `listp` points back at
 * the header; such a list is turned into an ordinary one in place
 * (array_to_list) as soon as an operation needs descriptors in it.
 *
 * Positions are 1-based and always full 64-bit words.
 */
#ifndef VEQENT_RUNTIME_LISTS_H
#define VEQENT_RUNTIME_LISTS_H

#include <cstddef>
#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/value.h"

/* Word offset of slot k of an element block, and of element k (0-based) of
   a packed array, as a plain variable's dword carries it. */
constexpr word LelemSlotWord(word k) { return word(offsetof(b_lelem, lslots) / 8) + 2 * k; }
constexpr word ArrayElemWord(word k) { return word(offsetof(b_intarray, a) / 8) + k; }

/* Copy the elements at positions i .. j-1 into dest[0 ..]: packed
   elements become integer or real descriptors. */
void cpslots(dptr l, dptr dest, word i, word j);

/* Routine-table slot 3: a new ordinary list of positions i .. j-1 of the
   list *l (packed or not), in one element block.  -7, or -8 with the
   allocator's error pending.  The _1 twin reports event 194. */
int copy_list_0(dptr l, dptr result, word i, word j);
int copy_list_1(dptr l, dptr result, word i, word j);

/* Routine-table slots 1 and 2: a new packed list of the same kind holding
   positions i .. j-1 of the packed list *l.  -7 / -8; the _1 twins report
   event 194. */
int realarray_section_0(dptr l, dptr result, word i, word j);
int realarray_section_1(dptr l, dptr result, word i, word j);
int intarray_section_0(dptr l, dptr result, word i, word j);
int intarray_section_1(dptr l, dptr result, word i, word j);

/* The element at 0-based position p of an ordinary list into *result: 1,
   or 0 when p is not below the size. */
int c_traverse(struct b_list *lp, dptr result, word p);

/* Turn the packed list *l into an ordinary one in place.  -7 (also when it
   already is ordinary), -8 when *l is no list or storage ran out. */
int array_to_list(dptr l);

/* A new packed list of reals from positions s .. e-1 (0-based) of the list
   *v, or of the descriptors v[s .. e-1] when *v is no list; nofill leaves
   the elements unset.  -7, or -8 (storage, or an element that is not
   numeric). */
int list_to_realarray(dptr v, dptr result, word s, word e, int nofill);

/* The packed form of *l in *result when every element is an integer (or
   every one a real); otherwise *l itself.  Answers result. */
dptr list_to_array(dptr result, dptr l);

/*
 * The deque steps of put, push, get, pop and pull, on an ordinary list
 * whose descriptor *l (and value *v) the collector can see: an argument
 * cell or a Tended slot, since growing the list may collect.
 *   list_append: *v at the back; a new block gets at least `want` slots
 *     (the values still to come in one call).  1, or 0 with the
 *     allocator's error pending.
 *   list_prepend: *v at the front.  1 / 0 as above.
 *   list_take_front, list_take_back: remove an element into *result;
 *     1, or 0 when the list is empty.
 */
int list_append(dptr l, dptr v, word want);
int list_prepend(dptr l, dptr v);
int list_take_front(struct b_list *lp, dptr result);
int list_take_back(struct b_list *lp, dptr result);

/* Append *val at the back of the ordinary list *l and answer its header;
   ends the program when not even a small block can be had.  No locking,
   no events: the caller holds a shared list's lock. */
struct b_list *c_put(dptr l, dptr val);
/* Move the first element of an ordinary list into *result: 1, or 0 when
   the list is empty. */
int c_get(struct b_list *lp, dptr result);

/*
 * A plain variable designating element p (1-based, 1 <= p <= size) of the
 * list at lp, packed or not: 1, or 0 when p is outside the list.  This is
 * the one way to turn a position into a cell; anything that must reach
 * an element again after the list may have changed shape (a variable into
 * a packed array whose list became ordinary) locates it here, so that it
 * can never land outside the blocks the list now has.
 */
int list_element_var(struct b_list *lp, word p, dptr var);

/*
 * Status bits of a list header's flags word.  Any nonzero flags mean the
 * list has a mutex; only a queue also has a capacity and the two
 * condition variables.  The two must stay apart: mutex(L) gives a list a
 * mutex and nothing else, and a send that took such a list for a queue
 * would test a capacity of 0 and wait on condition variables it does not
 * own.
 */
constexpr word Lf_Shared = 1;
constexpr word Lf_Queue = 2;

/*
 * Holds the mutex of a shared list (flags nonzero) for a scope, with the
 * controlled lock; does nothing for an unshared one.  It keeps the mutex
 * number, not the header, since a collection may move the header while
 * the lock is held.
 */
struct ListLock {
    int mutex;
    explicit ListLock(const struct b_list *lp) : mutex(lp->flags ? int(lp->mutexid) : -1)
    {
        if (mutex >= 0)
            mutex_lock(mutex);
    }
    ~ListLock() { release(); }
    void release()
    {
        if (mutex >= 0)
            mutex_unlock(mutex);
        mutex = -1;
    }
    ListLock(const ListLock &) = delete;
    ListLock &operator=(const ListLock &) = delete;
};

#endif
