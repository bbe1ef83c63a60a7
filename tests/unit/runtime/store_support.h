/*
 * A program and thread of their own for the storage tests: small regions
 * whose growth the tests can watch, a current co-expression whose tend
 * chain they can inspect, and everything given back afterwards so that the
 * other runtime tests in the same program still find their own records.
 */
#ifndef VEQENT_TESTS_STORE_SUPPORT_H
#define VEQENT_TESTS_STORE_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "runtime/alloc.h"
#include "runtime/pstate.h"
#include "runtime/value.h"

class StoreTest : public ::testing::Test {
protected:
    static constexpr word StrSize = 5000;
    static constexpr word BlkSize = 5000;

    progstate *P = nullptr;
    threadstate *T = nullptr;
    b_coexpr *ce = nullptr;

    void SetUp() override {
        saved_p = curpstate;
        saved_t = global_curtstate;
        saved_list = coexp_list;
        saved_alcnum = alcnum;
        P = static_cast<progstate *>(calloc(1, sizeof(progstate)));
        T = static_cast<threadstate *>(calloc(1, sizeof(threadstate)));
        init_program_state(P);
        init_threadstate(T);
        P->tstate = T;
        curpstate = P;
        global_curtstate = T;
        T->stringregion = P->stringregion = new_region(0, StrSize);
        T->blockregion = P->blockregion = new_region(0, BlkSize);
        ce = static_cast<b_coexpr *>(calloc(1, sizeof(b_coexpr)));
        ce->title = T_Coexpr;
        T->c = ce;
        alcnum = 0;
    }

    void TearDown() override {
        region_memalloc = malloc;
        qualfail = 0;
        free_all(T->stringregion);
        free_all(T->blockregion);
        while (coexp_list && coexp_list != saved_list) {
            b_coexpr *next = coexp_list->nextstk;
            free(coexp_list);
            coexp_list = next;
        }
        free(ce);
        free(P);
        free(T);
        curpstate = saved_p;
        global_curtstate = saved_t;
        alcnum = saved_alcnum;
    }

    /* Every region of the kind, in all-regions order. */
    static std::vector<region *> all_regions(region *r) {
        std::vector<region *> v;
        while (r && r->prev) r = r->prev;
        for (; r; r = r->next) v.push_back(r);
        return v;
    }

    static std::vector<region *> public_list(region *head) {
        std::vector<region *> v;
        for (; head; head = head->Gnext) v.push_back(head);
        return v;
    }

    /* A public region of the kind, on the all-regions list too, as a thread
       that ended would leave it. */
    region *add_public(int kind, word size) {
        region *r = new_region(0, size);
        region *cur = kind == Blocks ? T->blockregion : T->stringregion;
        r->next = cur->next;
        r->prev = cur;
        if (cur->next) cur->next->prev = r;
        cur->next = r;
        region_make_public(r, nullptr, kind == Blocks ? &P->Public_blockregion : &P->Public_stringregion);
        return r;
    }

    void clear_pending() {
        T->pend_errnum = 0;
        T->pend_hasval = 0;
    }

private:
    progstate *saved_p = nullptr;
    threadstate *saved_t = nullptr;
    b_coexpr *saved_list = nullptr;
    word saved_alcnum = 0;

    static void free_all(region *r) {
        for (region *x : all_regions(r)) {
            free(x->base);
            free(x);
        }
    }
};

inline bool is_null(const descrip &d) { return d.dword == D_Null && d.vword.integr == 0; }

#endif
