/* queens: the work of queens.qnt written by hand in C, the yardstick for
 * the compiled program: the same backtracking over column and diagonal
 * occupancy and the same order-sensitive checksum of every solution.  The
 * board size comes from the command line, so that the C compiler cannot
 * fold the search away. */
#include <stdio.h>
#include <stdlib.h>

static int N;
static char *cols, *up, *down;
static int *board;
static long count, csum;

static void place(int r)
{
    if (r == N) {
        long h = 0;
        count++;
        for (int i = 0; i < N; i++)
            h = (h * 31 + board[i]) % 1000003;
        csum = (csum + h) % 1000003;
        return;
    }
    for (int c = 0; c < N; c++)
        if (!cols[c] && !up[r + c] && !down[r - c + N - 1]) {
            cols[c] = up[r + c] = down[r - c + N - 1] = 1;
            board[r] = c;
            place(r + 1);
            cols[c] = up[r + c] = down[r - c + N - 1] = 0;
        }
}

int main(int argc, char **argv)
{
    N = argc > 1 ? atoi(argv[1]) : 12;
    if (N < 1)
        return 2;
    cols = calloc(N, 1);
    up = calloc(2 * N - 1, 1);
    down = calloc(2 * N - 1, 1);
    board = calloc(N, sizeof *board);
    if (!cols || !up || !down || !board)
        return 2;
    place(0);
    printf("queens %d %ld %ld\n", N, count, csum);
    return 0;
}
