/*
 * The transfer discipline of message files and the exception state.  The
 * discipline is the one place that touches the network: it resolves and
 * connects (with TLS on top for https, checked against the system's
 * certificate store and the host), reads exactly n bytes or one line,
 * writes, and decides about failures.  A decision of -1 inside a guarded
 * operation becomes a jump (a C++ exception) back to that operation.
 */
#include <arpa/inet.h>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "runtime/sys/message.h"

transfer_state &transfer_state_here()
{
    static thread_local transfer_state state{0, false};
    return state;
}

void transfer_raise(int code)
{
    transfer_errcode = code;
    if (transfer_guard)
        throw tp_jump{code};
}

/* The default decisions: only a resolver that may succeed later, and a
   peer that closed in an orderly way, are not failures. */
static int socket_except(int kind, const char *, tp_discipline *d)
{
    if (kind == Tx_Host)
        return d->gai_code == EAI_AGAIN ? 1 : -1;
    if (kind == Tx_Read)
        return d->last_recv == 0 ? 0 : -1;
    return -1;
}

int transfer_exception_hook(int kind, const char *arg, tp_discipline *d)
{
    int r = socket_except(kind, arg, d);
    if (transfer_guard && r == -1)
        throw tp_jump{kind};
    return r;
}

static void tls_end(tp_discipline *d)
{
    if (d->ssl != nullptr) {
        SSL_shutdown(d->ssl);
        SSL_free(d->ssl);
        d->ssl = nullptr;
    }
    if (d->ctx != nullptr) {
        SSL_CTX_free(d->ctx);
        d->ctx = nullptr;
    }
}

/* The TLS reason of the last failure: the library's error queue, and the
   certificate check's verdict when it refused. */
static std::string tls_reason(SSL *ssl)
{
    std::string r;
    if (ssl != nullptr) {
        long v = SSL_get_verify_result(ssl);
        if (v != X509_V_OK)
            r = std::string("certificate verify failed: ") + X509_verify_cert_error_string(v);
    }
    unsigned long e;
    char buf[256];
    while ((e = ERR_get_error()) != 0)
        if (r.empty()) {
            ERR_error_string_n(e, buf, sizeof buf);
            r = buf;
        }
    if (r.empty())
        r = "TLS handshake failed";
    return r;
}

/* TLS over the connected socket, checking the certificate chain against
   the system's store (SSL_CERT_FILE and SSL_CERT_DIR are honoured) and the
   certificate against the host name or address.  False with the reason
   kept; never a fallback to plain TCP. */
static bool tls_start(tp_discipline *d, const std::string &host)
{
    ERR_clear_error();
    d->ctx = SSL_CTX_new(TLS_client_method());
    if (d->ctx == nullptr) {
        d->reason = tls_reason(nullptr);
        return false;
    }
    SSL_CTX_set_verify(d->ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_default_verify_paths(d->ctx);
    d->ssl = SSL_new(d->ctx);
    if (d->ssl == nullptr || SSL_set_fd(d->ssl, d->sock) != 1) {
        d->reason = tls_reason(nullptr);
        return false;
    }
    unsigned char ip[16];
    X509_VERIFY_PARAM *param = SSL_get0_param(d->ssl);
    bool literal = inet_pton(AF_INET, host.c_str(), ip) == 1 || inet_pton(AF_INET6, host.c_str(), ip) == 1;
    if (literal) {
        X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
    } else {
        SSL_set_tlsext_host_name(d->ssl, host.c_str());
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
    }
    if (SSL_connect(d->ssl) != 1) {
        d->reason = tls_reason(d->ssl);
        return false;
    }
    return true;
}

static int socket_connect(tp_session *s, tp_discipline *d)
{
    const parsed_url &u = s->url;
    struct addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_family = u.family == 2 ? AF_INET : u.family == 23 ? AF_INET6 : AF_UNSPEC;
    std::string host = u.host ? *u.host : "";
    std::string service = u.port_text ? *u.port_text : u.scheme;
    struct addrinfo *ai = nullptr;
    int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &ai);
    if (rc != 0 && !u.port_text && u.port != 0) {
        service = std::to_string(u.port);
        rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &ai);
    }
    if (rc != 0) {
        d->gai_code = rc;
        transfer_errcode = Tx_Host;
        d->except(Tx_Host, host.c_str(), d);
        /* Whatever the decision, nothing is connected: a retry later is
           the program's to make. */
        transfer_raise(Tx_Host);
        return -1;
    }
    int fd = -1, err = 0;
    for (struct addrinfo *p = ai; p != nullptr; p = p->ai_next) {
        fd = socket(p->ai_family, p->ai_socktype | SOCK_CLOEXEC, p->ai_protocol);
        if (fd < 0) {
            err = errno;
            continue;
        }
        if (::connect(fd, p->ai_addr, p->ai_addrlen) == 0)
            break;
        err = errno;
        ::close(fd);
        fd = -1;
    }
    freeaddrinfo(ai);
    if (fd < 0) {
        errno = err;
        d->except(Tx_Connect, host.c_str(), d);
        transfer_raise(Tx_Connect);
        return -1;
    }
    d->sock = fd;
    d->inbuf.clear();
    d->inpos = 0;
    if (d->tls && !tls_start(d, host)) {
        tls_end(d);
        ::close(d->sock);
        d->sock = -1;
        d->except(Tx_Connect, host.c_str(), d);
        transfer_raise(Tx_Connect);
        return -1;
    }
    return 1;
}

