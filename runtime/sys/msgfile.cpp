/*
 * Message files: a URL opened with "m" becomes a conversation whose reply
 * the program reads, whose body it writes, or whose mailbox it walks.
 * This file joins the transfer layer to the builtins: it copies what the
 * program gave into C memory, runs every network step outside the running
 * count and guarded, and only then turns answers into strings, blocks,
 * failures and run-time errors.
 */
#include <cstring>
#include <mutex>
#include <strings.h>
#include <unordered_set>

#include "runtime/alloc.h"
#include "runtime/builtin.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/filestat.h"
#include "runtime/threads.h"
#include "runtime/sys/message.h"
#include "runtime/sys/msgfile.h"

// The handle slot of a message file holds its msg_file and not a stdio stream. message_close sets
// it to null, so a caller that can meet a closed file must test the answer before using it.
static inline msg_file *record_of(struct b_file *f)
{
    return static_cast<msg_file *>(f->fd.fp);
}

/*
 * The records of the message files open now.  A record is C memory that
 * only a file block refers to, and the collector does not look into
 * handles: keeping them here too makes a file the program drops without
 * closing a known, bounded holding rather than a lost allocation.
 */
static std::mutex open_records_lock;
/* Never destroyed: files still open when the program ends stay known. */
static auto *const open_records = new std::unordered_set<msg_file *>;

/* The thread waits on the network between these two. */
struct OutsideRunning {
    // No string or block of the heap may be used while one of these lives, since other threads may
    // then run and move them. Callers copy what they need into C memory first and build heap
    // values after its scope ends.
    OutsideRunning() { leave_running(); }
    // Being a destructor, this runs on early returns and exceptions too, so the thread cannot
    // leave a network step still outside the running count.
    ~OutsideRunning() { enter_running(); }
    OutsideRunning(const OutsideRunning &) = delete;
    OutsideRunning &operator=(const OutsideRunning &) = delete;
};

/* ------------------------------------------------------ the C-memory half */

static std::unique_ptr<msg_file> open_message_file(const parsed_url &u, const std::vector<std::string> &args,
                                                   int head_only, tp_discipline *failed)
{
    // Runs wholly outside the running count and answers null on failure, with the reason in
    // transfer_errcode. A partly built record is freed on that path by its unique_ptr, so the
    // caller has nothing to clean up.
    const char *sch = u.scheme.c_str();
    const tp_methods *proto = strcasecmp(sch, "http") == 0 || strcasecmp(sch, "https") == 0 ? &http_methods
                              : strcasecmp(sch, "finger") == 0                               ? &finger_methods
                              : strcasecmp(sch, "mailto") == 0                               ? &smtp_methods
                              : strcasecmp(sch, "pop") == 0                                  ? &pop_methods
                                                                                             : nullptr;
    // Cleared before the scheme test, so that a scheme without a method table returns null with
    // code 0 and not with the code of an earlier open on this thread.
    transfer_errcode = 0;
    if (proto == nullptr)
        return nullptr;
    std::unique_ptr<msg_file> m(new msg_file);
    // An error inside the lambda jumps out of it, possibly from deep within a protocol exchange.
    // The record is declared outside so that it outlives the jump and its session can still be
    // asked for the failure's details.
    bool ok = transfer_guarded([&] {
        m->head_only = head_only;
        m->flags = 1;
        m->session.reset(new tp_session(u, *proto));
        tp_session *s = m->session.get();
        if (proto == &http_methods) {
            http_send_headers(m.get(), args);
        } else if (proto == &pop_methods) {
            pop_load_message_list(m.get());
        } else if (proto == &smtp_methods) {
            smtp_send_headers(m.get(), args);
        } else {
            // This protocol has no headers or body to wait for, so the request goes out and the
            // reply is read during the open. The flags end as 1 | 8 = 9, and complete_response
            // later finds nothing to do.
            tp_request r{Rq_Get, nullptr, nullptr};
            if (s->proto.request(s, &r) < 0)
                transfer_raise(Tx_Connect);
            m->response = s->proto.response(s);
            m->flags |= 8;
        }
    });
    if (ok)
        return m;
    // The session is null when its own constructor gave up, and then the caller's details stay
    // empty. Otherwise they are copied now, because the session dies with the record on return.
    if (m->session) {
        failed->gai_code = m->session->disc.gai_code;
        failed->reason = m->session->disc.reason;
    }
    return nullptr;
}

