/*
 * Type vectors (typevec.h).  Every operation builds its result in one
 * scratch record and offers it to the intern table; only when the table
 * keeps it is a fresh scratch record taken.  Storage comes from pools of
 * fixed-size chunks, freed together when type inference starts again, so
 * that a restart after the cut-off gives back the first attempt's memory
 * and no chunk grows with the square of the bit count.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "compiler/options.h"
#include "compiler/typevec.h"

namespace qc {

// Bit vectors for types are stored once per distinct content, and a tv_slot is just a pointer to
// such a shared vector. An operation copies the vector into the scratch record, edits the copy,
// recomputes its first nonzero word, passes it through the hash table and points the slot at the
// result. Vectors therefore never change once in use, which lets unions, clears and single-bit
// changes remember their last results. tv_init must run before anything else, and tv_set_runs
// before a call that names a type by index. tv_release ends the life of every slot and vector at
// once.
std::uint64_t tv_changes = 0;

namespace {

constexpr std::size_t ChunkBytes = 64 * 1024;
// Must stay a power of two, because cache_slot reduces its hash with CacheSize - 1 as a mask.
constexpr unsigned CacheSize = 65536;
// Growth stops here; beyond it the chains only get longer.
constexpr long MaxBuckets = 1L << 24;

// Exits on failure, so callers use the result untested. A request for zero bytes becomes one byte,
// so a null answer can only mean that memory ran out.
void *checked_calloc(std::size_t n)
{
    void *p = std::calloc(1, n == 0 ? 1 : n);
    if (p == nullptr) {
        std::fprintf(stderr, "alloc(%d): out of memory\n", int(n));
        std::exit(1);
    }
    return p;
}

/* Slots of one size handed out from the last to the first of a zeroed
   chunk; a fresh chunk when one is used up. */
struct pool {
    std::size_t slot = 0, per_chunk = 0, left = 0;
    char *chunk = nullptr;
    std::vector<void *> chunks;

    void setup(std::size_t size)
    {
        slot = size;
        // A slot larger than a chunk gets a chunk to itself. With 40-byte slots a chunk holds
        // 65536 / 40 = 1638 of them.
        per_chunk = ChunkBytes / size > 0 ? ChunkBytes / size : 1;
        left = 0;
    }
    void *take()
    {
        if (left == 0) {
            chunk = static_cast<char *>(checked_calloc(per_chunk * slot));
            chunks.push_back(chunk);
            left = per_chunk;
        }
        return chunk + --left * slot;
    }
    // Slots are not given back one by one; everything taken from the pool becomes invalid here.
    void release()
    {
        for (void *c : chunks)
            std::free(c);
        chunks.clear();
        left = 0;
        chunk = nullptr;
    }
};

// One remembered single-bit change. The direction need not be stored: change_bit is called only
// when the bit really flips, so vector and bit together settle the result.
struct cache_entry {
    const type_vec *vec;
    int bit;
    type_vec *result;
};

struct state {
    bool inference_on = true;
    int fc_bits = 0, total_bits = 0, nwords = 0, fc_words = 0;
    // The first-class bits within the last word that holds any, used to keep variable bits out of
    // tv_union_types.
    std::uint32_t last_mask = 0;
    long buckets = 0;
    std::uint32_t hash_mask = 0, hash_upper = 0;
    int hash_shift = 0, hash_rounds = 0;
    type_vec **table = nullptr;
    long count = 0;
    pool handles, records, arrays;
    cache_entry *cache = nullptr;
    // Shared by all calls of tv_range_bits, so each call overwrites the list the previous one
    // returned; a caller that makes further queries while walking it must copy it first.
    int *range_buf = nullptr;
    // These stand outside the hash table. An interned vector with the same bits is a different
    // record, so comparing pointers with them is a shortcut and not a test of content.
    type_vec *empty = nullptr, *universal = nullptr, *start = nullptr;
    type_vec *scratch = nullptr;
    int universal_calls = 0;
    std::vector<tv_run> runs;
    int variable_end = 0;
} S;

// Word i counts i times, word 0 once. The words 5, 0, 3 give 5 + 0 + 2 * 3 = 11. Words 0 and 1
// weigh the same, so different vectors can share a checksum and intern must still compare the
// words.
inline std::uint32_t weighted(int i, std::uint32_t w)
{
    return i == 0 ? w : std::uint32_t(std::uint32_t(i) * w);
}

