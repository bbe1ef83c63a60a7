/*
 * File status and permissions: stat and lstat as posix_stat records at the
 * system's own widths, chmod and umask with permission strings, mkdir,
 * rmdir, truncate, utime, chown, chroot and the links.
 */
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include "runtime/sys/fileio.h"
#include "runtime/sys/posixrec.h"
#include "runtime/sys/process.h"

// Carries out the file status and permission builtins, reading arguments from argv[1] up and
// leaving the answer in argv[0]. The usual path converts the arguments, clears the thread's
// k_errno with set_errno(0) and makes the system call; A_Resume then means failure and A_Continue
// success. Calls with nothing to report end in null_or_syserror, while stat and lstat end in
// stat_record. Permission strings go through mode_arg to parse_permissions, which works from a
// base mode, so chmod stats its target before parsing one.
static void set_errno(int e)
{
    MakeInt(e, &get_curtstate()->k_errno);
}

/* The ten characters of a mode: its kind, then three triples with the
   setuid, setgid and sticky bits shown as s/S and t/T. */
static void mode_text(mode_t m, char out[10])
{
    out[0] = S_ISDIR(m) ? 'd' : S_ISCHR(m) ? 'c' : S_ISBLK(m) ? 'b' : S_ISLNK(m) ? 'l'
           : S_ISFIFO(m) ? '|' : S_ISSOCK(m) ? 's' : '-';
    const char *rwx = "rwxrwxrwx";
    // 0400 >> i walks from the owner's read bit down to the others' execute bit, so 0644 gives
    // "rw-r--r--".
    for (int i = 0; i < 9; i++)
        out[1 + i] = (m & (0400 >> i)) ? rwx[i] : '-';
    // The special bits share the execute positions, so they are written after the loop has filled
    // them. 04755 shows as "rwsr-xr-x", while 04644, without owner execute, shows as "rwSr--r--".
    if (m & S_ISUID)
        out[3] = (m & S_IXUSR) ? 's' : 'S';
    if (m & S_ISGID)
        out[6] = (m & S_IXGRP) ? 's' : 'S';
    if (m & S_ISVTX)
        out[9] = (m & S_IXOTH) ? 't' : 'T';
}

/* A posix_stat record of st in argv[0]; link: the target of a symbolic
   link (null otherwise). */
static int stat_record(dptr argv, const struct stat &st, const std::string *link)
{
    // The record is built in a tended slot because the string allocations below may move it.
    // argv[0] is assigned only once the record is complete, so a failed allocation leaves it as it
    // was.
    Tended<1> t;
    if (!new_posix_record(Posix_stat, &t[0]))
        return A_Resume;
    char mode[10];
    mode_text(st.st_mode, mode);
    set_field_int(&t[0], 0, word(st.st_dev));
    set_field_int(&t[0], 1, word(st.st_ino));
    if (!set_field_str(&t[0], 2, std::string_view(mode, 10)))
        return A_Resume;
    set_field_int(&t[0], 3, word(st.st_nlink));
    set_field_int(&t[0], 4, word(st.st_uid));
    set_field_int(&t[0], 5, word(st.st_gid));
    set_field_int(&t[0], 6, word(st.st_rdev));
    set_field_int(&t[0], 7, word(st.st_size));
    set_field_int(&t[0], 8, word(st.st_atime));
    set_field_int(&t[0], 9, word(st.st_mtime));
    set_field_int(&t[0], 10, word(st.st_ctime));
    set_field_int(&t[0], 11, word(st.st_blksize));
    set_field_int(&t[0], 12, word(st.st_blocks));
    // Without a link the field keeps the null that new_posix_record put there.
    if (link != nullptr && !set_field_str(&t[0], 13, *link))
        return A_Resume;
    argv[0] = t[0];
    return A_Continue;
}

static std::string cstring(dptr s)
{
    // Runtime strings are a pointer and a length; the copy gives c_str() its terminator.
    return std::string(StrLoc(*s), size_t(StrLen(*s)));
}

