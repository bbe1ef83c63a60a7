/*
 * Records, lists, tables and invocation in the compiled form:
 *
 *   record point(x, y)
 *   procedure main()
 *      p := point(1, 2); write(type(p), " ", p.y, " ", image(p))
 *      L := [1, 2]; put(L, 3); write(*L)
 *      T := table(0); T["a"] := 5; write(T["a"], " ", T["b"])
 *      "write"("by name"); proc("write")("by proc"); write ! ["by", " apply"]
 *      write("+"(1, 2)); write(4611686018427387904 * 4)
 *      c := constructor("pt", "x"); write(record number of c, twice)
 *   end
 * The record type made at run time is numbered after DYNREC_START, and the
 * same call again gives the same type.
 */
#define COMPILER 1
#include "rt.h"

/* A single long procedure tries each kind of operation in turn, writing what it gets so that the
   output can be compared. The C main sets the tables, calls init and runs P000_main, which keeps
   its variables in the low slots of one tended array and builds argument lists in the slots above.
   Operations take a count, the first of several adjacent descriptors and a result slot, so values
   are placed side by side and slots are reused once read. R001_point is the compiled constructor,
   called directly. */
static int P000_main (int r_nargs, dptr r_args,dptr r_rslt, continuation r_s_cont);
B_IProc(1) BP000_main = {T_Proc, 11, P000_main, 0, 0, 0, 0, {
   {4, "main"},
   }};

static int R001_point (int r_nargs, dptr r_args, dptr r_rslt, continuation r_s_cont);
/* The names are those of the record and then its fields, in field order: record_field_name finds
   the name of field i at lnames[i]. The negative count marks a block without a procedure's local
   variables, which plain_name tests for. */
B_IProc(3) BR001_point = {T_Proc, 15, R001_point, 2, -2, 1, 1, {
   {5, "point"},
   {1, "x"},
   {1, "y"},
   }};
int @F:write@ (int r_nargs, dptr r_args, dptr r_rslt, continuation r_s_cont);
int @F:type@ (int r_nargs, dptr r_args, dptr r_rslt, continuation r_s_cont);
int @F:image@ (int r_nargs, dptr r_args, dptr r_rslt, continuation r_s_cont);
int @F:put@ (int r_nargs, dptr r_args, dptr r_rslt, continuation r_s_cont);
int @F:table@ (int r_nargs, dptr r_args, dptr r_rslt, continuation r_s_cont);
int @F:proc@ (int r_nargs, dptr r_args, dptr r_rslt, continuation r_s_cont);
int @O:llist@ (int r_nargs, dptr r_args, dptr r_rslt, continuation r_s_cont);
int @O:size@ (int r_nargs, dptr r_args, dptr r_rslt, continuation r_s_cont);
int @O:subsc@ (int r_nargs, dptr r_args, dptr r_rslt, continuation r_s_cont);
int @F:constructor@ (int r_nargs, dptr r_args, dptr r_rslt, continuation r_s_cont);
int @O:mult@ (int r_nargs, dptr r_args, dptr r_rslt, continuation r_s_cont);
int @O:asgn@ (int r_nargs, dptr r_args, dptr r_rslt, continuation r_s_cont);

#define NGlobals 2
int n_globals = NGlobals;
int n_dispglobals = 2;

int n_statics = 0;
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
      struct descrip d[11];
      } t;
   };
/* point is the one record type compiled in and has number 1, so types made at run time start
   beyond it. */
#define DYNREC_START 2

static struct b_proc *init_op_tbl[1];

static struct {word dword; union block *vword;} init_globals[NGlobals] = {
   {D_Proc, (union block *)&BP000_main},
   {D_Proc, (union block *)&BR001_point},
   };

struct sdescrip init_gnames[NGlobals] = {
   {4, "main"},
   {5, "point"},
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
   debug_info = 0;
   line_info = 0;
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

   for (i = 0; i < 11; ++i)
      r_f.t.d[i] = nulldesc;
   glbl_argp = &r_f.t.d[11];
   r_f.t.num = 11;
   r_f.t.previous = tend;
   tend = (struct tend_desc *)&r_f.t;

