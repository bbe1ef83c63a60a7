/*
 * Accounts, time and the rest of the POSIX-style calls: getpw and getgr
 * from the account database (never from the environment, which the user
 * controls), crypt, getrusage, gettimeofday, ctime and gtime, setenv and
 * sys_errstr.
 */
#include <cerrno>
#include <crypt.h>
#include <cstring>
#include <ctime>
#include <grp.h>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/resource.h>
#include <sys/time.h>

#include "runtime/sys/fileio.h"
#include "runtime/sys/posixrec.h"
#include "runtime/sys/process.h"

// Answers the account, password hash, resource, time, environment and error text builtins. Account
// lookups run under account_lock, which also guards the iteration position that setpwent and
// setgrent rewind; the entry is copied into local strings and the lock released before
// passwd_record or group_record builds the runtime record. That order keeps a thread from holding
// the lock while an allocation waits for a collection. Records are built in tended slots and reach
// argv[0] only when complete.
static void set_errno(int e)
{
    MakeInt(e, &get_curtstate()->k_errno);
}

/* The account database's entry iteration is process-wide state. */
static std::mutex account_lock;

/* Fill a posix_passwd record from pw into argv[0]. */
static int passwd_record(dptr argv, const struct passwd &pw)
{
    /* Copy first: the next lookup of any thread reuses the library's
       storage, and making strings may wait for a collection. */
    std::string f[5] = {pw.pw_name, pw.pw_passwd ? pw.pw_passwd : "", pw.pw_gecos ? pw.pw_gecos : "",
                        pw.pw_dir ? pw.pw_dir : "", pw.pw_shell ? pw.pw_shell : ""};
    word uid = word(pw.pw_uid), gid = word(pw.pw_gid);
    Tended<1> t;
    if (!new_posix_record(Posix_passwd, &t[0]))
        return A_Resume;
    // Strings go to fields 0, 1, 4, 5 and 6, leaving 2 and 3 for the ids, to match the
    // posix_passwd layout.
    if (!set_field_str(&t[0], 0, f[0]) || !set_field_str(&t[0], 1, f[1]) || !set_field_str(&t[0], 4, f[2]) ||
        !set_field_str(&t[0], 5, f[3]) || !set_field_str(&t[0], 6, f[4]))
        return A_Resume;
    set_field_int(&t[0], 2, uid);
    set_field_int(&t[0], 3, gid);
    argv[0] = t[0];
    return A_Continue;
}

static int group_record(dptr argv, const struct group &gr)
{
    // The member list becomes one comma-separated string, such as "ann,bob", and a group without
    // members gives an empty one.
    std::string members;
    for (char **m = gr.gr_mem; m != nullptr && *m != nullptr; m++) {
        if (!members.empty())
            members.push_back(',');
        members.append(*m);
    }
    std::string name = gr.gr_name, pass = gr.gr_passwd ? gr.gr_passwd : "";
    word gid = word(gr.gr_gid);
    Tended<1> t;
    if (!new_posix_record(Posix_group, &t[0]))
        return A_Resume;
    if (!set_field_str(&t[0], 0, name) || !set_field_str(&t[0], 1, pass) || !set_field_str(&t[0], 3, members))
        return A_Resume;
    set_field_int(&t[0], 2, gid);
    argv[0] = t[0];
    return A_Continue;
}

/* The argument of getpw and getgr: 1 a name in *name, 2 an id in *id, 0
   null (the next entry); -1 after an error. */
static int account_key(dptr a, std::string *name, word *id)
{
    if (a->dword == D_Null)
        return 0;
    // The argument's type decides, not its text: the integer 0 is looked up as an id, but the
    // string "0" as a name.
    if (a->dword == D_Integer || a->dword == D_Lrgint) {
        if (!cnv_c_int(a, id)) {
            err_msg(101, a);
            return -1;
        }
        return 2;
    }
    if (Qual(*a)) {
        name->assign(StrLoc(*a), size_t(StrLen(*a)));
        return 1;
    }
    err_msg(170, a);
    return -1;
}

