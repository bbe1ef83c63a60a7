// The sorted ucode vocabulary and the number-to-name map, both built at
// compile time from common/opcodes.def so that neither can drift from it.
#include "common/opcodes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace
{

constexpr std::array<OpEntry, NOPCODES> sorted_optable()
{
    std::array<OpEntry, NOPCODES> t{{
#define OPCODE(id, name, number, kind, operand) {name, number, kind, operand},
#include "common/opcodes.def"
    }};
    // string_view compares as unsigned bytes, the order strcmp gives, which is
    // what the lookup's binary search relies on.
    std::sort(t.begin(), t.end(),
              [](const OpEntry &a, const OpEntry &b) { return std::string_view(a.name) < std::string_view(b.name); });
    return t;
}

constexpr auto kSorted = sorted_optable();

constexpr bool names_unique_and_sorted()
{
    for (int i = 1; i < NOPCODES; i++)
        if (!(std::string_view(kSorted[i - 1].name) < std::string_view(kSorted[i].name)))
            return false;
    return true;
}
static_assert(names_unique_and_sorted(), "opcode names must be distinct");

// For a number that two words share, the listing name is the one the
// interpreter or the code section uses.
constexpr std::array<const char *, OPMAX + 1> number_names()
{
    std::array<const char *, OPMAX + 1> n{};
#define OPCODE(id, name, number, kind, operand)                    \
    if (n[number] == nullptr || kind == K_Instr || kind == K_Code) \
        n[number] = name;
#define VMOP(id, name, number, operand) n[number] = name;
#include "common/opcodes.def"
    return n;
}

constexpr auto kNames = number_names();

}  // namespace

namespace
{
constexpr std::array<OpEntry, NOPCODES + 1> make_optable()
{
    std::array<OpEntry, NOPCODES + 1> t{};
    for (int i = 0; i < NOPCODES; i++)
        t[i] = kSorted[i];
    t[NOPCODES] = {nullptr, 0, K_None, Opnd_None};
    return t;
}
}  // namespace

constexpr std::array<OpEntry, NOPCODES + 1> optable = make_optable();

const OpEntry *oplookup(const char *word)
{
    int lo = 0, hi = NOPCODES;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        int c = std::strcmp(optable[mid].name, word);
        if (c < 0)
            lo = mid + 1;
        else if (c > 0)
            hi = mid;
        else
            return &optable[mid];
    }
    return nullptr;
}

const char *opname(int number)
{
    if (number < 0 || number > OPMAX)
        return nullptr;
    return kNames[number];
}
