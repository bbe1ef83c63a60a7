/*
 * What the lookups and the datagram builtins share: the family a word
 * names, and the constructors of the posix_* records they answer.
 */
#ifndef VEQENT_RUNTIME_SYS_NETDB_H
#define VEQENT_RUNTIME_SYS_NETDB_H

#include <initializer_list>

#include "runtime/value.h"

/* "ipv6" AF_INET6, exactly "ip" AF_UNSPEC, any other string and &null
   AF_INET. */
int family_of_word(dptr f);

/* The constructor of the posix_* record `name` with these fields; ends
   the program when it cannot be made. */
struct b_proc *posix_constructor(const char *name, std::initializer_list<const char *> fields);

#endif
