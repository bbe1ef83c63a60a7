/*
 * The typed allocators: refusal of impossible sizes, the fields the
 * collector traces, tending across a collection, co-expression blocks and
 * message queues, and the event-reporting twins.
 */
#include <cstdint>
#include <functional>
#include <string>

#include "runtime/threads.h"
#include "runtime/gc.h"
#include "runtime/monitor.h"
#include "runtime/lists.h"
#include "store_support.h"

using Alloc = StoreTest;

// This constructor block is static, so it lies outside the block region, and several tests share
// it. alcrecd takes each record's serial number from the constructor's fstatic and advances it. A
// test that expects exact record numbers must therefore work on its own copy, as SerialNumbers
// does.
static b_proc record_constructor = {T_Proc, 72, {nullptr}, 2, -2, -1, 1, {0, {0}}, {{0, {0}}}};

/* Impossible sizes leave the error of the region pending (306 strings, 307
   blocks) and answer null before anything is allocated. */
TEST_F(Alloc, ImpossibleSizesLeaveTheRegionError)
{
    // The huge counts are picked so that a careless size computation wraps to something small.
    // With a hash block of 16 + 8n bytes, n = Huge / 4 = 2^61 - 1 gives 2^64 + 8, which wraps to
    // 8. With a record of 48 + 16n bytes, n = Huge / 8 = 2^60 - 1 wraps to 32. The range check has
    // to come before the multiplication.
    const word Huge = INT64_MAX;
    // Each call is wrapped in a std::function returning void *, so allocators with different
    // result types fit one table and none of them runs before the loop has noted the state of the
    // regions.
    struct Case {
        const char *what;
        std::function<void *()> call;
        int err;
    } cases[] = {
        {"alcstr -1", [] { return (void *)alcstr(nullptr, -1); }, 306},
        {"alcstr huge", [&] { return (void *)alcstr("x", Huge); }, 306},
        {"reserve strings -5", [] { return (void *)reserve(Strings, -5); }, 306},
        {"reserve blocks -5", [] { return (void *)reserve(Blocks, -5); }, 307},
        {"reserve blocks huge", [&] { return (void *)reserve(Blocks, Huge - 10); }, 307},
        {"alclargeint -1", [] { return (void *)alclargeint(-1); }, 307},
        {"alclargeint huge", [&] { return (void *)alclargeint(Huge / 2); }, 307},
        {"alchashblock -1", [] { return (void *)alchashblock(-1); }, 307},
        {"alchashblock huge", [&] { return (void *)alchashblock(Huge / 4); }, 307},
        {"alclist slots -1", [] { return (void *)alclist(0, -1); }, 307},
        {"alclist too many", [] { return (void *)alclist(0, MaxListSlots + 1); }, 307},
        {"alclist size > slots", [] { return (void *)alclist(5, 2); }, 307},
        {"alclist_uninit -1", [] { return (void *)alclist_uninit(0, -1); }, 307},
        {"alclstb too many", [] { return (void *)alclstb(MaxListSlots + 1, 0, 0); }, 307},
        {"alcrecd -1", [] { return (void *)alcrecd(-1, (union block *)&record_constructor); }, 307},
        {"alcrecd huge", [&] { return (void *)alcrecd(Huge / 8, (union block *)&record_constructor); }, 307},
        {"alcrefresh args -1", [] { return (void *)alcrefresh(nullptr, -1, 0); }, 307},
        {"alcrefresh locals -1", [] { return (void *)alcrefresh(nullptr, 0, -1); }, 307},
        {"alcrefresh sum overflows", [&] { return (void *)alcrefresh(nullptr, Huge, Huge); }, 307},
        {"alcintarray -1", [] { return (void *)alcintarray(-1); }, 307},
        {"alcrealarray too many", [] { return (void *)alcrealarray(MaxListSlots + 1); }, 307},
        {"alchash bad type", [] { return (void *)alchash(T_List); }, 307},
    };
    for (auto &c : cases) {
        // Without this, the error number left by the previous case could satisfy the check for the
        // current one.
        clear_pending();
        // Both free pointers are noted for every case. A block request must not disturb the string
        // region either, and a request that failed after claiming space would show up as a moved
        // pointer.
        char *sfree = T->stringregion->free, *bfree = T->blockregion->free;
        EXPECT_EQ(c.call(), nullptr) << c.what;
        EXPECT_EQ(T->pend_errnum, c.err) << c.what;
        EXPECT_EQ(T->pend_hasval, 0) << c.what;
        EXPECT_EQ(T->stringregion->free, sfree) << c.what;
        EXPECT_EQ(T->blockregion->free, bfree) << c.what;
    }
    EXPECT_EQ(P->collstr + P->collblk, 0) << "no collection for a request that cannot be met";
}

