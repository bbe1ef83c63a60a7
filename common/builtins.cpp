// Lookup in the builtin-function catalogue.
#include "common/builtins.h"

#include <cstring>

int builtin_index(const char *name)
{
    for (int i = 0; i < NBUILTINS; i++)
        if (std::strcmp(builtin_table[i].name, name) == 0)
            return i + 1;
    return 0;
}
