/*
 * Starting child processes and collecting their end.
 *
 * A child gets its three standard streams and nothing else: every other
 * descriptor of the VM is close-on-exec.  It starts with every signal at
 * its default and none blocked, because the VM ignores SIGPIPE (so that its
 * own writes see EPIPE) and catches what the program traps, and a command
 * must not inherit either.
 *
 * The VM keeps a table of the children whose status it owns: those started
 * by system without waiting (reaped without blocking at each later start
 * and at wait, their status kept until a wait asks for it) and those behind
 * pipes (reaped when the pipe is closed, never handed to a wait for any
 * child).
 */
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <glob.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <unordered_map>

#include "common/filenames.h"
#include "runtime/sys/process.h"
#include "runtime/threads.h"

extern char **environ;

namespace {
struct child_entry
{
    ChildKind kind;
    bool ended;
    int status;
};
std::mutex child_lock;
std::unordered_map<pid_t, child_entry> children;
}

void note_child(pid_t pid, ChildKind kind)
{
    std::lock_guard<std::mutex> g(child_lock);
    children[pid] = child_entry{kind, false, 0};
}

void reap_children()
{
    std::lock_guard<std::mutex> g(child_lock);
    for (auto &[pid, c] : children) {
        if (c.kind != Child_Unwaited || c.ended)
            continue;
        int st;
        if (waitpid(pid, &st, WNOHANG) == pid) {
            c.ended = true;
            c.status = st;
        }
    }
}

int exit_code(int status)
{
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    if (WIFSTOPPED(status))
        return 128 + WSTOPSIG(status);
    return WEXITSTATUS(status);
}

/* A kept status for pid (any unwaited child for -1), taken from the
   table; false when there is none. */
static bool take_kept(pid_t pid, pid_t *got, int *status)
{
    std::lock_guard<std::mutex> g(child_lock);
    for (auto it = children.begin(); it != children.end(); ++it) {
        if (!it->second.ended || (pid != -1 && it->first != pid))
            continue;
        if (pid == -1 && it->second.kind != Child_Unwaited)
            continue;
        *got = it->first;
        *status = it->second.status;
        children.erase(it);
        return true;
    }
    return false;
}

pid_t wait_child(pid_t pid, int options, int *status)
{
    reap_children();
    pid_t got;
    if (take_kept(pid, &got, status))
        return got;
    for (;;) {
        int st = 0;
        leave_running();
        pid_t r = waitpid(pid, &st, options);
        int e = errno;
        enter_running();
        if (r <= 0) {
            errno = e;
            return r;
        }
        std::unique_lock<std::mutex> g(child_lock);
        auto it = children.find(r);
        if (it != children.end()) {
            /* A pipe's child reaped by a wait for any child: its close
               still asks for it, so keep its status and wait on. */
            if (pid == -1 && it->second.kind == Child_Pipe && !WIFSTOPPED(st)) {
                it->second.ended = true;
                it->second.status = st;
                continue;
            }
            if (!WIFSTOPPED(st))
                children.erase(it);
        }
        *status = st;
        return r;
    }
}

/* Sources of the three streams that sit on 0 to 2 themselves would be
   overwritten by an earlier dup2, so they are moved out of the way first. */
pid_t spawn_child(const char *path, char *const argv[], const int fds[3])
{
    std::fflush(nullptr);
    reap_children();
    int src[3], moved[3] = {-1, -1, -1};
    for (int i = 0; i < 3; i++) {
        src[i] = fds[i];
        if (src[i] >= 0 && src[i] < 3 && src[i] != i) {
            moved[i] = fcntl(src[i], F_DUPFD_CLOEXEC, 3);
            if (moved[i] < 0) {
                int e = errno;
                for (int k = 0; k < i; k++)
                    if (moved[k] >= 0)
                        close(moved[k]);
                errno = e;
                return -1;
            }
            src[i] = moved[i];
        }
    }
    posix_spawn_file_actions_t fa;
    posix_spawnattr_t at;
    posix_spawn_file_actions_init(&fa);
    posix_spawnattr_init(&at);
    for (int i = 0; i < 3; i++)
        if (src[i] >= 0)
            posix_spawn_file_actions_adddup2(&fa, src[i], i);
    sigset_t all, none;
    sigfillset(&all);
    sigdelset(&all, SIGKILL);
    sigdelset(&all, SIGSTOP);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&at, &all);
    posix_spawnattr_setsigmask(&at, &none);
    posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid;
    int rc = posix_spawn(&pid, path, &fa, &at, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&at);
    for (int i = 0; i < 3; i++)
        if (moved[i] >= 0)
            close(moved[i]);
    if (rc != 0) {
        errno = rc;
        return -1;
    }
    return pid;
}

pid_t spawn_shell(const char *line, const int fds[3])
{
    char sh[] = "sh", c[] = "-c";
    char *argv[] = {sh, c, const_cast<char *>(line), nullptr};
    return spawn_child("/bin/sh", argv, fds);
}

bool find_program(const std::string &name, std::string *path)
{
    if (name.empty())
        return false;
    if (name.find('/') != std::string::npos) {
        *path = name;
        return true;
    }
    char found[4096];
    if (findexe(name.c_str(), found, sizeof found) == nullptr)
        return false;
    *path = found;
    return true;
}

static void add_quoted(std::string *out, const std::string &s)
{
    out->push_back('\'');
    for (char ch : s) {
        if (ch == '\'')
            out->append("'\\''");
        else
            out->push_back(ch);
    }
    out->push_back('\'');
}

std::string shell_line(const char *line, bool *found)
{
    const char *p = line;
    while (*p == ' ' || *p == '\t')
        p++;
    const char *e = p;
    while (*e != '\0' && *e != ' ' && *e != '\t')
        e++;
    std::string word(p, size_t(e - p)), path;
    *found = false;
    if (word.empty() || word.find_first_of("/\\'\"$`=;&|<>(){}*?[~") != std::string::npos ||
        !find_program(word, &path))
        return line;
    *found = true;
    std::string out;
    add_quoted(&out, path);
    out.append(e);
    return out;
}

std::vector<std::string> split_command_line(const char *line, bool unquote)
{
    std::vector<std::string> words;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(line);
    for (;;) {
        while (*p != '\0' && std::isspace(*p))
            p++;
        if (*p == '\0')
            break;
        if (*p == '"') {
            const unsigned char *q = p + 1;
            while (*q != '\0' && *q != '"')
                q++;
            std::string w;
            if (unquote)
                w.assign(reinterpret_cast<const char *>(p + 1), size_t(q - p - 1));
            else
                w.assign(reinterpret_cast<const char *>(p), size_t(q - p) + (*q == '"'));
            words.push_back(w);
            p = *q == '"' ? q + 1 : q;
            continue;
        }
        const unsigned char *q = p;
        while (*q != '\0' && !std::isspace(*q))
            q++;
        std::string w(reinterpret_cast<const char *>(p), size_t(q - p));
        p = q;
        glob_t g;
        std::memset(&g, 0, sizeof g);
        if (w != ">" && w.find_first_of("*?[") != std::string::npos &&
            glob(w.c_str(), 0, nullptr, &g) == 0 && g.gl_pathc > 0) {
            for (size_t i = 0; i < g.gl_pathc; i++)
                words.push_back(g.gl_pathv[i]);
        } else {
            words.push_back(w);
        }
        globfree(&g);
    }
    return words;
}
