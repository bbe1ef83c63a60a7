/*
 * The grammar of the source language.  The token numbers below are the
 * lexer's: they are written into its tables (lexer.cpp) by name through the
 * header bison makes from this file, so the numbers exist in this one place.
 *
 * The parser does the translation as it goes: names are declared as their
 * lists are reduced, a record's block goes into the globals section and a
 * procedure's code into the code section as soon as the declaration is
 * complete (unless an error was counted since the last one), and the rest of
 * the globals section is written at the end of the file.  Syntax errors are
 * reported with the message of the parser state (translator/synerrs.def)
 * and recovered from by the three error rules.
 */
%{
#include <cstring>

#include "translator/lexer.h"
#include "translator/parsebuild.h"
#include "translator/symtab.h"
#include "translator/tree.h"

/* The parser stacks start with room for 500 entries and double up to the
   limit of the program parsing; a parse that needs more is refused. */
#define YYINITDEPTH 500
#define YYMAXDEPTH (cur_builder->max_depth)
#define TB cur_builder

/* Syntax errors are reported by parser state: the message is chosen from
   the state the parser is in when the lookahead cannot be used. */
static void yyerror_state(const char *msg, int state, int lookahead);
#define yyerror(msg) yyerror_state((msg), yystate, yychar)

/* Declaration state: the flags the names of the identifier list being parsed
   are declared with, and how many there are. */
static int idflag;
static int id_cnt;

static struct tnode *empty() { return TB->empty(); }
%}

%define api.value.type {struct tnode *}

/* Conflicts, all resolved by shifting, which is the meaning wanted in each
   case: a construct that ends in an expression (break, return, suspend,
   create, the loops, if, and else) takes the longest expression that
   follows, so "break -x" breaks with -x and "if a then b + c" adds in the
   then-part; "do" after the control expression of a loop belongs to that
   loop; "}" right after the "{" of a co-expression list ends an empty
   list; and the message operators "@>", "@>>", "<@" and "<<@" are postfix
   only when nothing that can begin an operand follows.  A change of the
   grammar that changes this count must be checked for a new ambiguity. */
%expect 256

/* Literal kinds and the end of the file. */
%token IDENT 257 INTLIT 258 REALLIT 259 STRINGLIT 260 CSETLIT 261 EOFX 262

/* Reserved words, in alphabetical order. */
%token BREAK 263 BY 264 CASE 265 CREATE 266 DEFAULT 267 DO 268 ELSE 269 END 270
%token EVERY 271 FAIL 272 GLOBAL 273 IF 274 INITIAL 275 INVOCABLE 276 LINK 277
%token LOCAL 278 NEXT 279 NOT 280 OF 281 PROCEDURE 282 RECORD 283 REPEAT 284
%token RETURN 285 STATIC 286 SUSPEND 287 THEN 288 TO 289 UNTIL 290 WHILE 291

/* Operators and punctuation. */
%token BANG 292        /* !     */
%token MOD 293         /* %     */
%token AUGMOD 294      /* %:=   */
%token AND 295         /* &     */
%token AUGAND 296      /* &:=   */
%token STAR 297        /* *     */
%token AUGSTAR 298     /* *:=   */
%token INTER 299       /* **    */
%token AUGINTER 300    /* **:=  */
%token PLUS 301        /* +     */
%token AUGPLUS 302     /* +:=   */
%token UNION 303       /* ++    */
%token AUGUNION 304    /* ++:=  */
%token MINUS 305       /* -     */
%token AUGMINUS 306    /* -:=   */
%token DIFF 307        /* --    */
%token AUGDIFF 308     /* --:=  */
%token DOT 309         /* .     */
%token SLASH 310       /* /     */
%token AUGSLASH 311    /* /:=   */
%token ASSIGN 312      /* :=    */
%token SWAP 313        /* :=:   */
%token NMLT 314        /* <     */
%token AUGNMLT 315     /* <:=   */
%token REVASSIGN 316   /* <-    */
%token REVSWAP 317     /* <->   */
%token SLT 318         /* <<    */
%token AUGSLT 319      /* <<:=  */
%token SLE 320         /* <<=   */
%token AUGSLE 321      /* <<=:= */
%token NMLE 322        /* <=    */
%token AUGNMLE 323     /* <=:=  */
%token NMEQ 324        /* =     */
%token AUGNMEQ 325     /* =:=   */
%token SEQ 326         /* ==    */
%token AUGSEQ 327      /* ==:=  */
%token EQUIV 328       /* ===   */
%token AUGEQUIV 329    /* ===:= */
%token NMGT 330        /* >     */
%token AUGNMGT 331     /* >:=   */
%token NMGE 332        /* >=    */
%token AUGNMGE 333     /* >=:=  */
%token SGT 334         /* >>    */
%token AUGSGT 335      /* >>:=  */
%token SGE 336         /* >>=   */
%token AUGSGE 337      /* >>=:= */
%token QMARK 338       /* ?     */
%token AUGQMARK 339    /* ?:=   */
%token AT 340          /* @     */
%token AUGAT 341       /* @:=   */
%token RCV 342         /* <@    */
%token RCVBK 343       /* <<@   */
%token SND 344         /* @>    */
%token SNDBK 345       /* @>>   */
%token BACKSLASH 346   /* \     */
%token CARET 347       /* ^     */
%token AUGCARET 348    /* ^:=   */
%token BAR 349         /* |     */
%token CONCAT 350      /* ||    */
%token AUGCONCAT 351   /* ||:=  */
%token LCONCAT 352     /* |||   */
%token AUGLCONCAT 353  /* |||:= */
%token TILDE 354       /* ~     */
%token NMNE 355        /* ~=    */
%token AUGNMNE 356     /* ~=:=  */
%token SNE 357         /* ~==   */
%token AUGSNE 358      /* ~==:= */
%token NEQUIV 359      /* ~===  */
%token AUGNEQUIV 360   /* ~===:= */
%token LPAREN 361      /* (     */
%token RPAREN 362      /* )     */
%token PCOLON 363      /* +:    */
%token COMMA 364       /* ,     */
%token MCOLON 365      /* -:    */
%token COLON 366       /* :     */
%token SEMICOL 367     /* ;     */
%token LBRACK 368      /* [  and $< */
%token RBRACK 369      /* ]  and $> */
%token LBRACE 370      /* {  and $( */
%token RBRACE 371      /* }  and $) */


