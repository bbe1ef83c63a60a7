// File names and search paths: the one library of name routines that every
// program of the system carries.  The translator finds source, ucode and
// include files and the virtual machine with them, the compiler its data base,
// and the virtual machine icode files, commands and plug-in libraries.
//
// On this platform '/' is the only directory separator, and search lists are
// split at ':' as well as at ';'; a list that holds neither is split at
// blanks.
#ifndef VEQENT_COMMON_FILENAMES_H
#define VEQENT_COMMON_FILENAMES_H

#include <cstddef>
#include <cstdio>
#include <string>

// Size of every path buffer handed to these routines.
constexpr size_t MaxPath = 1024;

// The parts of a file name as `fparse` answers them: the directory with its
// final '/' (or empty), the name without extension, and the extension from
// the last '.' of the last component, dot included (or empty).  All three
// live in one process-wide buffer that the next call overwrites, so a caller
// that needs them across another call copies them first.
struct fileparts {
    const char *dir;
    const char *name;
    const char *ext;
};

struct fileparts *fparse(const char *s);

// Builds directory, name and extension into dest (MaxPath bytes): a null dir
// or ext keeps the file name's own, an empty one drops it.  A result longer
// than MaxPath - 1 characters ends the program ("file name too long").
char *makename(char *dest, const char *dir, const char *name, const char *ext);

// The name (its extension replaced by ext when one is given) when that file
// can be read; otherwise, for a relative name, the first directory of the list
// below which it can (entries are separated by ';' or ':', or by blanks in a
// list that has neither, and may be written in double quotes to hold
// separators).  A directory is never the file looked for.  A null list counts
// as empty.  Answers dest (MaxPath bytes), or null when nothing was found.
char *pathfind(char *dest, const char *list, const char *name, const char *ext);

// 1 when the two texts are equal without regard to case, else 0.
int smatch(const char *a, const char *b);

// Makes a path canonical in place: "." components dropped, ".." folded into
// the component before it, runs of '/' collapsed, no trailing '/'; an empty
// path becomes "." (so the buffer must hold at least two bytes).
void canonize(char *path);

// Appends the text to dest, in double quotes when it holds a blank (so that a
// search list keeps it as one entry); answers the new length when it quoted,
// else 0.
int quotestrcat(std::string &dest, const char *text);

// Finding files the way a shell finds programs.
//   pathFind: the name itself when it is absolute and exists, else in the
//     current directory, else along PATH; 1 with the path in dest (size
//     bytes), 0 with dest empty.
//   pathOpenHandle: a descriptor opened for reading ("r...") or writing; a
//     name holding '/' is opened as it stands, any other is found with
//     pathFind first; -1 on failure.
//   pathOpen: the program found with findexe, opened as a stream; null on
//     failure.
//   findonpath: the first PATH entry holding the name (an empty entry is the
//     current directory; with PATH unset, the system's default search list);
//     dest, or null with dest empty.
//   findexe: the canonical absolute path of a program; a name without '/' is
//     looked for along PATH only, never in the current directory, so that a
//     file there cannot stand in for a program; null when not found.
int pathFind(const char *name, char *dest, size_t size);
int pathOpenHandle(const char *name, const char *mode);
FILE *pathOpen(const char *name, const char *mode);
char *findonpath(const char *name, char *dest, size_t size);
char *findexe(const char *name, char *dest, size_t size);

// The running program's own location and the install root.
//   relfile: the directory of the running executable (through /proc/self/exe)
//     joined with rel, which begins with "/../" (its first ".." removes the
//     executable's own name), made canonical, '/' kept at the end when rel
//     ends in '/'.  Ends the program when the executable cannot be found
//     ("cannot find location of %s") or the result is too long.
//   veqrootfile: the install root patched into `veqroot`, followed by rel
//     without its leading "/../.."; relfile of the two when unpatched.
//   libpath: the search list named by QPATH or LPATH (its value, or "."),
//     followed, ';'-separated, by the install-relative library directories.
// All three answer new text allocated with salloc.
char *relfile(const char *prog, const char *rel);
char *veqrootfile(const char *prog, const char *rel);
char *libpath(const char *prog, const char *envname);

// An installer may write the install root directly after the 18-character
// marker "%PatchVeqrotHere->"; the text is longer than the marker only then.
constexpr size_t VeqrootSize = 1056;
extern char veqroot[VeqrootSize];

// A new copy of the variable's value (the caller frees it with free), or
// null when it is not set.
char *getenv_var(const char *name);

#endif
