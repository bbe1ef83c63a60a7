/*
 * String-to-integer tables: a header row whose number is the count of rows,
 * then the rows sorted by name in byte order.  Names such as those of
 * signals map to codes by halving, and codes back to the first name that
 * holds them.
 */
#ifndef VEQENT_RUNTIME_SYS_STRINGINT_H
#define VEQENT_RUNTIME_SYS_STRINGINT_H

struct stringint {
    const char *s;
    int i;
};

/* The code of name s (len bytes), or -1 when the table has no such name. */
int si_s2i(const stringint *sip, const char *s, long len);
/* The first name in table order whose code is i, or null. */
const char *si_i2s(const stringint *sip, int i);

#endif
