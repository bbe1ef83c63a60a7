/*
 * URLs of message files: the scheme table, the grammar of each scheme,
 * and the checks that keep outside text from adding protocol lines.  A URL
 * is split once at open; every later step reads the parts.
 */
#include <cctype>
#include <cstring>

#include "runtime/sys/message.h"

/* The port after a colon: the characters up to the next '/' are its text,
   the leading digits its number.  False when empty, led by '/', or above
   65535. */
static bool parse_url_port(parsed_url *u, const std::string &rest)
{
    if (rest.empty() || rest[0] == '/')
        return false;
    size_t slash = rest.find('/');
    std::string text = rest.substr(0, slash);
    long v = 0;
    for (size_t i = 0; i < text.size() && isdigit(static_cast<unsigned char>(text[i])); i++) {
        v = v * 10 + (text[i] - '0');
        if (v > 65535)
            return false;
    }
    u->port_text = text;
    u->port = uint16_t(v);
    return true;
}

/* Host and port up to the first '/'; the path is what follows. */
static void host_port_path(parsed_url *u, const std::string &rest, bool keep_slash)
{
    size_t slash = rest.find('/');
    size_t colon = rest.find(':');
    if (colon != std::string::npos && (slash == std::string::npos || colon < slash)) {
        u->host = rest.substr(0, colon);
        if (!parse_url_port(u, rest.substr(colon + 1))) {
            u->status = 1;
            return;
        }
    } else {
        u->host = rest.substr(0, slash);
    }
    if (slash == std::string::npos)
        u->path = keep_slash ? std::optional<std::string>("/") : std::nullopt;
    else
        u->path = keep_slash ? rest.substr(slash) : rest.substr(slash + 1);
}

static bool strip_slashes(parsed_url *u, std::string *rest)
{
    if (rest->compare(0, 2, "//") != 0) {
        u->status = 1;
        return false;
    }
    rest->erase(0, 2);
    return true;
}

static void parse_finger_url(parsed_url *u, std::string rest)
{
    if (!strip_slashes(u, &rest))
        return;
    host_port_path(u, rest, false);
}

static void parse_ftp_url(parsed_url *u, std::string rest)
{
    if (!strip_slashes(u, &rest))
        return;
    size_t at = rest.find('@');
    if (at != std::string::npos) {
        size_t colon = rest.find(':');
        if (colon != std::string::npos && colon < at) {
            if (colon == 0) {
                u->status = 2;
                return;
            }
            u->user = rest.substr(0, colon);
            u->password = rest.substr(colon + 1, at - colon - 1);
        } else {
            u->user = rest.substr(0, at);
        }
        rest.erase(0, at + 1);
    }
    host_port_path(u, rest, true);
    if (u->status == 0 && (!u->host || u->host->empty() || u->port == 0))
        u->status = 1;
}

static void parse_http_url(parsed_url *u, std::string rest)
{
    if (!strip_slashes(u, &rest))
        return;
    size_t i = 0;
    while (i < rest.size() && (isalnum(static_cast<unsigned char>(rest[i])) || rest[i] == '-' || rest[i] == '.'))
        i++;
    size_t slash = rest.find('/');
    if (i < rest.size() && rest[i] == ':') {
        u->host = rest.substr(0, i);
        if (!parse_url_port(u, rest.substr(i + 1))) {
            u->status = 1;
            return;
        }
        u->port_given = true;
    } else {
        u->host = rest.substr(0, slash);
    }
    u->path = slash == std::string::npos ? std::string("/") : rest.substr(slash);
    if (u->host->empty() || u->port == 0)
        u->status = 1;
}

static void parse_pop_url(parsed_url *u, std::string rest)
{
    if (!strip_slashes(u, &rest))
        return;
    size_t at = rest.find('@');
    if (at == std::string::npos) {
        u->status = 2;
        return;
    }
    if (rest.find('/', at) != std::string::npos) {
        u->status = 1;
        return;
    }
    size_t colon = rest.find(':');
    if (colon != std::string::npos && colon < at) {
        u->user = rest.substr(0, colon);
        u->password = rest.substr(colon + 1, at - colon - 1);
    } else {
        u->user = rest.substr(0, at);
    }
    std::string hp = rest.substr(at + 1);
    size_t hc = hp.find(':');
    u->host = hp.substr(0, hc);
    if (hc != std::string::npos && !parse_url_port(u, hp.substr(hc + 1)))
        u->status = 1;
}

static void parse_mailto_url(parsed_url *u, std::string rest)
{
    u->path = rest;
}

struct url_scheme {
    const char *name;
    void (*grammar)(parsed_url *, std::string);
    uint16_t port;
};

static constexpr url_scheme url_schemes[] = {
    {"finger", parse_finger_url, 79}, {"ftp", parse_ftp_url, 21},  {"http", parse_http_url, 80},
    {"https", parse_http_url, 443},   {"pop", parse_pop_url, 110}, {"mailto", parse_mailto_url, 25},
};

parsed_url parse_url(const std::string &text, int family)
{
    parsed_url u;
    u.family = family;
    std::string t = text;
    for (;;) {
        size_t colon = t.find(':');
        if (colon == std::string::npos) {
            u.status = 1;
            return u;
        }
        /* "URL:" in front, once or more, is only a label. */
        if (t.compare(0, colon, "URL") == 0) {
            t.erase(0, colon + 1);
            continue;
        }
        u.scheme = t.substr(0, colon);
        t.erase(0, colon + 1);
        break;
    }
    for (const url_scheme &s : url_schemes)
        if (u.scheme == s.name) {
            u.port = s.port;
            s.grammar(&u, t);
            return u;
        }
    u.status = 3;
    return u;
}

bool field_clean(const std::string &s)
{
    return s.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}

bool url_fields_clean(const parsed_url &u)
{
    for (const auto *f : {&u.user, &u.password, &u.host, &u.port_text, &u.path})
        if (*f && !field_clean(**f))
            return false;
    return field_clean(u.scheme);
}

std::string url_without_password(const std::string &text, const parsed_url &u)
{
    /* Found in the text itself, so that a URL refused for another fault
       does not show its password either: between the user's ':' and the
       '@' of the authority. */
    if (u.scheme != "pop" && u.scheme != "ftp")
        return text;
    size_t start = text.find("//");
    if (start == std::string::npos)
        return text;
    start += 2;
    size_t at = text.find('@', start);
    if (at == std::string::npos)
        return text;
    size_t colon = text.find(':', start);
    if (colon == std::string::npos || colon > at)
        return text;
    std::string out = text;
    out.erase(colon, at - colon);
    return out;
}