void message_read_response(msg_file *m)
{
    // Flag 8 means the reply has been dealt with, which makes a second call harmless: the
    // connection is not read again for a reply that will not come.
    if (m->flags & 8)
        return;
    response_ptr r;
    // If the exchange jumps, r stays null. The flags are updated all the same, so a failed reply
    // counts as dealt with: it is not tried again, and later code sees a null response. With flags
    // 5 (1 and 4) the result is 9.
    transfer_guarded([&] {
        tp_session *s = m->session.get();
        r = s->proto.response(s);
    });
    m->response = std::move(r);
    m->flags = (m->flags & ~4) | 8;
}

long message_read(tp_session *s, char *buf, size_t n)
{
    tp_discipline *d = &s->disc;
    // Reading needs the response to have begun. The except slot may bring that about, but its
    // answer of 1 is believed only if the state bit is now set as well.
    if (!(s->state & St_Response) && !(d->except(Tx_NoResponse, nullptr, d) == 1 && (s->state & St_Response)))
        return -1;
    size_t got = 0;
    // Pushed-back bytes came off the connection earlier, so they must be handed out before
    // anything new is read or the body would come out of order.
    if (s->pbpos < s->pushback.size()) {
        got = std::min(n, s->pushback.size() - s->pbpos);
        std::memcpy(buf, s->pushback.data() + s->pbpos, got);
        s->pbpos += got;
        if (s->pbpos >= s->pushback.size()) {
            s->pushback.clear();
            s->pbpos = 0;
        }
        // A request met from the pushback alone returns here without touching the network, where
        // it might wait for bytes nobody asked for.
        if (got == n)
            return long(n);
    }
    long r = d->read(buf + got, n - got, d);
    if (r >= 0)
        return long(got) + r;
    // A failed read after some pushback still delivers those bytes. With 10 pushed back and 100
    // wanted, a failure answers 10, and the error is left for the next call to meet.
    return got > 0 ? long(got) : -1;
}

long message_read_line(tp_session *s, char *buf, size_t size)
{
    tp_discipline *d = &s->disc;
    if (!(s->state & St_Response) && !(d->except(Tx_NoResponse, nullptr, d) == 1 && (s->state & St_Response)))
        return -1;
    // Room for the terminating NUL is the least a buffer can have. With a size of 0 the unsigned
    // size - 1 below would wrap to a huge limit.
    if (size == 0)
        return -1;
    if (s->pbpos >= s->pushback.size())
        return d->readln(buf, size, d);
    size_t k = 0;
    bool nl = false;
    // Copies up to and including the newline, or size - 1 bytes, whichever comes first. A 512-byte
    // buffer thus takes at most 511 bytes of line, and the caller tells an unfinished line by its
    // missing newline.
    while (k < size - 1 && s->pbpos < s->pushback.size()) {
        char c = s->pushback[s->pbpos++];
        buf[k++] = c;
        if (c == '\n') {
            nl = true;
            break;
        }
    }
    buf[k] = '\0';
    if (s->pbpos >= s->pushback.size()) {
        s->pushback.clear();
        s->pbpos = 0;
    }
    if (nl || k == size - 1)
        return long(k);
    // The pushback ended in the middle of a line, so the rest comes from the connection, straight
    // after the k bytes already placed. It overwrites the NUL written above and has size - k bytes
    // of room.
    long r = d->readln(buf + k, size - k, d);
    if (r <= 0)
        return k > 0 ? long(k) : -1;
    return long(k) + r;
}

