// URLs of message files split into their parts, the lookup of a reply's
// header fields, and the bytes a mail body goes out as: the cases where a
// grammar or a scan is easy to get subtly wrong.
#include <string>
#include <gtest/gtest.h>

#include "runtime/sys/message.h"

// Feeds text to the URL parser, the header scan and the mail body encoder and compares what comes
// back. A UrlCase row gives a URL, the status expected and the parts it should split into, with
// (none) for a part that is absent. For a row with a nonzero status just the status is compared.
// The body test pushes several pieces through one session, so the order of its calls matters.
struct UrlCase {
    const char *text;
    int status;
    const char *host, *port_text, *path, *user, *password;
    int port;
    bool port_given;
};

static std::string opt(const std::optional<std::string> &s)
{
    return s ? *s : "(none)";
}

TEST(ParseUrl, Grammars)
{
    // The port number ends at the first character that is no digit, so 80x gives 80 while
    // port_text keeps 80x. 65535 passes and 65536 ends in status 1. A user part is split off for
    // pop but stays in the host for http.
    const UrlCase cases[] = {
        {"URL:URL:http://h/x", 0, "h", "(none)", "/x", "(none)", "(none)", 80, false},
        {"HTTP://h/", 3, "(none)", "(none)", "(none)", "(none)", "(none)", 0, false},
        {"http://h:65535/", 0, "h", "65535", "/", "(none)", "(none)", 65535, true},
        {"http://h:65536/", 1, "h", "(none)", "(none)", "(none)", "(none)", 80, false},
        {"http://h:80x/a", 0, "h", "80x", "/a", "(none)", "(none)", 80, true},
        {"http://h:8080", 0, "h", "8080", "/", "(none)", "(none)", 8080, true},
        {"http://user@host/p", 0, "user@host", "(none)", "/p", "(none)", "(none)", 80, false},
        {"https://h", 0, "h", "(none)", "/", "(none)", "(none)", 443, false},
        {"http:/h", 1, "(none)", "(none)", "(none)", "(none)", "(none)", 80, false},
        {"pop://h", 2, "(none)", "(none)", "(none)", "(none)", "(none)", 110, false},
        {"pop://u@h/x", 1, "(none)", "(none)", "(none)", "(none)", "(none)", 110, false},
        {"pop://u:pw@h:1110", 0, "h", "1110", "(none)", "u", "pw", 1110, false},
        {"finger://h/bob", 0, "h", "(none)", "bob", "(none)", "(none)", 79, false},
        {"finger://h", 0, "h", "(none)", "(none)", "(none)", "(none)", 79, false},
        {"ftp://:pw@h/x", 2, "(none)", "(none)", "(none)", "(none)", "(none)", 21, false},
        {"mailto:a@b.c", 0, "(none)", "(none)", "a@b.c", "(none)", "(none)", 25, false},
    };
    for (const UrlCase &c : cases) {
        parsed_url u = parse_url(c.text, 0);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(u.status, c.status);
        if (u.status != 0)
            continue;
        EXPECT_EQ(opt(u.host), c.host);
        EXPECT_EQ(opt(u.port_text), c.port_text);
        EXPECT_EQ(opt(u.path), c.path);
        EXPECT_EQ(opt(u.user), c.user);
        EXPECT_EQ(opt(u.password), c.password);
        EXPECT_EQ(u.port, c.port);
        EXPECT_EQ(u.port_given, c.port_given);
    }
}

TEST(ParseUrl, ProtocolFieldsRefuseLineBreaks)
{
    EXPECT_FALSE(url_fields_clean(parse_url("http://h/a\r\nX: y", 0)));
    // The length 13 is passed because the literal holds a NUL; without it the string would end at
    // u:p and the byte under test would be lost.
    EXPECT_FALSE(url_fields_clean(parse_url(std::string("pop://u:p\0w@h", 13), 0)));
    EXPECT_TRUE(url_fields_clean(parse_url("http://h/a%0d", 0)));
    std::string t = "pop://bob:secret@h:1110";
    EXPECT_EQ(url_without_password(t, parse_url(t, 0)), "pop://bob@h:1110");
    t = "http://bob:secret@h/";
    EXPECT_EQ(url_without_password(t, parse_url(t, 0)), t);
}

TEST(HeaderField, LinesThenAnywhere)
{
    const char *h = "Content-Type: text/plain\r\nX-Note: a:b\r\nServer :  x";
    // The returned pointer runs on into the rest of the header text, so the value is cut at the
    // first CR or LF.
    auto value = [&](const char *name) {
        const char *p = message_header_field(h, name);
        return p ? std::string(p, strcspn(p, "\r\n")) : std::string("(none)");
    };
    EXPECT_EQ(value("content-type"), "text/plain");
    EXPECT_EQ(value("Content-Type::"), "text/plain");
    // No line starts with Note, so the match comes from inside X-Note, and the value keeps its own
    // colon.
    EXPECT_EQ(value("Note"), "a:b");
    EXPECT_EQ(value("server"), "x");
    EXPECT_EQ(value("Missing"), "(none)");
    EXPECT_EQ(value(":"), "(none)");
}

TEST(SmtpBody, DotsDoubledAndLineEndsMadeCrLf)
{
    parsed_url u = parse_url("mailto:a@b", 0);
    tp_session s(u, smtp_methods);
    EXPECT_EQ(smtp_body_bytes(&s, "Hello\n.\n..x\n", 12), "Hello\r\n..\r\n...x\r\n");
    /* A line written in pieces: only its first byte can be a leading dot,
       and a CR LF already there stays one. */
    EXPECT_EQ(smtp_body_bytes(&s, ".a", 2), "..a");
    // The previous piece ended inside a line, so this dot is not doubled; the CR at the end keeps
    // the next LF from gaining a second one.
    EXPECT_EQ(smtp_body_bytes(&s, ".b\r", 3), ".b\r");
    EXPECT_EQ(smtp_body_bytes(&s, "\n.", 2), "\n..");
}