int Zgetpw(dptr argv)
{
    std::string name;
    word id = 0;
    int k = account_key(&argv[1], &name, &id);
    if (k < 0)
        return A_Resume;
    struct passwd pw, *res = nullptr;
    // The reentrant lookups put the entry's strings in this buffer, so it must outlive the use of
    // res.
    std::string buf(16384, '\0');
    std::unique_lock<std::mutex> g(account_lock);
    // getpwent returns null both at the end and on an error, and only errno tells them apart, so
    // it is cleared first.
    errno = 0;
    int rc = 0;
    if (k == 1)
        rc = getpwnam_r(name.c_str(), &pw, buf.data(), buf.size(), &res);
    else if (k == 2)
        rc = getpwuid_r(uid_t(id), &pw, buf.data(), buf.size(), &res);
    else
        res = getpwent();
    if (res == nullptr) {
        // The _r functions return their error code instead of setting errno. Either way k_errno
        // becomes 0 when there is simply no entry and nonzero when the lookup failed.
        set_errno(k == 0 ? errno : rc);
        return A_Resume;
    }
    // This copies only the structure, whose pointers still lead into library storage or buf. The
    // strings are therefore copied too before the lock is released.
    struct passwd copy = *res;
    std::string n = copy.pw_name, p = copy.pw_passwd ? copy.pw_passwd : "", ge = copy.pw_gecos ? copy.pw_gecos : "",
                d = copy.pw_dir ? copy.pw_dir : "", sh = copy.pw_shell ? copy.pw_shell : "";
    g.unlock();
    // Point the copy at the local strings, which live until passwd_record returns.
    copy.pw_name = n.data();
    copy.pw_passwd = p.data();
    copy.pw_gecos = ge.data();
    copy.pw_dir = d.data();
    copy.pw_shell = sh.data();
    set_errno(0);
    return passwd_record(argv, copy);
}

int Zgetgr(dptr argv)
{
    std::string name;
    word id = 0;
    int k = account_key(&argv[1], &name, &id);
    if (k < 0)
        return A_Resume;
    struct group gr, *res = nullptr;
    std::string buf(65536, '\0');
    std::unique_lock<std::mutex> g(account_lock);
    errno = 0;
    int rc = 0;
    if (k == 1)
        rc = getgrnam_r(name.c_str(), &gr, buf.data(), buf.size(), &res);
    else if (k == 2)
        rc = getgrgid_r(gid_t(id), &gr, buf.data(), buf.size(), &res);
    else
        res = getgrent();
    // Null is handled as in Zgetpw: errno speaks for the iteration, rc for the lookups by name or
    // id.
    if (res == nullptr) {
        set_errno(k == 0 ? errno : rc);
        return A_Resume;
    }
    /* The record is made from copies taken under the lock. */
    std::string n = res->gr_name, p = res->gr_passwd ? res->gr_passwd : "";
    gid_t gid = res->gr_gid;
    std::vector<std::string> mem;
    for (char **m = res->gr_mem; m != nullptr && *m != nullptr; m++)
        mem.emplace_back(*m);
    g.unlock();
    // The pointers are collected only after mem is complete, because a growing vector moves its
    // strings and would leave earlier pointers dangling.
    std::vector<char *> mp;
    for (std::string &s : mem)
        mp.push_back(s.data());
    // group_record walks the members up to a null pointer, so the array has to end with one.
    mp.push_back(nullptr);
    struct group copy = {n.data(), p.data(), gid, mp.data()};
    set_errno(0);
    return group_record(argv, copy);
}

int Zsetpwent(dptr argv)
{
    // The lock keeps the rewind from falling in the middle of another thread's getpwent.
    std::lock_guard<std::mutex> g(account_lock);
    setpwent();
    argv[0] = nulldesc;
    return A_Continue;
}

int Zsetgrent(dptr argv)
{
    std::lock_guard<std::mutex> g(account_lock);
    setgrent();
    argv[0] = nulldesc;
    return A_Continue;
}

int Zcrypt(dptr argv)
{
    for (int i = 1; i <= 2; i++)
        if (!cnv_str(&argv[i], &argv[i])) {
            err_msg(103, &argv[i]);
            return A_Resume;
        }
    std::string key(StrLoc(argv[1]), size_t(StrLen(argv[1]))), salt(StrLoc(argv[2]), size_t(StrLen(argv[2])));
    struct crypt_data cd;
    // crypt_r requires its work area to be zeroed before the first use.
    std::memset(&cd, 0, sizeof cd);
    errno = 0;
    const char *r = crypt_r(key.c_str(), salt.c_str(), &cd);
    // Depending on the library, failure is a null pointer or a string starting with '*', which no
    // valid hash does. errno may not be set in the second case, hence EINVAL as the fallback.
    if (r == nullptr || r[0] == '*') {
        set_syserrortext(errno ? errno : EINVAL);
        return A_Resume;
    }
    return string_result(&argv[0], r, word(std::strlen(r)));
}

/* A posix_timeval record of sec and usec into *d (tended by the caller). */
static bool timeval_record(dptr d, word sec, word usec)
{
    if (!new_posix_record(Posix_timeval, d))
        return false;
    set_field_int(d, 0, sec);
    set_field_int(d, 1, usec);
    return true;
}