long message_write(tp_session *s, const char *data, size_t n)
{
    tp_discipline *d = &s->disc;
    // The body may be written only while St_Body is set. As with reading, the except slot gets one
    // chance to bring the session to that state, and the bit is tested again afterwards.
    if (!(s->state & St_Body) && !(d->except(Tx_NoBody, nullptr, d) == 1 && (s->state & St_Body)))
        return -1;
    // The method table is copied into the session, so the mail protocol is recognised by its
    // request function and not by the table's address.
    if (s->proto.request == smtp_methods.request) {
        std::string out = smtp_body_bytes(s, data, n);
        // The conversion can lengthen the data, for instance when a line end becomes two bytes.
        // The answer is therefore the caller's n and not the number of bytes sent, which callers
        // could not match to their own data.
        return d->write(out.data(), out.size(), d) < 0 ? -1 : long(n);
    }
    return d->write(data, n, d);
}

const char *message_header_field(const char *header, const std::string &rawname)
{
    // Looks twice: first for a line that starts with the whole name, then for the name anywhere in
    // the block. The answer points into the header and runs on past the line end, so it lives only
    // as long as the header, and field_value has to cut it.
    if (header == nullptr)
        return nullptr;
    std::string name = rawname;
    // Accepts "Host:" as well as "Host". A name of colons only becomes empty and is refused, since
    // an empty name would match at every position.
    while (!name.empty() && name.back() == ':')
        name.pop_back();
    if (name.empty())
        return nullptr;
    size_t len = name.size();
    for (const char *line = header; *line;) {
        if (strncasecmp(line, name.c_str(), len) == 0) {
            const char *p = line + len;
            while (*p == ' ' || *p == '\t')
                p++;
            // Requiring the colon right after the name, blanks aside, keeps a prefix from matching
            // here: "Content" does not take the line "Content-Length: 42" in this pass.
            if (*p == ':') {
                p++;
                while (*p == ' ' || *p == '\t')
                    p++;
                return p;
            }
        }
        const char *nl = std::strchr(line, '\n');
        if (nl == nullptr || nl[1] == '\0')
            break;
        line = nl + 1;
    }
    // The looser pass ignores line starts and lets other characters stand between the name and the
    // colon. Both "Content" and "Length" find "42" in "Content-Length: 42". The first occurrence
    // decides: if its line ends before a colon, the answer is null even if a later line would fit.
    for (const char *p = header; *p; p++)
        if (strncasecmp(p, name.c_str(), len) == 0) {
            const char *q = p + len;
            while (*q && *q != ':' && *q != '\r' && *q != '\n')
                q++;
            if (*q != ':')
                return nullptr;
            while (*q == ':' || *q == ' ' || *q == '\t')
                q++;
            return q;
        }
    return nullptr;
}

/* ------------------------------------------------------ the builtin half */

static bool make_string(const std::string &s, dptr out)
{
    // The source is C memory, so an allocation that moves the heap cannot pull it away. On failure
    // the error has been raised and out is untouched; callers only have to give up.
    char *p = alcstr(s.data(), word(s.size()));
    if (p == nullptr) {
        err_msg(0, nullptr);
        return false;
    }
    MakeStr(p, word(s.size()), out);
    return true;
}

/* A code the layer left: a run-time error raised, or the failure set. */
static void report_code(int code, dptr name, const tp_discipline &failed)
{
    struct threadstate *ts = get_curtstate();
    // Two number ranges share one code: exception kinds are small (2 to 17) and run-time errors
    // lie above 1200. A failed connection or host lookup only sets &errortext so that open fails;
    // the other codes raise an error.
    if (code > 1200) {
        err_msg(code, name);
    } else if (code == Tx_Connect) {
        set_errortext(1205);
        // A TLS failure brings its own reason, which replaces the general text set just before. If
        // the string cannot be allocated, the general text remains.
        if (!failed.reason.empty()) {
            char *p = alcstr(failed.reason.data(), word(failed.reason.size()));
            if (p != nullptr)
                MakeStr(p, word(failed.reason.size()), &ts->k_errortext);
        }
    } else if (code == Tx_Host) {
        set_errortext(1206);
    } else if (code == Tx_Login) {
        err_msg(1212, name);
    } else {
        err_msg(1200, name);
    }
}

