/*
 * Literal values and their C text: integer values, escape decoding, cset
 * bits, the C string body and cset block the generated program holds, and
 * the one routine that makes any name a C identifier.
 */
#ifndef VEQENT_COMPILER_LITERALS_H
#define VEQENT_COMPILER_LITERALS_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace qc {

/* The machine-word value of an integer literal's text (digits, or radix
   "r" digits); sets *overflow when it does not fit 64 bits. */
std::int64_t int_literal_scan(const char *text, bool *overflow);

/* The value the compiler uses: -1 for a literal too large under -fl;
   without -fl "large integer option required" is reported (at the current
   token) and the wrapped value answered. */
std::int64_t int_literal_value(const char *text);

/* One escape sequence: *p stands after the backslash, *left counts the
   characters left; both advance. */
int escape_char(const char **p, long *left);

/* The decoded bytes of a string literal's text. */
std::string decode_literal(const char *text, long length);

struct cset_value { std::uint16_t w[16]; };
cset_value cset_bits(const char *text, long length);

void out_cset_block(FILE *f, const cset_value &cs);

/* The body of a C string; answers the number of characters it stands for.
   A "?" after a "?" is written "\?" so that no trigraph can form. */
long out_c_string(FILE *f, const char *text, long length);

/* The body of a C string for bytes taken as they are (names, paths): the
   one writer every text inside C quotes goes through. */
void out_c_chars(FILE *f, const char *s, size_t n);

/* A valid C identifier for any name: an identifier stays as it is; every
   other byte (and a leading digit) becomes "$" and two lower-case hex
   digits, so distinct names give distinct identifiers; "" gives "$$". */
std::string c_ident(const std::string &name);

}  // namespace qc

#endif
