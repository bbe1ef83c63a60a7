/*
 * The nine record types of the POSIX-style builtins.  Each constructor is
 * made through dynrecord, which keeps one per name and fields, so a second
 * call gives a record of the very same type.
 */
#include <array>

#include "runtime/exit.h"
#include "runtime/lookup.h"
#include "runtime/sys/posixrec.h"

namespace {
// Builds the records that the POSIX-style builtins return, from a table of record names and field
// names. new_posix_record turns one table row into string descriptors, has dynrecord supply the
// constructor and allocates a record with null fields; the setters then fill those fields by
// position. Callers number the fields in the table's order, so moving a field here means changing
// the callers as well.
struct posix_type
{
    const char *name;
    std::array<const char *, 14> fields;
    int nfields;
};
constexpr posix_type posix_types[] = {
    {"posix_lock", {"value", "pid"}, 2},
    {"posix_message", {"addr", "msg", "saddr", "daddr", "ttl", "proto", "sport", "dport", "type"}, 9},
    {"posix_servent", {"name", "aliases", "port", "proto"}, 4},
    {"posix_hostent", {"name", "aliases", "addresses"}, 3},
    {"posix_timeval", {"sec", "usec"}, 2},
    {"posix_rusage", {"utime", "stime", "maxrss", "minflt", "majflt", "inblock", "oublock", "nvcsw", "nivcsw"}, 9},
    {"posix_group", {"name", "passwd", "gid", "members"}, 4},
    {"posix_passwd", {"name", "passwd", "uid", "gid", "gecos", "dir", "shell"}, 7},
    {"posix_stat", {"dev", "ino", "mode", "nlink", "uid", "gid", "rdev", "size", "atime", "mtime", "ctime",
                    "blksize", "blocks", "symlink"}, 14},
};
}

static void literal(const char *s, dptr d)
{
    MakeStr(const_cast<char *>(s), word(std::char_traits<char>::length(s)), d);
}

bool new_posix_record(PosixRecord type, dptr result)
{
    // PosixRecord values index the table directly, so the enum and the rows must stay in the same
    // order: Posix_stat is 8 and picks the ninth row.
    const posix_type &t = posix_types[type];
    descrip name, fields[14];
    literal(t.name, &name);
    for (int i = 0; i < t.nfields; i++)
        literal(t.fields[size_t(i)], &fields[i]);
    struct b_proc *bp = dynrecord(&name, fields, t.nfields);
    if (bp == nullptr)
        syserr("failed to create posix record constructor");
    struct b_record *rp = alcrecd(t.nfields, reinterpret_cast<union block *>(bp));
    if (rp == nullptr) {
        err_msg(0, nullptr);
        return false;
    }
    for (int i = 0; i < t.nfields; i++)
        rp->fields[i] = nulldesc;
    MakeDesc(D_Record, reinterpret_cast<union block *>(rp), result);
    return true;
}

bool set_field_str(dptr rec, int i, std::string_view s)
{
    // Allocate before following *rec: the allocation may move the record, so its address is taken
    // only afterwards.
    char *p = alcstr(s.data(), word(s.size()));
    if (p == nullptr) {
        err_msg(0, nullptr);
        return false;
    }
    MakeStr(p, word(s.size()), &BlkLoc(*rec)->record.fields[i]);
    return true;
}

void set_field_int(dptr rec, int i, word v)
{
    MakeInt(v, &BlkLoc(*rec)->record.fields[i]);
}
