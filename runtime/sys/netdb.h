/*
 * What the lookups and the datagram builtins share: the family a word
 * names.
 */
#ifndef VEQENT_RUNTIME_SYS_NETDB_H
#define VEQENT_RUNTIME_SYS_NETDB_H

#include "runtime/value.h"

/* "ipv6" AF_INET6, exactly "ip" AF_UNSPEC, any other string and &null
   AF_INET. */
int family_of_word(dptr f);

#endif