/*
 * Every field the collector traces holds a valid value on return, even in
 * a region full of garbage: descriptors &null unless given, pointers 0.
 */
TEST_F(Alloc, TracedFieldsStartValid)
{
    // Fresh memory may happen to be zero, and a field the allocator forgot would then look
    // initialised. The fill covers the region from its base, so it has to run before the first
    // allocation or it would destroy that block.
    memset(T->blockregion->base, 0xA5, size_t(T->blockregion->size));

    b_list *l = alclist(2, 4);
    ASSERT_NE(l, nullptr);
    b_lelem *e = &l->listhead->lelem;
    EXPECT_EQ(l->size, 2);
    // A new list has one element block, which is both head and tail.
    EXPECT_EQ(l->listhead, l->listtail);
    // The fields are ORed together, so the result is 0 just when each of them is 0. The same trick
    // is used for the other block kinds below.
    EXPECT_EQ(l->flags | l->mutexid | l->max | l->full | l->empty | l->cvfull | l->cvempty, 0);
    // An element block is a 56-byte header plus 16 bytes per slot, here 120 bytes for 4 slots.
    EXPECT_EQ(e->blksize, 56 + 16 * 4);
    EXPECT_EQ(e->nslots, 4);
    EXPECT_EQ(e->first, 0);
    EXPECT_EQ(e->nused, 2);
    // The loop covers the two slots counted in nused as well as the two spare ones, since a
    // collection can come before the caller has stored its elements.
    for (int i = 0; i < 4; i++)
        EXPECT_TRUE(is_null(e->lslots[i])) << "alclist slot " << i;

    /* The caller fills the first slots of an uninitialised list itself, but
       may collect while doing so. */
    b_list *u = alclist_uninit(3, 3);
    ASSERT_NE(u, nullptr);
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(is_null(u->listhead->lelem.lslots[i])) << "uninit slot " << i;

    // The arguments are slots, first and used. The block comes back unlinked, and joining it to a
    // list is left to the caller.
    b_lelem *x = alclstb(3, 1, 2);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->listprev, nullptr);
    EXPECT_EQ(x->listnext, nullptr);
    EXPECT_EQ(x->first, 1);
    EXPECT_EQ(x->nused, 2);
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(is_null(x->lslots[i]));

    b_table *t = &alchash(T_Table)->table;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->title, T_Table);
    EXPECT_TRUE(is_null(t->defvalue));
    for (int i = 0; i < HSegs; i++)
        EXPECT_EQ(t->hdir[i], nullptr);
    EXPECT_EQ(t->size | t->flags | t->mask | t->mutexid, 0);
    b_set *s = &alchash(T_Set)->set;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->title, T_Set);
    // The set starts exactly where the table ends, which shows that a table takes sizeof(b_table)
    // bytes and no more. This holds just as long as nothing is allocated between the two calls.
    EXPECT_EQ(reinterpret_cast<char *>(s) - reinterpret_cast<char *>(t), word(sizeof(b_table)));
    for (int i = 0; i < HSegs; i++)
        EXPECT_EQ(s->hdir[i], nullptr);

    b_slots *h = alchashblock(5);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->blksize, 16 + 8 * 5);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(h->hslots[i], nullptr);

    b_telem *te = alctableelem();
    ASSERT_NE(te, nullptr);
    EXPECT_EQ(te->clink, nullptr);
    EXPECT_TRUE(is_null(te->tref));
    EXPECT_TRUE(is_null(te->tval));

    b_record *r = alcrecd(3, reinterpret_cast<union block *>(&record_constructor));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->blksize, 48 + 16 * 3);
    EXPECT_EQ(r->recdesc, reinterpret_cast<union block *>(&record_constructor));
    EXPECT_EQ(r->flags | r->mutexid, 0);
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(is_null(r->fields[i]));

    // The address 0x1234 is made up and is merely stored, not followed. Arguments and locals share
    // one array of descriptors, so 2 + 3 gives 5 elements and a size of 120 + 16 * 5 = 200, while
    // nlocals counts the locals alone.
    b_refresh *rf = alcrefresh(reinterpret_cast<char *>(0x1234), 2, 3);
    ASSERT_NE(rf, nullptr);
    EXPECT_EQ(rf->blksize, 120 + 16 * 5);
    EXPECT_EQ(rf->nlocals, 3);
    EXPECT_EQ(rf->ep, 0x1234);
    for (int i = 0; i < 5; i++)
        EXPECT_TRUE(is_null(rf->elems[i]));

    b_pattern *pat = alcpattern(7);
    ASSERT_NE(pat, nullptr);
    EXPECT_EQ(pat->stck_size, 7);
    EXPECT_EQ(pat->pe, nullptr);
    // The second argument ends up in extra, and index starts at 0 whatever is passed.
    b_pelem *pe = alcpatternelem(192, 99);
    ASSERT_NE(pe, nullptr);
    EXPECT_EQ(pe->pcode, 192);
    EXPECT_EQ(pe->pthen, nullptr);
    EXPECT_EQ(pe->index, 0);
    EXPECT_EQ(pe->extra, 99);
    EXPECT_TRUE(is_null(pe->parameter));

    /* Packed arrays: room for one element even when empty. */
    b_intarray *ia = alcintarray(0);
    ASSERT_NE(ia, nullptr);
    // The header takes 32 bytes and each element 8. Length 0 is sized like length 1, giving 40,
    // and the real array of 3 below gives 32 + 24 = 56.
    EXPECT_EQ(ia->blksize, 40);
    EXPECT_EQ(ia->listp, nullptr);
    EXPECT_EQ(ia->dims, nullptr);
    b_realarray *ra = alcrealarray(3);
    ASSERT_NE(ra, nullptr);
    EXPECT_EQ(ra->title, T_Realarray);
    EXPECT_EQ(ra->blksize, 56);
    // The header and the packed array are linked both ways: listhead leads to the array and the
    // array's listp leads back. The null listtail sets such a list apart from one made by alclist,
    // where head and tail are the same element block.
    b_list *hdr = alclisthdr(3, reinterpret_cast<union block *>(ra));
    ASSERT_NE(hdr, nullptr);
    EXPECT_EQ(hdr->listhead, reinterpret_cast<union block *>(ra));
    EXPECT_EQ(hdr->listtail, nullptr);
    EXPECT_EQ(ra->listp, reinterpret_cast<union block *>(hdr));

    b_cons *cn = alccons(reinterpret_cast<union block *>(ra));
    ASSERT_NE(cn, nullptr);
    EXPECT_EQ(cn->data, reinterpret_cast<union block *>(ra));
    EXPECT_EQ(cn->next, nullptr);

    b_cset *cs = alccset();
    ASSERT_NE(cs, nullptr);
    // No bit is set, yet size is -1 and not 0, so size must not be read as the member count of a
    // new cset.
    EXPECT_EQ(cs->size, -1);
    for (uint32_t w : cs->bits)
        EXPECT_EQ(w, 0u);

    /* Large integers are sized by their formula: 4n + 43, low bits cleared. */
    struct {
        // For 2 digits 4 * 2 + 43 = 51, which becomes 48 when the low three bits are cleared. For
        // 3 digits 55 also becomes 48, so an even and the following odd count share a size. Zero
        // digits give 43 and then 40, the same as one digit.
        word n, size;
    } big[] = {{0, 40}, {1, 40}, {2, 48}, {3, 48}, {4, 56}, {10, 80}};
    for (auto &b : big) {
        b_bignum *bn = alclargeint(b.n);
        ASSERT_NE(bn, nullptr);
        EXPECT_EQ(bn->blksize, b.size) << b.n << " digits";
        EXPECT_EQ(word(BignumSize(size_t(b.n))), b.size);
        EXPECT_EQ(bn->msd, 0);
        // The digits run from msd to lsd inclusive. For n = 0 this leaves lsd at -1, below msd,
        // which is an empty range.
        EXPECT_EQ(bn->lsd, b.n - 1);
        EXPECT_EQ(bn->sign, 0);
    }
}

