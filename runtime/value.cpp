/*
 * The tables that describe every type code, and the constant descriptors that
 * every part of the run time shares.
 */
#include "runtime/value.h"

const char *const blkname[MaxType + 1] = {
#define TYPE(name, code, form, blkname, size) blkname,
#include "runtime/types.def"
};

/* 0 means: the size is the block's second word, or the type has no block. */
const word bsizes[MaxType + 1] = {
#define TYPE(name, code, form, blkname, size) word(size),
#include "runtime/types.def"
};

/* The tables above are indexed by code: the rows must stand in code order. */
namespace {
constexpr int type_codes[] = {
#define TYPE(name, code, form, blkname, size) code,
#include "runtime/types.def"
};
constexpr bool types_in_code_order()
{
    for (int i = 0; i < int(sizeof type_codes / sizeof(int)); i++)
        if (type_codes[i] != i)
            return false;
    return sizeof type_codes / sizeof(int) == MaxType + 1;
}
static_assert(types_in_code_order(), "types.def must list codes 0 to MaxType in order");
}  // namespace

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
