/*
 * The compiler's settings, set once by the driver from the command line and
 * read by every other part of the compiler, and the driver's services to
 * those parts (its counts, its output files, its diagnostics).
 */
#ifndef VEQENT_COMPILER_OPTIONS_H
#define VEQENT_COMPILER_OPTIONS_H

#include <cstdio>
#include <string>
#include <vector>

struct tnode;

namespace qc {

extern int verbosity;
extern int enable_type_inference;
extern int enable_inline;
extern int enable_control_flow_opt;
extern int enable_switch_opt;
extern int enable_hc_opts;
extern int enable_class_analysis;
extern int flag_debugging;
extern int flag_error_conversion;
extern int flag_large_integers;
extern int flag_line_numbers;
extern int flag_string_invocation;
extern int flag_tracing;
extern int flag_warn_undeclared;
extern int flag_debug_symbols;
extern int flag_preprocess_only;
extern int flag_type_trace_only;
extern int flag_m4;
extern int veqent_mode;           /* 1 after -V, VQ_Ambig after -V a... */
constexpr int VQ_Ambig = 2;
extern int flag_c_compiler_given;
extern std::string c_compiler_name;
extern std::string c_compiler_options;
extern std::string runtime_path;
extern int deref_options;         /* -wb: 1, -wf: 2 */
extern const char *const prog_name;

/* The C file and the header being written (null outside a translation). */
extern FILE *c_file;
extern FILE *h_file;

extern int warning_count;
extern int dynamic_record_count;
extern std::vector<std::string> link_libraries;

/* Errors are the translator's count (tfatals), so that the lexer's and the
   preprocessor's errors are counted with the compiler's own. */
int error_count();

/* A counted warning in the form of the counted errors. */
void twarn(const char *msg, const char *name);

/* The run's progress line "text:". */
void report(const char *text);

/* The version line "name Version ...". */
std::string version_text(const char *name);

/* Appends a link declaration's file, found along LPATH, to the sources. */
void link_file(const char *name);

/* Creates the C file or the header: refuses a file that this compiler did
   not write; writes the marker line and the comment header. */
FILE *open_c_file(const char *path);
void c_file_header(FILE *f);

/* Writes the text of a C comment: every star-slash inside is broken. */
void out_comment_text(FILE *f, const char *text);

int compiler_main(int argc, char **argv);

}  // namespace qc

#endif
