/*
 * write(4611686018427387904 * 4) compiled without large integers
 * (largeints 0): the overflow is error 203, reported at the multiplication.
 */
#define COMPILER 1
#include "rt.h"

/* One compiled procedure runs under a C main that prepares the run time for it. main fills the
   global tables and switches, calls init, puts a one-descriptor tended list at the bottom of the
   chain and calls P000_main. P000_main links its frame into pfp and tend, multiplies two adjacent
   descriptors and hands the product's descriptor to write. It takes its frame off both chains
   before it returns, since the frame is a local variable. */
static int P000_main (int r_nargs, dptr r_args,dptr r_rslt, continuation r_s_cont);
B_IProc(1) BP000_main = {T_Proc, 11, P000_main, 0, 0, 0, 0, {
   {4, "main"},
   }};
int @O:mult@ (int r_nargs, dptr r_args, dptr r_rslt, continuation r_s_cont);
int @F:write@ (int r_nargs, dptr r_args, dptr r_rslt, continuation r_s_cont);

#define NGlobals 1
int n_globals = NGlobals;
int n_dispglobals = 1;

int n_statics = 0;
/* C has no arrays of length zero, so one element is declared although n_statics is 0. estatics is
   set to its first element, which leaves the range of statics empty. */
struct descrip statics[1];

struct PF000_main {
   struct p_frame *old_pfp;
   dptr old_argp;
   dptr rslt;
   continuation succ_cont;
#ifdef PatternType
   struct b_table *pattern_cache;
#endif
   struct {
      struct tend_desc *previous;
      int num;
      struct descrip d[4];
      } t;
   };
#define DYNREC_START 1

static struct b_proc *init_op_tbl[1];

static struct {word dword; union block *vword;} init_globals[NGlobals] = {
   {D_Proc, (union block *)&BP000_main},
   };

struct sdescrip init_gnames[NGlobals] = {
   {4, "main"},
   };

struct b_proc *builtins[NGlobals] = {
   0,
   };

int main(argc, argv)
int argc;
char **argv;
   {
   struct {
      struct tend_desc *previous;
      int num;
      struct descrip arg_lst;
      } t;

   dynrec_start_set(DYNREC_START);
   op_tbl = (struct b_proc *)init_op_tbl;
   globals = (dptr)init_globals;
   eglobals = &globals[1];
   gnames = (dptr)init_gnames;
   egnames = &gnames[1];
   estatics = &statics[0];
   debug_info = 0;
   line_info = 1;
   file_name = "";
   line_num = 0;
   err_conv = 0;
   largeints = 0;
   typinfer = 0;
   struct b_coexpr *curtstate_ce;
   struct threadstate *curtstate;
   pthread_key_create(&tstate_key, NULL);
   init_threads();
   global_curtstate = &roottstate;

   init(*argv, &argc, argv, 0);
   curtstate = &roottstate;
   curtstate_ce = curtstate->c;

   t.arg_lst = nulldesc;
   t.num = 1;
   t.previous = NULL;
   tend = (struct tend_desc *)&t;
   /* main() takes no arguments: construct no list */

   P000_main(1, &t.arg_lst, &trashcan, (continuation)NULL);
   
   c_exit(EXIT_SUCCESS);
   }

static int P000_main(r_nargs, r_args, r_rslt, r_s_cont)
int r_nargs;
dptr r_args;
dptr r_rslt;
continuation r_s_cont;
{
   struct PF000_main r_f;
   register int r_signal;
   int i;

   CURTSTATE_AND_CE();
   CStackCheck(&r_f);
   r_f.old_pfp = pfp;
   pfp = (struct p_frame *)&r_f;
   r_f.old_argp = glbl_argp;
   r_f.rslt = r_rslt;
   r_f.succ_cont = r_s_cont;
#ifdef PatternType
   r_f.pattern_cache = NULL;
#endif

   for (i = 0; i < 4; ++i)
      r_f.t.d[i] = nulldesc;
   /* One past the last descriptor: main has no parameters, so no argument slots follow the
      temporaries. */
   glbl_argp = &r_f.t.d[4];
   r_f.t.num = 4;
   r_f.t.previous = tend;
   tend = (struct tend_desc *)&r_f.t;

   file_name = "bigint.qnt";
   line_num = 2;
   /* The first operand is 2 to the 62nd, so the product is 2 to the 64th, beyond a signed 64-bit
      word. */
   MakeInt(4611686018427387904, &r_f.t.d[0]);
   MakeInt(4, &r_f.t.d[1]);
   r_signal = @O:mult@(2, &r_f.t.d[0], &r_f.t.d[2], (continuation)NULL);
   r_signal = @F:write@(1, &r_f.t.d[2], &r_f.t.d[3], (continuation)NULL);

   tend = r_f.t.previous;
   pfp = r_f.old_pfp;
   glbl_argp = r_f.old_argp;
   return A_Resume;
   }
