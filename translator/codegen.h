/*
 * The code generator: one walk over a procedure's syntax tree, writing the
 * procedure's block of the code section and freeing each node it visits.
 * Goal-directed evaluation is spelt with the virtual machine's mark,
 * unmark, failure and suspension instructions; every construct numbers its
 * labels from `nextlab`, which restarts at 1 in each procedure.
 */
#ifndef VEQENT_TRANSLATOR_CODEGEN_H
#define VEQENT_TRANSLATOR_CODEGEN_H

struct tnode;

extern int nextlab;

/* Writes the code of one procedure (an NK_PROC tree). */
void codegen(struct tnode *t);

/* Writes the code of a node and frees it; answers how many values the node
   contributes to an argument list (the sum of both sides of an NK_ELIST, 1
   for any other node). */
int traverse(struct tnode *t);

#endif
