/*
 * Command pipes and process pipes.
 *
 * A command pipe runs its command line through the shell, as a command
 * line typed by a user would run, and is read or written as a C stream;
 * close answers the command's exit status.  A process pipe starts a program
 * without a shell, its words split from the line, with its input on one pipe
 * and its output and error merged on the other; close waits for it.  Every
 * wait for a child or for its pipe happens outside the running count.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdio_ext.h>
#include <sys/wait.h>
#include <unistd.h>

#include "runtime/sys/fileio.h"
#include "runtime/sys/pipes.h"
#include "runtime/sys/process.h"
#include "runtime/hooks.h"

/* The record behind a process pipe: its first word is the parent's read
   end, which is what readiness tests look at. */
struct proc_pipe
{
    int rfd;        /* the child's output and error */
    int wfd;        /* the child's input */
    pid_t pid;
    char *cmd;      /* the command line, a heap copy */
    size_t pos, end;
    char buf[4096]; /* what was read and not yet delivered */
};

static void close_fd(int *fd)
{
    if (*fd >= 0)
        ::close(*fd);
    *fd = -1;
}

/* The command pipes' children, by stream, for close. */
#include <mutex>
#include <unordered_map>
namespace {
std::mutex cmd_lock;
std::unordered_map<FILE *, pid_t> cmd_children;
}

int finish_command(FILE *fp)
{
    pid_t pid = -1;
    {
        std::lock_guard<std::mutex> g(cmd_lock);
        auto it = cmd_children.find(fp);
        if (it != cmd_children.end()) {
            pid = it->second;
            cmd_children.erase(it);
        }
    }
    int rc = std::fclose(fp);
    int e = errno;
    if (pid < 0) {
        errno = e;
        return rc == 0 ? 0 : -1;
    }
    int st;
    if (wait_child(pid, 0, &st) != pid)
        return -1;
    return exit_code(st);
}

struct b_file *open_command_pipe(dptr name, word status)
{
    std::string line(StrLoc(*name), size_t(StrLen(*name)));
    /* The command word must name a program on PATH (or a path); the shell
       then runs exactly that program. */
    const char *p = line.c_str();
    while (*p == ' ' || *p == '\t')
        p++;
    std::string word(p, std::strcspn(p, " \t"));
    std::string path;
    if (word.find('/') == std::string::npos && !find_program(word, &path)) {
        set_errortext(1050);
        return nullptr;
    }
    bool found;
    std::string cmd = shell_line(line.c_str(), &found);

    bool reading = (status & Fs_Read) != 0;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        set_errortext(1052);
        return nullptr;
    }
    int child[3] = {-1, -1, -1};
    child[reading ? 1 : 0] = reading ? fds[1] : fds[0];
    pid_t pid = spawn_shell(cmd.c_str(), child);
    int mine = reading ? fds[0] : fds[1];
    ::close(reading ? fds[1] : fds[0]);
    if (pid < 0) {
        ::close(mine);
        set_errortext(1052);
        return nullptr;
    }
    note_child(pid, Child_Pipe);
    FILE *fp = fdopen(mine, reading ? "r" : "w");
    if (fp == nullptr) {
        ::close(mine);
        int st;
        wait_child(pid, 0, &st);
        set_errortext(1052);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> g(cmd_lock);
        cmd_children[fp] = pid;
    }
    if (reading) {
        /* A command that writes nothing is told apart here: its end status
           says whether it failed to run. */
        leave_running();
        int c = getc(fp);
        enter_running();
        if (c == EOF) {
            int code = finish_command(fp);
            set_errortext(code != 0 ? 1050 : 1053);
            return nullptr;
        }
        ungetc(c, fp);
    }
    struct b_file *fb = alcfile(fp, status, name);
    if (fb == nullptr) {
        finish_command(fp);
        err_msg(0, nullptr);
    }
    return fb;
}