int Zgetrusage(dptr argv)
{
    descrip who;
    if (!def_c_str(&argv[1], "self", &who)) {
        err_msg(103, &argv[1]);
        return A_Resume;
    }
    std::string w(StrLoc(who), size_t(StrLen(who)));
    // The C string form may count its terminator in the length, and the comparisons below would
    // then fail, so it is dropped.
    if (!w.empty() && w.back() == '\0')
        w.pop_back();
    int which;
    if (w == "self")
        which = RUSAGE_SELF;
    else if (w == "children")
        which = RUSAGE_CHILDREN;
    else {
        set_syserrortext(EINVAL);
        return A_Resume;
    }
    struct rusage ru;
    if (getrusage(which, &ru) != 0) {
        set_syserrortext(errno);
        return A_Resume;
    }
    // Both slots are tended because making a time record may move the outer record made before it.
    Tended<2> t;
    if (!new_posix_record(Posix_rusage, &t[0]))
        return A_Resume;
    if (!timeval_record(&t[1], ru.ru_utime.tv_sec, ru.ru_utime.tv_usec))
        return A_Resume;
    // The outer record's address is taken after the allocation, not before. Once stored, the time
    // record is held by its parent and t[1] is free for the next one.
    BlkLoc(t[0])->record.fields[0] = t[1];
    if (!timeval_record(&t[1], ru.ru_stime.tv_sec, ru.ru_stime.tv_usec))
        return A_Resume;
    BlkLoc(t[0])->record.fields[1] = t[1];
    // The order matches fields 2 to 8 of posix_rusage, after the two time records.
    word rest[] = {ru.ru_maxrss, ru.ru_minflt, ru.ru_majflt, ru.ru_inblock, ru.ru_oublock, ru.ru_nvcsw, ru.ru_nivcsw};
    for (int i = 0; i < 7; i++)
        set_field_int(&t[0], 2 + i, rest[i]);
    argv[0] = t[0];
    return A_Continue;
}

int Zgettimeofday(dptr argv)
{
    set_errno(0);
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    Tended<1> t;
    if (!timeval_record(&t[0], tv.tv_sec, tv.tv_usec))
        return A_Resume;
    argv[0] = t[0];
    return A_Continue;
}

/* ctime and gtime: the C library's 24-character form, without its line
   end, in local time or in UTC. */
static int time_text(dptr argv, bool local)
{
    word v;
    if (!cnv_c_int(&argv[1], &v)) {
        err_msg(101, &argv[1]);
        return A_Resume;
    }
    time_t t = time_t(v);
    struct tm tm;
    // The conversion fails when the year does not fit in struct tm, and that is reported as a bad
    // argument.
    if ((local ? localtime_r(&t, &tm) : gmtime_r(&t, &tm)) == nullptr) {
        err_msg(101, &argv[1]);
        return A_Resume;
    }
    char buf[64];
    if (asctime_r(&tm, buf) == nullptr) {
        err_msg(101, &argv[1]);
        return A_Resume;
    }
    // asctime_r ends its text with a newline, which is left out of the length.
    word n = word(std::strlen(buf));
    if (n > 0 && buf[n - 1] == '\n')
        n--;
    char *s = alcstr(buf, n);
    if (s == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeStr(s, n, &argv[0]);
    return A_Continue;
}

int Zctime(dptr argv)
{
    return time_text(argv, true);
}

int Zgtime(dptr argv)
{
    return time_text(argv, false);
}

int Zsetenv(dptr argv)
{
    for (int i = 1; i <= 2; i++)
        if (!cnv_str(&argv[i], &argv[i])) {
            err_msg(103, &argv[i]);
            return A_Resume;
        }
    std::string name(StrLoc(argv[1]), size_t(StrLen(argv[1]))), value(StrLoc(argv[2]), size_t(StrLen(argv[2])));
    // setenv may reallocate the environment array, so it runs under env_mutex. The final 1
    // replaces an existing value.
    pthread_mutex_lock(&env_mutex);
    int rc = ::setenv(name.c_str(), value.c_str(), 1);
    pthread_mutex_unlock(&env_mutex);
    if (rc != 0)
        return A_Resume;
    argv[0] = nulldesc;
    return A_Continue;
}

int Zsys_errstr(dptr argv)
{
    word n;
    struct threadstate *ts = get_curtstate();
    // Without an argument the text is for the thread's own k_errno, and a value there that is not
    // an integer counts as 0.
    if (argv[1].dword == D_Null) {
        if (!cnv_c_int(&ts->k_errno, &n))
            n = 0;
    } else if (!cnv_c_int(&argv[1], &n)) {
        err_msg(101, &argv[1]);
        return A_Resume;
    }
    char buf[256];
    // This form of strerror_r returns a pointer that may lead to a fixed string instead of buf, so
    // only msg is used afterwards.
    const char *msg = n == 0 ? "Success" : strerror_r(int(n), buf, sizeof buf);
    word len = word(std::strlen(msg));
    char *s = alcstr(msg, len);
    if (s == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeStr(s, len, &argv[0]);
    return A_Continue;
}
