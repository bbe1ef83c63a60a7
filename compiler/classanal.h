/*
 * Class analysis (-A): a class bundle describes a library of source files
 * by the procedures, classes and superclasses each defines; the compiler
 * then parses the library files a program can reach from main, file by
 * file, instead of all of those named on the command line.  While the
 * parser builds trees, the calls and global names of each procedure are
 * noted against the bundle, and the notes drive the search.
 */
#ifndef VEQENT_COMPILER_CLASSANAL_H
#define VEQENT_COMPILER_CLASSANAL_H

#include <string>

#include "compiler/ctree.h"

namespace qc {

/* Reads the bundle: 0, or -1 after a format error (the analysis is then
   off).  argv are the command line's words, the peri files among them. */
int read_bndl_class(const char *path, int argc, char **argv);

/* Whether a bundle was read, and its first library file. */
bool ca_active();
const char *ca_first_perifile();

/* How a source file is parsed (the driver's parse). */
void ca_set_parser(void (*parse)(const std::string &path));

void ca_parse_before(const char *name);
int ca_mark_parsed(const char *name);
int ca_resolve();

/* The parser's notes: a call (N_Invok, N_Apply) and a global name. */
void ca_note_call(const char *file, tree_node *node);
void ca_note_name(const char *file, const char *name);

void ca_free();

}  // namespace qc

#endif
