// Literal values, escape decoding and the C text of literals.
#include "compiler/literals.h"

#include <cctype>

#include "compiler/options.h"
#include "translator/lexer.h"

namespace qc {

/*
 * Integer literals are machine words, as in the translator and the virtual
 * machine: the value is accumulated unsigned, and a step that would leave
 * the signed 64-bit range marks the literal as needing large integers.
 */
std::int64_t int_literal_scan(const char *text, bool *overflow)
{
    *overflow = false;
    std::uint64_t v = 0;
    const std::uint64_t lim = static_cast<std::uint64_t>(INT64_MAX);
    const char *p = text;
    auto step = [&](std::uint64_t base, std::uint64_t d) {
        // The test comes before the multiplication because v wraps silently. With base 10, (lim -
        // 7) / 10 is 922337203685477580, so 9223372036854775807 passes; a last digit of 8 lowers
        // the bound by one and sets the flag, which then stays set.
        if (v > (lim - d) / base)
            *overflow = true;
        v = v * base + d;
    };
    while (std::isdigit(static_cast<unsigned char>(*p)))
        step(10, static_cast<std::uint64_t>(*p++ - '0'));
    // The digits read so far were the radix: 16rFF leaves 16 in v, which then restarts at 0 and
    // becomes 15, then 15 * 16 + 15 = 255. A radix outside 2 to 36 gives 0.
    if (*p == 'r' || *p == 'R') {
        if (*overflow || v < 2 || v > 36)
            return 0;
        std::uint64_t radix = v;
        v = 0;
        for (p++; *p; p++) {
            int c = static_cast<unsigned char>(*p);
            // Setting bit 0x20 folds case, so "A" and "a" are both 10 and "z" is 35; 99 marks a
            // character that ends the literal.
            int d = std::isdigit(c) ? c - '0' : std::isalpha(c) ? (c | 0x20) - 'a' + 10 : 99;
            if (d >= 36)
                break;
            step(radix, static_cast<std::uint64_t>(d));
        }
    }
    return static_cast<std::int64_t>(v);
}

std::int64_t int_literal_value(const char *text)
{
    bool overflow;
    std::int64_t v = int_literal_scan(text, &overflow);
    if (!overflow)
        return v;
    if (flag_large_integers)
        return -1;
    tfatal("large integer option required", text);
    return v;
}

// c must be an unsigned char value, as std::isdigit requires; the -1 is what ends the hex loop in
// escape_char.
static int hexval(int c)
{
    if (std::isdigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int escape_char(const char **p, long *left)
{
    // This character is read without a test of *left, so the caller must have at least one left;
    // decode_literal checks that.
    int c = static_cast<unsigned char>(*(*p)++);
    --*left;
    // At most three octal digits are taken. The mask keeps the result a byte: \477 is 319 and
    // gives 63.
    if (c >= '0' && c <= '7') {
        int v = c - '0';
        for (int i = 0; i < 2 && *left > 0 && **p >= '0' && **p <= '7'; i++) {
            v = v * 8 + (*(*p)++ - '0');
            --*left;
        }
        return v & 0xff;
    }
    // At most two hex digits, so the value cannot pass 255; with no digit after the x it is 0.
    if (c == 'x' || c == 'X') {
        int v = 0;
        for (int i = 0; i < 2 && *left > 0 && hexval(static_cast<unsigned char>(**p)) >= 0; i++) {
            v = v * 16 + hexval(static_cast<unsigned char>(*(*p)++));
            --*left;
        }
        return v;
    }
    // A control character keeps the low five bits of the next one, so \^a and \^A both give 1.
    if (c == '^') {
        if (*left <= 0)
            return 0;
        --*left;
        return static_cast<unsigned char>(*(*p)++) & 0x1f;
    }
    // Only the test ignores case; an unlisted character comes back as it was written.
    switch (std::tolower(c)) {
    case 'b': return 8;
    case 'd': return 127;
    case 'e': return 27;
    case 'f': return 12;
    case 'l': return 10;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    case '8': return 8;     // as the translator's lexer takes them
    case '9': return 9;
    default: return c;
    }
}

std::string decode_literal(const char *text, long length)
{
    std::string s;
    const char *p = text;
    long left = length;
    while (left > 0) {
        int c = static_cast<unsigned char>(*p++);
        left--;
        // A backslash that ends the text has nothing to escape and is kept as itself.
        if (c == '\\' && left > 0)
            c = escape_char(&p, &left);
        s += static_cast<char>(c);
    }
    return s;
}

cset_value cset_bits(const char *text, long length)
{
    cset_value cs{};
    // Each byte picks one of 16 words and a bit in it: "A" is 65, so word 4, bit 1. Repeated
    // characters just set the same bit again.
    for (unsigned char c : decode_literal(text, length))
        cs.w[c / 16] = static_cast<std::uint16_t>(cs.w[c / 16] | (1u << (c % 16)));
    return cs;
}

void out_cset_block(FILE *f, const cset_value &cs)
{
    // The block starts with the member count, so the bits are counted before anything is written.
    int n = 0;
    for (std::uint16_t w : cs.w)
        n += __builtin_popcount(w);
    std::fprintf(f, "{T_Cset, %d,\n", n);
    std::fprintf(f, "   cset_display(0x%x", cs.w[0]);
    for (int i = 1; i < 16; i++)
        std::fprintf(f, ",0x%x", cs.w[i]);
    std::fputs(")\n    };\n", f);
}

long out_c_string(FILE *f, const char *text, long length)
{
    std::string s = decode_literal(text, length);
    out_c_chars(f, s.data(), s.size());
    return static_cast<long>(s.size());
}

void out_c_chars(FILE *f, const char *s, size_t n)
{
    int prev = -1;
    for (size_t i = 0; i < n; i++) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
        case '\b': std::fputs("\\b", f); break;
        case '\t': std::fputs("\\t", f); break;
        case '\n': std::fputs("\\n", f); break;
        case '\v': std::fputs("\\v", f); break;
        case '\f': std::fputs("\\f", f); break;
        case '\r': std::fputs("\\r", f); break;
        case '"': std::fputs("\\\"", f); break;
        case '\\': std::fputs("\\\\", f); break;
        case '?':
            std::fputs(prev == '?' ? "\\?" : "?", f);
            break;
        default:
            // The octal escape is always three digits, the most C reads, so a digit that follows
            // stays separate: byte 1 and then "2" is written \0012.
            if (c >= 0x20 && c < 0x7f)
                std::fputc(c, f);
            else
                std::fprintf(f, "\\%03o", c);
        }
        prev = c;
    }
}

/*
 * "$" is the escape: C compilers here take it in identifiers, and no name of
 * the language can hold it, so an escaped name never meets a plain one; an
 * escape has a fixed length, so two escaped names meet only when equal.
 */
std::string c_ident(const std::string &name)
{
    // No other name can give this, since elsewhere "$" is followed by a hex digit.
    if (name.empty())
        return "$$";
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < name.size(); i++) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        // The 0x80 bound keeps the result independent of what the locale calls a letter. "2x"
        // becomes "$32x", while "x2" stays as it is.
        bool plain = c < 0x80 && (std::isalpha(c) || c == '_' || (i > 0 && std::isdigit(c)));
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '$';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace qc