std::size_t vec_bytes()
{
    return std::size_t(S.nwords) * 4;
}

type_vec *new_record()
{
    type_vec *v = static_cast<type_vec *>(S.records.take());
    v->words = static_cast<std::uint32_t *>(S.arrays.take());
    return v;
}

// The bucket count must be a power of two above 1: the mask relies on it, and a shift of 0 would
// divide by zero. 256 buckets give mask 0xFF, shift 8 and 32 / 8 + 1 = 5 rounds.
void set_hash_sizes(long buckets)
{
    S.buckets = buckets;
    S.hash_mask = std::uint32_t(buckets - 1);
    S.hash_upper = ~S.hash_mask;
    S.hash_shift = 0;
    while ((1L << S.hash_shift) < buckets)
        S.hash_shift++;
    S.hash_rounds = 32 / S.hash_shift + 1;
}

// Folds higher parts of the product onto the low bits. With 256 buckets the lowest byte is xored
// with the next five. The result depends on the current table size, so it is valid only until the
// table grows.
std::uint32_t bucket_of(std::uint64_t checksum)
{
    std::uint64_t h = checksum * 0x20C49BA5E353F7CFull;
    std::uint32_t b = std::uint32_t(h) & S.hash_mask;
    for (int i = 0; i < S.hash_rounds; i++) {
        h >>= S.hash_shift;
        b ^= std::uint32_t(h);
    }
    return b & S.hash_mask;
}

/* Chains ascend by (first nonzero, its word), both unsigned. */
bool key_less(const type_vec *a, const type_vec *b)
{
    // The all-zero vector has index 0 and word 0 and so sorts before all others.
    if (a->first_nonzero != b->first_nonzero)
        return unsigned(a->first_nonzero) < unsigned(b->first_nonzero);
    return a->words[a->first_nonzero] < b->words[b->first_nonzero];
}

// Equality of the sort key only; vectors that agree here may differ in later words.
bool key_equal(const type_vec *a, const type_vec *b)
{
    return a->first_nonzero == b->first_nonzero && a->words[a->first_nonzero] == b->words[b->first_nonzero];
}

void insert_ordered(type_vec **head, type_vec *v)
{
    type_vec **at = head;
    while (*at != nullptr && key_less(*at, v))
        at = &(*at)->chain;
    v->chain = *at;
    *at = v;
}

// Doubles the table by relinking the records themselves. Their addresses stay the same, so slots,
// remembered unions and cache entries remain valid.
void grow_table()
{
    long old = S.buckets;
    type_vec **old_table = S.table;
    set_hash_sizes(old * 2);
    S.table = static_cast<type_vec **>(checked_calloc(std::size_t(S.buckets) * sizeof(type_vec *)));
    S.count = 0;
    for (long i = 0; i < old; i++) {
        type_vec *v = old_table[i];
        while (v != nullptr) {
            // Fetched first because insert_ordered overwrites the chain link.
            type_vec *next = v->chain;
            insert_ordered(&S.table[bucket_of(v->checksum)], v);
            S.count++;
            v = next;
        }
    }
    std::free(old_table);
}

int first_nonzero(const std::uint32_t *w)
{
    for (int i = 0; i < S.nwords; i++)
        if (w[i] != 0)
            return i;
    // An all-zero vector also answers 0; index 0 together with a zero word 0 is how tv_is_empty
    // recognizes it.
    return 0;
}

/* The scratch record (checksum and first nonzero complete) as a vector of
   the table: an equal one already there, or the scratch record itself. */
type_vec *intern()
{
    type_vec *s = S.scratch;
    // Growing has to come before the bucket is chosen, since it changes the mask and moves the
    // chains.
    if (S.count > S.buckets && S.buckets < MaxBuckets)
        grow_table();
    type_vec **at = &S.table[bucket_of(s->checksum)];
    while (*at != nullptr) {
        type_vec *e = *at;
        if (key_equal(e, s)) {
            if (e->checksum == s->checksum && std::memcmp(e->words, s->words, vec_bytes()) == 0)
                return e;
        } else if (key_less(s, e)) {
            // The chain is sorted, so no equal vector can follow, and this is also the place where
            // the new one belongs.
            break;
        }
        at = &e->chain;
    }
    s->chain = *at;
    *at = s;
    S.count++;
    // The old scratch record now belongs to the table and must not be written again. When an equal
    // vector was found instead, the scratch record is simply reused by the next operation.
    S.scratch = new_record();
    return s;
}