static int socket_close(tp_discipline *d)
{
    tls_end(d);
    if (d->sock >= 0)
        ::close(d->sock);
    d->sock = -1;
    d->inbuf.clear();
    d->inpos = 0;
    return 1;
}

/* One receive into the discipline's buffer: its answer (0 at the end). */
static long fill(tp_discipline *d)
{
    char buf[4096];
    long r;
    if (d->sock < 0) {
        r = -1;
    } else if (d->ssl != nullptr) {
        r = SSL_read(d->ssl, buf, sizeof buf);
        if (r <= 0) {
            int e = SSL_get_error(d->ssl, int(r));
            r = (e == SSL_ERROR_ZERO_RETURN || (e == SSL_ERROR_SYSCALL && ERR_peek_error() == 0)) ? 0 : -1;
            ERR_clear_error();
        }
    } else {
        do
            r = recv(d->sock, buf, sizeof buf, 0);
        while (r < 0 && errno == EINTR);
    }
    if (r > 0) {
        d->inbuf.erase(0, d->inpos);
        d->inpos = 0;
        d->inbuf.append(buf, size_t(r));
    }
    return r;
}

static long socket_read(char *buf, size_t n, tp_discipline *d)
{
    size_t got = 0;
    while (got < n) {
        if (d->inpos < d->inbuf.size()) {
            size_t k = std::min(n - got, d->inbuf.size() - d->inpos);
            std::memcpy(buf + got, d->inbuf.data() + d->inpos, k);
            d->inpos += k;
            got += k;
            continue;
        }
        long r = fill(d);
        if (r <= 0) {
            d->last_recv = int(r);
            int x = d->except(Tx_Read, nullptr, d);
            if (x == 1)
                continue;
            if (x == 0)
                return long(got);
            return -1;
        }
    }
    return long(got);
}

static long socket_readln(char *buf, size_t size, tp_discipline *d)
{
    if (size == 0)
        return -1;
    size_t k = 0;
    while (k < size - 1) {
        if (d->inpos >= d->inbuf.size()) {
            long r = fill(d);
            if (r <= 0) {
                d->last_recv = int(r);
                int x = d->except(Tx_Read, nullptr, d);
                if (x == 1)
                    continue;
                buf[k] = '\0';
                if (x == 0)
                    return (k == 0 || r < 0) ? 0 : long(k);
                return -1;
            }
        }
        char c = d->inbuf[d->inpos++];
        buf[k++] = c;
        if (c == '\n') {
            buf[k] = '\0';
            return long(k);
        }
    }
    buf[k] = '\0';
    return long(size);
}

static long socket_write(const char *data, size_t n, tp_discipline *d)
{
    size_t sent = 0;
    while (sent < n) {
        long r;
        if (d->sock < 0)
            r = -1;
        else if (d->ssl != nullptr)
            r = SSL_write(d->ssl, data + sent, int(std::min<size_t>(n - sent, 1 << 30)));
        else
            r = send(d->sock, data + sent, n - sent, MSG_NOSIGNAL);
        if (r < 0 && errno == EINTR && d->ssl == nullptr)
            continue;
        if (r <= 0) {
            if (d->except(Tx_Write, nullptr, d) > 0)
                continue;
            return -1;
        }
        sent += size_t(r);
    }
    return long(n);
}

const tp_discipline socket_discipline = {
    socket_connect, socket_close, socket_read, socket_readln, socket_write, socket_except, -1, false, nullptr, nullptr, 0, 0, {}, {}, 0,
};

long transfer_printf(tp_discipline *d, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    long sum = 0;
    std::string lit;
    auto flush = [&] {
        if (!lit.empty())
            sum += d->write(lit.data(), lit.size(), d);
        lit.clear();
    };
    for (const char *p = fmt; *p; p++) {
        if (*p != '%') {
            lit += *p;
            continue;
        }
        if (*++p == '\0')
            break;
        switch (*p) {
        case 's': {
            const char *s = va_arg(ap, const char *);
            if (s != nullptr)
                lit += s;
            break;
        }
        case 'd': lit += std::to_string(va_arg(ap, int)); break;
        case 'c': lit += char(va_arg(ap, int)); break;
        case '%': lit += '%'; break;
        default: lit += '%'; lit += *p; break;
        }
    }
    flush();
    va_end(ap);
    return sum;
}

tp_session::tp_session(const parsed_url &u, const tp_methods &m) : proto(m), disc(socket_discipline), url(u)
{
    disc.except = transfer_exception_hook;
    disc.tls = u.scheme == "https";
}

/* Ending the conversation must not jump: the session may be going away
   because a jump is under way. */
tp_session::~tp_session()
{
    bool g = transfer_guard;
    transfer_guard = false;
    try {
        proto.end(this);
    } catch (const tp_jump &) {
    }
    disc.close(&disc);
    transfer_guard = g;
}
