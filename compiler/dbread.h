/*
 * The data base reader's own services, shared by its two files: the text
 * being read and the position in it, the word and number readers, and the
 * diagnostics, which name the base and the line.
 */
#ifndef VEQENT_COMPILER_DBREAD_H
#define VEQENT_COMPILER_DBREAD_H

#include <cstddef>
#include <string>
#include <string_view>

#include "compiler/database.h"

namespace qc {

extern const char *const type_component_names[9];
extern int db_component_map[9];

namespace dbr {

extern std::string db_text;   // the whole base
extern size_t db_pos;
extern const char *db_name;

int db_line();
void db_error2(bool fatal, const char *msg, const char *arg);
[[noreturn]] void db_fatal(const char *msg, const char *arg = nullptr);
int db_peek();
int db_getc();
bool is_white(int c);
void skip_white();
const char *db_word();
std::string_view peek_word();
void db_expect(const char *prefix, const char *word);
long db_number();
long db_count(const char *what);
long db_opt_count();

long db_type_code();
db_node *db_c_code();
db_node *db_body();
int db_tended_kind();
int db_return_flags(const char *msg, const char *name = nullptr);
std::string db_quoted_literal(int q);

}  // namespace dbr
}  // namespace qc

#endif