struct proc_pipe *open_pipe_process(const char *line)
{
    std::vector<std::string> words = split_command_line(line, true);
    std::string path;
    if (words.empty()) {
        errno = ENOENT;
        return nullptr;
    }
    if (!find_program(words[0], &path)) {
        errno = ENOENT;
        return nullptr;
    }
    auto *pp = static_cast<proc_pipe *>(std::calloc(1, sizeof(proc_pipe)));
    if (pp == nullptr || (pp->cmd = strdup(line)) == nullptr) {
        std::free(pp);
        errno = ENOMEM;
        return nullptr;
    }
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
        int e = errno;
        close_fd(&in[0]);
        close_fd(&in[1]);
        std::free(pp->cmd);
        std::free(pp);
        errno = e;
        return nullptr;
    }
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    int child[3] = {in[0], out[1], out[1]};
    pid_t pid = spawn_child(path.c_str(), argv.data(), child);
    int e = errno;
    close_fd(&in[0]);
    close_fd(&out[1]);
    if (pid < 0) {
        close_fd(&in[1]);
        close_fd(&out[0]);
        std::free(pp->cmd);
        std::free(pp);
        errno = e;
        return nullptr;
    }
    note_child(pid, Child_Pipe);
    pp->rfd = out[0];
    pp->wfd = in[1];
    pp->pid = pid;
    return pp;
}

/* Close both ends, wait for the child and free the record. */
static void close_handle_pair(proc_pipe *pp)
{
    if (pp == nullptr)
        return;
    close_fd(&pp->wfd);
    close_fd(&pp->rfd);
    int st;
    wait_child(pp->pid, 0, &st);
    std::free(pp->cmd);
    std::free(pp);
}

struct b_file *open_process_pipe(dptr name, word status)
{
    (void)status;
    std::string line(StrLoc(*name), size_t(StrLen(*name)));
    proc_pipe *pp = open_pipe_process(line.c_str());
    if (pp == nullptr) {
        set_syserrortext(errno);
        return nullptr;
    }
    struct b_file *fb = alcfile(pp, Fs_ProcPipe | Fs_Read | Fs_Write, name);
    if (fb == nullptr) {
        close_handle_pair(pp);
        err_msg(0, nullptr);
    }
    return fb;
}

int close_pipe_file(struct b_file *f, dptr argv)
{
    if (f->status & Fs_ProcPipe) {
        proc_pipe *pp = static_cast<proc_pipe *>(f->fd.fp);
        f->status = 0;
        f->fd.fp = nullptr;
        close_handle_pair(pp);
        argv[0] = zerodesc;
        return A_Continue;
    }
    f->status = 0;
    int code = finish_command(static_cast<FILE *>(f->fd.fp));
    if (code < 0) {
        MakeInt(errno, &get_curtstate()->k_errno);
        return A_Resume;
    }
    MakeInt(code, &argv[0]);
    return A_Continue;
}

/* Refill the record's buffer outside the running count: bytes read, 0 at
   the end, -1 on an error. */
static ssize_t refill(proc_pipe *pp)
{
    leave_running();
    ssize_t n;
    do
        n = ::read(pp->rfd, pp->buf, sizeof pp->buf);
    while (n < 0 && errno == EINTR);
    int e = errno;
    enter_running();
    errno = e;
    pp->pos = 0;
    pp->end = n > 0 ? size_t(n) : 0;
    return n;
}

int proc_pipe_read_line(struct b_file *f, std::string *line)
{
    proc_pipe *pp = static_cast<proc_pipe *>(f->fd.fp);
    line->clear();
    bool got = false;
    for (;;) {
        if (pp->pos == pp->end && refill(pp) <= 0) {
            if (got)
                return 1;
            set_errortext(214);
            return 0;
        }
        got = true;
        char *s = pp->buf + pp->pos, *e = pp->buf + pp->end;
        char *nl = static_cast<char *>(std::memchr(s, '\n', size_t(e - s)));
        if (nl == nullptr) {
            line->append(s, size_t(e - s));
            pp->pos = pp->end;
            continue;
        }
        line->append(s, size_t(nl - s));
        pp->pos = size_t(nl + 1 - pp->buf);
        if (!line->empty() && line->back() == '\r')
            line->pop_back();
        return 1;
    }
}