/* The scratch record as a copy of v. */
type_vec *scratch_copy(const type_vec *v)
{
    type_vec *s = S.scratch;
    std::uint32_t *w = s->words;
    // Wipes the chain link and remembered results left from earlier use; those of v are not copied
    // either, as they hold only for v's bits. The words pointer is saved beforehand because this
    // would erase it.
    std::memset(s, 0, sizeof *s);
    s->words = w;
    std::memcpy(w, v->words, vec_bytes());
    s->checksum = v->checksum;
    s->first_nonzero = v->first_nonzero;
    return s;
}

/* Replace word i of the scratch record, keeping its checksum. */
inline bool scratch_set_word(type_vec *s, int i, std::uint32_t nw)
{
    std::uint32_t old = s->words[i];
    if (old == nw)
        return false;
    // Only the difference is applied, without summing all words again: changing word 2 from 1 to 5
    // takes off 2 and adds 10. The first nonzero index is not kept up here, so callers recompute
    // it before intern.
    s->checksum = s->checksum - weighted(i, old) + weighted(i, nw);
    s->words[i] = nw;
    return true;
}

// Fills whole words, so with all ones the bits past the last real type bit are set too; queries
// have to cut those off themselves.
type_vec *distinguished(std::uint32_t fill)
{
    type_vec *v = new_record();
    for (int i = 0; i < S.nwords; i++) {
        v->words[i] = fill;
        v->checksum += weighted(i, fill);
    }
    v->first_nonzero = first_nonzero(v->words);
    return v;
}

// Rounds up to whole words: 0 gives 0, 1 and 32 give 1, 33 gives 2.
inline int words_of_bound(int bound)
{
    return bound <= 0 ? 0 : (bound - 1) / 32 + 1;
}

inline bool bit_of(const type_vec *v, int b)
{
    return (v->words[b / 32] >> (b % 32)) & 1;
}

// Each pair of vector and bit has a single possible slot; pairs that collide overwrite each other,
// which costs a recomputation but never a wrong answer, as both parts are checked.
cache_entry &cache_slot(const type_vec *v, int b)
{
    std::uint32_t i = (std::uint32_t(b) * 31153u) ^ std::uint32_t(reinterpret_cast<std::uintptr_t>(v) >> 4);
    return S.cache[i & (CacheSize - 1)];
}

// The bit must differ from the state asked for, which tv_set_bit and tv_clear_bit check first;
// otherwise the cache could return the result of the opposite change.
void change_bit(tv_slot *h, int b, bool on)
{
    type_vec *v = *h;
    cache_entry &c = cache_slot(v, b);
    if (c.vec == v && c.bit == b) {
        *h = c.result;
        return;
    }
    type_vec *s = scratch_copy(v);
    std::uint32_t m = std::uint32_t(1) << (b % 32);
    scratch_set_word(s, b / 32, on ? s->words[b / 32] | m : s->words[b / 32] & ~m);
    s->first_nonzero = first_nonzero(s->words);
    type_vec *r = intern();
    c.vec = v;
    c.bit = b;
    c.result = r;
    *h = r;
}

/* The bits [a, b) of a type index (or -3). */
bool run_of(int type, int *a, int *b)
{
    // Type -3 means all variables: everything from the end of the first-class bits up to
    // variable_end.
    if (type == -3) {
        *a = S.fc_bits;
        *b = S.variable_end;
        return true;
    }
    if (type < 0 || type >= int(S.runs.size()))
        return false;
    *a = S.runs[std::size_t(type)].first;
    *b = *a + S.runs[std::size_t(type)].count;
    return true;
}

/* Mask of the bits [lo, hi) within word i. */
inline std::uint32_t word_mask(int i, int lo, int hi)
{
    // For the range [5, 40), word 0 gives bits 5 to 31 (0xFFFFFFE0) and word 1 bits 0 to 7 (0xFF).
    int from = lo > i * 32 ? lo - i * 32 : 0;
    int to = hi < (i + 1) * 32 ? hi - i * 32 : 32;
    if (from >= to)
        return 0;
    // A shift by 32 is undefined, so a range reaching the end of the word is handled apart.
    std::uint32_t upper = to == 32 ? ~std::uint32_t(0) : (std::uint32_t(1) << to) - 1;
    return upper & ~((std::uint32_t(1) << from) - 1);
}

