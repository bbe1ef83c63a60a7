/*
 * Several programs in one process: the icode reader's interface for a
 * program loaded while others run, the allocation of a loaded program, the
 * mapping from code addresses and pointers to their program, and
 * `mt_activate`, the one way control passes from one program to another.
 *
 * A loaded program is one C-heap block that the collector never frees while
 * the program is on the program list:
 *
 *   co-expression header | progstate | threadstate | code | stack -> limit | <- native stack
 *
 * The header is the program's &main; the interpreter stack grows up from
 * the end of the code to half the stack size, the native stack down from
 * the end of the block.
 */
#ifndef VEQENT_RUNTIME_LOADPROG_H
#define VEQENT_RUNTIME_LOADPROG_H

#include "runtime/value.h"
#include "runtime/interp.h"

struct progstate;
struct b_coexpr;

/* ------------------------------------------------------------ icode files */

/*
 * What the opener leaves for the code reader: the open descriptor, the
 * file's bytes when it is not compressed, and where its code starts.  With
 * `soft` set (a program loaded by `load`) a damaged file is the opener's
 * answer, with `fault` naming what was wrong, instead of the end of the run.
 */
struct icode_file {
    int fd = -1;
    char *image = nullptr;
    word image_size = 0;
    word image_pos = 0;    /* offset in the file of image[0] */
    word code_pos = 0;     /* offset in the file */
    bool compressed = false;
    bool soft = false;
    const char *fault = nullptr;
};

enum { IcodeDamaged = -1, IcodeMissing = 0, IcodeOpened = 1 };

/* The deflate format never inflates one stored byte to more than this. */
constexpr word MaxInflateRatio = 1032;

int open_icode(const char *name, struct icode_header *hdr, struct icode_file *f);
/* The n bytes of code into dest; answers how many could be read. */
word read_icode_code(struct icode_file *f, char *dest, word n);
void close_icode(struct icode_file *f);
/* The program's table pointers from its code_base and the header. */
void set_program_tables(struct progstate *p, const struct icode_header *hdr);
/* relocate_icode that answers false on a damaged file instead of ending. */
bool relocate_program(struct progstate *p);

/* ------------------------------------------------------- loaded programs */

/*
 * The run-time error a damaged icode file given to `load` raises, with the
 * file name as offending value: the error of input that cannot be read as
 * what it claims to be.
 */
constexpr int LoadFileError = 214;

/* The &main block of a new program with its state, thread state, regions
   and room for the code and stack; null when the memory cannot be had. */
struct b_coexpr *alloc_program_state(word codesize, word stacksize, word stringsize, word blocksize);

/*
 * Load the icode file `name` as a new program whose standard files are
 * copies of the file blocks fin, fout and ferr (descriptors of files,
 * read only after the allocations, which may move them).  Answers its
 * &main block, unlinked from the program list; null when no such file
 * opens, or when it is damaged, in which case *damaged is set.
 */
struct b_coexpr *load_icode_program(const char *name, dptr fin, dptr fout, dptr ferr, word blocksize,
                                    word stringsize, word stacksize, bool *damaged);

/* The program whose code holds the address; a system error when none. */
struct progstate *program_of_icode(const char *addr);
/* The program of a co-expression whose icode image holds the pointer;
   null when none does. */
struct progstate *program_of_pointer(const void *ptr);

/*
 * Transfer control to `target`, of another program or not, transmitting
 * *value (null: none) and expecting the answer at `result`: the resume kind
 * of co_chng (A_Cofail when the target failed).
 */
int mt_activate(dptr value, dptr result, struct b_coexpr *target);

/* At every switch between two programs (co_chng): the program left stops
   its clock, the one entered restarts its own. */
void program_switch_clock(struct progstate *from, struct progstate *to);

#endif
