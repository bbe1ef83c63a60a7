/*
 * Outgoing mail and finger queries behind message files.  Opening a
 * mailto URL sends the envelope and the header; the program writes the
 * body, which goes out with CR LF line ends and a leading '.' doubled so
 * that no line of it ends the message early; closing ends the message and
 * says QUIT.  A finger query is the URL's path and one line end.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/sys/fileio.h"
#include "runtime/sys/message.h"

/* One reply line; 1 when more lines of the reply follow, 0 when not, -1
   when it cannot be read.  The rest of an over-long line is dropped. */
static int smtp_read_reply(tp_discipline *d, char *line, size_t size)
{
    long n = d->readln(line, size, d);
    if (n <= 0) {
        // Emptied so that atoi of the line gives 0 and no stale code is taken for a reply.
        line[0] = '\0';
        return -1;
    }
    // Reading on to the line end keeps the next call from taking the tail of this line for a new
    // reply.
    if (line[std::strlen(line) - 1] != '\n') {
        char rest[256];
        long k;
        do
            k = d->readln(rest, sizeof rest, d);
        while (k > 0 && rest[std::strlen(rest) - 1] != '\n');
    }
    // A hyphen after the three digits announces more lines: "250-SIZE" gives 1 and "250 OK" gives
    // 0.
    return std::strlen(line) > 3 && line[3] == '-' ? 1 : 0;
}

static int smtp_request(tp_session *s, const tp_request *r)
{
    tp_discipline *d = &s->disc;
    char line[4096];
    if (!(s->state & St_Connected)) {
        if (d->connect(s, d) < 0) {
            s->state = St_Ended;
            return -1;
        }
        int more = smtp_read_reply(d, line, sizeof line);
        // The first line of the greeting decides, 421 being SMTP's "service not available". The
        // remaining lines are still read, or they would be taken for the answer to the next
        // command.
        bool refused = more < 0 || std::atoi(line) == 421;
        while (more == 1)
            more = smtp_read_reply(d, line, sizeof line);
        if (refused || more < 0) {
            // Closing comes before the failure is reported, since except throws when a guard is
            // set.
            d->close(d);
            s->state = St_Ended;
            d->except(Tx_Connect, s->url.host->c_str(), d);
            transfer_raise(Tx_Connect);
            return -1;
        }
        s->state = St_Connected;
    }
    switch (r->kind) {
    case Rq_Data: {
        transfer_printf(d, "DATA\r\n");
        int more = smtp_read_reply(d, line, sizeof line);
        // 354 is the server's leave to send the message; the header must not go out before it.
        if (more < 0 || std::atoi(line) != 354) {
            d->except(Tx_Connect, "DATA", d);
            transfer_raise(Tx_Connect);
            return -1;
        }
        while (more == 1)
            more = smtp_read_reply(d, line, sizeof line);
        transfer_printf(d, "%s\r\n", r->text ? r->text : "");
        s->state |= St_Body;
        // The header has just ended with a line end, so a dot as the body's first byte must be
        // doubled too.
        s->at_line_start = true;
        s->after_cr = false;
        break;
    }
    case Rq_Helo: transfer_printf(d, "HELO %s\r\n", r->arg); break;
    case Rq_MailFrom: transfer_printf(d, "MAIL FROM:<%s>\r\n", r->arg); break;
    case Rq_RcptTo: transfer_printf(d, "RCPT TO:<%s>\r\n", r->arg); break;
    }
    return 1;
}

static response_ptr smtp_response(tp_session *s)
{
    tp_discipline *d = &s->disc;
    if (s->state & St_Body) {
        // The leading CR LF puts the dot on a line of its own even if the body's last line was
        // left open. It is sent before the read because the server answers only once the message
        // has ended.
        transfer_printf(d, "\r\n.\r\n");
        s->state &= ~St_Body;
    }
    response_ptr r(new tp_response);
    char line[4096];
    int more = smtp_read_reply(d, line, sizeof line);
    if (more < 0)
        return r;
    r->code = std::atoi(line);
    std::string msg;
    for (;;) {
        // Skips the code and its separator, so "250-a" and "250 b" are gathered as the lines a and
        // b.
        if (std::strlen(line) > 4)
            append_limited(&msg, line + 4);
        if (more != 1)
            break;
        more = smtp_read_reply(d, line, sizeof line);
        if (more < 0)
            break;
    }
    r->message = msg;
    return r;
}

static int smtp_quit(tp_session *s)
{
    // The reply to QUIT is not awaited.
    if (s->disc.sock >= 0)
        transfer_printf(&s->disc, "QUIT\r\n");
    s->disc.close(&s->disc);
    s->state = 0;
    return 1;
}

const tp_methods smtp_methods = {smtp_request, smtp_response, smtp_quit};