struct b_file *open_message(dptr name, word status, dptr mode, int nargs, dptr argv)
{
    // Any other mode bit, such as one for a different kind of file, makes the mode invalid for a
    // message file.
    if (status & ~(Fs_Read | Fs_Write | Fs_Untrans | Fs_Messaging)) {
        err_msg(209, mode);
        return nullptr;
    }
    std::string letters(StrLoc(*mode), size_t(StrLen(*mode)));
    int head_only = 0;
    bool v4 = false, v6 = false;
    size_t mpos = letters.find_first_of("mM");
    for (size_t i = 0; i < letters.size(); i++) {
        char c = letters[i];
        // The letter counts only after the m: "ms" asks for the headers alone, while "sm" does
        // not. Without an m, mpos is the largest size_t and no position exceeds it.
        if ((c == 's' || c == 'S') && i > mpos)
            head_only = 1;
        v4 |= c == '4';
        v6 |= c == '6';
    }
    // Naming both versions is the same as naming neither: "m46" and "m" give 0, "m4" gives 2 and
    // "m6" gives 23.
    int family = v4 == v6 ? 0 : v4 ? 2 : 23;
    std::vector<std::string> args;
    /* A third argument that is an integer (a socket's time-out) is not a
       header line. */
    int first = 3;
    if (nargs >= 3) {
        word skip;
        descrip t = argv[3];
        if (t.dword != D_Null && cnv_c_int(&t, &skip))
            first = 4;
    }
    for (int i = first; i <= nargs; i++) {
        // A null argument keeps its place as an empty string, and it is not an error as another
        // non-string would be.
        if (argv[i].dword == D_Null) {
            args.emplace_back();
            continue;
        }
        if (!Qual(argv[i])) {
            err_msg(109, &argv[i]);
            return nullptr;
        }
        args.emplace_back(StrLoc(argv[i]), size_t(StrLen(argv[i])));
    }
    std::string text(StrLoc(*name), size_t(StrLen(*name)));
    parsed_url u = parse_url(text, family);
    Tended<1> t;
    t[0] = *name;
    // Done before the first error report about the URL, so that a message about a malformed one
    // does not show the password either. The connection still uses the full parts in u.
    std::string shown = url_without_password(text, u);
    if (shown != text) {
        if (!make_string(shown, &t[0]))
            return nullptr;
        /* The traceback of a report shows open's arguments too. */
        *name = t[0];
    }
    // A line break inside a part would end the protocol line it is put into and begin another, so
    // such a URL is reported as malformed, with 1201.
    if (u.status == 0 && !url_fields_clean(u))
        u.status = 1;
    if (u.status != 0) {
        err_msg(u.status == 1 ? 1201 : u.status == 2 ? 1202 : u.status == 3 ? 1203 : 1204, &t[0]);
        return nullptr;
    }
    tp_discipline failed{};
    std::unique_ptr<msg_file> m;
    int code;
    {
        OutsideRunning out;
        m = open_message_file(u, args, head_only, &failed);
        // Kept in a local because the next guarded operation on this thread sets transfer_errcode
        // back to 0.
        code = transfer_errcode;
    }
    if (m == nullptr) {
        if (code == 0 && u.scheme == "ftp")
            return nullptr;
        if (code == 0)
            return nullptr;
        report_code(code, &t[0], failed);
        return nullptr;
    }
    // The block gets a plain pointer while m still owns the record, so that a failed allocation
    // leaves one owner to free it. Ownership passes to the file only at the release below.
    struct b_file *fb = alcfile(m.get(), status, &t[0]);
    if (fb == nullptr) {
        OutsideRunning out;
        m.reset();
        err_msg(0, nullptr);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> g(open_records_lock);
        open_records->insert(m.get());
    }
    m.release();
    return fb;
}

/* The response is due before any read, subscript, key or generation.
   Only a request still waiting for its reply (flag 4) is completed: a
   mailbox that reported no messages has none coming, and reading one
   would wait for ever. */
static void complete_response(struct b_file *f)
{
    msg_file *m = record_of(f);
    if ((m->flags & 4) && !(m->flags & 8)) {
        OutsideRunning out;
        message_read_response(m);
    }
}

