/*
 * HTTP/1.0 over a message file: the header block built from open's
 * arguments, the request line, and the status line and header of the
 * reply.  After the header the connection's bytes are the body; one
 * request per session, no redirections, no chunked bodies.
 */
#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "runtime/sys/message.h"

// Runs one HTTP request over a session. http_send_headers turns its arguments into a header block,
// picks the verb from them and passes both to http_request, which connects if needed and leaves
// the session in St_Body for POST and PUT or in St_Response otherwise. http_response then takes
// the status line and header off the connection and leaves what follows for the body's readers.
// The request has to come first, since it is the step that connects.
constexpr size_t BlockMax = 8191;

// Text beyond the limit is dropped without notice: with 8000 bytes in the block, a 300-byte string
// adds 191.
void append_limited(std::string *block, const std::string &s)
{
    if (block->size() + 1 >= BlockMax)
        return;
    block->append(s, 0, BlockMax - block->size());
}

/* The known names, sorted, for a binary search without regard to case. */
struct header_name {
    const char *name;
    int code;
};
// The order must stay that of strcasecmp, or header_code misses entries. Code 0 is its answer for
// an unknown name.
static constexpr header_name header_names[] = {
    {"content-type", 1}, {"from", 2}, {"host", 3}, {"location", 4}, {"to", 5}, {"user-agent", 6},
};

int header_code(const std::string &name)
{
    // The range searched is [lo, hi). For "Host" the probes are location, from and host, which
    // gives 3.
    size_t lo = 0, hi = sizeof header_names / sizeof header_names[0];
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        int c = strcasecmp(name.c_str(), header_names[mid].name);
        if (c == 0)
            return header_names[mid].code;
        if (c < 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    return 0;
}

// Splits at the first colon, so a value may hold more of them. Without a colon it answers false
// and leaves the outputs and the block untouched.
bool parse_header_line(std::string *block, const std::string &arg, std::string *name, std::string *value)
{
    size_t colon = arg.find(':');
    if (colon == std::string::npos)
        return false;
    size_t v = colon + 1;
    while (v < arg.size() && (arg[v] == ' ' || arg[v] == '\t'))
        v++;
    *value = arg.substr(v);
    name->clear();
    for (size_t i = 0; i < colon && name->size() < 4095; i++)
        if (arg[i] != ' ' && arg[i] != '\t')
            *name += arg[i];
    // The block keeps the name as written, while *name has lost its blanks for the lookup: "Host:
    // a" adds "Host: a" and a line end.
    append_limited(block, arg.substr(0, colon) + ": " + *value + "\r\n");
    return true;
}

void http_send_headers(msg_file *m, const std::vector<std::string> &args)
{
    tp_session *s = m->session.get();
    int kind = m->head_only ? Rq_Head : Rq_Get;
    bool want_host = true, want_agent = true;
    std::string block, name, value;
    for (const std::string &a : args) {
        // The test comes before the parse, so a refused argument never enters the block. The
        // return matters when no guard is set, because transfer_raise then only records the code.
        if (!field_clean(a) || !parse_header_line(&block, a, &name, &value)) {
            transfer_raise(1207);
            return;
        }
        switch (header_code(name)) {
        case 3: want_host = false; break;
        case 6: want_agent = false; break;
        // A content type replaces the kind chosen above: one containing "form" makes a POST,
        // another such as text/plain a PUT.
        case 1: kind = value.find("form") != std::string::npos ? Rq_Post : Rq_Put; break;
        }
    }
    if (want_agent)
        append_limited(&block, "User-Agent: Veqent Messaging/13.0\r\n");
    if (want_host) {
        std::string h = "Host: " + *s->url.host;
        if (s->url.port_given)
            h += ":" + std::to_string(s->url.port);
        append_limited(&block, h + "\r\n");
    }
    tp_request r{kind, block.c_str(), nullptr};
    if (s->proto.request(s, &r) < 0)
        transfer_raise(transfer_errcode ? transfer_errcode : Tx_Connect);
    m->flags = 6;
}

static int http_request(tp_session *s, const tp_request *r)
{
    // Indexed by request kind, so the order must follow the enumerators; the range check keeps the
    // null entries from being used.
    static const char *const verbs[] = {nullptr, nullptr, "GET", "HEAD", "POST", "PUT"};
    if (r->kind < Rq_Get || r->kind > Rq_Put) {
        s->disc.except(Tx_Kind, nullptr, &s->disc);
        return -1;
    }
    tp_discipline *d = &s->disc;
    if (!(s->state & St_Connected)) {
        if (d->connect(s, d) < 0)
            return -1;
        s->state |= St_Connected;
    }
    transfer_printf(d, "%s %s HTTP/%s\r\n", verbs[r->kind], s->url.path->c_str(), "1.0");
    if (r->text != nullptr)
        transfer_printf(d, "%s", r->text);
    transfer_printf(d, "\r\n");
    // POST and PUT wait in St_Body for the program's data; http_response clears that bit before it
    // reads.
    s->state |= (r->kind == Rq_Post || r->kind == Rq_Put) ? St_Body : St_Response;
    return 1;
}

static void chop_line_end(std::string *t)
{
    if (!t->empty() && t->back() == '\n') {
        t->pop_back();
        if (!t->empty() && t->back() == '\r')
            t->pop_back();
    }
}

static response_ptr http_response(tp_session *s)
{
    tp_discipline *d = &s->disc;
    s->state &= ~St_Body;
    response_ptr r(new tp_response);
    char five[5];
    long n = d->read(five, 5, d);
    if (n < 0)
        return r;
    if (n < 5 || std::memcmp(five, "HTTP/", 5) != 0) {
        /* HTTP/0.9: no status line, the bytes are the body's first. */
        s->pushback.assign(five, size_t(n));
        s->pbpos = 0;
        s->state |= St_Response;
        r->code = 200;
        r->message = "OK (HTTP/0.9)";
        return r;
    }
    char line[4096];
    int code, at = 0;
    // sscanf does not count %n, so at == 0 shows that the scan stopped early. After "HTTP/", the
    // line "1.1 404 Not Found" gives code 404 and at 8, where the text starts.
    if (d->readln(line, sizeof line, d) <= 0 || std::sscanf(line, "%*[0-9].%*[0-9] %d %n", &code, &at) < 1 ||
        at == 0) {
        s->state = St_Ended;
        return r;
    }
    r->code = code;
    std::string msg(line + at);
    chop_line_end(&msg);
    r->message = msg;
    std::string header;
    for (;;) {
        long k = d->readln(line, sizeof line, d);
        if (k < 0) {
            s->state = St_Ended;
            return r;
        }
        // The end of the stream closes the header just as an empty line does.
        if (k == 0 || std::strcmp(line, "\r\n") == 0 || std::strcmp(line, "\n") == 0)
            break;
        append_limited(&header, line);
    }
    chop_line_end(&header);
    r->header = header;
    s->state |= St_Response;
    return r;
}

static int http_end(tp_session *s)
{
    s->disc.close(&s->disc);
    s->state = 0;
    return 1;
}

const tp_methods http_methods = {http_request, http_response, http_end};
