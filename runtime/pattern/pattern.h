/*
 * Pattern values as the rest of the system sees them: the static elements
 * and the static empty pattern, the constructors every builder rests on,
 * the operations on element graphs, conversion to a pattern and the
 * pattern images.  The matcher is written against the same interface.
 *
 * A graph of N elements numbers them 1 to N, the head carrying N; every
 * open end (successor, or alternative of a branching code) points at
 * `end_of_pattern`, which has index 0 and is never copied.  Graphs are
 * never shared between pattern values: combining rewrites links in place,
 * so every builder copies its operands first.
 */
#ifndef VEQENT_RUNTIME_PATTERN_PATTERN_H
#define VEQENT_RUNTIME_PATTERN_PATTERN_H

#include <string>

#include "runtime/pattern/pcodes.h"
#include "runtime/value.h"

/* Process-wide constant elements, outside every region: the collector
   never marks or moves them. */
extern struct b_pelem end_of_pattern;
extern struct b_pelem abort_element;
extern struct b_pelem assign_mark_element;
extern struct b_pelem fence_cut_element;
extern struct b_pelem region_undo_element;
extern struct b_pelem region_reenter_element;
/* id 0, stack need 0, head end_of_pattern: the target type of conversion
   events. */
extern struct b_pattern empty_pattern;

inline union block *as_block(struct b_pelem *e) { return reinterpret_cast<union block *>(e); }
inline struct b_pelem *as_pelem(union block *b) { return reinterpret_cast<struct b_pelem *>(b); }
inline struct b_pelem *pat_head(const descrip &p) { return as_pelem(BlkLoc(p)->pattern.pe); }
inline struct b_pelem *pat_succ(const struct b_pelem *e) { return as_pelem(e->pthen); }
/* The alternative link of a branching element. */
inline struct b_pelem *pat_alt(const struct b_pelem *e) { return as_pelem(BlkLoc(e->parameter)); }
inline void set_alt(struct b_pelem *e, struct b_pelem *to)
{
    e->parameter.dword = D_Pelem;
    e->parameter.vword.bptr = as_block(to);
}
inline void make_pattern_desc(struct b_pattern *pp, dptr d)
{
    d->dword = D_Pattern;
    d->vword.bptr = reinterpret_cast<union block *>(pp);
}

/* ------------------------------------------------------ constructors */

/* A pattern of one element, or null with error 307 pending. */
struct b_pattern *make_pattern_element(word stck, struct b_pelem *succ, word pcode, word index, dptr param);
/* One element, or null with 307 pending; *param is held tended. */
struct b_pelem *new_pattern_element(struct b_pelem *succ, word pcode, word index, dptr param);
/* A pattern block around an existing graph, or null.  The caller keeps
   the graph reachable (tended) across the allocation. */
struct b_pattern *pattern_from_elements(word stck, struct b_pelem *head);

/* ---------------------------------------------------- graph operations */

/*
 * Every element reachable from e, stored in array[index] (array of
 * e->index + 1 slots, zeroed).  Walks with an explicit stack of its own:
 * a chain of any length uses no native stack.  The order of visiting is
 * depth-first along successors, alternatives after.
 */
void collect_pattern_elements(struct b_pelem *e, struct b_pelem **array);

/* The head of a fresh copy of the graph of the pattern *pat (tended by
   the caller, since the copy allocates); end_of_pattern for the empty
   graph; null with 307 pending.  A null head ends the program (162). */
struct b_pelem *copy_pattern(dptr head);
struct b_pelem *copy_pattern_element(struct b_pelem *e);
void set_successor(struct b_pelem *head, struct b_pelem *s);
struct b_pelem *concat_patterns(struct b_pelem *l, struct b_pelem *r, word increment);
/* Null with 307 pending when the new element cannot be made; l and r are
   held tended meanwhile. */
struct b_pelem *alternate_patterns(struct b_pelem *l, struct b_pelem *r);
struct b_pattern *make_breakx(struct b_pelem *b);
struct b_pelem *make_arbno(struct b_pelem *p);

/* Reusable index arrays: zeroed, outside the regions, freed by the
   destructor on every path. */
struct PatIndexArray {
    struct b_pelem **a = nullptr;
    explicit PatIndexArray(word n);
    ~PatIndexArray();
    PatIndexArray(const PatIndexArray &) = delete;
    PatIndexArray &operator=(const PatIndexArray &) = delete;
    struct b_pelem *&operator[](word i) { return a[i]; }
};

/* ----------------------------------------------------------- conversion */

int cnv_pattern_0(dptr s, dptr d);
int cnv_pattern_1(dptr s, dptr d);
int cnv_pattern(dptr s, dptr d);   /* through the routine table */

/* The concatenation of two values, either of them a pattern: -7 with the
   new pattern in *result, or -8 with the error raised (127 with the
   operand that does not convert) and &error converting it. */
int pattern_cat(dptr x, dptr y, dptr result);

/* ----------------------------------------------------------- resolution */

/*
 * The head of the copy of the pattern *pat (tended by the caller) whose
 * names are bound to the current procedure activation, from that
 * activation's cache or made and cached now; null with an error pending.
 */
struct b_pelem *resolve_pattern(dptr pat);
/* The resolved form of an unevaluated call list: -7, or -8 with an error
   pending. */
int build_uneval_args(dptr l, dptr result);
/* Run an unevaluated call (resolved or not) or method call: true with the
   result in *out; false when it failed or met an error (left pending). */
bool eval_pattern_call(dptr l, dptr out);
bool eval_pattern_method_call(dptr l, dptr out);
/* The position of the "__m" field of a record's type or parameter of a
   procedure, or -1; anything else ends the program (107). */
int find_object_methods(dptr v);

/* -------------------------------------------------------------- matcher */

/* Routine-table slot pattern_match: the plain matcher and its twin that
   reports every step to the monitor. */
int internal_match_0(char *subject, int len, word stck_size, dptr pattern, struct b_pelem *head, int *start,
                     int *stop, int pos, int anchored);
int internal_match_1(char *subject, int len, word stck_size, dptr pattern, struct b_pelem *head, int *start,
                     int *stop, int pos, int anchored);
/* =p in scanning, for a pattern p in argv[1]: the tab-match operator's
   answer. */
int tabmat_pattern(dptr argv);
/* The tab-match operator resumed, for a string or a pattern alike: &pos
   goes back to oldpos (error 205 when the subject has since become too
   short for it), so that backtracking undoes the match; always fails. */
int tabmat_restore(word oldpos);

/* -------------------------------------------------------------- images */

/* "pattern_%ld(%ld) = " and the image of the graph: -7, or -8 with error
   166 (or the region's error) pending. */
int pattern_value_image(dptr pat, dptr result);
/*
 * The image of the pattern *pat with element `mark` bracketed, into
 * `out`: -7, or -8 when the graph is malformed.  May allocate (names of
 * variables); *pat must be tended.
 */
int pattern_image(dptr pat, word mark, std::string &out);
/* The image of an unevaluated argument as the matcher's events show it:
   -7 with a new string in *result, or -8. */
int arg_image(dptr param, word code, int kind, dptr result);
/* The 28 fixed texts of pattern images. */
const descrip &patimg_entry(int i);
word common_element_index(struct b_pelem *p, struct b_pelem *q);


#endif
