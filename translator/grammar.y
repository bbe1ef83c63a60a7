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

#include "translator/codegen.h"
#include "translator/lexer.h"
#include "translator/symtab.h"
#include "translator/tree.h"
#include "translator/ucode.h"

/* The parser stacks start with room for 500 entries and double up to 40,000;
   a parse that needs more is refused ("parse stack overflow"). */
#define YYINITDEPTH 500
#define YYMAXDEPTH 40000

/* Syntax errors are reported by parser state: the message is chosen from
   the state the parser is in when the lookahead cannot be used. */
static void yyerror_state(const char *msg, int state, int lookahead);
#define yyerror(msg) yyerror_state((msg), yystate, yychar)

/* Declaration state: the flags the names of the identifier list being parsed
   are declared with, and how many there are. */
static int idflag;
static int id_cnt;

static struct tnode *empty() { return tree1(NK_EMPTY); }
static struct tnode *wrap_creates(struct tnode *list, struct tnode *brace);
static struct tnode *seq_append(struct tnode *ring, struct tnode *e, struct tnode *semi);
static struct tnode *seq_close(struct tnode *ring, struct tnode *last);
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

program : decls EOFX            { gout(globfile); }
        | error decls EOFX      { gout(globfile); }
        ;

decls   : %empty
        | decls decl
        ;

decl    : record
                {
                    if (!nocode)
                        rout(globfile, Str0($1));
                    nocode = 0;
                    loc_init();
                }
        | proc
                {
                    if (!nocode && $1->kind == NK_PROC)
                        codegen($1);
                    nocode = 0;
                    loc_init();
                }
        | global
        | link
        | invocable
        ;

invocable : INVOCABLE invoclist ;

invoclist : invocop
          | invoclist COMMA invocop
          ;

invocop : IDENT                         { addinvk(Str0($1), 1); }
        | STRINGLIT                     { addinvk(Str0($1), 2); }
        | STRINGLIT COLON INTLIT        { addinvk(Str0($1), 3); }
        ;

link    : LINK lnklist ;

lnklist : lnkfile
        | lnklist COMMA lnkfile
        ;

lnkfile : IDENT                         { addlfile(Str0($1)); }
        | STRINGLIT                     { addlfile(Str0($1)); }
        ;

global  : GLOBAL globalmark idlist ;

globalmark : %empty                     { idflag = F_Global; } ;

record  : RECORD IDENT fieldmark LPAREN fldlist
                {
                    install(Str0($2), F_Global | F_Record, id_cnt);
                    $$ = $2;
                }
        ;

fieldmark : %empty                      { idflag = F_Argument; } ;

/* The closing parenthesis belongs to the list rather than to the heading so
   that the state after "(" has no default reduction: an error right after
   "(" is then found there, where its message can say what was expected.
   The same holds for parameter lists. */
fldlist : RPAREN                        { id_cnt = 0; }
        | idlist RPAREN
        ;

proc    : prochead SEMICOL locals initial procbody END
                                        { $$ = tree6(NK_PROC, $1, $1, $4, $5, $6); }
        | prochead error procbody END   { $$ = $1; }
        ;

prochead : PROCEDURE IDENT parmmark LPAREN arglist
                {
                    install(Str0($2), F_Global | F_Proc, id_cnt);
                    $$ = $2;
                }
        ;

parmmark : %empty                       { idflag = F_Argument; } ;

arglist : RPAREN                        { id_cnt = 0; }
        | idlist RPAREN
        | idlist LBRACK RBRACK RPAREN   { id_cnt = -id_cnt; }
        ;