static bool is_pop(struct b_file *f)
{
    msg_file *m = record_of(f);
    return m != nullptr && m->session && m->session->url.scheme == "pop";
}

static int raise_pending_code(dptr f)
{
    // Lower codes are exception kinds and mean a plain failure; from 1200 up they are run-time
    // errors and are raised. The builtin yields no value either way.
    if (transfer_errcode >= 1200)
        err_msg(transfer_errcode, f);
    return A_Resume;
}

int message_read_builtin(dptr argv, struct b_file *f)
{
    if (is_pop(f))
        return A_Resume;
    // Cleared first, so that a failed read is judged by its own code. The reading below is not
    // guarded, so a protocol error is recorded there without a jump and is picked up by
    // raise_pending_code.
    transfer_errcode = 0;
    complete_response(f);
    msg_file *m = record_of(f);
    std::string line;
    long r;
    {
        OutsideRunning out;
        char buf[512];
        for (;;) {
            // A line longer than the buffer is put together from pieces: 1001 bytes with the
            // newline can come as 511 and then 490. Only a newline, the end or a failure stops the
            // loop.
            r = message_read_line(m->session.get(), buf, sizeof buf);
            if (r <= 0)
                break;
            size_t len = std::strlen(buf);
            line.append(buf, len);
            if (len > 0 && buf[len - 1] == '\n')
                break;
        }
    }
    // Text gathered before the end is still a line, so a last line without a newline is delivered
    // and the next read fails.
    if (r <= 0 && line.empty())
        return raise_pending_code(&argv[1]);
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    // Network lines end in CR LF. "abc\r\n" gives "abc" in translated mode and "abc\r" in
    // untranslated mode, where only the newline is dropped.
    if (!line.empty() && line.back() == '\r' && !(f->status & Fs_Untrans))
        line.pop_back();
    return make_string(line, &argv[0]) ? A_Continue : A_Resume;
}

int message_reads_builtin(dptr argv, struct b_file *f, word n)
{
    transfer_errcode = 0;
    complete_response(f);
    msg_file *m = record_of(f);
    std::string got;
    {
        OutsideRunning out;
        char buf[512];
        // A negative n reads to the end. Otherwise each turn asks for no more than is still
        // missing: 600 bytes are asked for as 512 and then 88. An early end gives a shorter
        // string, and nothing at all, as with n = 0, makes the read fail.
        while (n < 0 || word(got.size()) < n) {
            size_t want = n < 0 ? sizeof buf : std::min<size_t>(sizeof buf, size_t(n) - got.size());
            long r = message_read(m->session.get(), buf, want);
            if (r <= 0)
                break;
            got.append(buf, size_t(r));
        }
    }
    if (got.empty())
        return raise_pending_code(&argv[1]);
    return make_string(got, &argv[0]) ? A_Continue : A_Resume;
}

long message_put(struct b_file *f, const char *s, word n)
{
    msg_file *m = record_of(f);
    // The answers differ on purpose: -1 when the file is not taking a body, -2 when the write
    // itself failed, and otherwise n.
    if (m == nullptr || !m->session || !(m->session->state & St_Body))
        return -1;
    // The bytes may lie in the string heap, which must not be touched during the network wait, so
    // they are copied while the thread still counts as running.
    std::string copy(s, size_t(n));
    OutsideRunning out;
    transfer_errcode = 0;
    return message_write(m->session.get(), copy.data(), copy.size()) < 0 ? -2 : long(n);
}

int message_close(dptr argv)
{
    struct b_file *f = &BlkLoc(argv[1])->file;
    msg_file *m = record_of(f);
    // The file is marked closed before the thread leaves the running count, so that others find a
    // closed file and not a record about to be deleted. Generators in bang_message also stop on
    // the cleared status.
    f->status = 0;
    f->fd.fp = nullptr;
    {
        std::lock_guard<std::mutex> g(open_records_lock);
        open_records->erase(m);
    }
    {
        OutsideRunning out;
        // A request still waiting for its reply is completed before the session goes. Deletion
        // stays outside the running count too, since ending a session can use the network.
        if (m->flags & 4)
            message_read_response(m);
        delete m;
    }
    MakeInt(1, &argv[0]);
    return A_Continue;
}

