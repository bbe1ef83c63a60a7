/*
 * Temporary files of wildcard listings, and what the end of the program
 * owes the files: the temporary files gone, the raw terminal back in the
 * modes it had, and the standard output streams flushed with their errors
 * reported.
 *
 * A listing's file is unlinked the moment it is made, so that no end of the
 * program (a crash or a kill included) can leave it behind; the list of
 * temporary files only covers the instant between the two.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <stdio_ext.h>
#include <unistd.h>
#include <vector>

#include "runtime/exit.h"
#include "runtime/interp_iface.h"
#include "runtime/sys/fileio.h"

static std::mutex temp_mutex;
static std::vector<std::string> temp_names;

FILE *open_temp_file()
{
    const char *dir = std::getenv("TMPDIR");
    if (dir == nullptr || *dir == '\0')
        dir = P_tmpdir;
    std::string name = std::string(dir) + "/veqXXXXXX";
    std::lock_guard<std::mutex> hold(temp_mutex);
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    temp_names.push_back(name);
    FILE *fp = fdopen(fd, "w+");
    int e = errno;
    unlink(name.c_str());
    temp_names.pop_back();
    if (fp == nullptr) {
        close(fd);
        errno = e;
    }
    return fp;
}

void remove_temp_files()
{
    std::lock_guard<std::mutex> hold(temp_mutex);
    for (const std::string &n : temp_names)
        unlink(n.c_str());
    temp_names.clear();
}

/* A standard stream's last flush; false, with the message written, when it
   failed. */
static bool finish_stream(FILE *fp, const char *name)
{
    /* A thread that is outside the running count may be writing to the
       stream at this moment; the end of the program does not wait for it,
       and the C library's own last flush is left to take what it left. */
    if (ftrylockfile(fp) != 0)
        return true;
    errno = 0;
    bool ok = fflush_unlocked(fp) == 0 && !ferror_unlocked(fp);
    int e = errno ? errno : EIO;
    if (!ok) {
        __fpurge(fp);
        clearerr_unlocked(fp);
    }
    funlockfile(fp);
    if (ok)
        return true;
    std::fprintf(stderr, "error writing %s: %s\n", name, std::strerror(e));
    std::fflush(stderr);
    return false;
}

int finish_std_files(int status)
{
    console_raw_mode(-1, false);
    bool ok = finish_stream(stdout, "&output");
    ok = finish_stream(stderr, "&errout") && ok;
    return ok || status != 0 ? status : 1;
}
