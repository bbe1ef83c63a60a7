/*
 * Building the generated C file into an executable: the command for the
 * system C compiler, run without a shell, and the strip that follows it.
 * The words of -C and -p are split here by the quoting rules of
 * strip_O_options, so that a name with blanks or shell characters is one
 * argument and never a command.
 */
#ifndef VEQENT_COMPILER_CBUILD_H
#define VEQENT_COMPILER_CBUILD_H

#include <string>
#include <vector>

namespace qc {

/* The text without its words whose value (quotes removed) begins with "-O";
   everything else, blanks and quotes included, is copied as it is. */
std::string strip_O_options(const std::string &text);

/* The words of a text: blanks and tabs separate them; a part in single or
   double quotes belongs to the word, blanks included, and inside double
   quotes a backslash takes the next character with it.  The quotes
   themselves are not part of the word. */
std::vector<std::string> split_words(const std::string &text);

/* A word written so that split_words reads it back as one word. */
std::string quote_word(const std::string &word);

/* The command that compiles and links the C file into the executable. */
std::vector<std::string> c_command(const std::string &c_path, const std::string &exe);

/* Runs a command by fork and exec, searching PATH for its first word, and
   waits for it: answers 0 when it exited with status 0, else 1. */
int run_command(const std::vector<std::string> &argv);

/* Compiles and links, then strips unless debugging symbols are wanted:
   0 when all of it succeeded, 1 when any step failed. */
int compile_c(const std::string &c_path, const std::string &exe);

}  // namespace qc

#endif
