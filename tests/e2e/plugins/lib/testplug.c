/* A plug-in for the loadfunc tests: one function for each kind of answer,
   a function exported only with a leading underscore, and a count of the
   calls of init. */
#include <stddef.h>
#include <string.h>
#include "veqent_plugin.h"

static vq_callbacks cb;
static int init_calls;

void init(const vq_callbacks *t)
{
    cb = *t;
    init_calls++;
}

/* The first argument, unchanged. */
int ident(int argc, vq_descrip *argv)
{
    if (argc < 1)
        return VQ_FAILED;
    argv[0] = argv[1];
    return VQ_SUCCEEDED;
}

int nothing(int argc, vq_descrip *argv)
{
    (void)argc; (void)argv;
    return VQ_FAILED;
}

/* Error 101 with a string of its own as the offending value. */
int complain(int argc, vq_descrip *argv)
{
    (void)argc;
    static const char text[] = "not a number";
    char *s = cb.alcstr(text, (vq_word)(sizeof text - 1));
    if (s == NULL)
        return 305;
    argv[0].dword = sizeof text - 1;
    argv[0].vword.sptr = s;
    return 101;
}

int inits(int argc, vq_descrip *argv)
{
    (void)argc;
    argv[0].dword = VQ_D_INTEGER;
    argv[0].vword.integr = init_calls;
    return VQ_SUCCEEDED;
}

/* The sum of the arguments as reals, through the run time's conversions. */
int sum(int argc, vq_descrip *argv)
{
    double total = 0;
    for (int i = 1; i <= argc; i++) {
        vq_descrip r;
        if (!cb.cnv_real(&argv[i], &r)) {
            argv[0] = argv[i];
            return 102;
        }
        total += cb.desc_real_value(&r);
    }
    argv[0].dword = VQ_D_REAL;
    argv[0].vword.realval = total;
    return VQ_SUCCEEDED;
}

/* Found through its underscore name only. */
int _under(int argc, vq_descrip *argv)
{
    (void)argc;
    static const char text[] = "under";
    argv[0].dword = sizeof text - 1;
    argv[0].vword.sptr = cb.alcstr(text, (vq_word)(sizeof text - 1));
    return argv[0].vword.sptr ? VQ_SUCCEEDED : 305;
}

/* A fault: a write through a null pointer. */
int crash(int argc, vq_descrip *argv)
{
    (void)argv;
    volatile int *p = NULL;
    *p = argc;
    return VQ_SUCCEEDED;
}
