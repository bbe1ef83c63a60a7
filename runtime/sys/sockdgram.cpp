/*
 * The datagram forms of send and receive: send(addr, v) gives v to an
 * address as one datagram, receive(f, t) takes one datagram of a socket
 * file as a posix_message record, waiting outside the running count.
 */
#include <cerrno>
#include <ctime>

#include "runtime/sys/posixrec.h"
#include "runtime/sys/socket.h"
#include "runtime/hooks.h"

static inline int sock_of(const struct b_file *f)
{
    return int(f->fd.fd);
}

/*
 * send(addr, v, i, family) to an address: v as one datagram.  The family
 * word "ipv6" asks for IPv6, exactly "ip" for either, anything else IPv4.
 */
int datagram_send(dptr argv)
{
    int family = AF_INET;
    if (argv[4].dword != D_Null) {
        std::string w(StrLoc(argv[4]), size_t(StrLen(argv[4])));
        family = w == "ipv6" ? AF_INET6 : w == "ip" ? AF_UNSPEC : AF_INET;
    }
    get_curtstate()->k_errno = zerodesc;
    std::string addr(StrLoc(argv[1]), size_t(StrLen(argv[1])));
    std::string bytes(StrLoc(argv[2]), size_t(StrLen(argv[2])));
    errno = 0;
    if (!udp_send(addr, bytes, family)) {
        if (errno != 0)
            set_syserrortext(errno);
        return A_Resume;
    }
    argv[0] = nulldesc;
    return A_Continue;
}

/* The record receive answers with, from what udp_receive found. */
static int datagram_record(const struct sock_datagram &dg, dptr result)
{
    Tended<1> t;
    if (!new_posix_record(Posix_message, &t[0]))
        return A_Resume;
    enum { F_addr, F_msg, F_saddr, F_daddr, F_ttl, F_proto, F_sport, F_dport, F_type };
    if (!set_field_str(&t[0], F_msg, dg.msg) || !set_field_str(&t[0], F_type, "data") ||
        !set_field_str(&t[0], F_addr, dg.addr))
        return A_Resume;
    if (!dg.saddr.empty() && !set_field_str(&t[0], F_saddr, dg.saddr))
        return A_Resume;
    if (!dg.daddr.empty() && !set_field_str(&t[0], F_daddr, dg.daddr))
        return A_Resume;
    if (dg.ttl >= 0)
        set_field_int(&t[0], F_ttl, dg.ttl);
    if (dg.proto >= 0)
        set_field_int(&t[0], F_proto, dg.proto);
    if (dg.sport >= 0)
        set_field_int(&t[0], F_sport, dg.sport);
    *result = t[0];
    return A_Continue;
}

/*
 * receive(f, t) of a socket file: one datagram as a posix_message record.
 * t negative waits without limit; otherwise at most t milliseconds (0:
 * only what is there now), failing with ETIMEDOUT.
 */
int datagram_receive(dptr argv)
{
    word ms;
    if (!def_c_int(&argv[2], -1, &ms)) {
        err_msg(101, &argv[2]);
        return A_Resume;
    }
    struct b_file *f = &BlkLoc(argv[1])->file;
    int s = sock_of(f);
    int mtx = int(f->mutexid);
    struct sock_datagram dg;
    if (ms < 0) {
        int r = udp_receive(s, &dg, false, mtx);
        if (r < 0) {
            err_msg(171, &argv[1]);
            return A_Resume;
        }
        if (r == 0) {
            set_syserrortext(errno);
            return A_Resume;
        }
        return datagram_record(dg, &argv[0]);
    }
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        word elapsed = word(now.tv_sec - start.tv_sec) * 1000 + word(now.tv_nsec - start.tv_nsec) / 1000000;
        word left = ms - elapsed;
        if (ms > 0 && left <= 0) {
            set_syserrortext(ETIMEDOUT);
            return A_Resume;
        }
        int w = sock_wait_readable(s, ms == 0 ? 0 : left);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            set_syserrortext(errno);
            return A_Resume;
        }
        int r = udp_receive(s, &dg, true, mtx);
        if (r < 0) {
            err_msg(171, &argv[1]);
            return A_Resume;
        }
        if (r == 1)
            return datagram_record(dg, &argv[0]);
        if (errno != EWOULDBLOCK && errno != EINTR) {
            set_syserrortext(errno);
            return A_Resume;
        }
        if (ms == 0) {
            set_syserrortext(ETIMEDOUT);
            return A_Resume;
        }
    }
}

/* send and receive reach datagram sockets through the hook table. */
static const vq_hook_filler fill_datagrams([] {
    vq_hooks.datagram_send = datagram_send;
    vq_hooks.datagram_receive = datagram_receive;
});
