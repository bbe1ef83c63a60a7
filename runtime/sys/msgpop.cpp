/*
 * POP3 mailboxes behind message files: the login made by the first
 * command, the message list built from STAT, and the retrieval and
 * deletion of messages that get, pop, delete, ! and subscripts use.  A
 * retrieval reads lines to the lone "." whatever size the server named,
 * and removes the dot that the server put before lines starting with one.
 */
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "runtime/sys/message.h"

// Speaks POP3 over a session, one command and one status line at a time. exchange pairs
// pop_request, which logs in when the session is not connected, with pop_response, which turns +OK
// into 200 and anything else into 500. pop_load_message_list fills the file's list with the
// server's message numbers; pop_delete takes a position in that list, while pop_retrieve takes a
// message number. pop_quit marks the session St_Ended.
static bool reply_ok(const char *line)
{
    return strncasecmp(line, "+OK", 3) == 0;
}

// May be called again after the end, as St_Ended makes it return at once. QUIT goes out before the
// close because POP3 servers carry out deletions only on that command.
static int pop_quit(tp_session *s)
{
    if (s->state & St_Ended)
        return 1;
    tp_discipline *d = &s->disc;
    if (d->sock >= 0) {
        char line[4096];
        if (transfer_printf(d, "QUIT\r\n") >= 0)
            d->readln(line, sizeof line, d);
    }
    d->close(d);
    s->state = St_Ended;
    return 1;
}

/* One reply line of the login; anything but +OK ends the conversation. */
static void expect_ok(tp_session *s)
{
    char line[4096];
    tp_discipline *d = &s->disc;
    if (d->readln(line, sizeof line, d) <= 0 || !reply_ok(line)) {
        // The conversation is ended first, because the two calls after it throw when a guard is
        // set.
        pop_quit(s);
        d->except(Tx_Login, line, d);
        transfer_raise(Tx_Login);
    }
}

static int pop_request(tp_session *s, const tp_request *r)
{
    tp_discipline *d = &s->disc;
    if (!s->url.user) {
        d->except(Tx_NoUser, nullptr, d);
        return -1;
    }
    std::string user = *s->url.user;
    // The only suffix accepted is USER, in capitals: "joe;USER" logs in as joe, and "joe;X" raises
    // Tx_Suffix before any connection is made.
    size_t semi = user.find(';');
    if (semi != std::string::npos) {
        std::string suffix = user.substr(semi + 1);
        user.erase(semi);
        if (suffix != "USER") {
            d->except(Tx_Suffix, suffix.c_str(), d);
            transfer_raise(Tx_Suffix);
            return -1;
        }
    }
    if (!(s->state & St_Connected)) {
        // Clears what an earlier conversation left, such as St_Ended, which would turn pop_quit
        // into a no-op if this login failed.
        s->state = 0;
        if (d->connect(s, d) < 0)
            return -1;
        // The server speaks first, so its greeting has to be read before USER is sent.
        expect_ok(s);
        s->state = St_Connected;
        transfer_printf(d, "USER %s\r\n", user.c_str());
        expect_ok(s);
        transfer_printf(d, "PASS %s\r\n", s->url.password ? s->url.password->c_str() : "");
        expect_ok(s);
    }
    switch (r->kind) {
    case Rq_Dele:
    case Rq_Retr:
        if (r->arg == nullptr) {
            d->except(Tx_NoUser, nullptr, d);
            return -1;
        }
        transfer_printf(d, r->kind == Rq_Dele ? "DELE %s\r\n" : "RETR %s\r\n", r->arg);
        // The answer to DELE is its status line alone; after RETR the message text follows, which
        // St_Response records.
        if (r->kind == Rq_Dele)
            s->state = St_Connected;
        else
            s->state |= St_Response;
        break;
    case Rq_List:
        transfer_printf(d, r->arg ? "LIST %s\r\n" : "LIST\r\n", r->arg);
        s->state |= St_Response;
        break;
    case Rq_Quit: pop_quit(s); break;
    case Rq_Stat: transfer_printf(d, "STAT\r\n"); break;
    default: d->except(Tx_Kind, nullptr, d); return -1;
    }
    return 1;
}

