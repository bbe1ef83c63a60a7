// The linker: ucode files in, one icode file out.  The translator driver
// calls ilink once per run, then file_comp for a large output, then binds.
#ifndef VEQENT_TRANSLATOR_LINKER_H
#define VEQENT_TRANSLATOR_LINKER_H

#include <cstdio>

// Settings the driver's option loop writes and the linker reads.  They are
// defined by the linker (translator/linker/linkdriver.cpp); the driver only
// assigns them, so that the linker can be run and tested on its own.  They
// live in the linker's namespace, since names this plain would meet the
// globals of C code linked into the same program.
namespace lnk {
extern int silent;    // -s: progress and warnings go to the log file only
extern int verbose;   // -v: how much the linker says (levels 0 to 5)
extern int strinv;    // -f s / -f a: keep every global, referenced or not
extern int trace;     // -t: -1 starts the program with &trace set
}  // namespace lnk
// The linker also reads the driver's qpath (library search list) and
// qentxloc (the virtual machine the icode's prologue starts), and flog
// (common/logfile.h).

// Links the null-terminated list of ucode names into the icode file
// `outname`.  Answers the number of link errors (never negative); errors in
// the ucode are counted and reported with the file's name, never fatal.
int ilink(const char *const *ifiles, const char *outname);

// Compresses the finished icode file `name` in place when it is not yet
// compressed.  Answers 0 on success, 1 on failure (the uncompressed file
// then stays where it was).
int file_comp(const char *name);

// Makes `name` executable: the execute bits follow the read bits, within the
// umask.  Answers 0, or -1 when the mode could not be changed.
int setexe(const char *name);

// The linker's diagnostics: a warning, and an error counted in the result of
// ilink.  Both name the source file and line being linked.
void lwarn(const char *s1, const char *s2, const char *s3);
void lfatal(const char *s1, const char *s2);

#endif
