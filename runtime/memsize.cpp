/*
 * How much memory the machine has, for sizing the regions and the heaps of
 * threads.
 *
 * The kernel's own estimate of what can be allocated without swapping is
 * MemAvailable in /proc/meminfo.  Inside a container that figure is the
 * host's, while the container is killed long before: the memory limit of
 * the process's cgroup (and of every cgroup above it) bounds both the total
 * and what is still available.  Both cgroup hierarchies are read: version 2
 * (memory.max, memory.current) and version 1 (memory.limit_in_bytes,
 * memory.usage_in_bytes).  The process's own address-space limit bounds
 * them too: the regions are mapped address space, which under a tight
 * limit runs out long before the machine's memory.  Nothing here is an
 * error: a figure that cannot be read is 0, and the callers treat 0 as
 * "unknown, keep the defaults".
 */
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include "runtime/alloc.h"

/* Version 1 reports "no limit" as a huge page-aligned number; anything
   this large is no limit in practice. */
constexpr uword NoLimit = uword(1) << 62;

/* The whole of a small file, NUL-terminated; false when it cannot be read
   or does not fit (no file read here comes near the size). */
static bool read_file(const char *path, char *buf, size_t size)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    size_t n = fread(buf, 1, size - 1, f);
    bool whole = feof(f) || fgetc(f) == EOF;
    fclose(f);
    buf[n] = 0;
    return whole;
}

/* One unsigned decimal number, the whole content of a cgroup file less its
   line end; "max" and anything unreadable answer false. */
static bool read_number(const char *path, uword *value)
{
    char buf[64];
    if (!read_file(path, buf, sizeof buf))
        return false;
    if (buf[0] < '0' || buf[0] > '9')
        return false;
    errno = 0;
    char *end;
    unsigned long long v = strtoull(buf, &end, 10);
    if (errno || (*end && *end != '\n'))
        return false;
    *value = v;
    return true;
}

/* A "Key:   N kB" line of meminfo, in bytes. */
static bool meminfo_field(const char *info, const char *key, uword *bytes)
{
    size_t klen = strlen(key);
    for (const char *line = info; *line;) {
        if (strncmp(line, key, klen) == 0 && line[klen] == ':') {
            const char *p = line + klen + 1;
            errno = 0;
            char *end;
            unsigned long long v = strtoull(p, &end, 10);
            if (errno || end == p)
                return false;
            while (*end == ' ')
                end++;
            if (strncmp(end, "kB", 2) == 0)
                v *= 1024;
            *bytes = v;
            return true;
        }
        const char *nl = strchr(line, '\n');
        if (!nl)
            break;
        line = nl + 1;
    }
    return false;
}