bool any_in(const type_vec *v, int lo, int hi)
{
    for (int i = lo / 32; i < S.nwords && i * 32 < hi; i++)
        if (v->words[i] & word_mask(i, lo, hi))
            return true;
    return false;
}

}  // namespace

// Clearing the pointers makes a repeated call harmless, and tv_init relies on that by calling this
// first.
void tv_release()
{
    S.handles.release();
    S.records.release();
    S.arrays.release();
    std::free(S.table);
    std::free(S.cache);
    std::free(S.range_buf);
    S.table = nullptr;
    S.cache = nullptr;
    S.range_buf = nullptr;
    S.empty = S.universal = S.start = S.scratch = nullptr;
    S.count = 0;
}

void tv_init(bool inference_on, int first_class_bits, int total_bits)
{
    tv_release();
    S.inference_on = inference_on;
    S.fc_bits = first_class_bits;
    S.total_bits = total_bits;
    S.nwords = words_of_bound(total_bits);
    // At least one word must exist, since tv_is_empty reads word 0 unconditionally.
    if (S.nwords == 0)
        S.nwords = 1;
    S.fc_words = words_of_bound(first_class_bits);
    // With 70 first-class bits there are three words, and the last keeps 70 % 32 = 6 bits, mask
    // 0x3F.
    S.last_mask = first_class_bits % 32 == 0 ? ~std::uint32_t(0) : (std::uint32_t(1) << (first_class_bits % 32)) - 1;
    long buckets = 256;
    // Starts with at least eight buckets per type bit: 1000 bits need 8000, giving 8192.
    while (buckets < 8L * total_bits)
        buckets *= 2;
    set_hash_sizes(buckets);
    if (verbosity >= 4) {
        std::fprintf(stderr, "tv-init: nrttyp: %d n-tvtbl-bkts: %d\n", total_bits, int(S.buckets));
        std::printf("tv-init: hash-mask: %08x hash-upper: %08x hash-shifts: %d hash-upper-shift: %d\n", S.hash_mask,
                    S.hash_upper, S.hash_rounds, S.hash_shift);
    }
    S.table = static_cast<type_vec **>(checked_calloc(std::size_t(S.buckets) * sizeof(type_vec *)));
    S.handles.setup(sizeof(tv_slot));
    S.records.setup(sizeof(type_vec));
    S.arrays.setup(vec_bytes());
    if (verbosity >= 4) {
        std::printf("n-tvs-per-pool: %d n-ents-per-pool: %d n-vects-per-pool: %d n-auras-per-pool: %d\n",
                    int(S.handles.per_chunk), int(S.records.per_chunk), int(S.arrays.per_chunk),
                    int(S.arrays.per_chunk));
        std::printf("n-rttyp-bits: %d n-rttyp-vords: %d\nn-vect-bytes: %d sizeof-vord: %d\n", total_bits, S.nwords,
                    int(vec_bytes()), 4);
    }
    S.cache = static_cast<cache_entry *>(checked_calloc(CacheSize * sizeof(cache_entry)));
    S.range_buf = static_cast<int *>(checked_calloc(std::size_t(total_bits > 0 ? total_bits : 1) * sizeof(int)));
    // The pools must be set up by now, as these records come from them.
    S.empty = distinguished(0);
    S.universal = distinguished(~std::uint32_t(0));
    S.start = inference_on ? S.empty : distinguished(~std::uint32_t(0));
    S.scratch = new_record();
    S.universal_calls = 0;
    if (verbosity >= 4)
        std::printf("tv-init: nrttyp: %d nints(nrttyp): %d\n", total_bits, S.nwords);
}

void tv_set_runs(const tv_run *runs, int nruns, int variable_end)
{
    S.runs.assign(runs, runs + nruns);
    S.variable_end = variable_end;
}

tv_slot *tv_new()
{
    tv_slot *h = static_cast<tv_slot *>(S.handles.take());
    *h = S.start;
    return h;
}

tv_slot *tv_new_universal()
{
    // Only one universal slot may be requested after each tv_init; a second request ends the
    // compiler.
    if (++S.universal_calls > 1) {
        std::fprintf(stderr, "Internal compiler error: tv-alc-set: ncalls: %d.\n", S.universal_calls);
        std::exit(-23);
    }
    tv_slot *h = static_cast<tv_slot *>(S.handles.take());
    *h = S.universal;
    return h;
}

