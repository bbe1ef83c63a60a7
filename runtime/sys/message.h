/*
 * The transfer layer beneath message files: URLs split into their parts,
 * the discipline that does a session's network input and output (plain
 * TCP, or TLS for https), the protocol method tables, the session, its
 * requests and responses, and the guarded operation that regains control
 * when an error deep inside a protocol exchange gives up.
 *
 * Everything here works in C memory and owns it through C++ objects, so
 * that a jump back to the guarded operation (a C++ exception) frees what
 * the exchange made.  Nothing here touches a string or block of the heap:
 * the message file routines run it outside the running count.
 */
#ifndef VEQENT_RUNTIME_SYS_MESSAGE_H
#define VEQENT_RUNTIME_SYS_MESSAGE_H

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/* Exception kinds raised through a discipline's except slot. */
enum {
    Tx_Connect = 2, Tx_Host = 3, Tx_NoUser = 4, Tx_Memory = 5, Tx_Read = 7, Tx_Login = 8,
    Tx_Write = 10, Tx_NoResponse = 12, Tx_NoBody = 13, Tx_Suffix = 16, Tx_Kind = 17
};

/* Request kinds. */
enum {
    Rq_Get = 2, Rq_Head = 3, Rq_Post = 4, Rq_Put = 5, Rq_Dele = 6, Rq_List = 7, Rq_Quit = 8, Rq_Retr = 9,
    Rq_Stat = 10, Rq_Data = 11, Rq_Helo = 12, Rq_MailFrom = 13, Rq_RcptTo = 14
};

/* Protocol state bits. */
constexpr int St_Connected = 2, St_Body = 4, St_Response = 8, St_Ended = 32;

/* ------------------------------------------------------------ msgurl.cpp */
struct parsed_url {
    int status = 0;  /* 0 parsed, 1 malformed, 2 no user name, 3 unknown scheme */
    std::string scheme;
    std::optional<std::string> user, password, host, port_text, path;
    int family = 0;  /* 0 any, 2 IPv4, 23 IPv6 */
    uint16_t port = 0;
    bool port_given = false;
};

parsed_url parse_url(const std::string &text, int family);
/* True when no part that goes into a protocol line holds CR, LF or NUL. */
bool url_fields_clean(const parsed_url &u);
/* True when the text holds no CR, LF or NUL. */
bool field_clean(const std::string &s);
/* The URL as written, without its password: what names and reports show. */
std::string url_without_password(const std::string &text, const parsed_url &u);

/* -------------------------------------------------------- msgtransfer.cpp */
struct tp_session;
struct ssl_st;
struct ssl_ctx_st;

/* The routines that do all network input and output of a session. */
struct tp_discipline {
    int (*connect)(struct tp_session *s, struct tp_discipline *d);
    int (*close)(struct tp_discipline *d);
    long (*read)(char *buf, size_t n, struct tp_discipline *d);
    long (*readln)(char *buf, size_t size, struct tp_discipline *d);
    long (*write)(const char *data, size_t n, struct tp_discipline *d);
    int (*except)(int kind, const char *arg, struct tp_discipline *d);
    int sock = -1;
    bool tls = false;                /* https: everything goes through ssl */
    struct ssl_ctx_st *ctx = nullptr;
    struct ssl_st *ssl = nullptr;
    int last_recv = 0;               /* the failed receive's answer */
    int gai_code = 0;                /* the resolver's refusal, for &errortext */
    std::string reason;              /* a TLS failure's reason, for &errortext */
    std::string inbuf;               /* bytes received and not yet taken */
    size_t inpos = 0;
};

extern const tp_discipline socket_discipline;

struct tp_request {
    int kind;
    const char *text;
    const char *arg;
};

struct tp_response {
    int code = 907;
    std::optional<std::string> message;
    std::optional<std::string> header;
};
using response_ptr = std::unique_ptr<tp_response>;

struct tp_methods {
    int (*request)(struct tp_session *s, const tp_request *r);
    response_ptr (*response)(struct tp_session *s);
    int (*end)(struct tp_session *s);
};

extern const tp_methods http_methods, pop_methods, smtp_methods, finger_methods;

struct tp_session {
    tp_methods proto;
    int state = 0;
    tp_discipline disc;
    parsed_url url;
    std::string pushback;
    size_t pbpos = 0;
    /* Mail bodies: where the last byte written left the line. */
    bool at_line_start = true, after_cr = false;
    tp_session(const parsed_url &u, const tp_methods &m);
    ~tp_session();
    tp_session(const tp_session &) = delete;
    tp_session &operator=(const tp_session &) = delete;
};

/* The exception state: one per thread, since opens run outside the
   running count on several threads at once. */
struct tp_jump {
    int code;
};
struct transfer_state {
    int errcode;  /* the last exception's kind or run-time error number */
    bool guard;   /* a guarded operation is running */
};
/* This thread's state; reached through a function so that every unit
   takes the one definition's thread-local slot. */
transfer_state &transfer_state_here();
#define transfer_errcode (transfer_state_here().errcode)
#define transfer_guard (transfer_state_here().guard)

/* A protocol-level error: records the code, and jumps when guarded. */
void transfer_raise(int code);
/* The except slot every session uses: the default decision, and a jump
   when a guarded operation gets -1. */
int transfer_exception_hook(int kind, const char *arg, tp_discipline *d);

/* Run f guarded: true on a normal end, false with transfer_errcode set. */
template <typename F>
bool transfer_guarded(F f)
{
    transfer_errcode = 0;
    transfer_guard = true;
    try {
        f();
        transfer_guard = false;
        return true;
    } catch (const tp_jump &j) {
        transfer_guard = false;
        transfer_errcode = j.code;
        return false;
    }
}

/* Send formatted text: %s (null sends nothing), %d, %c, %%; the sum of
   the write answers. */
long transfer_printf(tp_discipline *d, const char *fmt, ...);

/* ------------------------------------------------------------ msghttp.cpp */
struct msg_file;
/* Append a header argument's line to the block (at most 8191 bytes) and
   answer false when it holds no ':'; name gets the name without blanks. */
bool parse_header_line(std::string *block, const std::string &arg, std::string *name, std::string *value);
/* The code of a known header name, 0 for others. */
int header_code(const std::string &name);
void append_limited(std::string *block, const std::string &s);
void http_send_headers(msg_file *m, const std::vector<std::string> &args);

/* ---------------------------------------------------- msgpop.cpp, msgsmtp */
void pop_load_message_list(msg_file *m);
/* 1 with the text, 0 plain failure, -1 server error. */
int pop_retrieve(msg_file *m, const std::string &number, std::string *text);
/* 1 deleted, -1 no such position or refused. */
int pop_delete(msg_file *m, long position);
void smtp_send_headers(msg_file *m, const std::vector<std::string> &args);
/* The bytes of a mail body as they go out: CR LF line ends, a leading
   '.' doubled. */
std::string smtp_body_bytes(tp_session *s, const char *data, size_t n);

/* ------------------------------------------------------------ msgfile.cpp */
struct msg_file {
    int head_only = 0;
    int flags = 0;
    std::unique_ptr<tp_session> session;
    response_ptr response;
    std::vector<uint32_t> list;  /* POP: the server numbers not yet deleted */
    bool has_list = false;
};

/* Read the response when it is still due (outside the running count). */
void message_read_response(msg_file *m);
long message_read(tp_session *s, char *buf, size_t n);
long message_read_line(tp_session *s, char *buf, size_t size);
long message_write(tp_session *s, const char *data, size_t n);
/* The value of a header field, or null. */
const char *message_header_field(const char *header, const std::string &name);

#endif
