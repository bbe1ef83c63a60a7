/*
 * The lexer: the preprocessed characters of one source file in, tokens out.
 * The same unit keeps the translator's string table, in which every
 * identifier and literal text is interned (equal texts are one pointer, which
 * is what the symbol tables hash and compare), and the translator's
 * diagnostics, which every other part of the translator reports through.
 *
 * Token numbers come from the grammar (grammar.hpp); the tables here only
 * name them, so that a number exists in one place.
 */
#ifndef VEQENT_TRANSLATOR_LEXER_H
#define VEQENT_TRANSLATOR_LEXER_H

#include <array>
#include <cstddef>

#include "translator/tree.h"

/* ---- Tokens ------------------------------------------------------------ */

/* Token flags: can the token begin, can it end an expression?  A newline
   between an Ender and a Beginner ends the expression: it reads as ";". */
enum { Beginner = 1, Ender = 2 };

/* A reserved word, literal kind or operator: its text (for literal kinds a
   descriptive name), its token number and its flags. */
struct tokrec {
    const char *t_word;
    int t_type;
    int t_flags;
};

/* Literal kinds, end of file, then the reserved words in alphabetical order;
   closed by a row whose number is 0. */
extern const struct tokrec toktab[];
/* Index of reserved words by first letter ('a' to 'z'); null where no
   reserved word begins with the letter. */
extern const std::array<const struct tokrec *, 26> restab;
/* Operators and punctuation; rows with the same number are alternative
   spellings of one token.  Closed by a row with a null text. */
extern const struct tokrec optab[];

/* Rows of optab the parser uses to make operator leaves of its own. */
constexpr int plus_loc = 9;
constexpr int minus_loc = 13;
constexpr int asgn_loc = 20;
constexpr int semicol_loc = 75;

/* ---- The scanner ------------------------------------------------------- */

/* Next token number (0 after the end-of-file token); sets yylval to the
   token's leaf (null for the end), yytext, yyfilename and yylineno. */
int yylex();
/* Next character of the input, tracking line and column. */
int nextchar();
/* Recognises the operator that begins with `ac`; answers its optab row, or
   -1 after reporting "invalid character".  *cc receives the lookahead. */
int getopr(int ac, int *cc);

/* Input position.  The driver resets these before each file: in_line = 1,
   incol = 0, peekc = 0 (nothing pushed back; -1 is a pushed-back end). */
extern int in_line;
extern int incol;
extern int peekc;

/* Where the current token starts; every leaf copies its position from it,
   and its file name is what the diagnostics print. */
extern struct tnode tok_loc;

/* Text of the last token (for error messages), and where it was. */
extern char *yytext;
extern const char *yyfilename;
extern int yylineno;

/* ---- The string table -------------------------------------------------- */

/*
 * A string buffer collects the characters of one string at a time in a chain
 * of blocks; a block that fills up while a string is being collected is
 * followed by one twice its size, into which the partial string moves.
 * Installed strings never move: the table points into the blocks.
 */
struct str_buf_frag;
struct str_buf {
    std::size_t size;       /* size of the current block */
    char *strtimage;        /* start of the string being collected */
    char *endimage;         /* next free character */
    char *end;              /* end of the current block */
    struct str_buf_frag *frag_lst;  /* every block, newest first */
};

/* The lexer's buffer for identifier and literal texts. */
extern struct str_buf lex_sbuf;

void init_sbuf(struct str_buf *sbuf);
void new_sbuf(struct str_buf *sbuf);
void clear_sbuf(struct str_buf *sbuf);

/* Adds one character to the string being collected. */
inline void AppendChar(struct str_buf *sbuf, int c)
{
    if (sbuf->endimage >= sbuf->end)
        new_sbuf(sbuf);
    *sbuf->endimage++ = static_cast<char>(c);
}

/* Creates the empty table (once; later calls do nothing) and frees it. */
void init_str();
void free_stbl();
/* Ends the string being collected with a NUL and answers its interned copy;
   the text may hold NULs, so equality is by length and bytes. */
const char *str_install(struct str_buf *sbuf);

/* The interned copy of a C text (nothing may be being collected). */
const char *str_intern(const char *s);

/* str_install, copying the result into yytext as well. */
const char *yytext_install(struct str_buf *sbuf);
/* Makes the token text buffers hold at least `n` bytes. */
void yytext_expand(std::size_t n);

/* ---- Diagnostics ------------------------------------------------------- */

/* The error count of the file being translated: lexical, preprocessor,
   declaration and syntax errors together.  The driver resets it per file. */
extern int tfatals;

/* The code-suppression count, which stops code generation after an error.
   It belongs to the code generator, which defines it; declared here because
   every counted error raises it. */
extern int nocode;

/* Counts one error of the file (and suppresses its code); every counted
   error goes through here. */
void counterror();
/* The exit status of a failing run that ends with `count` errors: the count
   itself while it fits a status, 255 above that, never 0. */
int exitstatus(long count);

/* A counted error at the current token, quoting `s2` when given. */
void tfatal(const char *s1, const char *s2);
/* A counted error at the node's position (none when `n` is null). */
void nfatal(struct tnode *n, const char *s1, const char *s2);
/* An internal error: reported at the current line, ends the translator. */
[[noreturn]] void tsyserr(const char *s);
/* A file the run has begun (a section file, a ucode file being joined) is
   registered with ownfile until it is finished or removed (disownfile); any
   end of the run meanwhile that is not the driver's own removes it. */
void ownfile(const char *path);
void disownfile(const char *path);

/* A fatal error: "progname: message", removes the output file when this run
   made it (and, through ownfile, the files it had begun), ends the translator
   with status 1. */
[[noreturn]] void quitf(const char *fmt, const char *arg);
[[noreturn]] void quit(const char *msg);

#endif