void tv_empty(tv_slot *h)
{
    *h = S.empty;
}

void tv_set_bit(tv_slot *h, int bit)
{
    // The bit test also guarantees the real flip that change_bit needs.
    if (*h == S.universal || bit_of(*h, bit))
        return;
    change_bit(h, bit, true);
}

void tv_clear_bit(tv_slot *h, int bit)
{
    if (!bit_of(*h, bit))
        return;
    change_bit(h, bit, false);
}

void tv_set_range(tv_slot *h, int type)
{
    // -2 adds nothing; -1 below stands for all first-class bits.
    if (type == -2 || *h == S.universal)
        return;
    int a, b;
    if (type == -1) {
        a = 0;
        b = S.fc_bits;
    } else if (!run_of(type, &a, &b)) {
        return;
    }
    const type_vec *v = *h;
    // Skips leading bits already present, so a range that is fully set costs no interning. For
    // [10, 14) with 10 and 11 set, only 12 and 13 remain to be added.
    while (a < b && bit_of(v, a))
        a++;
    if (a >= b)
        return;
    type_vec *s = scratch_copy(v);
    for (int i = a / 32; i < S.nwords && i * 32 < b; i++)
        scratch_set_word(s, i, s->words[i] | word_mask(i, a, b));
    s->first_nonzero = first_nonzero(s->words);
    *h = intern();
}

void tv_clear_below(tv_slot *h, int bound)
{
    int w = words_of_bound(bound);
    if (w >= S.nwords) {
        *h = S.start;
        return;
    }
    type_vec *v = *h;
    // Each vector remembers its last clear, which stays right because neither vector can change.
    if (v->clear_result != nullptr && v->clear_words == w) {
        *h = v->clear_result;
        return;
    }
    if (std::memcmp(v->words, S.start->words, std::size_t(w) * 4) == 0)
        return;
    type_vec *s = scratch_copy(v);
    for (int i = 0; i < w; i++)
        scratch_set_word(s, i, 0);
    s->first_nonzero = first_nonzero(s->words);
    type_vec *r = intern();
    v->clear_result = r;
    v->clear_words = w;
    *h = r;
}

unsigned tv_union_words(tv_slot *p, tv_slot *q, int n)
{
    type_vec *pv = *p, *qv = *q;
    // The result depends only on the two vectors and the word count, so a repeat of the last union
    // is answered at once, with the same change count as before.
    if (pv->union_operand == qv && pv->union_words == n) {
        *p = pv->union_result;
        return pv->union_changes;
    }
    // Recorded first as a union that adds nothing, so the early return below leaves a correct
    // entry; a real change then replaces result and count.
    pv->union_operand = qv;
    pv->union_result = pv;
    pv->union_words = n;
    pv->union_changes = 0;
    if (n > S.nwords)
        n = S.nwords;
    int i = 0;
    // Skips words where q has no bit that p lacks.
    while (i < n && (qv->words[i] & ~pv->words[i]) == 0)
        i++;
    if (i == n)
        return 0;
    type_vec *s = scratch_copy(pv);
    unsigned changes = 0;
    for (; i < n; i++)
        if (scratch_set_word(s, i, s->words[i] | qv->words[i]))
            changes++;
    s->first_nonzero = first_nonzero(s->words);
    type_vec *r = intern();
    pv->union_result = r;
    pv->union_changes = changes;
    *p = r;
    return changes;
}

void tv_union(tv_slot *p, tv_slot *q, int bound)
{
    if (*p == *q || *q == S.start || *q == S.empty)
        return;
    if (*p == S.empty || *p == S.start) {
        *p = *q;
        return;
    }
    tv_union_words(p, q, words_of_bound(bound));
}

unsigned tv_union_count(tv_slot *p, tv_slot *q, int bound)
{
    if (*p == *q || *q == S.start || *q == S.empty)
        return 0;
    // An empty p gets no shortcut here, unlike in tv_union, because the changed words have to be
    // counted. The count is of words and not of bits.
    unsigned n = tv_union_words(p, q, words_of_bound(bound));
    tv_changes += n;
    return n;
}

