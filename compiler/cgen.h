/*
 * The compiler's C generation as the driver sees it: one call that
 * translates the sources and leaves the program's C file and header in a
 * directory, ready for the C compiler.
 */
#ifndef VEQENT_COMPILER_CGEN_H
#define VEQENT_COMPILER_CGEN_H

#include <string>

namespace qc {

/*
 * Translates the sources and writes <dir>/<base>.c and <dir>/<base>.h
 * (base without directory or extension); argv is the command line the C
 * file records.  Answers true when both files were written without
 * translation errors.  On errors, and with -T, the two files are removed;
 * -T then answers true as well, since nothing failed.
 */
bool write_c_files(const std::string &dir, const std::string &base, int argc, char **argv);

/* The parse, resolution and code generation that write_c_files runs. */
int translate_program(const char *argv0);

}  // namespace qc

#endif
