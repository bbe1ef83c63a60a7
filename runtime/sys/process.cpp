/*
 * The process builtins: system, fork, exec, wait for a child, kill, and
 * the process and user identity calls, with their POSIX meaning.
 *
 * Programs are found along PATH only, never in the current directory, so
 * that a file planted there cannot stand in for a system command.  A list
 * given to system is the argument vector itself and never meets a shell; a
 * string is a command line for the shell, as the user would type it.
 */
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/sys/fileio.h"
#include "runtime/sys/process.h"
#include "runtime/sys/signals.h"
#include "runtime/threads.h"

static void set_errno(int e)
{
    MakeInt(e, &get_curtstate()->k_errno);
}

bool small_int_arg(dptr d, int *out)
{
    word v;
    if (!cnv_c_int(d, &v) || v < INT_MIN || v > INT_MAX) {
        err_msg(101, d);
        return false;
    }
    *out = int(v);
    return true;
}

/* The descriptors system opened for names given as f1 to f3; closed when
   the command has started, whatever happened. */
namespace {
struct opened_fds
{
    int fd[3] = {-1, -1, -1};
    ~opened_fds()
    {
        for (int i = 0; i < 3; i++)
            if (fd[i] >= 0 && (i == 0 || fd[i] != fd[i - 1]))
                ::close(fd[i]);
    }
};
}

int Zsystem(dptr argv)
{
    for (int i = 2; i <= 4; i++)
        if (argv[i].dword != D_Null && argv[i].dword != D_File && !Qual(argv[i])) {
            err_msg(105, &argv[i]);
            return A_Resume;
        }
    if (argv[1].dword != D_List && !Qual(argv[1]) && !cnv_str(&argv[1], &argv[1])) {
        err_msg(110, &argv[1]);
        return A_Resume;
    }
    dptr w = &argv[5];
    if (w->dword != D_Null && w->dword != D_Integer && w->dword != D_Lrgint && !Qual(*w)) {
        err_msg(170, w);
        return A_Resume;
    }
    set_errno(0);
    bool wait = true;
    if (w->dword == D_Integer || w->dword == D_Lrgint) {
        word v;
        if (!cnv_c_int(w, &v)) {
            err_msg(101, w);
            return A_Resume;
        }
        wait = v == 0;
    } else if (Qual(*w)) {
        wait = !(StrLen(*w) == 6 && std::memcmp(StrLoc(*w), "nowait", 6) == 0);
    }

    /* The command's words or line, in C memory before anything opens. */
    std::vector<std::string> words;
    std::string line;
    bool is_list = argv[1].dword == D_List;
    if (is_list) {
        Tended<2> t;
        t[0] = argv[1];
        word n = BlkLoc(t[0])->list.size;
        for (word i = 1; i <= n; i++) {
            if (list_element_var(&BlkLoc(t[0])->list, i, &t[1]) == 0)
                continue;
            deref(&t[1], &t[1]);
            if (!cnv_str(&t[1], &t[1])) {
                err_msg(103, &t[1]);
                return A_Resume;
            }
            words.emplace_back(StrLoc(t[1]), size_t(StrLen(t[1])));
        }
    } else {
        line.assign(StrLoc(argv[1]), size_t(StrLen(argv[1])));
    }

    opened_fds opened;
    int fds[3] = {-1, -1, -1};
    for (int i = 0; i < 3; i++) {
        dptr a = &argv[i + 2];
        if (a->dword == D_File) {
            int fd = file_descriptor(&BlkLoc(*a)->file, 0);
            if (fd < 0) {
                err_msg(174, a);
                return A_Resume;
            }
            fds[i] = fd;
        } else if (Qual(*a)) {
            if (i == 2 && Qual(argv[3]) && StrLen(argv[3]) == StrLen(*a) &&
                std::memcmp(StrLoc(argv[3]), StrLoc(*a), size_t(StrLen(*a))) == 0) {
                fds[2] = fds[1];
                opened.fd[2] = opened.fd[1];
                continue;
            }
            std::string name(StrLoc(*a), size_t(StrLen(*a)));
            int fd = i == 0 ? ::open(name.c_str(), O_RDONLY | O_CLOEXEC)
                            : ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd < 0) {
                set_syserrortext(errno);
                return A_Resume;
            }
            fds[i] = opened.fd[i] = fd;
        }
    }

    pid_t pid;
    if (is_list) {
        std::string path;
        if (words.empty() || !find_program(words[0], &path)) {
            errno = ENOENT;
            pid = -1;
        } else {
            std::vector<char *> av;
            for (std::string &s : words)
                av.push_back(s.data());
            av.push_back(nullptr);
            pid = spawn_child(path.c_str(), av.data(), fds);
        }
    } else if (line.find_first_not_of(" \t") == std::string::npos) {
        /* No command at all is not a command the shell ran. */
        errno = ENOENT;
        pid = -1;
    } else {
        bool found;
        pid = spawn_shell(shell_line(line.c_str(), &found).c_str(), fds);
    }
    if (!wait) {
        if (pid < 0) {
            set_syserrortext(errno);
            return A_Resume;
        }
        note_child(pid, Child_Unwaited);
        MakeInt(pid, &argv[0]);
        return A_Continue;
    }
    int code = -1;
    if (pid > 0) {
        int st;
        if (wait_child(pid, 0, &st) == pid)
            code = exit_code(st);
    }
    MakeInt(code, &argv[0]);
    return A_Continue;
}