%%

/* ---- Declarations ----------------------------------------------------- */

program : decls EOFX            { TB->file_end(); }
        | error decls EOFX      { TB->file_end(); }
        ;

decls   : %empty
        | decls decl
        ;

decl    : record                        { TB->record_decl($1); }
        | proc                          { TB->proc_decl($1); }
        | global
        | link
        | invocable
        ;

invocable : INVOCABLE invoclist ;

invoclist : invocop
          | invoclist COMMA invocop
          ;

invocop : IDENT                         { TB->invocable_ident($1); }
        | STRINGLIT                     { TB->invocable_string($1, nullptr); }
        | STRINGLIT COLON INTLIT        { TB->invocable_string($1, $3); }
        ;

link    : LINK lnklist ;

lnklist : lnkfile
        | lnklist COMMA lnkfile
        ;

lnkfile : IDENT                         { TB->link_name($1); }
        | STRINGLIT                     { TB->link_name($1); }
        ;

global  : GLOBAL globalmark idlist ;

globalmark : %empty                     { idflag = F_Global; } ;

record  : RECORD IDENT fieldmark LPAREN fldlist
                                        { $$ = TB->record($2, id_cnt); }
        ;

/* $0 is the record's name. */
fieldmark : %empty                      { idflag = TB->record_head($0); } ;

/* The closing parenthesis belongs to the list rather than to the heading so
   that the state after "(" has no default reduction: an error right after
   "(" is then found there, where its message can say what was expected.
   The same holds for parameter lists. */
fldlist : RPAREN                        { id_cnt = 0; }
        | idlist RPAREN
        ;

proc    : prochead SEMICOL locals initial procbody END
                                        { $$ = TB->proc($1, $4, $5, $6); }
        | prochead error procbody END   { $$ = TB->proc_error($1); }
        ;

prochead : PROCEDURE IDENT parmmark LPAREN arglist
                                        { $$ = TB->proc_params($2, id_cnt); }
        ;

/* $0 is the procedure's name. */
parmmark : %empty                       { idflag = TB->proc_head($0); } ;

arglist : RPAREN                        { id_cnt = 0; }
        | idlist RPAREN
        | idlist LBRACK RBRACK RPAREN   { id_cnt = -id_cnt; }
        ;

idlist  : IDENT
                {
                    TB->declare($1, idflag);
                    id_cnt = 1;
                }
        | idlist COMMA IDENT
                {
                    TB->declare($3, idflag);
                    id_cnt++;
                }
        ;

locals  : %empty
        | locals retention idlist SEMICOL
        ;

retention : LOCAL                       { idflag = F_Dynamic; }
          | STATIC                      { idflag = F_Static; }
          ;

initial : %empty                        { $$ = empty(); }
        | INITIAL expr SEMICOL          { $$ = $2; }
        ;

/*
 * A body is a run of expressions, each ended by ";".  The tree nests to the
 * right (SEQ(a, SEQ(b, rest))), but the rules recurse to the left so that a
 * body of any length costs the parser no stack.  While the run is being
 * read, its value is the last SEQ node, whose rest slot points back at the
 * first one: appending is then a constant-time step, and the ring is cut
 * open when the run ends.
 */