unsigned tv_union_types(tv_slot *p, tv_slot *q)
{
    const type_vec *pv = *p, *qv = *q;
    int last = S.fc_words - 1;
    // Without first-class bits there is no last word to mask, and nothing to add.
    if (last < 0 || std::memcmp(pv->words, qv->words, std::size_t(S.fc_words) * 4) == 0)
        return 0;
    type_vec *s = scratch_copy(pv);
    unsigned changes = 0;
    for (int i = 0; i < last; i++)
        if (scratch_set_word(s, i, s->words[i] | qv->words[i]))
            changes++;
    // The last word may also hold variable bits of q, which the mask leaves out. With 70
    // first-class bits only the low 6 bits of word 2 are taken.
    if (scratch_set_word(s, last, s->words[last] | (qv->words[last] & S.last_mask)))
        changes++;
    /* Nothing new: the vector stays, as interning would only find it (or
       copy a distinguished one). */
    if (changes == 0)
        return 0;
    s->first_nonzero = first_nonzero(s->words);
    *p = intern();
    return changes;
}

void tv_union_range(tv_slot **a, tv_slot **b, int first, int last)
{
    // Both ends are included, and the change counts are dropped without reaching tv_changes.
    for (int i = first; i <= last; i++)
        tv_union_words(a[i], b[i], S.fc_words);
}

void tv_intersect(tv_slot *p, tv_slot *q, int nwords)
{
    const type_vec *qv = *q;
    type_vec *s = scratch_copy(*p);
    if (nwords > S.nwords)
        nwords = S.nwords;
    // Words from nwords on keep p's bits; passing tv_nwords() intersects the whole vector.
    for (int i = 0; i < nwords; i++)
        scratch_set_word(s, i, s->words[i] & qv->words[i]);
    s->first_nonzero = first_nonzero(s->words);
    *p = intern();
}

std::uint32_t tv_word(const tv_slot *h, int index)
{
    return (*h)->words[index];
}

bool tv_is_empty(const tv_slot *h)
{
    const type_vec *v = *h;
    // Looks at content, since an interned all-zero vector is not the same record as S.empty.
    return v->first_nonzero == 0 && v->words[0] == 0;
}

bool tv_has_type(tv_slot *h, int type, bool clear)
{
    int a, b;
    if (!run_of(type, &a, &b) || !any_in(*h, a, b))
        return false;
    // Takes the type's bits out of this slot only; other slots sharing the old vector keep them.
    if (clear) {
        type_vec *s = scratch_copy(*h);
        for (int i = a / 32; i < S.nwords && i * 32 < b; i++)
            scratch_set_word(s, i, s->words[i] & ~word_mask(i, a, b));
        s->first_nonzero = first_nonzero(s->words);
        *h = intern();
    }
    return true;
}

bool tv_outside_range(const tv_slot *h, int type)
{
    int a, b;
    if (!run_of(type, &a, &b))
        return false;
    // Stops at variable_end, so the filler bits of an all-ones vector do not count as being
    // outside.
    return any_in(*h, 0, a) || any_in(*h, b, S.variable_end);
}

/* The buffer holds one entry per bit, so a query over the whole range of
   a full vector fits exactly: only more than that is an internal error. */
int tv_range_bits(const tv_slot *h, int from, int to, const int **bits)
{
    *bits = S.range_buf;
    // Keeps filler bits past the last type bit out of the answer.
    if (to >= S.total_bits)
        to = S.total_bits - 1;
    if (from < 0)
        from = 0;
    int n = 0;
    const type_vec *v = *h;
    for (int b = from; b <= to;) {
        std::uint32_t w = v->words[b / 32] >> (b % 32);
        // No set bit is left in this word from b on, so the scan jumps to the next: from 40 to 64.
        if (w == 0) {
            b = (b / 32 + 1) * 32;
            continue;
        }
        if (w & 1) {
            if (n >= S.total_bits) {
                std::printf("tv-rng-get: max (%d) exceeded\n", S.total_bits);
                std::exit(-1);
            }
            S.range_buf[n++] = b;
        }
        b++;
    }
    return n;
}

const type_vec *tv_empty_vec()
{
    return S.empty;
}

const type_vec *tv_universal_vec()
{
    return S.universal;
}

const type_vec *tv_start_vec()
{
    return S.start;
}

long tv_interned()
{
    // Counts table entries only, without the distinguished vectors and the scratch record.
    return S.count;
}

long tv_buckets()
{
    return S.buckets;
}

int tv_nwords()
{
    return S.nwords;
}

}  // namespace qc