/* Serial numbers come from the program's counters, one per kind; internal
   lists count down from -1 and have size 0; records count per constructor. */
TEST_F(Alloc, SerialNumbers)
{
    // The exact numbers below depend on the order of the calls and on the counters starting
    // afresh, so an allocation added in the middle of this test shifts the ones after it.
    EXPECT_EQ(alclist(0, 1)->id, 1);
    EXPECT_EQ(alclist(0, 1)->id, 2);
    b_list *i1 = alclist(-1, 8), *i2 = alclist(-1, 8);
    EXPECT_EQ(i1->id, -1);
    EXPECT_EQ(i2->id, -2);
    EXPECT_EQ(i1->size, 0);
    EXPECT_EQ(i1->listhead->lelem.nused, 0);
    // The two internal lists in between took nothing from the positive counter, which goes on from
    // 2 to 3.
    EXPECT_EQ(alclist(0, 1)->id, 3);
    EXPECT_EQ(alchash(T_Set)->set.id, 1);
    EXPECT_EQ(alchash(T_Table)->table.id, 1);
    EXPECT_EQ(alchash(T_Table)->table.id, 2);
    EXPECT_EQ(alcpattern(0)->id, 1);
    b_intarray *ia = alcintarray(2);
    // The header draws on the same counter as alclist, so it is list number 4. The packed array
    // under it takes no number.
    EXPECT_EQ(alclisthdr(2, reinterpret_cast<union block *>(ia))->id, 4);

    // The copy keeps the expected numbers independent of records that other tests made from the
    // shared constructor.
    b_proc rc = record_constructor;
    rc.fstatic = 1; /* a new constructor's counter */
    EXPECT_EQ(alcrecd(1, reinterpret_cast<union block *>(&rc))->id, 1);
    EXPECT_EQ(alcrecd(1, reinterpret_cast<union block *>(&rc))->id, 2);
    // The counter holds the next number to hand out, so after records 1 and 2 it stands at 3.
    EXPECT_EQ(rc.fstatic, 3);

    /* The first co-expression after &main is number 2. */
    b_coexpr *c = alccoexp(0, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->id, 2);
    sem_destroy(&c->sema);
}

