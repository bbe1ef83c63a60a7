/*
 * The file cases of the operators and table builtins: what !f, *d, d[k] :=
 * v, insert, delete, member, key and fetch do with a disk file or a dbm
 * file.  The operators keep their own argument checks and hand the file
 * over here.
 */
#ifndef VEQENT_RUNTIME_SYS_FILEHOOKS_H
#define VEQENT_RUNTIME_SYS_FILEHOOKS_H

#include <cstddef>

#include "runtime/value.h"

/* !f of a readable file: its lines; of a dbm file: its contents.  A
   generator answering as the operator does. */
int bang_file(dptr argv, dptr X);
int bang_dbm(dptr argv, dptr X);

/* *d: the number of keys; -1 after a raised error. */
word dbm_size(struct b_file *f);

/* Store (key, value), both strings: true when stored; on failure the
   message is written to standard error. */
bool dbm_store_pair(struct b_file *f, dptr key, dptr value);
/* Delete a key (a string). */
void dbm_delete_key(struct b_file *f, dptr key);
/* Whether a key (a string) is present. */
bool dbm_has_key(struct b_file *f, dptr key);
/* key(d): the keys, a generator. */
int dbm_keys(dptr argv);

/* A socket file: f[name] (its attribute, argv[2] a C string), key(f) (the
   names of its attributes that have a value), and the text image shows of
   it ("prefix:address:port" of the peer; 0 when there is none). */
int socket_subscript(dptr argv, dptr X);
int socket_keys(dptr argv);
int peer_address(int s, const char *prefix, char *buf, size_t size);

/* fetch(d, k) of a database connection, and *d: the rows its last
   statement changed. */
int odbc_fetch_builtin(dptr argv);
word odbc_row_count(struct b_file *f);

#endif
