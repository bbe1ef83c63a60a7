// Process utilities and build descriptions shared by every program.
#include "common/sysinfo.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <sys/random.h>
#include <sys/utsname.h>

long longwrite(const char *data, long n, FILE *stream)
{
    long done = 0;
    while (done < n) {
        size_t piece = static_cast<size_t>(n - done);
        if (piece > INT_MAX)
            piece = INT_MAX;
        size_t w = fwrite(data + done, 1, piece, stream);
        done += static_cast<long>(w);
        if (w < piece)
            break;
    }
    return done == n ? n : -1;
}

static long millis_now()
{
    struct timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// -2 until the first call; &time, the start-up and the random seed all count
// from the same origin.
static long clock_base = -2;

long elapsed_millis()
{
    long now = millis_now();
    if (clock_base == -2) {
        clock_base = now;
        return 0;
    }
    return now - clock_base;
}

/*
 * getrandom answers at most 32 MiB per call and may be cut short by a signal
 * for requests above 256 bytes, so the buffer is filled in pieces of at most
 * 65536 bytes with a retry on interruption.
 */
int random_bytes(void *buffer, size_t n)
{
    if (n == 0)
        return 0;
    if (buffer == nullptr)
        return -1;
    char *p = static_cast<char *>(buffer);
    while (n > 0) {
        size_t piece = n > 65536 ? 65536 : n;
        ssize_t got = getrandom(p, piece, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        p += got;
        n -= static_cast<size_t>(got);
    }
    return 0;
}

#if defined(__clang__)
#define VQ_COMPILER "clang"
#define VQ_COMPILER_VERSION __clang_major__, __clang_minor__, __clang_patchlevel__
#define VQ_COMPILER_HOST "Clang"
#elif defined(__GNUC__)
#define VQ_COMPILER "gcc"
#define VQ_COMPILER_VERSION __GNUC__, __GNUC_MINOR__, __GNUC_PATCHLEVEL__
#define VQ_COMPILER_HOST "GCC"
#else
#define VQ_COMPILER "cc"
#define VQ_COMPILER_VERSION 0, 0, 0
#define VQ_COMPILER_HOST "CC"
#endif

#if defined(__x86_64__)
#define VQ_ARCH "x86_64"
#elif defined(__aarch64__)
#define VQ_ARCH "aarch64"
#elif defined(__i386__)
#define VQ_ARCH "x86_32"
#elif defined(__arm__)
#define VQ_ARCH "arm_32"
#elif defined(__riscv) && __riscv_xlen == 64
#define VQ_ARCH "riscv_64"
#else
#define VQ_ARCH "unknown"
#endif

int get_CCompiler(char *buffer)
{
    snprintf(buffer, FeatureTextMax, "CCompiler %s %d.%d.%d", VQ_COMPILER, VQ_COMPILER_VERSION);
    return 1;
}

int get_arch(char *buffer)
{
    return snprintf(buffer, FeatureTextMax, "Arch %s", VQ_ARCH);
}

void host_string(char *buffer)
{
    struct utsname u;
    if (uname(&u) == 0)
        snprintf(buffer, FeatureTextMax, "%s %s %s", u.sysname, u.machine, VQ_COMPILER_HOST);
    else
        snprintf(buffer, FeatureTextMax, "%s %s %s", "Linux", VQ_ARCH, VQ_COMPILER_HOST);
}
