/*
 * The status bits of a file block (value.h's b_file): what kind of file it
 * is and what it is open for.  Every file operation dispatches on them, and
 * `close` sets the status to 0, so a closed file fails every test.
 */
#ifndef VEQENT_RUNTIME_FILESTAT_H
#define VEQENT_RUNTIME_FILESTAT_H

#include "runtime/value.h"

constexpr word Fs_Read = 1;             /* open for reading */
constexpr word Fs_Write = 2;            /* open for writing */
constexpr word Fs_Create = 4;
constexpr word Fs_Append = 8;
constexpr word Fs_Pipe = 16;            /* a command pipe */
constexpr word Fs_Unlocked = 32;        /* dbm without file locking */
constexpr word Fs_Window = 256;
constexpr word Fs_Untrans = 512;        /* binary: no line-end translation */
constexpr word Fs_Directory = 1024;
constexpr word Fs_Dbm = 2048;
constexpr word Fs_Socket = 4096;
constexpr word Fs_Buff = 8192;          /* buffered reading was used */
constexpr word Fs_Unbuf = 16384;        /* unbuffered reading was used */
constexpr word Fs_Listen = 32768;
constexpr word Fs_PipeEnd = 65536;      /* an end of a pipe() pair */
constexpr word Fs_ODBC = 131072;
constexpr word Fs_Messaging = 262144;
constexpr word Fs_Window3D = 1048576;
constexpr word Fs_Compress = 2097152;   /* a gzip stream */
constexpr word Fs_ProcPipe = 8388608;   /* a child process with two pipes */

#endif