/* The value of a header field runs to its line end. */
static std::string field_value(const char *p)
{
    size_t n = std::strcspn(p, "\r\n");
    return std::string(p, n);
}

int message_subscript(dptr argv, dptr X, dptr key)
{
    struct b_file *f = &BlkLoc(*X)->file;
    std::string name(StrLoc(*key), size_t(StrLen(*key)));
    /* A C string's length counts its terminating NUL. */
    if (!name.empty() && name.back() == '\0')
        name.pop_back();
    // On a mailbox a key that begins with a digit is a message number, and a 0 from the retrieval
    // simply fails. Other keys go on to the response below.
    if (is_pop(f) && !name.empty() && isdigit(static_cast<unsigned char>(name[0]))) {
        std::string text;
        int r;
        {
            OutsideRunning out;
            r = pop_retrieve(record_of(f), name, &text);
        }
        if (r == 1)
            return make_string(text, &argv[0]) ? A_Continue : A_Resume;
        if (r != 0)
            err_msg(1212, X);
        return A_Resume;
    }
    complete_response(f);
    tp_response *r = record_of(f)->response.get();
    if (r == nullptr)
        return A_Resume;
    // These names come from the status line and not from the header block, and they must match
    // exactly. "status-code" falls through to the header search, which ignores case.
    if (name == "Status-Code" || name == "code") {
        MakeInt(r->code, &argv[0]);
        return A_Continue;
    }
    if (name == "Reason-Phrase" || name == "message") {
        if (!r->message || r->message->empty())
            return A_Resume;
        return make_string(*r->message, &argv[0]) ? A_Continue : A_Resume;
    }
    if (!r->header)
        return A_Resume;
    const char *p = message_header_field(r->header->c_str(), name);
    if (p == nullptr)
        return A_Resume;
    return make_string(field_value(p), &argv[0]) ? A_Continue : A_Resume;
}

int message_keys(dptr argv)
{
    struct b_file *f = &BlkLoc(argv[1])->file;
    // The reply was already dealt with and left nothing, so there are no keys to generate.
    if (record_of(f)->response == nullptr && (record_of(f)->flags & 8))
        return A_Resume;
    complete_response(f);
    tp_response *r = record_of(f)->response.get();
    if (r == nullptr)
        return A_Resume;
    // All names are gathered before the first is produced. The program runs between results and
    // may close the file, which frees the response and its header.
    std::vector<std::string> names{"Status-Code"};
    if (r->message && !r->message->empty())
        names.emplace_back("Reason-Phrase");
    if (r->header) {
        const std::string &h = *r->header;
        size_t i = 0;
        while (i < h.size()) {
            while (i < h.size() && (h[i] == '\n' || h[i] == '\r' || h[i] == ' '))
                i++;
            size_t end = h.find_first_of("\r\n", i);
            if (end == std::string::npos)
                end = h.size();
            size_t colon = h.find(':', i);
            // The colon must lie within the current line and follow at least one character. From
            // "Host: a\r\nbad\r\n" only "Host" is taken, because "bad" has no colon before its
            // end. A repeated field yields its name each time.
            if (colon != std::string::npos && colon > i && colon < end)
                names.push_back(h.substr(i, colon - i));
            i = end;
        }
    }
    for (const std::string &n : names) {
        if (!make_string(n, &argv[0]))
            return A_Resume;
        int sig = interp_slot(G_Func, argv);
        // The program runs here with the current key. A_Resume asks for the next one; any other
        // signal ends the generation and must reach the caller unchanged.
        if (sig != A_Resume)
            return sig;
    }
    return A_Resume;
}