procbody : %empty                       { $$ = empty(); }
         | cseq                         { $$ = TB->seq_close($1, empty()); }
         ;

cseq    : nexpr SEMICOL                 { $$ = TB->seq_append(nullptr, $1, $2); }
        | cseq nexpr SEMICOL            { $$ = TB->seq_append($1, $2, $3); }
        ;

/* ---- Expressions, loosest binding first ------------------------------- */

nexpr   : %empty                        { $$ = empty(); }
        | expr
        ;

expr    : scan
        | expr AND scan                 { $$ = TB->conj($2, $1, $3); }
        | error                         { $$ = empty(); }
        ;

scan    : assign
        | scan QMARK assign             { $$ = TB->scan($2, $1, $3); }
        ;

assign  : tolevel
        | tolevel ASSIGN assign         { $$ = TB->binop($2, $1, $3); }
        | tolevel SWAP assign           { $$ = TB->binop($2, $1, $3); }
        | tolevel REVASSIGN assign      { $$ = TB->binop($2, $1, $3); }
        | tolevel REVSWAP assign        { $$ = TB->binop($2, $1, $3); }
        | tolevel AUGAND assign         { $$ = TB->conj($2, $1, $3); }
        | tolevel AUGQMARK assign       { $$ = TB->scan($2, $1, $3); }
        | tolevel AUGAT assign          { $$ = TB->activate($2, $1, $3); }
        | tolevel augop assign          { $$ = TB->augop($2, $1, $3); }
        ;

augop   : AUGCONCAT | AUGLCONCAT | AUGDIFF | AUGUNION | AUGPLUS | AUGMINUS
        | AUGSTAR | AUGINTER | AUGSLASH | AUGMOD | AUGCARET | AUGNMEQ
        | AUGEQUIV | AUGNMGE | AUGNMGT | AUGNMLE | AUGNMLT | AUGNMNE
        | AUGNEQUIV | AUGSEQ | AUGSGE | AUGSGT | AUGSLE | AUGSLT | AUGSNE
        ;

tolevel : alt
        | tolevel TO alt                { $$ = TB->to($2, $1, $3); }
        | tolevel TO alt BY alt         { $$ = TB->to_by($2, $1, $3, $5); }
        ;

alt     : compare
        | compare BAR alt               { $$ = TB->alt($2, $1, $3); }
        ;

compare : concat
        | compare compop concat         { $$ = TB->binop($2, $1, $3); }
        ;

compop  : SEQ | SGE | SGT | SLE | SLT | SNE | NMEQ | NMGE | NMGT | NMLE | NMLT
        | NMNE | EQUIV | NEQUIV
        ;

concat  : additive
        | concat CONCAT additive        { $$ = TB->binop($2, $1, $3); }
        | concat LCONCAT additive       { $$ = TB->binop($2, $1, $3); }
        ;

additive : multive
         | additive addop multive       { $$ = TB->binop($2, $1, $3); }
         ;

addop   : PLUS | DIFF | UNION | MINUS ;

multive : power
        | multive mulop power           { $$ = TB->binop($2, $1, $3); }
        ;

mulop   : STAR | INTER | SLASH | MOD ;

power   : limit
        | limit CARET power             { $$ = TB->binop($2, $1, $3); }
        | limit msgop                   { $$ = TB->binop($2, $1, empty()); }
        ;

msgop   : SND | SNDBK | RCV | RCVBK ;

limit   : prefix
        | limit BACKSLASH prefix        { $$ = TB->limit($2, $1, $3); }
        | limit AT prefix               { $$ = TB->activate($2, $1, $3); }
        | limit msgop prefix            { $$ = TB->binop($2, $1, $3); }
        | limit BANG prefix             { $$ = TB->apply($2, $1, $3); }
        ;

prefix  : primary
        | AT prefix                     { $$ = TB->activate($1, empty(), $2); }
        | msgop prefix                  { $$ = TB->binop($1, empty(), $2); }
        | NOT prefix                    { $$ = TB->not_($1, $2); treefree($1); }
        | BAR prefix                    { $$ = TB->repalt($1, $2); treefree($1); }
        | CONCAT prefix                 { $$ = TB->repalt($1, $2); treefree($1); }
        | LCONCAT prefix                { $$ = TB->repalt($1, $2); treefree($1); }
        | unop prefix                   { $$ = TB->unop($1, $2); }
        ;

unop    : DOT | BANG | DIFF | PLUS | STAR | SLASH | CARET | INTER | TILDE
        | MINUS | NMEQ | NMNE | SEQ | SNE | EQUIV | UNION | QMARK | NEQUIV
        | BACKSLASH
        ;

/* ---- Primaries -------------------------------------------------------- */

