// Small process utilities: writing very large blocks, the processor-time
// clock, random bytes from the operating system, and the texts that say how
// and where the system was built.
#ifndef VEQENT_COMMON_SYSINFO_H
#define VEQENT_COMMON_SYSINFO_H

#include <cstddef>
#include <cstdio>

// Writes n bytes in pieces the C library can take in one call; answers n,
// or -1 when fewer bytes were written.
long longwrite(const char *data, long n, FILE *stream);

// Milliseconds of processor time used by the process since the first call
// (which answers 0 and fixes the origin).
long elapsed_millis();

// Fills the buffer with n random bytes from the operating system; answers 0,
// or -1 when they could not be had (and for a null buffer with n > 0).
int random_bytes(void *buffer, size_t n);

// Room that the three feature texts below need, terminator included.
constexpr size_t FeatureTextMax = 256;

// "CCompiler <compiler> <major>.<minor>.<patch>" for the compiler that built
// this program; answers 1.
int get_CCompiler(char *buffer);
// "Arch <architecture>" for the architecture built for; answers its length.
int get_arch(char *buffer);
// This machine: operating system, machine and compiler ("Linux x86_64 GCC").
void host_string(char *buffer);

#endif
