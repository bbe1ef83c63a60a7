/*
 * The C compile and link of a generated program.  The command is an
 * argument vector handed to exec, never a line for a shell: file names come
 * from the user's command line and may hold blanks, quotes or semicolons,
 * and each must stay one argument.
 */
#include "compiler/cbuild.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

#include "compiler/options.h"

namespace qc {

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

/*
 * Walks one word starting at i and answers the index after it, so that the
 * two readers of words (the -O filter and the splitter) agree on where a
 * word ends.  The word's characters, quotes removed, go to *out when given.
 */
static size_t scan_word(const std::string &text, size_t i, std::string *out)
{
    while (i < text.size() && !is_blank(text[i])) {
        char c = text[i++];
        if (c == '\'' || c == '"') {
            while (i < text.size() && text[i] != c) {
                if (c == '"' && text[i] == '\\' && i + 1 < text.size())
                    i++;
                if (out)
                    out->push_back(text[i]);
                i++;
            }
            if (i < text.size())
                i++;   // the closing quote
        } else if (out) {
            out->push_back(c);
        }
    }
    return i;
}

std::string strip_O_options(const std::string &text)
{
    std::string r;
    size_t i = 0;
    while (i < text.size()) {
        if (is_blank(text[i])) {
            r.push_back(text[i++]);
            continue;
        }
        // The word as the C compiler receives it decides, so a quoted
        // optimisation word goes too.
        std::string word;
        size_t end = scan_word(text, i, &word);
        if (word.compare(0, 2, "-O") != 0)
            r.append(text, i, end - i);
        i = end;
    }
    return r;
}

std::vector<std::string> split_words(const std::string &text)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        if (is_blank(text[i])) {
            i++;
            continue;
        }
        std::string w;
        i = scan_word(text, i, &w);
        words.push_back(std::move(w));
    }
    return words;
}

std::string quote_word(const std::string &word)
{
    if (!word.empty() && word.find_first_of(" \t'\"\\") == std::string::npos)
        return word;
    if (word.find('\'') == std::string::npos)
        return "'" + word + "'";
    std::string r = "\"";
    for (char c : word) {
        if (c == '"' || c == '\\')
            r.push_back('\\');
        r.push_back(c);
    }
    return r + "\"";
}

/* A path that begins with '-' would be read as an option by the tools. */
static std::string as_operand(const std::string &path)
{
    return !path.empty() && path[0] == '-' ? "./" + path : path;
}

static void append_words(std::vector<std::string> &cmd, const std::string &text)
{
    for (std::string &w : split_words(text))
        cmd.push_back(std::move(w));
}

std::vector<std::string> c_command(const std::string &c_path, const std::string &exe)
{
    std::string compiler = flag_c_compiler_given ? c_compiler_name : "gcc";
    std::string std_flags = "-std=c11 -m64 -O2 -fno-omit-frame-pointer -fno-strict-aliasing";
    if (!enable_hc_opts) {
        compiler = strip_O_options(compiler);
        std_flags = strip_O_options(std_flags);
    }
    std::vector<std::string> cmd;
    append_words(cmd, compiler);
    append_words(cmd, std_flags);
    // The generated code evaluates expressions for their effects alone,
    // leaves functions whose every path ends in a continuation call without
    // a return, declares temporaries, parameters and static helpers that a
    // procedure's code may not use, and fills the run time's blocks from
    // partial initialisers: those warnings say nothing about the program.
    append_words(cmd, "-Wall -Wextra -Wno-unused-value -Wno-return-type -Wno-unused-variable "
                      "-Wno-unused-but-set-variable -Wno-unused-parameter -Wno-unused-but-set-parameter "
                      "-Wno-unused-function -Wno-missing-field-initializers");
    if (flag_debug_symbols)
        cmd.push_back("-g");
    append_words(cmd, c_compiler_options);
    cmd.push_back("-I" + runtime_path + "/rt/include");
    cmd.push_back("-o");
    cmd.push_back(as_operand(exe));
    cmd.push_back(as_operand(c_path));
    for (const std::string &lib : link_libraries)
        cmd.push_back(lib);
    return cmd;
}

int run_command(const std::vector<std::string> &argv)
{
    if (argv.empty())
        return 1;
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    // Buffered output would otherwise be written twice, once by the child.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "%s: cannot run %s: %s\n", prog_name, args[0], std::strerror(errno));
        return 1;
    }
    if (pid == 0) {
        execvp(args[0], args.data());
        std::fprintf(stderr, "%s: cannot run %s: %s\n", prog_name, args[0], std::strerror(errno));
        _exit(127);
    }
    int status;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return 1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

int compile_c(const std::string &c_path, const std::string &exe)
{
    if (!enable_hc_opts)
        std::fputs("warning: option \"-nO\" unsupported on this platform.\n", stderr);
    std::vector<std::string> cmd = c_command(c_path, exe);
    if (verbosity > 2) {
        std::string line;
        for (const std::string &w : cmd) {
            if (!line.empty())
                line.push_back(' ');
            line += quote_word(w);
        }
        std::printf("%s\n", line.c_str());
    }
    if (run_command(cmd) != 0)
        return 1;
    bool debug = flag_debug_symbols != 0;
    for (const std::string &w : split_words(c_compiler_options))
        debug = debug || w == "-g";
    if (debug)
        return 0;
    return run_command({"strip", as_operand(exe)});
}

}  // namespace qc