/*
 * A reserve that behaves like a moving collection: every tended string is
 * copied elsewhere (the old bytes overwritten) and every tended block
 * pointer redirected to a copy.  An allocator that stores what it was given
 * instead of what the tended slot holds afterwards is caught here.
 */
static std::vector<void *> moved_copies;
// This has the signature of the reserve hook in the program's runtime table. Each copy is
// remembered in moved_copies, which lets a test compare addresses and release the memory at the
// end.
static char *moving_reserve(int kind, word n)
{
    threadstate *ts = get_curtstate();
    for (tend_desc *t = ts->c->tend; t; t = t->previous) {
        for (int i = 0; i < t->num; i++) {
            descrip *d = &t->d[i];
            if (Qual(*d)) {
                char *copy = static_cast<char *>(malloc(size_t(StrLen(*d)) + 1));
                memcpy(copy, StrLoc(*d), size_t(StrLen(*d)));
                // A stale pointer now reads '#' characters instead of the right text. The
                // overwriting also means that callers must tend writable arrays, which is why the
                // test below uses char arrays and not string literals.
                memset(StrLoc(*d), '#', size_t(StrLen(*d)));
                d->vword.sptr = copy;
                moved_copies.push_back(copy);
            } else if (Pointer(*d) && d->vword.bptr) {
                // The old block is left intact, unlike an old string, so a stale block pointer is
                // found by comparing addresses and not by its contents.
                union block *b = d->vword.bptr;
                // Kinds of fixed size have an entry in bsizes. Where the entry is 0, the block
                // carries its own size in the word right after the title, as the packed array with
                // its 40 does.
                size_t size = size_t(bsizes[b->title] ? bsizes[b->title] : (&b->title)[1]);
                void *copy = malloc(size);
                memcpy(copy, b, size);
                d->vword.bptr = static_cast<union block *>(copy);
                moved_copies.push_back(copy);
            }
        }
    }
    // The real reserve runs after the tended slots have been redirected, so what it does to the
    // regions sees the new addresses.
    return reserve_0(kind, n);
}

