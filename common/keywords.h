// The keyword table shared by the translator (which writes keyword names
// into ucode and checks them), the linker (which turns them into numbers)
// and the virtual machine (which dispatches on the numbers).  It is built at
// compile time from common/keywords.def.
#ifndef VEQENT_COMMON_KEYWORDS_H
#define VEQENT_COMMON_KEYWORDS_H

#include <array>
#include <string_view>

struct keyentry {
    const char *name;  // without the '&'
    int number;        // 1..NKEYWORDS; -1 in the closing row
};

constexpr int NKEYWORDS = 0
#define KEYWORD(name, number) +1
#include "common/keywords.def"
    ;
static_assert(NKEYWORDS == 67, "the language has 67 keywords");

// `keytab`: the rows in keyword order, closed by a row whose number is -1
// and whose name is null, so that C-style loops can stop at the sentinel.
inline constexpr std::array<keyentry, NKEYWORDS + 1> keytab{{
#define KEYWORD(name, number) {#name, number},
#include "common/keywords.def"
    {nullptr, -1},
}};

// The virtual machine indexes its routine table by keyword number, so the
// numbers must run 1, 2, 3, ... in list order; the names are kept in byte
// order so that the list reads like the documentation and a binary search
// stays possible.
constexpr bool keytab_well_formed()
{
    for (int i = 0; i < NKEYWORDS; i++) {
        if (keytab[i].number != i + 1)
            return false;
        if (i > 0 && !(std::string_view(keytab[i - 1].name) < std::string_view(keytab[i].name)))
            return false;
    }
    return true;
}
static_assert(keytab_well_formed(), "keywords.def: numbers must run from 1 and names be sorted");

#endif
