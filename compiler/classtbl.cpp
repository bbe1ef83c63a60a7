/*
 * The class method tables: the list of operations globals, newest first.
 */
#include "compiler/classtbl.h"

#include <cstring>
#include <string>

namespace qc {

namespace {

// The entries belong to this list, but the globals they point to do not.
vtbl_entry *vtbl_list = nullptr;

constexpr const char OprecSuffix[] = "__oprec";
// sizeof counts the closing zero, so the length is 8 - 1 = 7.
constexpr size_t OprecLen = sizeof OprecSuffix - 1;

vtbl_entry *find_exact(const std::string &name)
{
    for (vtbl_entry *e = vtbl_list; e != nullptr; e = e->next)
        if (e->global != nullptr && name == e->global->name)
            return e;
    return nullptr;
}

}  // namespace

// The minimum of 8 asks for at least one character before the suffix: "A__oprec" passes and
// "__oprec" alone does not.
int is_oprec(const char *name)
{
    size_t n = std::strlen(name);
    return n >= 8 && std::strcmp(name + n - OprecLen, OprecSuffix) == 0;
}

// Answers -1 when the global is not known yet. Adding a name twice makes two entries, of which the
// searches meet the newer first.
int vtbl_add(const char *name)
{
    global_sym *g = glob_lookup(name);
    if (g == nullptr)
        return -1;
    vtbl_list = new vtbl_entry{g, vtbl_list};
    return 0;
}

// Maps a class's record names to its operations global: "Box__methods" and "Box__state" both look
// for "Box__oprec". A name of any other form gives null.
vtbl_entry *vtbl_find(const char *name)
{
    if (std::strstr(name, OprecSuffix) != nullptr)
        return find_exact(name);
    const char *at = std::strstr(name, "__methods");
    if (at == nullptr)
        at = std::strstr(name, "__state");
    if (at == nullptr)
        return nullptr;
    return find_exact(std::string(name, static_cast<size_t>(at - name)) + OprecSuffix);
}

// Answers a position in the globals table, not a number of entries.
int vtbl_size(const vtbl_entry *e)
{
    // The index the globals table gives the global: counting in the order
    // that table is written (late globals last, statics apart) is what a
    // method call reads through globals[...].
    if (e == nullptr || e->global == nullptr)
        return -1;
    return static_cast<int>(e->global->index);
}

// For "Box__oprec", looks among the records that have the field for "Box__methods" and answers the
// field's index there.
int vtbl_index(const vtbl_entry *e, const char *field)
{
    if (e == nullptr || e->global == nullptr)
        return -1;
    const char *name = e->global->name;
    const char *at = std::strstr(name, OprecSuffix);
    if (at == nullptr)
        return -1;
    field_sym *f = field_lookup(field);
    if (f == nullptr)
        return -1;
    std::string methods = std::string(name, static_cast<size_t>(at - name)) + "__methods";
    for (field_rec *fr = f->recs; fr != nullptr; fr = fr->next)
        if (methods == fr->rec->name)
            return fr->index;
    return -1;
}

// A bad entry gives a message text rather than null, so the result can always be printed.
const char *vtbl_name(const vtbl_entry *e)
{
    if (e == nullptr || e->global == nullptr)
        return "vtbl_name: invalid arg.";
    return e->global->name;
}

void vtbl_reset()
{
    while (vtbl_list != nullptr) {
        vtbl_entry *next = vtbl_list->next;
        delete vtbl_list;
        vtbl_list = next;
    }
}

}  // namespace qc