TEST_F(Alloc, TendedValuesAreStoredAfterACollection)
{
    P->rt.reserve = moving_reserve;
    // Setting free to end leaves no room in either region, so the next allocation cannot be met
    // from the space at hand. It is called again before each allocator because the previous
    // collection makes room.
    auto full = [&] {
        T->stringregion->free = T->stringregion->end;
        T->blockregion->free = T->blockregion->end;
    };

    char text[] = "a string the collection moves";
    full();
    char *s = alcstr(text, word(strlen(text)));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s, strlen(text)), "a string the collection moves");

    b_cset member = {T_Cset, -1, {}};
    descrip md;
    MakeDesc(D_Cset, reinterpret_cast<union block *>(&member), &md);
    full();
    b_selem *se = alcsetelem(&md, 42);
    ASSERT_NE(se, nullptr);
    EXPECT_EQ(se->hashnum, 42u);
    EXPECT_EQ(se->setmem.dword, D_Cset);
    // The set member is the last tended value to be moved, so its copy is the last entry in
    // moved_copies. The stored pointer has to be that copy and not the address of member.
    EXPECT_EQ(se->setmem.vword.bptr, moved_copies.back());

    // Zeroed apart from its title, which is what moving_reserve needs to look up the size and what
    // the check of clink->title uses to recognise the copy.
    b_table tbl = {};
    tbl.title = T_Table;
    descrip td, key;
    MakeDesc(D_Table, reinterpret_cast<union block *>(&tbl), &td);
    char ktext[] = "key";
    MakeStr(ktext, 3, &key);
    full();
    b_tvtbl *tv = alctabletv(&td, &key, 7);
    ASSERT_NE(tv, nullptr);
    EXPECT_EQ(std::string(StrLoc(tv->tref), 3), "key");
    // The text proves that the bytes are right, and the differing address proves that they were
    // not read from the array that has been overwritten.
    EXPECT_NE(StrLoc(tv->tref), ktext);
    EXPECT_NE(tv->clink, reinterpret_cast<union block *>(&tbl));
    EXPECT_EQ(tv->clink->title, T_Table);

    char vtext[] = "subject";
    descrip var;
    MakeStr(vtext, 7, &var);
    full();
    b_tvsubs *ss = alcsubstrtv(3, 2, &var);
    ASSERT_NE(ss, nullptr);
    EXPECT_EQ(std::string(StrLoc(ss->ssvar), 7), "subject");

    b_intarray arr = {T_Intarray, 40, nullptr, nullptr, {5}};
    full();
    b_list *hdr = alclisthdr(1, reinterpret_cast<union block *>(&arr));
    ASSERT_NE(hdr, nullptr);
    // Two stores are checked here: the header must point at the copy, and the back pointer must be
    // written into that copy. Writing listp through the old argument would leave the moved array
    // without its header.
    b_intarray *moved = &hdr->listhead->intarray;
    EXPECT_NE(moved, &arr);
    EXPECT_EQ(moved->a[0], 5);
    EXPECT_EQ(moved->listp, reinterpret_cast<union block *>(hdr));

    full();
    // Both pointers are passed bare, not in descriptors, so alccons has to tend each of them
    // itself before it reserves space.
    b_cons *cn = alccons(reinterpret_cast<union block *>(&arr), reinterpret_cast<union block *>(&tbl));
    ASSERT_NE(cn, nullptr);
    EXPECT_EQ(cn->data->title, T_Intarray);
    EXPECT_NE(cn->data, reinterpret_cast<union block *>(&arr));
    EXPECT_EQ(cn->next->title, T_Table);

    char fname[] = "data.txt";
    descrip fd;
    MakeStr(fname, 8, &fd);
    full();
    b_file *f = alcfile(stdout, 2, &fd);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::string(StrLoc(f->fname), 8), "data.txt");
    EXPECT_GE(f->mutexid, 43);

    EXPECT_EQ(ce->tend, nullptr) << "every allocator unlinks its record";
    // The copies are freed last because the blocks made above point into them and the checks read
    // through those pointers.
    for (void *p : moved_copies)
        free(p);
    moved_copies.clear();
}