idlist  : IDENT
                {
                    install(Str0($1), idflag, 0);
                    id_cnt = 1;
                }
        | idlist COMMA IDENT
                {
                    install(Str0($3), idflag, 0);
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
         | cseq                         { $$ = seq_close($1, empty()); }
         ;

cseq    : nexpr SEMICOL                 { $$ = seq_append(nullptr, $1, $2); }
        | cseq nexpr SEMICOL            { $$ = seq_append($1, $2, $3); }
        ;

/* ---- Expressions, loosest binding first ------------------------------- */

nexpr   : %empty                        { $$ = empty(); }
        | expr
        ;

expr    : scan
        | expr AND scan                 { $$ = tree5(NK_CONJ, $2, $2, $1, $3); }
        | error                         { $$ = empty(); }
        ;

scan    : assign
        | scan QMARK assign             { $$ = tree5(NK_SCAN, $2, $2, $1, $3); }
        ;

assign  : tolevel
        | tolevel ASSIGN assign         { $$ = tree5(NK_BINOP, $2, $2, $1, $3); }
        | tolevel SWAP assign           { $$ = tree5(NK_BINOP, $2, $2, $1, $3); }
        | tolevel REVASSIGN assign      { $$ = tree5(NK_BINOP, $2, $2, $1, $3); }
        | tolevel REVSWAP assign        { $$ = tree5(NK_BINOP, $2, $2, $1, $3); }
        | tolevel AUGAND assign         { $$ = tree5(NK_CONJ, $2, $2, $1, $3); }
        | tolevel AUGQMARK assign       { $$ = tree5(NK_SCAN, $2, $2, $1, $3); }
        | tolevel AUGAT assign          { $$ = tree5(NK_ACTIVATE, $2, $2, $3, $1); }
        | tolevel augop assign          { $$ = tree5(NK_AUGOP, $2, $2, $1, $3); }
        ;

augop   : AUGCONCAT | AUGLCONCAT | AUGDIFF | AUGUNION | AUGPLUS | AUGMINUS
        | AUGSTAR | AUGINTER | AUGSLASH | AUGMOD | AUGCARET | AUGNMEQ
        | AUGEQUIV | AUGNMGE | AUGNMGT | AUGNMLE | AUGNMLT | AUGNMNE
        | AUGNEQUIV | AUGSEQ | AUGSGE | AUGSGT | AUGSLE | AUGSLT | AUGSNE
        ;

tolevel : alt
        | tolevel TO alt                { $$ = tree4(NK_TO, $2, $1, $3); }
        | tolevel TO alt BY alt         { $$ = tree5(NK_TOBY, $2, $1, $3, $5); }
        ;

alt     : compare
        | compare BAR alt               { $$ = tree4(NK_ALT, $2, $1, $3); }
        ;

compare : concat
        | compare compop concat         { $$ = tree5(NK_BINOP, $2, $2, $1, $3); }
        ;

compop  : SEQ | SGE | SGT | SLE | SLT | SNE | NMEQ | NMGE | NMGT | NMLE | NMLT
        | NMNE | EQUIV | NEQUIV
        ;

concat  : additive
        | concat CONCAT additive        { $$ = tree5(NK_BINOP, $2, $2, $1, $3); }
        | concat LCONCAT additive       { $$ = tree5(NK_BINOP, $2, $2, $1, $3); }
        ;

additive : multive
         | additive addop multive       { $$ = tree5(NK_BINOP, $2, $2, $1, $3); }
         ;

addop   : PLUS | DIFF | UNION | MINUS ;

multive : power
        | multive mulop power           { $$ = tree5(NK_BINOP, $2, $2, $1, $3); }
        ;

mulop   : STAR | INTER | SLASH | MOD ;

power   : limit
        | limit CARET power             { $$ = tree5(NK_BINOP, $2, $2, $1, $3); }
        | limit msgop                   { $$ = tree5(NK_BINOP, $2, $2, $1, empty()); }
        ;

msgop   : SND | SNDBK | RCV | RCVBK ;

limit   : prefix
        | limit BACKSLASH prefix        { $$ = tree4(NK_LIMIT, $2, $1, $3); }
        | limit AT prefix               { $$ = tree5(NK_ACTIVATE, $2, $2, $3, $1); }
        | limit msgop prefix            { $$ = tree5(NK_BINOP, $2, $2, $1, $3); }
        | limit BANG prefix             { $$ = tree4(NK_APPLY, $2, $1, $3); }
        ;

prefix  : primary
        | AT prefix                     { $$ = tree5(NK_ACTIVATE, $1, $1, $2, empty()); }
        | msgop prefix                  { $$ = tree5(NK_BINOP, $1, $1, empty(), $2); }
        | NOT prefix                    { $$ = tree3(NK_NOT, $1, $2); treefree($1); }
        | BAR prefix                    { $$ = tree3(NK_REPALT, $2, $2); treefree($1); }
        | CONCAT prefix                 { $$ = tree3(NK_REPALT, $2, $2); treefree($1); }
        | LCONCAT prefix                { $$ = tree3(NK_REPALT, $2, $2); treefree($1); }
        | unop prefix                   { $$ = tree4(NK_UNOP, $1, $1, $2); }
        ;

unop    : DOT | BANG | DIFF | PLUS | STAR | SLASH | CARET | INTER | TILDE
        | MINUS | NMEQ | NMNE | SEQ | SNE | EQUIV | UNION | QMARK | NEQUIV
        | BACKSLASH
        ;

/* ---- Primaries -------------------------------------------------------- */

primary : literal
        | section
        | FAIL                          { $$ = tree4(NK_RETURN, $1, $1, empty()); }
        | RETURN nexpr                  { $$ = tree4(NK_RETURN, $1, $1, $2); }
        | SUSPEND nexpr                 { $$ = tree5(NK_LOOP, $1, $1, $2, empty()); }
        | SUSPEND expr DO expr          { $$ = tree5(NK_LOOP, $1, $1, $2, $4); }
        | IF expr THEN expr             { $$ = tree5(NK_IF, $1, $2, $4, empty()); treefree($1); }
        | IF expr THEN expr ELSE expr   { $$ = tree5(NK_IF, $1, $2, $4, $6); treefree($1); }
        | CASE expr OF LBRACE caselist RBRACE
                                        { $$ = tree4(NK_CASE, $1, $2, $5); treefree($1); }
        | WHILE expr                    { $$ = tree5(NK_LOOP, $1, $1, $2, empty()); }
        | WHILE expr DO expr            { $$ = tree5(NK_LOOP, $1, $1, $2, $4); }
        | UNTIL expr                    { $$ = tree5(NK_LOOP, $1, $1, $2, empty()); }
        | UNTIL expr DO expr            { $$ = tree5(NK_LOOP, $1, $1, $2, $4); }
        | EVERY expr                    { $$ = tree5(NK_LOOP, $1, $1, $2, empty()); }
        | EVERY expr DO expr            { $$ = tree5(NK_LOOP, $1, $1, $2, $4); }
        | REPEAT expr                   { $$ = tree5(NK_LOOP, $1, $1, $2, empty()); }
        | msgop                         { $$ = tree5(NK_BINOP, $1, $1, empty(), empty()); }
        | CREATE expr                   { $$ = tree3(NK_CREATE, $1, $2); treefree($1); }
        | IDENT                         { Val0($1) = putloc(Str0($1), 0); }
        | NEXT                          { $$ = tree2(NK_NEXT, $1); treefree($1); }
        | BREAK nexpr                   { $$ = tree3(NK_BREAK, $1, $2); treefree($1); }
        | LPAREN exprlist RPAREN
                {
                    if ($2->kind == NK_ELIST)
                        $$ = tree4(NK_INVOKE, $1, empty(), $2);
                    else
                        $$ = $2;
                    treefree($1);
                    treefree($3);
                }
        | LBRACE compound RBRACE        { $$ = $2; treefree($1); treefree($3); }
        | LBRACK exprlist RBRACK        { $$ = tree3(NK_LIST, $1, $2); treefree($1); treefree($3); }
        | primary LBRACK exprlist RBRACK
                                        { $$ = buildarray($1, $2, $3, $4); treefree($4); }
        | primary LBRACE RBRACE
                {
                    $$ = tree4(NK_INVOKE, $2, $1, tree3(NK_LIST, $2, empty()));
                    treefree($2);
                    treefree($3);
                }
        | primary LBRACE pdcolist RBRACE
                {
                    $$ = tree4(NK_INVOKE, $2, $1, tree3(NK_LIST, $2, wrap_creates($3, $2)));
                    treefree($2);
                    treefree($4);
                }
        | primary LPAREN exprlist RPAREN
                                        { $$ = tree4(NK_INVOKE, $2, $1, $3); treefree($2); treefree($4); }
        | primary DOT IDENT             { $$ = tree4(NK_FIELD, $2, $1, $3); treefree($2); }
        | AND FAIL                      { $$ = c_str_leaf(NK_KEY, $1, "fail"); treefree($1); treefree($2); }
        | AND IDENT
                {
                    if (klookup(Str0($2)) == 0)
                        tfatal("invalid keyword", Str0($2));
                    $$ = c_str_leaf(NK_KEY, $1, Str0($2));
                    treefree($1);
                    treefree($2);
                }
        ;

literal : INTLIT                        { Val0($1) = putlit(Str0($1), F_IntLit, 0); }
        | REALLIT                       { Val0($1) = putlit(Str0($1), F_RealLit, 0); }
        | STRINGLIT                     { Val0($1) = putlit(Str0($1), F_StrLit, static_cast<int>(Val1($1))); }
        | CSETLIT                       { Val0($1) = putlit(Str0($1), F_CsetLit, static_cast<int>(Val1($1))); }
        ;

section : primary LBRACK expr sectop expr RBRACK
                                        { $$ = tree6(NK_SECT, $4, $4, $1, $3, $5); treefree($2); treefree($6); }
        ;

sectop  : COLON | PCOLON | MCOLON ;

caselist : cclause
         | caselist SEMICOL cclause     { $$ = tree4(NK_CLAUSES, $2, $1, $3); treefree($2); }
         ;

cclause : DEFAULT COLON expr            { $$ = tree4(NK_CLAUSE, $2, $1, $3); treefree($2); }
        | expr COLON expr               { $$ = tree4(NK_CLAUSE, $2, $1, $3); treefree($2); }
        ;

exprlist : nexpr
         | exprlist COMMA nexpr         { $$ = tree4(NK_ELIST, $2, $1, $3); treefree($2); }
         ;

pdcolist : nexpr
         | pdcolist COMMA nexpr         { $$ = tree4(NK_ELIST, $2, $1, $3); treefree($2); }
         ;

compound : nexpr
         | cseq nexpr                   { $$ = seq_close($1, $2); }
         ;

%%

/*
 * Every element of a co-expression list becomes a co-expression of its own.
 * The list is left-nested, so its spine is followed with a loop.  An empty
 * element has no position of its own and takes the brace's.
 */
static struct tnode *wrap_creates(struct tnode *list, struct tnode *brace)
{
    auto wrap = [brace](struct tnode *e) {
        return tree3(NK_CREATE, e->file ? e : brace, e);
    };
    if (list->kind != NK_ELIST)
        return wrap(list);
    struct tnode *el = list;
    for (;;) {
        Tree1(el) = wrap(Tree1(el));
        if (Tree0(el)->kind != NK_ELIST) {
            Tree0(el) = wrap(Tree0(el));
            break;
        }
        el = Tree0(el);
    }
    return list;
}

/* Adds "e ;" to a ring of SEQ nodes (null: none yet); answers the new last
   node, whose rest slot points at the first. */
static struct tnode *seq_append(struct tnode *ring, struct tnode *e, struct tnode *semi)
{
    struct tnode *s = tree4(NK_SEQ, semi, e, nullptr);
    treefree(semi);
    if (ring) {
        Tree1(s) = Tree1(ring);
        Tree1(ring) = s;
    } else {
        Tree1(s) = s;
    }
    return s;
}

/* Cuts the ring open: the last node's rest becomes `last`; answers the
   first node. */
static struct tnode *seq_close(struct tnode *ring, struct tnode *last)
{
    struct tnode *first = Tree1(ring);
    Tree1(ring) = last;
    return first;
}

#include "errtab.inc"

/*
 * The message for a syntax error is the one the parser state carries, or
 * the one paired with the lookahead token in that state.  A state without
 * a message, or with only the generic one, is reported with its number and
 * the lookahead so that the gap can be found and filled.
 */
static void yyerror_state(const char *msg, int state, int lookahead)
{
    if (std::strstr(msg, "stack"))
        return;
    if (std::strcmp(msg, "memory exhausted") == 0)
        quit("parse stack overflow");

    counterror();
    if (tfatals > 11) {
        std::fprintf(stderr, "too many errors, aborting");
        std::fflush(stderr);
        std::exit(exitstatus(tfatals));
    }

    const char *text = nullptr;
    for (const struct errentry *e = errtab; e->state >= 0; e++)
        if (e->state == state) {
            text = e->msg;
            for (int i = 0; i < e->ntoks; i++)
                if (e->toks[i].token == lookahead)
                    text = e->toks[i].msg;
            break;
        }

    if (yyfilename)
        std::fprintf(stderr, "%s:", yyfilename);
    if (!text || std::strcmp(text, "syntax error") == 0 || std::strcmp(text, "parse error") == 0)
        std::fprintf(stderr, "%d: # \"%s\": %s (%d;%d)\n", yylineno, yytext ? yytext : "", msg, state, lookahead);
    else
        std::fprintf(stderr, "%d: # \"%s\": %s\n", yylineno, yytext ? yytext : "", text);
}
