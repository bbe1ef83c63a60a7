/*
 * The operators that the control structures themselves lean on: the value
 * identity that `case` compares its selectors with (===, and ~===), the
 * null tests \x and /x, and the range generator i to j by k of every
 * counting loop.
 *
 * They are weak definitions, complete for what they do, so that case
 * expressions and counting loops run before the rest of the operators
 * exist; the operators' own subsystem may replace any of them with a strong
 * definition of the same name, and nothing else changes.
 */
#include <initializer_list>

#include "runtime/builtin_decls.h"
#include "runtime/compare.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/interp.h"

#define WEAK __attribute__((weak))

/* x === y: the right operand when the two are the same value. */
WEAK int operator_eqv(dptr argv)
{
    if (!equiv(&argv[1], &argv[2]))
        return A_Resume;
    argv[0] = argv[2];
    return A_Continue;
}

WEAK int operator_neqv(dptr argv)
{
    if (equiv(&argv[1], &argv[2]))
        return A_Resume;
    argv[0] = argv[2];
    return A_Continue;
}

/* \x and /x see their operand as a variable, and produce it as such, so
   that \x := y assigns to x. */
static bool is_null_value(dptr x)
{
    descrip v = *x;
    if (!Qual(v) && (v.dword & F_Variable))
        deref(&v, &v);
    return v.dword == D_Null;
}

WEAK int operator_nonnull(dptr argv)
{
    if (is_null_value(&argv[1]))
        return A_Resume;
    argv[0] = argv[1];
    return A_Continue;
}

WEAK int operator_null(dptr argv)
{
    if (!is_null_value(&argv[1]))
        return A_Resume;
    argv[0] = argv[1];
    return A_Continue;
}

/*
 * i to j by k.  Exact integers (integers, or strings that read as one)
 * count as integers; otherwise the bounds are reals, each step adding k to
 * the previous value.  A zero step is error 211.
 */
WEAK int operator_toby(dptr argv)
{
    word i, k;
    if (cnv_c_int_exact(&argv[3], &k) && cnv_c_int_exact(&argv[1], &i)) {
        word j;
        if (!cnv_c_int(&argv[2], &j)) {
            err_msg(101, &argv[2]);
            return A_Resume;
        }
        if (k == 0) {
            err_msg_int(211, 0);
            return A_Resume;
        }
        for (;;) {
            if (k > 0 ? i > j : i < j)
                return A_Resume;
            MakeInt(i, &argv[0]);
            int sig = interp_slot(G_Oper, argv);
            if (sig != A_Resume)
                return sig;
            if (__builtin_add_overflow(i, k, &i))
                return A_Resume;
        }
    }
    double x[3];
    for (int n = 0; n < 3; n++) {
        dptr d = &argv[n + 1];
        if (d->dword == D_Integer)
            x[n] = double(IntVal(*d));
        else if (d->dword == D_Real)
            x[n] = RealVal(*d);
        else if (!cnv_c_dbl(d, &x[n])) {
            bool all_integral = true;
            for (int m = 1; m <= 3; m++)
                all_integral = all_integral && (argv[m].dword == D_Integer || argv[m].dword == D_Lrgint);
            if (all_integral)
                return A_Resume;
            for (int m : {3, 1, 2}) {
                double t;
                if (argv[m].dword != D_Integer && argv[m].dword != D_Real && !cnv_c_dbl(&argv[m], &t)) {
                    err_msg(102, &argv[m]);
                    return A_Resume;
                }
            }
            return A_Resume;
        }
    }
    double r = x[0], j = x[1], step = x[2];
    if (step == 0.0) {
        err_msg_int(211, 0);
        return A_Resume;
    }
    for (;;) {
        if (step > 0 ? r > j : r < j)
            return A_Resume;
        MakeReal(r, &argv[0]);
        int sig = interp_slot(G_Oper, argv);
        if (sig != A_Resume)
            return sig;
        r += step;
    }
}