/* Tended records nest like the C stack and start as empty placeholders. */
TEST_F(Alloc, TendedRecordsNest)
{
    {
        // Construction puts the record at the head of the chain in the current co-expression, and
        // leaving the scope takes it off again. The braces in this test are therefore part of what
        // is tested.
        Tended<2> outer;
        EXPECT_EQ(ce->tend, &outer.hdr);
        EXPECT_EQ(outer.hdr.num, 2);
        EXPECT_EQ(outer[1].dword, D_Placeholder);
        EXPECT_EQ(outer[1].vword.bptr, nullptr);
        {
            Tended<1> inner;
            EXPECT_EQ(ce->tend, &inner.hdr);
            EXPECT_EQ(inner.hdr.previous, &outer.hdr);
            // A store through the index operator is at once visible through ce->tend, because the
            // chain refers to the record itself and not to a copy.
            inner[0] = onedesc;
            EXPECT_EQ(ce->tend->d[0].vword.integr, 1);
        }
        EXPECT_EQ(ce->tend, &outer.hdr);
        outer[1] = zerodesc;
        /* The collector sees the slots through the chain, as one array. */
        tend_desc *chain = ce->tend;
        EXPECT_EQ(chain->d[1].dword, D_Integer);
    }
    EXPECT_EQ(ce->tend, nullptr);
}