primary : literal
        | section
        | FAIL                          { $$ = TB->ret($1, empty()); }
        | RETURN nexpr                  { $$ = TB->ret($1, $2); }
        | SUSPEND nexpr                 { $$ = TB->loop($1, $2, empty()); }
        | SUSPEND expr DO expr          { $$ = TB->loop($1, $2, $4); }
        | IF expr THEN expr             { $$ = TB->if_($1, $2, $4, empty()); treefree($1); }
        | IF expr THEN expr ELSE expr   { $$ = TB->if_($1, $2, $4, $6); treefree($1); }
        | CASE expr OF LBRACE caselist RBRACE
                                        { $$ = TB->case_($1, $2, $5); treefree($1); }
        | WHILE expr                    { $$ = TB->loop($1, $2, empty()); }
        | WHILE expr DO expr            { $$ = TB->loop($1, $2, $4); }
        | UNTIL expr                    { $$ = TB->loop($1, $2, empty()); }
        | UNTIL expr DO expr            { $$ = TB->loop($1, $2, $4); }
        | EVERY expr                    { $$ = TB->loop($1, $2, empty()); }
        | EVERY expr DO expr            { $$ = TB->loop($1, $2, $4); }
        | REPEAT expr                   { $$ = TB->loop($1, $2, empty()); }
        | msgop                         { $$ = TB->binop($1, empty(), empty()); }
        | CREATE expr                   { $$ = TB->create($1, $2); treefree($1); }
        | IDENT                         { $$ = TB->ident($1); }
        | NEXT                          { $$ = TB->next($1); treefree($1); }
        | BREAK nexpr                   { $$ = TB->brk($1, $2); treefree($1); }
        | LPAREN exprlist RPAREN
                {
                    $$ = TB->paren($1, $2);
                    treefree($1);
                    treefree($3);
                }
        | LBRACE compound RBRACE        { $$ = $2; treefree($1); treefree($3); }
        | LBRACK exprlist RBRACK        { $$ = TB->list($1, $2); treefree($1); treefree($3); }
        | primary LBRACK exprlist RBRACK
                                        { $$ = TB->subscript($1, $2, $3, $4); treefree($4); }
        | primary LBRACE RBRACE
                {
                    $$ = TB->brace_invoke($1, $2, nullptr);
                    treefree($2);
                    treefree($3);
                }
        | primary LBRACE pdcolist RBRACE
                {
                    $$ = TB->brace_invoke($1, $2, $3);
                    treefree($2);
                    treefree($4);
                }
        | primary LPAREN exprlist RPAREN
                                        { $$ = TB->invoke($1, $2, $3); treefree($2); treefree($4); }
        | primary DOT IDENT             { $$ = TB->field($2, $1, $3); treefree($2); }
        | AND FAIL                      { $$ = TB->keyword($1, $2); treefree($1); treefree($2); }
        | AND IDENT
                {
                    $$ = TB->keyword($1, $2);
                    treefree($1);
                    treefree($2);
                }
        ;

literal : INTLIT                        { $$ = TB->literal($1); }
        | REALLIT                       { $$ = TB->literal($1); }
        | STRINGLIT                     { $$ = TB->literal($1); }
        | CSETLIT                       { $$ = TB->literal($1); }
        ;

section : primary LBRACK expr sectop expr RBRACK
                                        { $$ = TB->section($4, $1, $3, $5); treefree($2); treefree($6); }
        ;

sectop  : COLON | PCOLON | MCOLON ;

caselist : cclause
         | caselist SEMICOL cclause     { $$ = TB->clauses($2, $1, $3); treefree($2); }
         ;

cclause : DEFAULT COLON expr            { $$ = TB->default_clause($2, $1, $3); treefree($2); }
        | expr COLON expr               { $$ = TB->clause($2, $1, $3); treefree($2); }
        ;

exprlist : nexpr
         | exprlist COMMA nexpr         { $$ = TB->elist($2, $1, $3); treefree($2); }
         ;

pdcolist : nexpr
         | pdcolist COMMA nexpr         { $$ = TB->elist($2, $1, $3); treefree($2); }
         ;

compound : nexpr
         | cseq nexpr                   { $$ = TB->seq_close($1, $2); }
         ;

%%

#include "errtab.inc"

const char *state_message(int state, int lookahead)
{
    for (const struct errentry *e = errtab; e->state >= 0; e++)
        if (e->state == state) {
            const char *text = e->msg;
            for (int i = 0; i < e->ntoks; i++)
                if (e->toks[i].token == lookahead)
                    text = e->toks[i].msg;
            return text;
        }
    return nullptr;
}

/* What a syntax error does is the program's: see parsebuild.h. */
static void yyerror_state(const char *msg, int state, int lookahead)
{
    TB->syntax_error(msg, state_message(state, lookahead), state, lookahead);
}