int proc_pipe_reads(struct b_file *f, word n, dptr result)
{
    proc_pipe *pp = static_cast<proc_pipe *>(f->fd.fp);
    if (pp->pos == pp->end && refill(pp) <= 0) {
        set_errortext(214);
        return A_Resume;
    }
    size_t k = pp->end - pp->pos;
    if (word(k) > n)
        k = size_t(n);
    char *s = alcstr(pp->buf + pp->pos, word(k));
    if (s == nullptr) {
        err_msg(0, nullptr);
        return A_Resume;
    }
    pp->pos += k;
    MakeStr(s, word(k), result);
    return A_Continue;
}

int proc_pipe_write(struct b_file *f, const char *s, word n)
{
    proc_pipe *pp = static_cast<proc_pipe *>(f->fd.fp);
    if (n <= 0)
        return 0;
    /* A full pipe waits for the child: outside the running count, from a
       copy, since a collection may move the string meanwhile. */
    std::string copy(s, size_t(n));
    leave_running();
    size_t done = 0;
    int rc = 0;
    while (done < copy.size()) {
        ssize_t k = ::write(pp->wfd, copy.data() + done, copy.size() - done);
        if (k < 0) {
            if (errno == EINTR)
                continue;
            rc = -1;
            break;
        }
        done += size_t(k);
    }
    int e = errno;
    enter_running();
    errno = e;
    return rc;
}

int cmd_pipe_put(FILE *fp, const char *s, word n, bool flush)
{
    std::string copy;
    if (n > 0)
        copy.assign(s, size_t(n));
    leave_running();
    bool ok = copy.empty() || std::fwrite(copy.data(), 1, copy.size(), fp) == copy.size();
    if (flush)
        ok = std::fflush(fp) == 0 && ok && !std::ferror(fp);
    enter_running();
    if (!ok) {
        __fpurge(fp);
        std::clearerr(fp);
        return -1;
    }
    return 0;
}

/* <@ f of a process pipe: what it holds now, without waiting. */
dptr pipe_read_available(struct b_file *f, dptr result)
{
    proc_pipe *pp = static_cast<proc_pipe *>(f->fd.fp);
    std::string got(pp->buf + pp->pos, pp->end - pp->pos);
    pp->pos = pp->end = 0;
    for (;;) {
        struct pollfd p = {pp->rfd, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP)))
            break;
        ssize_t n = ::read(pp->rfd, pp->buf, sizeof pp->buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (got.empty())
                return nullptr;
            break;
        }
        if (n == 0)
            break;
        got.append(pp->buf, size_t(n));
    }
    char *s = alcstr(got.data(), word(got.size()));
    if (s == nullptr) {
        err_msg(0, nullptr);
        return nullptr;
    }
    MakeStr(s, word(got.size()), result);
    return result;
}

int proc_pipe_read_fd(struct b_file *f)
{
    return static_cast<proc_pipe *>(f->fd.fp)->rfd;
}

size_t proc_pipe_buffered(struct b_file *f)
{
    proc_pipe *pp = static_cast<proc_pipe *>(f->fd.fp);
    return pp->end - pp->pos;
}

size_t proc_pipe_take(struct b_file *f, char *out, size_t n)
{
    proc_pipe *pp = static_cast<proc_pipe *>(f->fd.fp);
    size_t k = pp->end - pp->pos < n ? pp->end - pp->pos : n;
    std::memcpy(out, pp->buf + pp->pos, k);
    pp->pos += k;
    if (pp->pos == pp->end)
        pp->pos = pp->end = 0;
    return k;
}

/* `<@` on a command pipe reads what waits through the hook table. */
static const vq_hook_filler fill_pipes([] { vq_hooks.pipe_read_available = pipe_read_available; });