/* A co-expression block: every field the collector reads starts empty. */
TEST_F(Alloc, CoexpressionBlocks)
{
    // The cached memory figure is cleared so that a value from an earlier test plays no part. The
    // size check below recomputes with whatever the cache holds afterwards, which makes it
    // independent of the machine.
    coexp_memcache = 0;
    b_coexpr *c = alccoexp(0, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->title, T_Coexpr);
    EXPECT_EQ(coexp_list, c);
    EXPECT_EQ(c->size | c->status | c->islocked | c->current_op | c->ilevel, 0);
    EXPECT_TRUE(is_null(c->cequeue) && is_null(c->inbox) && is_null(c->outbox));
    EXPECT_TRUE(is_null(c->freshblk));
    EXPECT_EQ(c->tend, nullptr);
    EXPECT_EQ(c->handdata, nullptr);
    EXPECT_EQ(c->es_actstk, nullptr);
    EXPECT_EQ(c->tvalloc, nullptr);
    EXPECT_EQ(c->pfp, nullptr);
    EXPECT_EQ(c->gfp, nullptr);
    EXPECT_EQ(c->sp, nullptr);
    EXPECT_EQ(c->program, P);
    EXPECT_EQ(c->tstate, nullptr);
    // The semaphore pointer refers into the same block, so a plain byte copy of a co-expression
    // would still point at the old semaphore.
    EXPECT_EQ(c->semp, &c->sema);
    EXPECT_EQ(c->alive | c->joinable | c->slevel | c->isProghead, 0);
    EXPECT_EQ(c->ini_blksize, thread_heap_size(NARthreads, coexp_memcache));
    EXPECT_EQ(c->ini_blksize, c->ini_ssize);
    EXPECT_EQ(alcnum, 1);
    sem_destroy(&c->sema);

    /* The &main of a program loaded at run time carries its program and
       thread state right after the header. */
    b_coexpr *m = alccoexp(100, 200);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->id, 1);
    // The block is laid out as header, progstate, threadstate, one directly after the other, so
    // each part is found by stepping one whole structure past the part before it.
    EXPECT_EQ(m->program, reinterpret_cast<progstate *>(m + 1));
    EXPECT_EQ(m->tstate, reinterpret_cast<threadstate *>(m->program + 1));
    EXPECT_EQ(m->program->tstate, m->tstate);
    EXPECT_EQ(m->isProghead, 1);
    EXPECT_EQ(P->coexp_ser, 3) << "an embedded &main takes no serial";
    sem_destroy(&m->sema);
}

/* More co-expressions than the threshold since the last collection: the
   next allocation collects first. */
TEST_F(Alloc, CoexpressionThresholdCollectsFirst)
{
    // The test for collecting is strictly greater than. The first call starts at the threshold and
    // does not collect, but raises the count to one above it. The second call then collects,
    // resets the count and adds itself, which leaves 1.
    alcnum = coexp_threshold;
    b_coexpr *c = alccoexp(0, 0);
    EXPECT_EQ(P->collstat, 0);
    sem_destroy(&c->sema);
    c = alccoexp(0, 0);
    EXPECT_EQ(P->collstat, 1);
    EXPECT_EQ(alcnum, 1) << "the collection restarts the count";
    sem_destroy(&c->sema);
}

/* The share of available memory a new thread's regions get. */
TEST(ThreadHeap, ShrinksAsThreadsMultiply)
{
    // The share falls in steps: 0.5% up to 32 threads, 0.4% to 96, 0.3% to 224, 0.2% to 480 and
    // 0.1% beyond, with both sides of each step listed. The result has a floor of 5000: 0.4% of
    // 100000 would be 400, and no available memory at all still gives 5000.
    struct {
        word threads;
        uword avail;
        word size;
    } cases[] = {
        {1, 1000000000, 5000000},   {32, 1000000000, 5000000},  {33, 1000000000, 4000000},  {40, 4000000000, 16000000},
        {96, 1000000000, 4000000},  {97, 1000000000, 3000000},  {224, 1000000000, 3000000}, {225, 1000000000, 2000000},
        {480, 1000000000, 2000000}, {481, 1000000000, 1000000}, {40, 100000, 5000},         {1, 0, 5000},
    };
    for (auto &c : cases)
        EXPECT_EQ(thread_heap_size(c.threads, c.avail), c.size) << c.threads << " threads";
}

/* The three queues of a co-expression: internal lists with a mutex and two
   condition variables each; asking again changes nothing. */
