/* fib: the work of fib.qnt written by hand in C, the yardstick for the
 * compiled program.  The size comes from the command line, so that the C
 * compiler cannot fold the whole computation into a constant. */
#include <stdio.h>
#include <stdlib.h>

static long fib(long n)
{
    if (n < 2)
        return n;
    return fib(n - 1) + fib(n - 2);
}

int main(int argc, char **argv)
{
    long n = argc > 1 ? atol(argv[1]) : 35;
    printf("fib %ld %ld\n", n, fib(n));
    return 0;
}