/* A string argument as a C string; false after error 103. */
static bool str_arg(dptr a, std::string *out)
{
    // The conversion is done in place, so the argument slot itself holds the string afterwards.
    if (!cnv_str(a, a)) {
        err_msg(103, a);
        return false;
    }
    *out = cstring(a);
    return true;
}

/* The end of every call that returns null: rc is the system call's result,
   and errno still holds its cause when it failed. */
static int null_or_syserror(dptr argv, int rc)
{
    // Nothing may come between the system call and this test that could change errno. Callers
    // therefore make the call inside the argument list.
    if (rc != 0) {
        set_syserrortext(errno);
        return A_Resume;
    }
    argv[0] = nulldesc;
    return A_Continue;
}

/* rmdir and chroot: one path handed to one system call. */
static int path_call(dptr argv, int (*call)(const char *))
{
    std::string name;
    if (!str_arg(&argv[1], &name))
        return A_Resume;
    // This clears the runtime's per-thread k_errno, not the C library's errno.
    set_errno(0);
    return null_or_syserror(argv, call(name.c_str()));
}

// An open file is examined through its descriptor and anything else as a path. Both routes follow
// symbolic links, so the link field is null in either case.
int Zstat(dptr argv)
{
    struct stat st;
    if (argv[1].dword == D_File) {
        struct b_file *f = &BlkLoc(argv[1])->file;
        // A compressed file fails here without an error being raised.
        if (f->status & Fs_Compress)
            return A_Resume;
        set_errno(0);
        int rc;
        // A directory opened as a file is looked up again by its stored name, without asking for a
        // descriptor.
        if (f->status & Fs_Directory) {
            rc = ::stat(cstring(&f->fname).c_str(), &st);
        } else {
            int fd = file_descriptor(f, 0);
            if (fd < 0) {
                err_msg(174, &argv[1]);
                return A_Resume;
            }
            rc = fstat(fd, &st);
        }
        if (rc != 0) {
            set_syserrortext(errno);
            return A_Resume;
        }
        return stat_record(argv, st, nullptr);
    }
    if (!cnv_str(&argv[1], &argv[1])) {
        err_msg(109, &argv[1]);
        return A_Resume;
    }
    std::string name = cstring(&argv[1]);
    // One pair of enclosing double quotes is dropped, so "a b" with its quotes becomes the three
    // characters inside. The size test keeps a lone quote character from being treated as both
    // ends.
    if (name.size() > 1 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    set_errno(0);
    if (::stat(name.c_str(), &st) != 0) {
        set_syserrortext(errno);
        return A_Resume;
    }
    return stat_record(argv, st, nullptr);
}

int Zlstat(dptr argv)
{
    std::string name;
    if (!str_arg(&argv[1], &name))
        return A_Resume;
    set_errno(0);
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0) {
        set_errno(errno);
        return A_Resume;
    }
    // Only a symbolic link has a target to report; everything else gives the same record as stat.
    if (!S_ISLNK(st.st_mode))
        return stat_record(argv, st, nullptr);
    // For a link st_size is normally the length of its target, but some file systems report 0, and
    // then PATH_MAX bytes are reserved instead.
    std::string target(size_t(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    ssize_t n = readlink(name.c_str(), target.data(), target.size());
    // readlink writes no terminator and returns the count, so the string is cut to that. If it
    // fails, the record is still made, with an empty target.
    target.resize(n > 0 ? size_t(n) : 0);
    return stat_record(argv, st, &target);
}

/*
 * A permission string applied to a base mode: the absolute form of nine
 * letters (ten with a kind first) or one symbolic clause such as "u+x",
 * "go-w" or "=r".  False for a string of neither form.
 */
static bool parse_permissions(std::string_view s, mode_t base, mode_t *out)
{
    std::string_view a = s;
    // A leading kind letter is dropped from the copy only, so "-rw-r--r--" is read as nine letters
    // while s stays whole for the symbolic form below.
    if (a.size() == 10 && std::strchr("-ldcb|s", a[0]) != nullptr)
        a.remove_prefix(1);
    if (a.size() == 9) {
        const char *rwx = "rwxrwxrwx";
        mode_t m = 0;
        bool ok = true;
        for (int i = 0; i < 9 && ok; i++) {
            char c = a[size_t(i)];
            // The special letters are accepted only in their own class's execute position, and the
            // lower-case ones set the execute bit too. "rwsr-xr-x" therefore gives 04755, and
            // "rwSr-xr-x" gives 04655.
            if (i == 2 && (c == 's' || c == 'S')) {
                m |= S_ISUID | (c == 's' ? S_IXUSR : 0);
            } else if (i == 5 && (c == 's' || c == 'S')) {
                m |= S_ISGID | (c == 's' ? S_IXGRP : 0);
            } else if (i == 8 && (c == 't' || c == 'T')) {
                m |= S_ISVTX | (c == 't' ? S_IXOTH : 0);
            } else if (c == rwx[i]) {
                m |= mode_t(0400 >> i);
            } else if (c != '-') {
                ok = false;
            }
        }
        if (ok) {
            *out = m;
            return true;
        }
    }

    // A nine-letter string that is not in absolute form falls through to here, since a clause can
    // have that length too: "ugo+rwxst" does.
    size_t i = 0;
    bool u = false, g = false, o = false;
    // strchr also matches the terminator of its own string, so a zero byte in s has to be excluded
    // separately.
    for (; i < s.size() && std::strchr("ogua", s[i]) != nullptr && s[i] != '\0'; i++) {
        if (s[i] == 'u' || s[i] == 'a')
            u = true;
        if (s[i] == 'g' || s[i] == 'a')
            g = true;
        if (s[i] == 'o' || s[i] == 'a')
            o = true;
    }
    // One operator must follow the class letters. Only a single clause is handled: in "u+x,g+w"
    // the comma reaches the default case below and the whole string is refused.
    if (i >= s.size() || (s[i] != '+' && s[i] != '-' && s[i] != '='))
        return false;
    char op = s[i++];
    bool classes = u || g || o;
    mode_t mask = 0;
    // Without class letters the clause applies to all three classes, less the bits the umask
    // withholds: "+w" under a umask of 022 adds only 0200. The umask can be read only by setting
    // it, so it is set to 0 and put back at once.
    if (!classes) {
        u = g = o = true;
        mask = umask(0);
        umask(mask);
    }
    // The base may be a full st_mode, so its file type bits are dropped here.
    mode_t m = base & 07777;
    // An assignment first clears the named classes, each with its special bit, and then proceeds
    // as an addition. "go=r" on 0755 leaves 0700 and adds 0044, giving 0744. Without class letters
    // everything is cleared.
    if (op == '=') {
        if (!classes)
            m = 0;
        else {
            if (u) m &= ~mode_t(0700 | S_ISUID);
            if (g) m &= ~mode_t(0070 | S_ISGID);
            if (o) m &= ~mode_t(0007 | S_ISVTX);
        }
        op = '+';
    }
    mode_t bits = 0, special = 0;
    for (; i < s.size(); i++) {
        mode_t p = 0;
        switch (s[i]) {
        case 'r': p = 4; break;
        case 'w': p = 2; break;
        case 'x': p = 1; break;
        // The capitals grant a permission only if some class already has it in base: "a+X" turns
        // 0744 into 0755 but leaves 0644 alone.
        case 'R': p = (base & 0444) ? 4 : 0; break;
        case 'W': p = (base & 0222) ? 2 : 0; break;
        case 'X': p = (base & 0111) ? 1 : 0; break;
        // A class letter after the operator copies that class's three bits. They come from base,
        // not from m, so clearing by '=' does not affect them: "g=u" on 0750 gives 0770.
        case 'u': p = (base >> 6) & 7; break;
        case 'g': p = (base >> 3) & 7; break;
        case 'o': p = base & 7; break;
        case 's':
            if (u) special |= S_ISUID;
            if (g) special |= S_ISGID;
            break;
        case 't':
            if (o) special |= S_ISVTX;
            break;
        default:
            return false;
        }
        // p holds one triple, which is shifted into place for each selected class.
        if (u) bits |= p << 6;
        if (g) bits |= p << 3;
        if (o) bits |= p;
    }
    bits &= ~mask;
    if (op == '+')
        m |= bits;
    else
        m &= ~bits;
    m |= special;
    *out = m;
    return true;
}

/* A mode argument: an integer, or a permission string over base (base is
   read only for a string); false after an error (or failure) was set. */
static bool mode_arg(dptr m, mode_t base, mode_t *out)
{
    // A string goes to the parser as it stands, without trying it as a number first.
    if (Qual(*m)) {
        if (!parse_permissions(std::string_view(StrLoc(*m), size_t(StrLen(*m))), base, out)) {
            err_msg(1045, m);
            return false;
        }
        return true;
    }
    word v;
    // The range is checked on the signed value, before the cast to the unsigned mode_t could hide
    // a negative number.
    if (!cnv_c_int(m, &v) || v < 0 || v > 07777777) {
        err_msg(101, m);
        return false;
    }
    *out = mode_t(v);
    return true;
}

int Zchmod(dptr argv)
{
    dptr m = &argv[2];
    // The type is settled before any file is touched. A real is refused here, although mode_arg
    // would try to convert it.
    if (!Qual(*m) && m->dword != D_Integer && m->dword != D_Lrgint) {
        err_msg(170, m);
        return A_Resume;
    }
    struct stat st;
    mode_t mode;
    if (argv[1].dword == D_File) {
        set_errno(0);
        int fd = file_descriptor(&BlkLoc(argv[1])->file, 0);
        if (fd < 0) {
            err_msg(174, &argv[1]);
            return A_Resume;
        }
        // Only a permission string needs the current mode, so an integer mode saves the extra
        // system call.
        if (Qual(*m) && fstat(fd, &st) != 0) {
            set_syserrortext(errno);
            return A_Resume;
        }
        if (!mode_arg(m, st.st_mode, &mode))
            return A_Resume;
        return null_or_syserror(argv, fchmod(fd, mode));
    }
    if (!cnv_str(&argv[1], &argv[1])) {
        err_msg(109, &argv[1]);
        return A_Resume;
    }
    std::string name = cstring(&argv[1]);
    set_errno(0);
    // With an integer mode no stat is made; the zero gives mode_arg a defined base, which it then
    // does not read.
    st.st_mode = 0;
    if (Qual(*m) && ::stat(name.c_str(), &st) != 0) {
        set_syserrortext(errno);
        return A_Resume;
    }
    if (!mode_arg(m, st.st_mode, &mode))
        return A_Resume;
    return null_or_syserror(argv, ::chmod(name.c_str(), mode));
}

static int mask_string(dptr result, mode_t mask)
{
    char buf[9];
    const char *rwx = "rwxrwxrwx";
    // The mask is shown as the permissions it leaves, so a set bit becomes a dash: 022 gives
    // "rwxr-xr-x".
    for (int i = 0; i < 9; i++)
        buf[i] = (mask & (0400 >> i)) ? '-' : rwx[i];
    return string_result(result, buf, 9);
}

int Zumask(dptr argv)
{
    dptr m = &argv[1];
    if (m->dword == D_Null) {
        // Asking for the mask means replacing it and putting it back, as the system has no call
        // that only reads it.
        mode_t old = umask(0);
        umask(old);
        return mask_string(&argv[0], old);
    }
    word v;
    // The answer follows the form of the argument: a number, or a string that converts to one,
    // returns the old mask as an integer, and a permission string returns it as nine letters.
    // Numeric strings are tried first.
    if (m->dword == D_Integer || m->dword == D_Lrgint || m->dword == D_Real ||
        (Qual(*m) && cnv_c_int(m, &v))) {
        if (!cnv_c_int(m, &v)) {
            err_msg(101, m);
            return A_Resume;
        }
        mode_t old = umask(mode_t(v) & 0777);
        MakeInt(word(old), &argv[0]);
        return A_Continue;
    }
    if (!Qual(*m)) {
        err_msg(170, m);
        return A_Resume;
    }
    if (StrLen(*m) < 9) {
        err_msg(1046, m);
        return A_Resume;
    }
    const char *rwx = "rwxrwxrwx";
    // The inverse of mask_string: a dash sets the mask bit and the expected letter leaves it
    // clear, so "rwxr-xr-x" sets 022. Just the first nine characters are read.
    mode_t mask = 0;
    for (int i = 0; i < 9; i++) {
        char c = StrLoc(*m)[i];
        if (c == '-')
            mask |= mode_t(0400 >> i);
        else if (c != rwx[i]) {
            err_msg(1046, m);
            return A_Resume;
        }
    }
    return mask_string(&argv[0], umask(mask));
}

int Zmkdir(dptr argv)
{
    std::string name;
    if (!str_arg(&argv[1], &name))
        return A_Resume;
    dptr m = &argv[2];
    // The default leaves the choice to the umask, which the system applies to the mode given to
    // mkdir.
    mode_t mode = 0777;
    if (m->dword != D_Null) {
        if (!Qual(*m) && m->dword != D_Integer && m->dword != D_Lrgint) {
            err_msg(170, m);
            return A_Resume;
        }
        // A new directory has no mode yet, so symbolic clauses start from 0: "u=rwx" gives 0700,
        // and copying from another class gives nothing.
        if (!mode_arg(m, 0, &mode))
            return A_Resume;
    }
    set_errno(0);
    return null_or_syserror(argv, ::mkdir(name.c_str(), mode));
}

int Zrmdir(dptr argv)
{
    return path_call(argv, ::rmdir);
}

int Ztruncate(dptr argv)
{
    word n;
    // The length is converted first, so that a bad one is reported before the open below can
    // create a file.
    if (!cnv_c_int(&argv[2], &n)) {
        err_msg(101, &argv[2]);
        return A_Resume;
    }
    if (argv[1].dword == D_File) {
        struct b_file *f = &BlkLoc(argv[1])->file;
        set_errno(0);
        if (f->status & Fs_Compress)
            return A_Resume;
        int fd = file_descriptor(f, 0);
        if (fd < 0) {
            err_msg(174, &argv[1]);
            return A_Resume;
        }
        // Output still buffered in the stream is written before the cut; flushed later, it would
        // land in the file after it had been truncated.
        if (f->fd.fp != nullptr && !(f->status & Fs_Socket))
            std::fflush(static_cast<FILE *>(f->fd.fp));
        return null_or_syserror(argv, ftruncate(fd, off_t(n)));
    }
    if (!cnv_str(&argv[1], &argv[1])) {
        err_msg(109, &argv[1]);
        return A_Resume;
    }
    std::string name = cstring(&argv[1]);
    set_errno(0);
    // A file that does not exist is created, and ftruncate then extends it with zero bytes to the
    // requested length.
    int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        set_syserrortext(errno);
        return A_Resume;
    }
    int rc = ftruncate(fd, off_t(n));
    // close may change errno, so the cause of a failed ftruncate is saved first.
    int e = errno;
    ::close(fd);
    if (rc != 0) {
        set_syserrortext(e);
        return A_Resume;
    }
    argv[0] = nulldesc;
    return A_Continue;
}

int Zutime(dptr argv)
{
    std::string name;
    if (!str_arg(&argv[1], &name))
        return A_Resume;
    word mt, at;
    if (!cnv_c_int(&argv[3], &mt)) {
        err_msg(101, &argv[3]);
        return A_Resume;
    }
    if (!cnv_c_int(&argv[2], &at)) {
        err_msg(101, &argv[2]);
        return A_Resume;
    }
    set_errno(0);
    // utimbuf holds the access time first and the modification time second, which come from
    // argv[2] and argv[3].
    struct utimbuf ub = {time_t(at), time_t(mt)};
    return null_or_syserror(argv, ::utime(name.c_str(), &ub));
}

/* An owner or group: a name looked up in the account database, null for
   -1 (no change), or a number.  False after an error; *unknown for a name
   the database lacks. */
static bool id_arg(dptr a, bool user, long *id, bool *unknown)
{
    *unknown = false;
    if (a->dword == D_Null) {
        *id = -1;
        return true;
    }
    if (Qual(*a)) {
        std::string name = cstring(a);
        if (user) {
            struct passwd *pw = getpwnam(name.c_str());
            *id = pw ? long(pw->pw_uid) : -1;
            *unknown = pw == nullptr;
        } else {
            struct group *gr = getgrnam(name.c_str());
            *id = gr ? long(gr->gr_gid) : -1;
            *unknown = gr == nullptr;
        }
        // An unknown name still counts as success here; the caller acts on *unknown once it has
        // checked its other arguments.
        return true;
    }
    if (a->dword != D_Integer && a->dword != D_Lrgint) {
        err_msg(170, a);
        return false;
    }
    word v;
    // The upper limit is that of an unsigned 32-bit id, and -1 is let through as the request for
    // no change.
    if (!cnv_c_int(a, &v) || v < -1 || v > word(UINT_MAX)) {
        err_msg(101, a);
        return false;
    }
    *id = long(v);
    return true;
}

int Zchown(dptr argv)
{
    long uid, gid;
    bool nu, ng;
    if (!id_arg(&argv[2], true, &uid, &nu) || !id_arg(&argv[3], false, &gid, &ng))
        return A_Resume;
    if (argv[1].dword != D_File && !cnv_str(&argv[1], &argv[1])) {
        err_msg(109, &argv[1]);
        return A_Resume;
    }
    set_errno(0);
    // A name the database lacks is reported as EINVAL without attempting the change, since its id
    // of -1 would otherwise mean "leave as it is".
    if (nu || ng) {
        set_syserrortext(EINVAL);
        return A_Resume;
    }
    int rc;
    if (argv[1].dword == D_File) {
        int fd = file_descriptor(&BlkLoc(argv[1])->file, 0);
        if (fd < 0) {
            err_msg(174, &argv[1]);
            return A_Resume;
        }
        // The cast turns -1 into the all-ones id, which the system call takes as "do not change
        // this one".
        rc = fchown(fd, uid_t(uid), gid_t(gid));
    } else {
        rc = ::chown(cstring(&argv[1]).c_str(), uid_t(uid), gid_t(gid));
    }
    return null_or_syserror(argv, rc);
}

int Zchroot(dptr argv)
{
    return path_call(argv, ::chroot);
}

int Zreadlink(dptr argv)
{
    std::string name;
    if (!str_arg(&argv[1], &name))
        return A_Resume;
    set_errno(0);
    std::string buf(PATH_MAX, '\0');
    ssize_t n = ::readlink(name.c_str(), buf.data(), buf.size());
    if (n < 0) {
        set_syserrortext(errno);
        return A_Resume;
    }
    // readlink adds no terminator, so the result is made from the count n.
    return string_result(&argv[0], buf.data(), word(n));
}

/* symlink and hardlink: s2 becomes a new name of s1. */
static int make_link(dptr argv, bool symbolic)
{
    std::string from, to;
    if (!str_arg(&argv[1], &from) || !str_arg(&argv[2], &to))
        return A_Resume;
    set_errno(0);
    // A symbolic link just stores the text of the first name, which need not exist, while a hard
    // link needs an existing file.
    return null_or_syserror(argv, symbolic ? ::symlink(from.c_str(), to.c_str())
                                           : ::link(from.c_str(), to.c_str()));
}

int Zsymlink(dptr argv)
{
    return make_link(argv, true);
}

int Zhardlink(dptr argv)
{
    return make_link(argv, false);
}