TEST_F(Alloc, MessageQueues)
{
    b_coexpr *c = alccoexp(0, 0);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(init_coexp_queues(c), -7);
    struct {
        descrip *q;
        word cap;
    } queues[] = {{&c->outbox, 1024}, {&c->inbox, 1024}, {&c->cequeue, 64}};
    // Starting at 0 and demanding a larger number each time shows in one check that every queue
    // has a mutex, that no two share one, and that they were made in the order of the table.
    word last_mutex = 0;
    for (auto &q : queues) {
        ASSERT_EQ(q.q->dword, D_List);
        b_list *l = &BlkLoc(*q.q)->list;
        EXPECT_EQ(l->max, q.cap);
        EXPECT_EQ(l->flags, Lf_Shared | Lf_Queue) << "a queue has a mutex and is a queue";
        EXPECT_LT(l->id, 0) << "programs never see internal lists";
        EXPECT_EQ(l->size, 0);
        // The cap in max is a limit on the length, not storage set aside. Even the queues of 1024
        // start with one block of 8 slots.
        EXPECT_EQ(l->listhead->lelem.nslots, 8);
        EXPECT_GT(l->mutexid, last_mutex);
        EXPECT_NE(l->cvfull, l->cvempty);
        EXPECT_EQ(l->full | l->empty, 0);
        last_mutex = l->mutexid;
    }
    // An unchanged total shows that the second call allocated nothing, and the unchanged pointer
    // below shows that messages already queued would survive it.
    word used = T->blocktotal;
    descrip out = c->outbox;
    ASSERT_EQ(init_msgqueues(c), -7);
    EXPECT_EQ(T->blocktotal, used);
    EXPECT_EQ(c->outbox.vword.bptr, out.vword.bptr);
    sem_destroy(&c->sema);
}

/* The event-reporting twins report what their table says, before they
   allocate, and only codes the monitor asked for. */
TEST_F(Alloc, TwinsReportAllocationEvents)
{
    progstate *mon = static_cast<progstate *>(calloc(1, sizeof(progstate)));
    init_program_state(mon);
    b_cset mask = {T_Cset, -1, {}};
    // A cset keeps 32 codes to a word. Code 115 is therefore bit 19 of word 3, as 3 * 32 + 19 =
    // 115.
    for (int code : {115, 107, 109, 104})
        mask.bits[code / 32] |= 1u << (code % 32);
    P->monitor = mon;
    MakeDesc(D_Cset, reinterpret_cast<union block *>(&mask), &P->eventmask);
    P->rt.alcstr = alcstr_1;
    P->rt.alclist = alclist_1;
    P->rt.alcrecd = alcrecd_1;
    P->rt.alccset = alccset_1;

    // Both helpers read the monitor's state, since an event is delivered there, while the running
    // count is kept in the monitored program P.
    auto last = [&] { return IntVal(mon->eventval); };
    auto code = [&] { return static_cast<unsigned char>(*StrLoc(mon->eventcode)); };
    ASSERT_NE(alcstr(nullptr, 0), nullptr);
    EXPECT_EQ(IntVal(P->eventcount), 1) << "a string of length 0 is reported too";
    EXPECT_EQ(last(), 0);
    EXPECT_EQ(code(), 115);
    ASSERT_NE(alcstr("abc", 3), nullptr);
    EXPECT_EQ(last(), 3);
    ASSERT_NE(alclist(0, 4), nullptr);
    // Two strings gave a count of 2 and the list adds 2 more. The element block is reported after
    // the header, so the last value seen is its size, 56 + 64 = 120.
    EXPECT_EQ(IntVal(P->eventcount), 4) << "a list reports its header and its element block";
    EXPECT_EQ(last(), 56 + 16 * 4);
    EXPECT_EQ(code(), 109);
    ASSERT_NE(alcrecd(2, reinterpret_cast<union block *>(&record_constructor)), nullptr);
    EXPECT_EQ(last(), 48 + 32);
    ASSERT_NE(alccset(), nullptr);
    // The record brought the count to 5 and the cset leaves it there, although its twin is
    // installed: the mask is consulted for each event.
    EXPECT_EQ(IntVal(P->eventcount), 5) << "101 is not in the mask";
    free(mon);
}