static bool is_dir(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

constexpr size_t PathMax = 4096;

/*
 * The tightest limit on the way from the process's cgroup up to the root of
 * the hierarchy mounted at `mount`, and the least headroom (limit - usage)
 * found on that way.  When the process's own cgroup is not visible under
 * the mount (a container that sees only its own cgroup at the root), the
 * mount's root is that cgroup.
 */
static void cgroup_bounds(const char *mount, const char *cgpath, const char *limit_file, const char *usage_file,
                          uword *limit, uword *headroom)
{
    char dir[PathMax], file[PathMax];
    int n = snprintf(dir, sizeof dir, "%s%s%s", mount, cgpath[0] == '/' ? "" : "/", cgpath);
    if (n < 0 || size_t(n) >= sizeof dir || !is_dir(dir))
        snprintf(dir, sizeof dir, "%s", mount);
    size_t mlen = strlen(mount);
    for (;;) {
        size_t len = strlen(dir);
        while (len > mlen && dir[len - 1] == '/')
            dir[--len] = 0;
        uword lim, use;
        snprintf(file, sizeof file, "%s/%s", dir, limit_file);
        if (read_number(file, &lim) && lim < NoLimit) {
            if (lim < *limit)
                *limit = lim;
            snprintf(file, sizeof file, "%s/%s", dir, usage_file);
            uword room = read_number(file, &use) ? (use < lim ? lim - use : 0) : lim;
            if (room < *headroom)
                *headroom = room;
        }
        if (len <= mlen)
            break;
        char *slash = strrchr(dir + mlen, '/');
        if (!slash)
            break;
        *slash = 0;
    }
}

/*
 * The cgroup limit and headroom of the calling process, from the lines
 * "0::path" (version 2) or "N:...memory...:path" (version 1) of
 * /proc/self/cgroup.  Both stay at their initial value without a limit.
 */
static void cgroup_memory(const char *root, uword *limit, uword *headroom)
{
    char path[PathMax], text[16384], mount[PathMax];
    snprintf(path, sizeof path, "%s/proc/self/cgroup", root);
    if (!read_file(path, text, sizeof text))
        return;
    for (char *line = text; *line;) {
        char *nl = strchr(line, '\n');
        if (nl)
            *nl = 0;
        char *c1 = strchr(line, ':');
        char *c2 = c1 ? strchr(c1 + 1, ':') : nullptr;
        if (c2) {
            *c1 = *c2 = 0;
            const char *ctrls = c1 + 1, *cgpath = c2 + 1;
            if (strcmp(line, "0") == 0 && !*ctrls) {
                /* Hybrid systems mount the version-2 tree beside the
                   version-1 controllers. */
                snprintf(mount, sizeof mount, "%s/sys/fs/cgroup/cgroup.controllers", root);
                struct stat st;
                bool unified_here = stat(mount, &st) == 0;
                snprintf(mount, sizeof mount, "%s/sys/fs/cgroup%s", root, unified_here ? "" : "/unified");
                cgroup_bounds(mount, cgpath, "memory.max", "memory.current", limit, headroom);
            } else {
                for (const char *c = ctrls; *c;) {
                    size_t len = strcspn(c, ",");
                    if (len == 6 && strncmp(c, "memory", 6) == 0) {
                        snprintf(mount, sizeof mount, "%s/sys/fs/cgroup/memory", root);
                        cgroup_bounds(mount, cgpath, "memory.limit_in_bytes", "memory.usage_in_bytes", limit, headroom);
                        break;
                    }
                    c += len;
                    if (*c == ',')
                        c++;
                }
            }
        }
        if (!nl)
            break;
        line = nl + 1;
    }
}

uword physical_memory_at(const char *root, int flag)
{
    if (!root)
        root = "";
    char path[PathMax], info[16384];
    snprintf(path, sizeof path, "%s/proc/meminfo", root);
    if (!read_file(path, info, sizeof info))
        return 0;
    uword total = 0, avail = 0;
    if (!meminfo_field(info, "MemTotal", &total))
        return 0;
    if (flag && !meminfo_field(info, "MemAvailable", &avail)) {
        /* Kernels before 3.14 have no estimate: free memory plus the page
           cache that could be dropped comes close to it. */
        uword memfree = 0, buffers = 0, cached = 0;
        if (!meminfo_field(info, "MemFree", &memfree))
            return 0;
        meminfo_field(info, "Buffers", &buffers);
        meminfo_field(info, "Cached", &cached);
        avail = memfree + buffers + cached;
    }
    uword limit = total, headroom = total;
    cgroup_memory(root, &limit, &headroom);
    if (!flag)
        return limit;
    return avail < headroom ? avail : headroom;
}

/* The address space the process may still map: its limit less what it has
   mapped already (the first figure of /proc/self/statm, in pages).  No
   limit, or a limit that cannot be read, is no bound. */
static uword address_space_left(bool total)
{
    struct rlimit rl;
    if (getrlimit(RLIMIT_AS, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY)
        return NoLimit;
    uword lim = uword(rl.rlim_cur);
    if (total)
        return lim;
    char statm[256];
    unsigned long long pages = 0;
    if (!read_file("/proc/self/statm", statm, sizeof statm) || sscanf(statm, "%llu", &pages) != 1)
        return lim;
    uword used = uword(pages) * uword(sysconf(_SC_PAGESIZE));
    return used < lim ? lim - used : 0;
}

uword physical_memory(int flag)
{
    uword m = physical_memory_at("", flag);
    uword as = address_space_left(flag == 0);
    if (m == 0 || as == NoLimit)
        return m;
    /* Half of what is left: the program's later regions, stacks and the C
       heap must fit beside the first ones. */
    uword bound = flag ? as / 2 : as;
    return m < bound ? m : (bound ? bound : 1);
}

static std::atomic<uword> total_figure;
static std::atomic<bool> total_known;

uword total_physical_memory()
{
    if (!total_known.load(std::memory_order_acquire)) {
        total_figure.store(physical_memory(0), std::memory_order_relaxed);
        total_known.store(true, std::memory_order_release);
    }
    return total_figure.load(std::memory_order_relaxed);
}

void forget_memory_figure() { total_known.store(false, std::memory_order_release); }
