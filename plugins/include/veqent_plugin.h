/*
 * What a plug-in library needs to give the virtual machine C functions that a
 * program loads with loadfunc(library, name).  Plug-ins are plain C (or C++
 * through extern "C") and reach the virtual machine only through what this
 * header declares: the virtual machine exports no symbols to them.
 *
 * A loaded function has the form
 *
 *     int name(int argc, vq_descrip *argv);
 *
 * argv[1] to argv[argc] are the arguments, already dereferenced; argv[0] is
 * &null on entry and is where the result goes.  The answer is VQ_SUCCEEDED
 * (0) with the result in argv[0], VQ_FAILED (any negative number) to fail,
 * or a positive run-time error number, with the offending value in argv[0]
 * (leave it &null for none).
 *
 * A library may also export
 *
 *     void init(const vq_callbacks *cb);
 *
 * which every loadfunc of one of its functions calls before answering, with
 * the table of run-time routines below.  The table itself lives only during
 * that call: copy the routine pointers you need, not the table's address.
 *
 * Strings a function makes must be allocated with cb->alcstr (or come from
 * a conversion): memory of the plug-in's own is never collected, but the
 * collector may move what it allocated, so a descriptor kept by a plug-in
 * between calls is not safe; keep C data instead.
 */
#ifndef VEQENT_PLUGIN_H
#define VEQENT_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef int64_t vq_word;
typedef uint64_t vq_uword;

/*
 * The 16-byte value cell.  A string has its length in dword (bit 63 clear)
 * and its characters at vword.sptr, not NUL-terminated in general.  Any
 * other value has bit 63 set in dword, a type code in the low 6 bits and
 * its value or block pointer in vword.
 */
typedef struct vq_descrip {
    vq_uword dword;
    union {
        vq_word integr;
        double realval;
        char *sptr;
        void *bptr;
        struct vq_descrip *descptr;
    } vword;
} vq_descrip;

/* Flag bits of dword, and the dword of the values a plug-in makes itself. */
#define VQ_F_NQUAL    ((vq_uword)1 << 63)   /* not a string */
#define VQ_F_VARIABLE ((vq_uword)1 << 62)
#define VQ_F_HASTYPE  ((vq_uword)1 << 61)
#define VQ_F_POINTER  ((vq_uword)1 << 60)
#define VQ_TYPEMASK   ((vq_uword)63)
#define VQ_D_NULL     (VQ_F_NQUAL | VQ_F_HASTYPE | 0)
#define VQ_D_INTEGER  (VQ_F_NQUAL | VQ_F_HASTYPE | 1)
#define VQ_D_REAL     (VQ_F_NQUAL | VQ_F_HASTYPE | 3)

#define VQ_IS_STRING(d) (((d).dword & VQ_F_NQUAL) == 0)
#define VQ_STRLEN(d)    ((vq_word)(d).dword)

/* What a loaded function answers. */
#define VQ_SUCCEEDED 0
#define VQ_FAILED    (-1)

/*
 * The routines init receives, in this order.  The conversions answer 1 when
 * the value converted into *d and 0 when it does not; cnv_tstr converts
 * into a buffer of the caller's of at least VQ_CVT_BUFSIZE bytes; cnv_c_str
 * makes a NUL-terminated string (its length counts the NUL).
 */
#define VQ_CVT_BUFSIZE 257
typedef struct vq_callbacks {
    int (*cnv_int)(vq_descrip *s, vq_descrip *d);
    int (*cnv_real)(vq_descrip *s, vq_descrip *d);
    int (*cnv_str)(vq_descrip *s, vq_descrip *d);
    int (*cnv_tstr)(char *sbuf, vq_descrip *s, vq_descrip *d);
    int (*cnv_cset)(vq_descrip *s, vq_descrip *d);
    void (*deref)(vq_descrip *s, vq_descrip *d);
    char *(*alcstr)(const char *s, vq_word len);   /* null when no room is left */
    void *reserved;
    double (*desc_real_value)(vq_descrip *d);       /* the double of a real */
    int (*cnv_c_str)(vq_descrip *s, vq_descrip *d);
} vq_callbacks;

typedef int vq_function(int argc, vq_descrip *argv);
typedef void vq_init_function(const vq_callbacks *cb);

#ifdef __cplusplus
}
#endif

#endif