   /* locals: p d[0], L d[1], T d[2]; temporaries from d[4] */
   MakeInt(1, &r_f.t.d[4]);
   MakeInt(2, &r_f.t.d[5]);
   /* The constructor copies both values into the record, so d[4] and d[5] are free again at once. */
   R001_point(2, &r_f.t.d[4], &r_f.t.d[0], (continuation)NULL);
   r_signal = @F:type@(1, &r_f.t.d[0], &r_f.t.d[4], (continuation)NULL);
   r_f.t.d[5].vword.sptr = " ";
   r_f.t.d[5].dword = 1;
   {
   struct b_record *r_rp = (struct b_record *) BlkLoc(r_f.t.d[0]);
   /* A variable inside a block points to the block's start and carries the distance in words in
      its dword, so the collector can find the whole block. A descriptor is two words, so y lies
      two words beyond x; record_field_name divides by 2 to get field 1 back. r_rp is not tended,
      and is used up before the next call that could move the record. */
   r_f.t.d[6].dword = D_Var + ((word *)&r_rp->fields[1] - (word *)r_rp);
   VarLoc(r_f.t.d[6]) = (dptr)r_rp;
   }
   r_f.t.d[7] = r_f.t.d[5];
   r_signal = @F:image@(1, &r_f.t.d[0], &r_f.t.d[8], (continuation)NULL);
   r_signal = @F:write@(5, &r_f.t.d[4], &r_f.t.d[9], (continuation)NULL);

   MakeInt(1, &r_f.t.d[4]);
   MakeInt(2, &r_f.t.d[5]);
   r_signal = @O:llist@(2, &r_f.t.d[4], &r_f.t.d[1], (continuation)NULL);
   /* put needs the list and the new element side by side. The copy refers to the same list, so the
      element added through d[4] is counted when d[1] is measured, and 3 is written. */
   r_f.t.d[4] = r_f.t.d[1];
   MakeInt(3, &r_f.t.d[5]);
   r_signal = @F:put@(2, &r_f.t.d[4], &r_f.t.d[6], (continuation)NULL);
   r_signal = @O:size@(1, &r_f.t.d[1], &r_f.t.d[4], (continuation)NULL);
   r_signal = @F:write@(1, &r_f.t.d[4], &r_f.t.d[5], (continuation)NULL);

   MakeInt(0, &r_f.t.d[4]);
   r_signal = @F:table@(1, &r_f.t.d[4], &r_f.t.d[2], (continuation)NULL);
   /* Here the offset is 0 and VarLoc is the cell of T itself, unlike the field variable above.
      Slots d[4] and d[5] are left alone by the calls, so they serve again for the later
      subscripts. */
   r_f.t.d[4].dword = D_Var;
   VarLoc(r_f.t.d[4]) = &r_f.t.d[2];
   r_f.t.d[5].vword.sptr = "a";
   r_f.t.d[5].dword = 1;
   /* The result is an element variable, not a value, which is what lets the assignment below store
      5 under "a". */
   r_signal = @O:subsc@(2, &r_f.t.d[4], &r_f.t.d[6], (continuation)NULL);
   MakeInt(5, &r_f.t.d[7]);
   r_signal = @O:asgn@(2, &r_f.t.d[6], &r_f.t.d[8], (continuation)NULL);
   r_signal = @O:subsc@(2, &r_f.t.d[4], &r_f.t.d[6], (continuation)NULL);
   r_f.t.d[7].vword.sptr = " ";
   r_f.t.d[7].dword = 1;
   /* Only the pointer changes, as the length is still 1. Key "b" has no element, so the table's
      default is written and the line reads "5 0". */
   r_f.t.d[5].vword.sptr = "b";
   r_signal = @O:subsc@(2, &r_f.t.d[4], &r_f.t.d[8], (continuation)NULL);
   r_signal = @F:write@(3, &r_f.t.d[6], &r_f.t.d[9], (continuation)NULL);

   r_f.t.d[4].vword.sptr = "write";
   r_f.t.d[4].dword = 5;
   r_f.t.d[5].vword.sptr = "by name";
   r_f.t.d[5].dword = 7;
   /* invoke takes the thing to call as its first descriptor and counts it: 2 means "write" and one
      argument. */
   r_signal = invoke(2, &r_f.t.d[4], &r_f.t.d[6], (continuation)NULL);