static response_ptr pop_response(tp_session *s)
{
    tp_discipline *d = &s->disc;
    response_ptr r(new tp_response);
    char line[4096];
    long n = d->readln(line, sizeof line, d);
    if (n > 0 && reply_ok(line)) {
        r->code = 200;
    } else {
        r->code = 500;
        // A refused command has no text after its status line, so the session returns to waiting
        // for commands.
        if (s->state & St_Response)
            s->state = St_Connected;
    }
    r->message = n > 0 ? std::string(line) : std::string();
    return r;
}

const tp_methods pop_methods = {pop_request, pop_response, pop_quit};

// Null means that the request was not made; a refusal by the server comes back as a response with
// code 500.
static response_ptr exchange(tp_session *s, int kind, const char *arg)
{
    tp_request r{kind, nullptr, arg};
    if (s->proto.request(s, &r) < 0)
        return nullptr;
    return s->proto.response(s);
}

void pop_load_message_list(msg_file *m)
{
    response_ptr r = exchange(m->session.get(), Rq_Stat, nullptr);
    unsigned count;
    // Only the count is stored, hence the comparison with 1: "+OK 3 1200" gives 3.
    if (!r || r->code != 200 || !r->message || std::sscanf(r->message->c_str(), "%*s %u %*d", &count) != 1) {
        transfer_raise(1212);
        return;
    }
    m->response = std::move(r);
    // An empty mailbox leaves list and has_list as they were.
    if (count == 0) {
        m->flags = 1;
        return;
    }
    m->list.clear();
    for (unsigned i = 1; i <= count; i++)
        m->list.push_back(i);
    m->has_list = true;
    m->flags = 10;
}

/* The sizes servers name are only hints: the first reservation is bounded
   and the text grows as lines arrive. */
constexpr long FirstReserve = 1 << 20;

// Answers 1 with the whole text, 0 when the number is malformed or LIST refuses it, and -1 for
// later failures, when *text may hold part of the message.
int pop_retrieve(msg_file *m, const std::string &number, std::string *text)
{
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    tp_session *s = m->session.get();
    m->response.reset();
    response_ptr r = exchange(s, Rq_List, number.c_str());
    if (!r || r->code != 200)
        return 0;
    long size;
    // The size is the third field: "+OK 2 320" gives 320.
    if (!r->message || std::sscanf(r->message->c_str(), "%*s %*d %ld", &size) != 1 || size < 0)
        return -1;
    r.reset();
    text->clear();
    text->reserve(size_t(std::min(size, FirstReserve)));
    m->response = exchange(s, Rq_Retr, number.c_str());
    if (!m->response || m->response->code != 200)
        return -1;
    char line[4096];
    bool line_start = true;
    for (;;) {
        long n = message_read_line(s, line, sizeof line);
        if (n <= 0)
            return -1;
        size_t len = std::strlen(line);
        // A line longer than the buffer arrives in pieces, and only the first piece can carry the
        // added dot or be the end mark. "..hi" is stored as ".hi".
        if (line_start && line[0] == '.') {
            if (std::strcmp(line, ".\r\n") == 0 || std::strcmp(line, ".\n") == 0)
                return 1;
            text->append(line + 1, len - 1);
        } else {
            text->append(line, len);
        }
        line_start = len > 0 && line[len - 1] == '\n';
    }
}

int pop_delete(msg_file *m, long position)
{
    tp_session *s = m->session.get();
    if (!m->has_list || s->url.scheme != "pop" || position < 1 || size_t(position) > m->list.size())
        return -1;
    m->response.reset();
    // Positions shift as entries go, but the server's numbers do not: after position 2 of 1, 2, 3
    // is deleted, position 2 stands for message 3.
    std::string n = std::to_string(m->list[size_t(position - 1)]);
    m->response = exchange(s, Rq_Dele, n.c_str());
    if (!m->response || m->response->code >= 300)
        return -1;
    // The entry goes only once the server has accepted the deletion, so the list keeps matching
    // the mailbox.
    m->list.erase(m->list.begin() + (position - 1));
    return 1;
}