int message_get(dptr argv)
{
    struct b_file *f = &BlkLoc(argv[1])->file;
    if (!(f->status & Fs_Messaging) || !is_pop(f)) {
        err_msg(1213, &argv[1]);
        return A_Resume;
    }
    msg_file *m = record_of(f);
    if (!m->has_list || m->list.empty())
        return A_Resume;
    std::string text;
    // d starts at 1 so that a skipped deletion does not look like a refused one when the results
    // are tested.
    int r, d = 1;
    {
        OutsideRunning out;
        r = pop_retrieve(m, std::to_string(m->list.front()), &text);
        // The message is deleted only once its text is held. With a list of 3 and 5, message 3 is
        // fetched by its server number and then deleted by its position in the list, 1.
        if (r == 1)
            d = pop_delete(m, 1);
    }
    if (r == 0)
        return A_Resume;
    if (r != 1 || d < 0) {
        err_msg(1212, &argv[1]);
        return A_Resume;
    }
    return make_string(text, &argv[0]) ? A_Continue : A_Resume;
}

int message_delete(int nargs, dptr argv)
{
    struct b_file *f = &BlkLoc(argv[1])->file;
    if (!is_pop(f)) {
        err_msg(1213, &argv[1]);
        return A_Resume;
    }
    // Positions are handled one at a time from left to right. A bad argument or a refusal stops
    // the loop, and deletions already made for earlier arguments are not undone here.
    for (int a = 2; a <= nargs; a++) {
        word pos;
        if (!cnv_c_int(&argv[a], &pos)) {
            err_msg(101, &argv[a]);
            return A_Resume;
        }
        /* The block may have moved while the position was converted. */
        f = &BlkLoc(argv[1])->file;
        int r;
        {
            OutsideRunning out;
            r = pop_delete(record_of(f), long(pos));
        }
        if (r < 0) {
            err_msg(1212, &argv[1]);
            return A_Resume;
        }
    }
    // The file itself is the result.
    argv[0] = argv[1];
    return A_Continue;
}

int bang_message(dptr argv, dptr X)
{
    // The file descriptor is kept tended because the program runs between results and the block
    // may move or be closed meanwhile. Each turn therefore fetches the block again and checks its
    // status before using the record.
    Tended<1> t;
    t[0] = *X;
    struct b_file *f = &BlkLoc(t[0])->file;
    complete_response(f);
    if (is_pop(f)) {
        // Messages are asked for by number from 1 until the retrieval answers 0. Nothing is
        // deleted on the way, unlike in message_get.
        for (unsigned n = 1;; n++) {
            f = &BlkLoc(t[0])->file;
            if (!(f->status & Fs_Messaging))
                return A_Resume;
            std::string text;
            int r;
            {
                OutsideRunning out;
                r = pop_retrieve(record_of(f), std::to_string(n), &text);
            }
            if (r == 0)
                return A_Resume;
            if (r != 1) {
                err_msg(1212, &t[0]);
                return A_Resume;
            }
            if (!make_string(text, &argv[0]))
                return A_Resume;
            int sig = interp_slot(G_Oper, argv);
            if (sig != A_Resume)
                return sig;
        }
    }
    for (;;) {
        f = &BlkLoc(t[0])->file;
        if (!(f->status & Fs_Messaging))
            return A_Resume;
        // A separate pair of slots gives the read routine the layout it expects, result first and
        // file second, without disturbing the generator's own arguments. When a read yields no
        // line, the generation ends.
        descrip a[2] = {nulldesc, t[0]};
        if (message_read_builtin(a, f) != A_Continue)
            return A_Resume;
        argv[0] = a[0];
        int sig = interp_slot(G_Oper, argv);
        if (sig != A_Resume)
            return sig;
    }
}

bool message_last_response(struct b_file *f, int *code, std::string *text)
{
    msg_file *m = record_of(f);
    // On false, code and text are left as the caller had them. This never waits for a reply still
    // due; it reports only one already held.
    if (m == nullptr || !m->response)
        return false;
    *code = m->response->code;
    *text = m->response->message ? *m->response->message : "";
    return true;
}

int message_socket(struct b_file *f)
{
    msg_file *m = record_of(f);
    // A closed file or one without a session gives -1, the same value as a discipline that has no
    // socket yet.
    return m == nullptr || !m->session ? -1 : m->session->disc.sock;
}
