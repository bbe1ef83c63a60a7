/*
 * Class method tables.  Classes reach the compiler lowered to records and
 * globals by naming: for a class C, the record C__state holds an object's
 * fields, the record C__methods names its methods, and the global C__oprec
 * holds the operations record at run time.  This table keeps the
 * operations globals and says where a method lives.
 */
#ifndef VEQENT_COMPILER_CLASSTBL_H
#define VEQENT_COMPILER_CLASSTBL_H

#include "compiler/symbols.h"

namespace qc {

struct vtbl_entry {
    global_sym *global;
    vtbl_entry *next;
};

/* 1 when the name is at least 8 characters long and ends in "__oprec". */
int is_oprec(const char *name);
/* Registers the operations global of that (interned) name: 0, or -1 when
   no such global is declared. */
int vtbl_add(const char *name);
/* The entry of the class of a record or operations name, or null. */
vtbl_entry *vtbl_find(const char *name);
/* The operations global's index in the generated globals table (set when
   the table is written), -1 for none. */
int vtbl_size(const vtbl_entry *e);
/* The position of the (interned) field in the class's methods record, or -1. */
int vtbl_index(const vtbl_entry *e, const char *field);
const char *vtbl_name(const vtbl_entry *e);
/* Forgets every entry (a new translation). */
void vtbl_reset();

}  // namespace qc

#endif