   r_f.t.d[6].vword.sptr = "write";
   r_f.t.d[6].dword = 5;
   r_signal = @F:proc@(1, &r_f.t.d[6], &r_f.t.d[4], (continuation)NULL);
   /* The length of 7 left by "by name" also fits "by proc". d[4] now holds the procedure itself,
      and the apply below uses it once more. */
   r_f.t.d[5].vword.sptr = "by proc";
   r_signal = invoke(2, &r_f.t.d[4], &r_f.t.d[6], (continuation)NULL);

   r_f.t.d[5].vword.sptr = "by";
   r_f.t.d[5].dword = 2;
   r_f.t.d[6].vword.sptr = " apply";
   r_f.t.d[6].dword = 6;
   r_signal = @O:llist@(2, &r_f.t.d[5], &r_f.t.d[7], (continuation)NULL);
   /* apply takes the arguments from a list instead of adjacent slots, so write gets two strings
      and the line reads "by apply". */
   r_signal = apply(&r_f.t.d[4], &r_f.t.d[7], &r_f.t.d[8], (continuation)NULL);

   r_f.t.d[4].vword.sptr = "+";
   r_f.t.d[4].dword = 1;
   MakeInt(1, &r_f.t.d[5]);
   MakeInt(2, &r_f.t.d[6]);
   /* An operator is called by its symbol in the same way; the count is 3 for "+" and its two
      operands. */
   r_signal = invoke(3, &r_f.t.d[4], &r_f.t.d[7], (continuation)NULL);
   r_signal = @F:write@(1, &r_f.t.d[7], &r_f.t.d[8], (continuation)NULL);

   /* with large integers (largeints 1) the product is one */
   MakeInt(4611686018427387904, &r_f.t.d[4]);
   MakeInt(4, &r_f.t.d[5]);
   /* 2 to the 62nd times 4 is 2 to the 64th, 18446744073709551616, which needs more than one word. */
   r_signal = @O:mult@(2, &r_f.t.d[4], &r_f.t.d[6], (continuation)NULL);
   r_signal = @F:write@(1, &r_f.t.d[6], &r_f.t.d[7], (continuation)NULL);

   /* Both strings are set again in each pass, because the record number and the result of write
      overwrite d[4] and d[5]. The two numbers written must be equal. */
   for (i = 0; i < 2; ++i) {
      r_f.t.d[4].vword.sptr = "pt";
      r_f.t.d[4].dword = 2;
      r_f.t.d[5].vword.sptr = "x";
      r_f.t.d[5].dword = 1;
      r_signal = @F:constructor@(2, &r_f.t.d[4], &r_f.t.d[3], (continuation)NULL);
      MakeInt(BlkLoc(r_f.t.d[3])->Proc.recnum, &r_f.t.d[4]);
      r_signal = @F:write@(1, &r_f.t.d[4], &r_f.t.d[5], (continuation)NULL);
      }

   tend = r_f.t.previous;
   pfp = r_f.old_pfp;
   glbl_argp = r_f.old_argp;
   return A_Resume;
   }

/* Builds a point in a newly allocated block and returns it in r_rslt. It sets up no frame and
   always signals A_Continue, which is why its caller can ignore the signal. */
static int R001_point(r_nargs, r_args, r_rslt, r_s_cont)
int r_nargs;
dptr r_args;
dptr r_rslt;
continuation r_s_cont;
   {
   register int i;
   register struct b_record *rp;
   CURTSTATE();

   rp = alcrecd(2, (union block *)&BR001_point);
   if (rp == NULL) {
      err_msg(307, NULL);
      }
   /* The arguments are read after the allocation, from the caller's tended slots, so a collection
      in alcrecd cannot leave them stale. Fields hold dereferenced values; with one argument, y
      becomes null, and a third would be ignored. */
   for (i = 1; i >= 0; i--)
      if (i < r_nargs)
         DerefAny(&r_args[i], &rp->fields[i]);
      else
         rp->fields[i] = nulldesc;
   r_rslt->vword.bptr = (union block *)rp;
   r_rslt->dword = D_Record;
   return A_Continue;
   }
