/*
 * The grammar of the source language.  The token numbers below are the
 * lexer's: they are written into its tables (lexer.cpp) by name through the
 * header bison makes from this file, so the numbers exist in this one place.
 */
%{
#include "translator/tree.h"
%}

%define api.value.type {struct tnode *}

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
/* The grammar proper is written by the parser's owner. */
program : EOFX ;
%%
