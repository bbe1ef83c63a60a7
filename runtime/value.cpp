/*
 * The tables that describe every type code, and the constant descriptors that
 * every part of the run time shares.
 */
#include "runtime/value.h"

const char *const blkname[MaxType + 1] = {
    "illegal object",                 /* 0  null */
    "illegal object",                 /* 1  integer */
    "large integer",                  /* 2 */
    "real number",                    /* 3 */
    "cset",                           /* 4 */
    "file",                           /* 5 */
    "procedure",                      /* 6 */
    "record",                         /* 7 */
    "list",                           /* 8 */
    "list element",                   /* 9 */
    "set",                            /* 10 */
    "set element",                    /* 11 */
    "table",                          /* 12 */
    "table element",                  /* 13 */
    "table element trapped variable", /* 14 */
    "hash block",                     /* 15 */
    "substring trapped variable",     /* 16 */
    "refresh block",                  /* 17 */
    "co-expression",                  /* 18 */
    "external block",                 /* 19 */
    "integer keyword variable",       /* 20 */
    "&pos",                           /* 21 */
    "&subject",                       /* 22 */
    "illegal object",                 /* 23 window keyword variable */
    "illegal object",                 /* 24 string keyword variable */
    "illegal object",                 /* 25 event keyword variable */
    "pattern",                        /* 26 */
    "pattern element",                /* 27 */
    "monitor trapped variable",       /* 28 */
    "integer array",                  /* 29 */
    "real array",                     /* 30 */
    "cons",                           /* 31 */
};

/* 0 means: the size is the block's second word, or the type has no block. */
const word bsizes[MaxType + 1] = {
    0, 0, 0, 0,
    sizeof(b_cset),      /* 4: 48 */
    sizeof(b_file),      /* 5: 56 */
    0, 0,
    sizeof(b_list),      /* 8: 96 */
    0,
    sizeof(b_set),       /* 10: 192 */
    sizeof(b_selem),     /* 11: 40 */
    sizeof(b_table),     /* 12: 208 */
    sizeof(b_telem),     /* 13: 56 */
    sizeof(b_tvtbl),     /* 14: 40 */
    0,
    sizeof(b_tvsubs),    /* 16: 40 */
    0, 0, 0,
    0, 0, 0, 0, 0, 0,
    sizeof(b_pattern),   /* 26: 32 */
    sizeof(b_pelem),     /* 27: 56 */
    sizeof(b_tvmonitored), /* 28: 32 */
    0, 0,
    sizeof(b_cons),      /* 31: 24 */
};

/* The 256 byte values in order, so that the one-character string for byte c
   is {1, allchars + c}; constant-initialised, so usable before main. */
#define C1(b) char(b)
#define C4(b) C1(b), C1(b + 1), C1(b + 2), C1(b + 3)
#define C16(b) C4(b), C4(b + 4), C4(b + 8), C4(b + 12)
#define C64(b) C16(b), C16(b + 16), C16(b + 32), C16(b + 48)
char allchars[256] = {C64(0), C64(64), C64(128), C64(192)};
#undef C64
#undef C16
#undef C4
#undef C1

descrip nulldesc = {D_Null, {.integr = 0}};
descrip zerodesc = {D_Integer, {.integr = 0}};
descrip onedesc = {D_Integer, {.integr = 1}};
descrip emptystr = {0, {.sptr = allchars}};
