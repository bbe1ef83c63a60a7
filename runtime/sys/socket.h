/*
 * The socket layer: what open, read, write, close, Attrib, the subscript,
 * key, !, image and the messaging operators use of sockets as files.
 *
 * A socket file's handle is the descriptor itself.  Beside each descriptor
 * the layer keeps, under the one socket lock (mutex 18 of the pool), the
 * bytes read ahead and given back, the destination of a datagram client,
 * the raw protocol and the multicast groups joined, and the registry of
 * listening sockets shared between files.  The lock is never held across a
 * call that can block or a close.
 *
 * Routines answer by their results with errno set, as each comment says;
 * nothing here raises a run-time error except where a comment says so.
 */
#ifndef VEQENT_RUNTIME_SYS_SOCKET_H
#define VEQENT_RUNTIME_SYS_SOCKET_H

#include <netdb.h>
#include <pthread.h>
#include <string>
#include <sys/socket.h>

#include "runtime/builtin.h"
#include "runtime/filestat.h"

/* The kinds open passes: the letters n, nu and nr. */
constexpr int SockStream = 0, SockDgram = 1, SockRaw = 2;
/* The longest address text taken; a longer one is refused rather than cut,
   since a cut prefix may name another host. */
constexpr size_t SockAddrMax = 511;
constexpr size_t SockLocalMax = 64;

/* The socket lock, taken as a plain lock: its holders never block or
   allocate, so a waiter needs no collection to go ahead. */
struct SockLock {
    SockLock();
    ~SockLock();
    SockLock(const SockLock &) = delete;
    SockLock &operator=(const SockLock &) = delete;
};

/* ------------------------------------------------------- sockaddr.cpp */

/* Always 1: BSD sockets need no start-up. */
int sock_startup();
/* The address text of a descriptor, copied whole: false with errno
   ENAMETOOLONG when it is longer than SockAddrMax. */
bool copy_address(dptr s, std::string *out);
/* The local part before "@": 1 (with *local set when there is one, and
   the host moved to the front of addr), or 0 with errno EINVAL. */
int split_local_remote(std::string *host, std::string *local, bool *has_local);
/* getaddrinfo outside the running count; null on failure, with errno
   ENXIO for a bad port or &errornumber the resolver's code. */
struct addrinfo *resolve_address(const char *host, const char *port, int kind, int family);
/* The "proto" attribute a raw open cannot do without: true found, false
   when invalid or absent (&errornumber 1310 set, naming the attribute or
   "proto"). */
bool sock_proto_arg(dptr args, int nargs, int *proto);
/* IPv4 224.0.0.0/4 or IPv6 ff00::/8. */
bool is_multicast_addr(const struct sockaddr *sa);
/* Descriptor ops that errno alone reports. */
bool set_nonblocking(int s, bool on);
/* Argument i of the attribute arguments as text: 1 with *out, 0 to pass
   over (null, or a first argument that is an integer: open's timeout),
   -1 when it does not convert to a string. */
int attr_arg(dptr args, int i, std::string *out);

/* ------------------------------------------------------ sockstate.cpp */

/* Close the descriptor and drop what the layer keeps for it, errno kept. */
void sock_close(int s);
/* Up to size pushed-back bytes (in line mode up to a newline); the count. */
int sock_unread_take(int s, char *dst, int size, bool line);
/* Bytes in front of those pushed back already: 1, or 0 out of memory. */
int sock_unread_put(int s, const char *bytes, int len);
/* Whether bytes are pushed back for s. */
bool sock_has_unread(int s);
/* The destination of a datagram or raw client: store (taking the one
   entry ai) and read.  store answers false when memory is exhausted. */
bool sock_set_dest(int s, struct addrinfo *ai);
bool sock_get_dest(int s, struct sockaddr_storage *sa, socklen_t *len);
/* The raw protocol (-1 none) and the memberships of a socket. */
void sock_set_proto(int s, int proto);
int sock_get_proto(int s);
std::string sock_groups(int s);
void record_membership(int s, const std::string &group, const std::string &source);
void drop_membership(int s, const std::string &group, const std::string &source);

/* ------------------------------------------------------- sockconn.cpp */