int wait_process(dptr argv, word pid, dptr options)
{
    bool untraced = std::memchr(StrLoc(*options), 'u', size_t(StrLen(*options))) != nullptr;
    set_errno(0);
    int st;
    pid_t r = wait_child(pid_t(pid), untraced ? WUNTRACED : 0, &st);
    if (r < 0) {
        set_syserrortext(errno);
        return A_Resume;
    }
    char buf[64];
    int n = std::snprintf(buf, sizeof buf, "%d terminated:%d", int(r), exit_code(st));
    return string_result(&argv[0], buf, n);
}

/* fork with other threads running would give the child their locks held
   by threads that do not exist there. */
int Zfork(dptr argv)
{
    set_errno(0);
    if (other_threads_exist()) {
        set_syserrortext(EAGAIN);
        return A_Resume;
    }
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        set_syserrortext(errno);
        return A_Resume;
    }
    MakeInt(pid, &argv[0]);
    return A_Continue;
}

/*
 * exec: the program found along PATH replaces this one.  Its signals start
 * at their defaults; when the exec fails the VM's own dispositions come
 * back and the program goes on.
 */
int Zexec(int nargs, dptr argv)
{
    if (!cnv_str(&argv[1], &argv[1])) {
        err_msg(103, &argv[1]);
        return A_Resume;
    }
    if (nargs - 1 > 200) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    set_errno(0);
    std::vector<std::string> words;
    for (int i = 2; i <= nargs; i++) {
        if (!cnv_str(&argv[i], &argv[i])) {
            err_msg(103, &argv[i]);
            return A_Resume;
        }
        words.emplace_back(StrLoc(argv[i]), size_t(StrLen(argv[i])));
    }
    std::string name(StrLoc(argv[1]), size_t(StrLen(argv[1])));
    if (words.empty())
        words.push_back(name);
    std::string path;
    if (!find_program(name, &path)) {
        set_syserrortext(ENOENT);
        return A_Resume;
    }
    std::vector<char *> av;
    for (std::string &s : words)
        av.push_back(s.data());
    av.push_back(nullptr);
    std::fflush(nullptr);
    struct sigaction saved[NSIG], dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int s = 1; s < NSIG; s++)
        if (s != SIGKILL && s != SIGSTOP)
            sigaction(s, &dfl, &saved[s]);
    execv(path.c_str(), av.data());
    int e = errno;
    for (int s = 1; s < NSIG; s++)
        if (s != SIGKILL && s != SIGSTOP)
            sigaction(s, &saved[s], nullptr);
    set_syserrortext(e);
    return A_Resume;
}

int Zkill(dptr argv)
{
    dptr sig = &argv[2];
    if (!Qual(*sig) && sig->dword != D_Integer && sig->dword != D_Lrgint) {
        err_msg(170, sig);
        return A_Resume;
    }
    int pid;
    if (!small_int_arg(&argv[1], &pid))
        return A_Resume;
    int signo;
    if (Qual(*sig)) {
        signo = si_s2i(signal_table, StrLoc(*sig), long(StrLen(*sig)));
        if (signo < 0) {
            err_msg(1043, sig);
            return A_Resume;
        }
    } else {
        word v;
        if (!cnv_c_int(sig, &v) || uword(v) > 50) {
            err_msg(1043, sig);
            return A_Resume;
        }
        signo = int(v);
    }
    set_errno(0);
    if (signo == 0 && Qual(*sig)) {
        /* A name this platform has no such signal for. */
        set_syserrortext(EINVAL);
        return A_Resume;
    }
    if (::kill(pid_t(pid), signo) != 0) {
        set_syserrortext(errno);
        return A_Resume;
    }
    argv[0] = nulldesc;
    return A_Continue;
}

int Zgetpid(dptr argv)
{
    MakeInt(getpid(), &argv[0]);
    return A_Continue;
}

int Zgetppid(dptr argv)
{
    MakeInt(getppid(), &argv[0]);
    return A_Continue;
}

int Zgetuid(dptr argv)
{
    MakeInt(word(getuid()), &argv[0]);
    return A_Continue;
}

int Zgeteuid(dptr argv)
{
    MakeInt(word(geteuid()), &argv[0]);
    return A_Continue;
}

int Zgetgid(dptr argv)
{
    MakeInt(word(getgid()), &argv[0]);
    return A_Continue;
}

int Zgetegid(dptr argv)
{
    MakeInt(word(getegid()), &argv[0]);
    return A_Continue;
}

int Zgetpgrp(dptr argv)
{
    MakeInt(word(getpgrp()), &argv[0]);
    return A_Continue;
}

int Zsetpgrp(dptr argv)
{
    set_errno(0);
    if (setpgid(0, 0) != 0) {
        set_syserrortext(errno);
        return A_Resume;
    }
    MakeInt(word(getpgrp()), &argv[0]);
    return A_Continue;
}

/* setuid and setgid: null on success, failure with &errno. */
static int set_id(dptr argv, bool user)
{
    word v;
    if (!cnv_c_int(&argv[1], &v)) {
        err_msg(101, &argv[1]);
        return A_Resume;
    }
    set_errno(0);
    if ((user ? setuid(uid_t(v)) : setgid(gid_t(v))) != 0) {
        set_syserrortext(errno);
        return A_Resume;
    }
    argv[0] = nulldesc;
    return A_Continue;
}

int Zsetuid(dptr argv)
{
    return set_id(argv, true);
}

int Zsetgid(dptr argv)
{
    return set_id(argv, false);
}
