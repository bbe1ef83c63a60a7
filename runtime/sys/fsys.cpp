/*
 * The small builtins around the file system and the process: remove,
 * rename, chdir, delay, exit and getenv, with the environment lookups that
 * the rest of the virtual machine shares.
 */
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "runtime/exit.h"
#include "runtime/gc.h"
#include "runtime/sys/fileio.h"

extern char **environ;

pthread_mutex_t env_mutex = PTHREAD_MUTEX_INITIALIZER;

char *find_env_entry(const char *name, int *index)
{
    *index = 0;
    if (name == nullptr || environ == nullptr)
        return nullptr;
    size_t n = std::strcspn(name, "=");
    int i = 0;
    for (; environ[i] != nullptr; i++)
        if (std::strncmp(environ[i], name, n) == 0 && environ[i][n] == '=') {
            *index = i;
            return environ[i] + n + 1;
        }
    *index = i;
    return nullptr;
}

int getenv_r(const char *name, char *buf, size_t size)
{
    pthread_mutex_lock(&env_mutex);
    int index;
    char *v = find_env_entry(name, &index);
    int rc = -1;
    if (v != nullptr && std::strlen(v) < size) {
        std::strcpy(buf, v);
        rc = 0;
    } else {
        errno = v != nullptr ? ERANGE : ENOENT;
    }
    pthread_mutex_unlock(&env_mutex);
    return rc;
}

const char *prog_getenv(const char *name)
{
    static char buf[1536];
    return getenv_r(name, buf, sizeof buf) == 0 ? buf : nullptr;
}

/* The C string of a string argument; false after error 103. */
int string_result(dptr result, const char *s, word n)
{
    char *p = alcstr(s, n);
    if (p == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    MakeStr(p, n, result);
    return A_Continue;
}

static bool c_string(dptr a, std::string *out)
{
    if (!cnv_str(a, a)) {
        err_msg(103, a);
        return false;
    }
    out->assign(StrLoc(*a), size_t(StrLen(*a)));
    return true;
}

int Zremove(dptr argv)
{
    std::string name;
    if (!c_string(&argv[1], &name))
        return A_Resume;
    if (std::remove(name.c_str()) != 0) {
        int e = errno;
        if (rmdir(name.c_str()) != 0) {
            /* The file's own refusal says more than rmdir's "not a
               directory". */
            set_syserrortext(errno == ENOTDIR ? e : errno);
            return A_Resume;
        }
    }
    argv[0] = nulldesc;
    return A_Continue;
}

int Zrename(dptr argv)
{
    std::string from, to;
    if (!c_string(&argv[1], &from) || !c_string(&argv[2], &to))
        return A_Resume;
    /* The system's rename replaces an existing target by itself, in one
       step; there is nothing to remove first. */
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        set_syserrortext(errno);
        return A_Resume;
    }
    argv[0] = nulldesc;
    return A_Continue;
}

int Zchdir(dptr argv)
{
    if (argv[1].dword != D_Null) {
        std::string name;
        if (!c_string(&argv[1], &name))
            return A_Resume;
        std::string expanded;
        if (name.size() > 2 && expand_home(name.c_str(), &expanded, PATH_MAX - 1))
            name = expanded;
        if (chdir(name.c_str()) != 0) {
            set_syserrortext(errno);
            return A_Resume;
        }
    }
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof buf) == nullptr) {
        set_syserrortext(errno);
        return A_Resume;
    }
    return string_result(&argv[0], buf, word(std::strlen(buf)));
}

int Zdelay(dptr argv)
{
    word ms;
    if (!int_arg(&argv[1], false, 0, &ms))
        return A_Resume;
    idelay(ms);
    struct threadstate *ts = get_curtstate();
    ts->pollctr = (ts->pollctr >> 1) + 1;
    argv[0] = nulldesc;
    return A_Continue;
}

/*
 * exit(10101) in a thread made by spawn ends that thread only, as its
 * co-expression's release does; in the main thread, like every other
 * status, it ends the program.
 */
int Zexit(dptr argv)
{
    word i;
    if (!int_arg(&argv[1], true, 0, &i))
        return A_Resume;
    if (i == 10101 && native_thread_block() != nullptr) {
        struct threadstate *ts = get_curtstate();
        cleanup_coexp(ts->c);
    }
    c_exit(int(i));
    return A_Resume;
}

int Zgetenv(dptr argv)
{
    std::string name;
    if (!c_string(&argv[1], &name))
        return A_Resume;
    std::string value;
    pthread_mutex_lock(&env_mutex);
    int index;
    const char *v = find_env_entry(name.c_str(), &index);
    if (v != nullptr)
        value = v;
    pthread_mutex_unlock(&env_mutex);
    if (v == nullptr) {
        set_syserrortext(ENOENT);
        return A_Resume;
    }
    return string_result(&argv[0], value.data(), word(value.size()));
}
