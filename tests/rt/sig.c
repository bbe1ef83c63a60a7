/*
 * A trapped signal runs a compiled handler:
 *
 *   procedure main()
 *      trap("SIGUSR1", f)
 *      (the signal arrives: the C file raises it)
 *      ... checkpoints ...
 *      write("after")
 *   end
 *   procedure f(n)
 *      return write("caught ", n)
 *   end
 *
 * The run time calls f at a checkpoint of main, through the same path it
 * uses for interpreted programs.
 */
#define COMPILER 1
#include <signal.h>
#include "rt.h"

/* Two compiled procedures share the run time's state through pfp, tend, glbl_argp, line_num and
   file_name. The C main sets the tables, calls init and runs P000_main, which registers f with
   trap, raises the signal on itself and then polls. P001_f is never called by name here: it is
   reached through the procedure descriptor given to trap. As it can start in the middle of main,
   it must put back each piece of shared state it changes before it returns. */
static int P000_main (int r_nargs, dptr r_args,dptr r_rslt, continuation r_s_cont);
B_IProc(1) BP000_main = {T_Proc, 11, P000_main, 0, 0, 0, 0, {
   {4, "main"},
   }};

static int P001_f (int r_nargs, dptr r_args,dptr r_rslt, continuation r_s_cont);
/* f has one parameter, and the names list its own name first and then that of the parameter. The
   second field grows by two for each name listed: 11 for main with one, 13 here with two. */
B_IProc(2) BP001_f = {T_Proc, 13, P001_f, 1, 0, 0, 0, {
   {1, "f"},
   {1, "n"},
   }};
int @F:trap@ (int r_nargs, dptr r_args, dptr r_rslt, continuation r_s_cont);
int @F:write@ (int r_nargs, dptr r_args, dptr r_rslt, continuation r_s_cont);

#define NGlobals 2
int n_globals = NGlobals;
int n_dispglobals = 2;

int n_statics = 0;
struct descrip statics[1];

struct PF000_main {
   /* These leading members are reached through a cast to struct p_frame when the frame is put on
      pfp, so their order must not change. */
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
      struct descrip d[3];
      } t;
   struct debug debug;
   };

struct PF001_f {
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
      struct descrip d[3];
      } t;
   struct debug debug;
   };
#define DYNREC_START 1

static struct b_proc *init_op_tbl[1];

/* The order is shared with init_gnames: plain_name takes the name of a global from the same index
   as its cell. f is at index 0, which is where P000_main fetches it. */
static struct {word dword; union block *vword;} init_globals[NGlobals] = {
   {D_Proc, (union block *)&BP001_f},
   {D_Proc, (union block *)&BP000_main},
   };

struct sdescrip init_gnames[NGlobals] = {
   {1, "f"},
   {4, "main"},
   };

struct b_proc *builtins[NGlobals] = {
   0,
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
   eglobals = &globals[2];
   gnames = (dptr)init_gnames;
   egnames = &gnames[2];
   estatics = &statics[0];
   debug_info = 1;
   line_info = 1;
   file_name = "";
   line_num = 0;
   err_conv = 0;
   largeints = 1;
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

   /* The slots are nulled before the list goes on tend, so that a collection never meets an
      uninitialised descriptor. */
   for (i = 0; i < 3; ++i)
      r_f.t.d[i] = nulldesc;
   glbl_argp = &r_f.t.d[3];
   r_f.t.num = 3;
   r_f.t.previous = tend;
   tend = (struct tend_desc *)&r_f.t;
   r_f.debug.old_line = line_num;
   r_f.debug.old_fname = file_name;
   r_f.debug.proc = (struct b_proc *)&BP000_main;
   /* ctrace gets no arguments, so the frame and its debug record are filled in before the call. */
   if (k_trace) ctrace();
   ++k_level;

   file_name = "sig.qnt";
   line_num = 2;
   Poll();
   r_f.t.d[0].vword.sptr = "SIGUSR1";
   r_f.t.d[0].dword = 7;
   /* trap takes the handler as a procedure value, copied from the global f. It must sit right
      after the signal's name, because arguments are passed as adjacent descriptors. */
   r_f.t.d[1] = globals[0];
   r_signal = @F:trap@(2, &r_f.t.d[0], &r_f.t.d[2], (continuation)NULL);
   raise(SIGUSR1);
   /* raise returns only once the C-level signal handler has returned. These checkpoints then let f
      run before "after" is written. */
   for (i = 0; i < 1000; ++i)
      Poll();
   r_f.t.d[0].vword.sptr = "after";
   r_f.t.d[0].dword = 5;
   r_signal = @F:write@(1, &r_f.t.d[0], &r_f.t.d[1], (continuation)NULL);

   --k_level;
   line_num = r_f.debug.old_line;
   file_name = r_f.debug.old_fname;
   tend = r_f.t.previous;
   pfp = r_f.old_pfp;
   glbl_argp = r_f.old_argp;
   return A_Resume;
   }

static int P001_f(r_nargs, r_args, r_rslt, r_s_cont)
int r_nargs;
dptr r_args;
dptr r_rslt;
continuation r_s_cont;
{
   struct PF001_f r_f;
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

   for (i = 0; i < 2; ++i)
      r_f.t.d[i] = nulldesc;
   /* Parameters follow the two temporaries, so argument 0 goes to d[2]. It is dereferenced, which
      gives f a value and not the caller's variable; a missing argument becomes null, and extra
      ones are ignored. */
   for (i = 0; i < 1; ++i)
      if (i < r_nargs)
         DerefAny(&r_args[i], &r_f.t.d[i + 2]);
      else
         r_f.t.d[i + 2] = nulldesc;
   /* The arguments start at d[2]; num is still 3, so that the parameter is tended along with the
      temporaries. */
   glbl_argp = &r_f.t.d[2];
   r_f.t.num = 3;
   r_f.t.previous = tend;
   tend = (struct tend_desc *)&r_f.t;
   r_f.debug.old_line = line_num;
   r_f.debug.old_fname = file_name;
   r_f.debug.proc = (struct b_proc *)&BP001_f;
   if (k_trace) ctrace();
   ++k_level;

   file_name = "sig.qnt";
   line_num = 6;
   Poll();
   r_f.t.d[0].vword.sptr = "caught ";
   r_f.t.d[0].dword = 7;
   r_f.t.d[1] = r_f.t.d[2];
   /* The result goes straight to the caller's r_rslt, as f returns what write returns. */
   r_signal = @F:write@(2, &r_f.t.d[0], r_rslt, (continuation)NULL);

   --k_level;
   line_num = r_f.debug.old_line;
   file_name = r_f.debug.old_fname;
   tend = r_f.t.previous;
   pfp = r_f.old_pfp;
   glbl_argp = r_f.old_argp;
   /* f succeeds only if write did; any other signal is passed on as failure. */
   return r_signal == A_Continue ? A_Continue : A_Resume;
   }