// The position within a line is kept in the session, not here, so the result does not depend on
// how the program splits its writes. The text "a", LF, ".b" becomes "a", CR LF, "..b".
std::string smtp_body_bytes(tp_session *s, const char *data, size_t n)
{
    std::string out;
    out.reserve(n + 16);
    for (size_t i = 0; i < n; i++) {
        char c = data[i];
        if (c == '\n' && !s->after_cr)
            out += '\r';
        else if (s->at_line_start && c == '.')
            out += '.';
        out += c;
        // Remembers a CR across calls, so that an LF opening the next write gets no second one.
        s->after_cr = c == '\r';
        s->at_line_start = c == '\n';
    }
    return out;
}

/* An exchange of the envelope: the reply's code, or a raise of 1212 when
   the server refuses (codes in `refusals`), or of 1200 without a reply. */
static int envelope(msg_file *m, int kind, const char *arg, std::initializer_list<int> accept,
                    std::initializer_list<int> refusals, const char *what)
{
    tp_session *s = m->session.get();
    tp_request r{kind, nullptr, arg};
    if (s->proto.request(s, &r) < 0) {
        transfer_raise(transfer_errcode ? transfer_errcode : Tx_Connect);
        return -1;
    }
    response_ptr resp = s->proto.response(s);
    if (!resp) {
        transfer_raise(1200);
        return -1;
    }
    int code = resp->code;
    for (int a : accept)
        if (code == a)
            return code;
    for (int x : refusals)
        if (code == x) {
            transfer_raise(1212);
            return code;
        }
    // A code in neither list is reported and returned without a raise, so the caller's next
    // command still goes out.
    fprintf(stderr, "Msmtp: unrecognized response to %s: %d\n", what, code);
    return code;
}

void smtp_send_headers(msg_file *m, const std::vector<std::string> &args)
{
    tp_session *s = m->session.get();
    char server[255], from[255];
    if (getenv_r("VEQENT_SMTPSERVER", server, sizeof server) != 0 || !field_clean(server)) {
        transfer_raise(1209);
        return;
    }
    if (getenv_r("VEQENT_USERADDRESS", from, sizeof from) != 0 || !field_clean(from)) {
        transfer_raise(1210);
        return;
    }
    // The connection goes to the configured server; the recipient is the URL's path, used for RCPT
    // below. With port_text reset, socket_connect tries the scheme as a service name and then
    // falls back to port 25.
    s->url.host = std::string(server);
    s->url.port = 25;
    s->url.port_text.reset();
    // HELO needs the part after the '@': user@host sends "HELO host".
    const char *at = std::strchr(from, '@');
    if (at == nullptr) {
        transfer_raise(1210);
        return;
    }
    std::string block, name, value;
    bool want_from = true;
    // All arguments are checked before the first envelope command, which is what connects, so a
    // bad header fails without reaching the server.
    for (const std::string &a : args) {
        if (!field_clean(a) || !parse_header_line(&block, a, &name, &value)) {
            transfer_raise(1207);
            return;
        }
        if (header_code(name) == 2)
            want_from = false;
    }
    // SMTP requires this order: HELO, then the sender, then the recipient, and DATA last. With a
    // guard set, a raise in one step skips the rest.
    envelope(m, Rq_Helo, at + 1, {250}, {421, 501, 502, 504}, "HELO");
    envelope(m, Rq_MailFrom, from, {250}, {421, 451, 452, 500, 501, 552}, "MAIL");
    // 251 is accepted as well, since it means that the server will forward the mail.
    envelope(m, Rq_RcptTo, s->url.path->c_str(), {250, 251},
             {421, 450, 451, 452, 500, 501, 503, 550, 551, 552, 553}, "RCPT");
    if (want_from)
        append_limited(&block, std::string("From: ") + from + "\r\n");
    // The empty line ends the header; what the program writes later is the body.
    append_limited(&block, "\r\n");
    tp_request r{Rq_Data, block.c_str(), nullptr};
    if (s->proto.request(s, &r) < 0)
        transfer_raise(transfer_errcode ? transfer_errcode : Tx_Connect);
    m->flags = 6;
}

/* --------------------------------------------------------------- finger */

static int finger_request(tp_session *s, const tp_request *)
{
    tp_discipline *d = &s->disc;
    if (!(s->state & St_Connected)) {
        if (d->connect(s, d) < 0)
            return -1;
        s->state = St_Connected;
    }
    // The path goes out as it stands; without one, the bare line end is the whole query.
    if (s->url.path)
        transfer_printf(d, "%s", s->url.path->c_str());
    transfer_printf(d, "\n");
    return 1;
}

static response_ptr finger_response(tp_session *s)
{
    s->state |= St_Response;
    response_ptr r(new tp_response);
    // Finger has no status line, so success is made up here without reading, and the server's
    // first byte stays for the body.
    r->code = 200;
    r->message = "OK";
    return r;
}

static int finger_end(tp_session *s)
{
    s->disc.close(&s->disc);
    s->state = 0;
    return 1;
}

const tp_methods finger_methods = {finger_request, finger_response, finger_end};