/* A client socket: the descriptor, or 0 with errno set (0 when an
   attribute error set &errornumber instead). */
int sock_connect(dptr addr, int kind, word timeout, int family, dptr args, int nargs);

/* ----------------------------------------------------- socklisten.cpp */

int sock_listen(dptr addr, int kind, bool listen_flag, int family, dptr args, int nargs);
void listener_unref(int s);
int listener_release(int s);
int listener_take(int s, word serial);
void listener_drop(int s, word serial);
word listener_share_mutex(int s, word mutex_id);
word listener_serial(int s);
word next_socket_serial();
/* accept outside the running count: the connection, or 0 with errno. */
int accept_on(int s);
int join_arg_family(dptr args, int nargs);
/* 1 when the text names one of the fourteen settable attributes. */
bool is_attr_name(const char *name, size_t len);

/* ------------------------------------------------------- sockattr.cpp */

/* Apply the name=value arguments of one pass (1: reuseaddr, reuseport;
   0: the others).  group and source: the bound group of a datagram
   server and its source, or null.  1, or 0 with &errno or &errornumber. */
int sock_setattr(int s, int pass, dptr args, int nargs, const char *group, const char *source);
/* One attribute by name: -7 a value in *result (text in buf), -5 none,
   -8 a bad attribute. */
int sock_getattr(int s, const char *name, size_t len, dptr result, char *buf);
/* The subscript: 1 a value, 0 none, -1 the allocator's error pending,
   -2 no attribute of that name. */
int sock_attr_by_name(int s, dptr name, dptr result);
/* key: the next name with a value from index on; the index to go on
   from, 0 at the end, -1 after the allocator's error. */
int sock_attr_by_index(int s, int index, dptr result);

/* --------------------------------------------------------- sockio.cpp */

word sock_send(int fd, const char *s, word n);
word sock_read_line(char *buf, word size, int fd);
void sock_pushback(int fd, const char *s, word n);
dptr sock_read_available(int fd, word size, word status, dptr result);
/* A datagram to "host:port" (split at the first ":"); 1 sent, 0 not. */
int udp_send(const std::string &addr, const std::string &bytes, int family);
/* What a datagram receive found: the bytes, the sender, and for a raw
   IPv4 packet the header's fields (ttl -1 when not read). */
struct sock_datagram {
    std::string msg, addr, saddr, daddr;
    int ttl = -1, proto = -1, sport = -1;
};
/* One datagram of s: 1 stored, 0 none (errno: EWOULDBLOCK nothing there
   yet or the file busy in another thread, EMSGSIZE too long), -1 s is
   not a datagram or raw socket.  A blocking receive waits outside the
   running count. */
int udp_receive(int s, struct sock_datagram *out, bool nonblocking, int mutex_id);
/* Wait until s is readable: 1, 0 timed out (ETIMEDOUT), -1 errno. */
int sock_wait_readable(int s, word ms);
/* "prefix:address:port" of the peer, or "address:port" of the local end,
   in buf; the length, 0 when there is none. */
int peer_address(int s, const char *prefix, char *buf, size_t size);
int local_address(int s, char *buf, size_t size);

/* ------------------------------------------------------- sockfile.cpp */

/* open's socket kind: the file block, or null after a failure or a
   raised error. */
struct b_file *open_socket(dptr name, dptr mode, word status, int nargs, dptr argv);
/* The socket branches of read, reads, write's text and line end, close. */
int socket_read(dptr argv, struct b_file *f);
int socket_reads(dptr argv, dptr fv, word n);
int socket_put(struct b_file *f, const char *s, word n);
/* The end of one file's part of a write (line: with its line end): what a
   datagram socket collected goes out as one datagram. */
int socket_end(struct b_file *f, bool line);
int socket_close(dptr argv);
/* Attrib, the subscript, key and ! of a socket file. */
int attrib_socket(int nargs, dptr argv);
int socket_subscript(dptr argv, dptr X);
int socket_keys(dptr argv);
int bang_socket(dptr argv, dptr X);
/* ------------------------------------------------------ sockdgram.cpp */

/* send of a datagram to an address (the builtin checked its arguments). */
int datagram_send(dptr argv);
/* receive of a datagram from a socket file. */
int datagram_receive(dptr argv);

#endif
