/*
 * The translator driver: options, the three file lists, translation of each
 * source into ucode, the link, compression, binding of the virtual machine in
 * front of the icode, clean-up, the end-of-run report and, with -x, the run
 * of the program built.
 *
 * The settings below are written by the driver's option loop and read by the
 * rest of the translator.  Those the linker and the ucode writer read most
 * (silent, verbose, strinv, trace, uwarn, flog, codefile, globfile) are
 * defined with them, in linker.h, ucode.h and common/logfile.h.
 */
#ifndef VEQENT_TRANSLATOR_DRIVER_H
#define VEQENT_TRANSLATOR_DRIVER_H

#include <cstddef>

/* The name printed in the usage line and in fatal messages; never changed. */
extern const char *progname;

/*
 * The output file, set only while it is this run's own to delete: from the
 * moment the link has opened it for writing and found the name to be a plain
 * file (not a device, a pipe or a link).  A fatal end (quitf) removes the
 * file named here when it is set, and so does a link with errors, so that
 * neither ever removes anything that this run did not write.  Allocated; the
 * linker sets and clears it.
 */
extern char *ofile;

extern char *pofile;      /* -O: ucode name of the first translated source */
extern int bundleqentx;   /* bind the virtual machine in front of the icode */
extern int Gflag;         /* -G: fall back to the GUI virtual machine */
extern int spawnx;        /* -x starts the program beside the translator (GUI) */
/* The GUI translator's part of a normal end, before the outputs are
   checked: its console window's prompt and the wait for a key.  Null in
   the console translator; fatal ends never call it. */
extern void (*gui_end)();
/* The GUI translator: whether what was just written to standard error
   reached the log through the console window, which copies what it shows
   there itself.  Null in the console translator. */
extern bool (*stderr_logged)();
extern int Zflag;         /* compress a large icode file; -Z clears it */
extern int pponly;        /* -E: preprocess only, text to standard output */

extern char *qpath;       /* library ucode search list (QPATH and defaults) */
extern char *lpath;       /* include search list (LPATH and defaults) */
extern char *qentxloc;    /* the virtual-machine executable to bind */

/* An installer may write the path of the virtual machine directly after the
   18-character marker "%PatchStringHere->". */
constexpr std::size_t PatchSize = 1056;
extern char patchpath[PatchSize];

/*
 * Option reading: the next option letter, '?' after reporting an unknown
 * letter or a missing option word, -1 at the first word that is not an
 * option ("-" alone stays; a word beginning with "--" is consumed).  optind
 * is the next word to read, optarg an option's word.  They are the
 * translator's own, in a namespace apart from the C library's routine of
 * the same name, which reorders the arguments (so that file names before
 * an option would be taken as options) and words its messages differently.
 */
namespace drv {
extern int optind;
extern char *optarg;
int getopt(int argc, char *const argv[], const char *optstring) noexcept;
}  // namespace drv

/* A progress message: to standard error, or only to the log file with -s.
   ":\n" is added unless the text holds a newline. */
void report(const char *s);

/* Prints the usage line and ends with status 1. */
[[noreturn]] void usage();

/* Translates each source of the null-terminated list into its ucode file;
   answers the total number of errors. */
int trans(const char *const *files);

/* The whole run: never returns. */
[[noreturn]] void qentt(int argc, char **argv);

#endif
