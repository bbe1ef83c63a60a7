/*
 * The keywords: one routine per keyword of common/keywords.def, called by
 * the `keywd` instruction with the number the translator gave it.
 *
 * A routine answers like an operator: 7 with its value in the slot, 1 for
 * failure; a keyword that generates suspends each value through the
 * interpreter with signal 5 and hands back any answer other than 1 at once.
 * A keyword that is a variable answers a trapped variable whose vword points
 * at the keyword's cell, so that dereferencing and assignment (which check
 * the values assigned) handle it.
 */
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/stat.h>
#include <sys/utsname.h>

#include "common/filenames.h"
#include "common/keywords.h"
#include "common/sysinfo.h"
#include "runtime/alloc.h"
#include "runtime/coexpr.h"
#include "runtime/errors.h"
#include "runtime/exit.h"
#include "runtime/hooks.h"
#include "runtime/interp.h"
#include "runtime/ipcpos.h"
#include "runtime/keyword.h"
#include "runtime/lookup.h"
#include "runtime/pstate.h"
#include "runtime/trace.h"
#include "runtime/threads.h"

// Kept as arrays rather than pointers because keyword_version takes each length from sizeof; a
// pointer here would compile and give the wrong length.
static const char VersionText[] = "Veqent Version 13.3.  December 09, 2026";
static const char VersionCommit[] = "c3e91f8";
static const char VersionBranch[] = "master";
static const char RevisionText[] = "1_c3e91f8";

/* ---------------------------------------------------------- helpers */

/* Suspend one value of a generating keyword. */
#define Suspend(result)                                  \
    do {                                                 \
        int sig_ = interp_slot(G_Oper, (result));        \
        if (sig_ != A_Resume)                            \
            return sig_;                                 \
    } while (0)

/* A new string in the string region; false after reporting the pending
   allocation error (the keyword then fails). */
static bool new_string(const char *s, size_t n, dptr result)
{
    char *p = alcstr(s, word(n));
    if (p == nullptr) {
        err_msg(0, nullptr);
        return false;
    }
    MakeStr(p, word(n), result);
    return true;
}

// The bytes are copied into the string region before this returns, so a temporary such as the
// result of zone_text may be passed directly.
static bool new_string(const std::string &s, dptr result)
{
    return new_string(s.data(), s.size(), result);
}

// The descriptor points at the given block itself: nothing is allocated, so the cset keywords
// cannot fail.
static int cset_value(struct b_cset *cs, dptr result)
{
    MakeDesc(D_Cset, reinterpret_cast<union block *>(cs), result);
    return A_Continue;
}

static int int_value(word i, dptr result)
{
    MakeInt(i, result);
    return A_Continue;
}

static int real_value(double r, dptr result)
{
    MakeReal(r, result);
    return A_Continue;
}

// Only the address of the cell is stored, so the cell must outlive the variable. That is why
// callers pass cells of the program or thread state and not locals. The type is or-ed into the
// descriptor word and selects which kind of trapped variable it is.
static int variable(uword type, dptr cell, dptr result)
{
    result->dword = D_Tvar | type;
    result->vword.descptr = cell;
    return A_Continue;
}

/* The window keywords need the window of the last event read. */
static bool have_event_window()
{
    struct progstate *p = curpstate;
    // A null descriptor means that no window is on record. The error is reported here, so a caller
    // that sees false has only to fail.
    if (p->lastEventWin.dword == D_Null) {
        err_msg(140, &p->lastEventWin);
        return false;
    }
    return true;
}

/* The zone text of &clock and &dateline: the offset of local time from
   UTC in whole hours (negative west of Greenwich), and the zone's name. */
static std::string zone_text(const struct tm &tm)
{
    char buf[64];
    // The division drops any part of an hour, toward zero: an offset of 19800 seconds gives 5 and
    // -12600 gives -3. The plus flag prints the sign for zero too, as "UTC+0". A missing zone name
    // leaves the text ending in a space.
    std::snprintf(buf, sizeof buf, "UTC%+ld %s", long(tm.tm_gmtoff / 3600), tm.tm_zone ? tm.tm_zone : "");
    return buf;
}

static bool local_now(struct tm *tm)
{
    time_t t = std::time(nullptr);
    // localtime_r fills the caller's structure, where localtime would share one static buffer
    // between threads.
    return localtime_r(&t, tm) != nullptr;
}

/* --------------------------------------------------------- constants */

static int keyword_ascii(dptr r) { return cset_value(&k_ascii, r); }
static int keyword_cset(dptr r) { return cset_value(&k_cset, r); }
static int keyword_digits(dptr r) { return cset_value(&k_digits, r); }
static int keyword_lcase(dptr r) { return cset_value(&k_lcase, r); }
static int keyword_letters(dptr r) { return cset_value(&k_letters, r); }
static int keyword_ucase(dptr r) { return cset_value(&k_ucase, r); }

static int keyword_e(dptr r) { return real_value(2.718281828459045, r); }
static int keyword_phi(dptr r) { return real_value(1.618033988749895, r); }
static int keyword_pi(dptr r) { return real_value(3.141592653589793, r); }

static int keyword_lpress(dptr r) { return int_value(-1, r); }
static int keyword_mpress(dptr r) { return int_value(-2, r); }
static int keyword_rpress(dptr r) { return int_value(-3, r); }
static int keyword_lrelease(dptr r) { return int_value(-4, r); }
static int keyword_mrelease(dptr r) { return int_value(-5, r); }
static int keyword_rrelease(dptr r) { return int_value(-6, r); }
static int keyword_ldrag(dptr r) { return int_value(-7, r); }
static int keyword_mdrag(dptr r) { return int_value(-8, r); }
static int keyword_rdrag(dptr r) { return int_value(-9, r); }
static int keyword_resize(dptr r) { return int_value(-10, r); }

static int keyword_null(dptr r)
{
    *r = nulldesc;
    return A_Continue;
}

// Fails without touching the slot.
static int keyword_fail(dptr)
{
    return A_Resume;
}

/* ---------------------------------------------- the running program */

static int keyword_current(dptr r)
{
    *r = get_curtstate()->k_current;
    return A_Continue;
}

static int keyword_main(dptr r)
{
    *r = curpstate->k_main;
    return A_Continue;
}

static int keyword_source(dptr r)
{
    struct b_coexpr *a = top_activator(get_curtstate()->c);
    MakeDesc(D_Coexpr, reinterpret_cast<union block *>(a), r);
    return A_Continue;
}

static int keyword_level(dptr r) { return int_value(get_curtstate()->k_level, r); }

static int keyword_errout(dptr r)
{
    // The file block lies inside the program state, so nothing is allocated. The answer is a plain
    // file value and not a trapped variable, so unlike &trace it offers no cell to assign to.
    // &input and &output work the same way.
    MakeDesc(D_File, reinterpret_cast<union block *>(&curpstate->K_errout), r);
    return A_Continue;
}

static int keyword_input(dptr r)
{
    MakeDesc(D_File, reinterpret_cast<union block *>(&curpstate->K_input), r);
    return A_Continue;
}

static int keyword_output(dptr r)
{
    MakeDesc(D_File, reinterpret_cast<union block *>(&curpstate->K_output), r);
    return A_Continue;
}

static int keyword_file(dptr r)
{
    const char *s = ipc_file_name(get_curtstate()->c->ipc);
    // An address outside the program's code is answered with "?", which is turned into failure
    // here so that the placeholder never reaches the program as a file name.
    if (std::strcmp(s, "?") == 0)
        return A_Resume;
    // The name already lies in the program's string space, so the descriptor points there and no
    // copy is made.
    MakeStr(const_cast<char *>(s), word(std::strlen(s)), r);
    return A_Continue;
}

// Unlike &file, this does not fail for an address without a position: the lookup answers 0, and so
// do &line and &column.
static int keyword_line(dptr r) { return int_value(ipc_line(get_curtstate()->c->ipc), r); }
static int keyword_column(dptr r) { return int_value(ipc_column(get_curtstate()->c->ipc), r); }

/* ------------------------------------------------------- variables */

static int keyword_dump(dptr r) { return variable(T_Kywdint, &k_dump, r); }
// The owner of the cell decides how far an assignment reaches. Cells taken from get_curtstate()
// belong to the running thread, so threads keep their own &random, &subject and &pos; those taken
// from curpstate belong to the running program.
static int keyword_errno(dptr r) { return variable(T_Kywdint, &get_curtstate()->k_errno, r); }
static int keyword_error(dptr r) { return variable(T_Kywdint, &curpstate->k_error, r); }
static int keyword_random(dptr r) { return variable(T_Kywdint, &get_curtstate()->k_random, r); }
static int keyword_trace(dptr r) { return variable(T_Kywdint, &curpstate->k_trace, r); }
static int keyword_pos(dptr r) { return variable(T_Kywdpos, &get_curtstate()->k_pos, r); }
static int keyword_subject(dptr r) { return variable(T_Kywdsubj, &get_curtstate()->k_subject, r); }
static int keyword_progname(dptr r) { return variable(T_Kywdstr, &curpstate->k_progname, r); }
static int keyword_window(dptr r) { return variable(T_Kywdwin, &curpstate->k_window, r); }
static int keyword_eventcode(dptr r) { return variable(T_Kywdevent, &curpstate->eventcode, r); }
static int keyword_eventsource(dptr r) { return variable(T_Kywdevent, &curpstate->eventsource, r); }
static int keyword_eventvalue(dptr r) { return variable(T_Kywdevent, &curpstate->eventval, r); }

/* --------------------------------------------------- error keywords */

static int keyword_errornumber(dptr r)
{
    struct threadstate *ts = get_curtstate();
    // Zero stands for no error on record, so the keyword fails rather than answer 0.
    if (ts->k_errornumber == 0)
        return A_Resume;
    return int_value(ts->k_errornumber, r);
}

static int keyword_errortext(dptr r)
{
    struct threadstate *ts = get_curtstate();
    // The descriptor type is tested before IntVal reads the cell. Either source is enough: with an
    // error number of 0 and an &errno of 2 the text is still answered. With neither set, or with a
    // text that is not a string, the answer is null; this keyword does not fail, though
    // &errornumber does.
    bool errno_set = ts->k_errno.dword == D_Integer && IntVal(ts->k_errno) != 0;
    if ((ts->k_errornumber != 0 || errno_set) && Qual(ts->k_errortext))
        *r = ts->k_errortext;
    else
        *r = nulldesc;
    return A_Continue;
}

static int keyword_errorvalue(dptr r)
{
    struct threadstate *ts = get_curtstate();
    // The flag decides, not the value itself, so an error value that happens to be null is still
    // answered.
    if (!ts->have_errval)
        return A_Resume;
    *r = ts->k_errorvalue;
    return A_Continue;
}

/* ------------------------------------------------------------ time */

static int keyword_clock(dptr r)
{
    struct tm tm;
    if (!local_now(&tm))
        return A_Resume;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    // The length 8 is exact for hh:mm:ss, since each field prints as two digits, a leap second of
    // 60 included.
    if (!new_string(buf, 8, r))
        return A_Resume;
    Suspend(r);
    // Built only if the keyword is resumed, but from the same tm as the time, so both values
    // describe one moment however long the suspension lasted.
    if (!new_string(zone_text(tm), r))
        return A_Resume;
    return A_Continue;
}

static int keyword_date(dptr r)
{
    struct tm tm;
    if (!local_now(&tm))
        return A_Resume;
    char buf[32];
    // tm_year counts from 1900 and tm_mon from 0, so the values 126, 0 and 9 give "2026/01/09".
    int n = std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return new_string(buf, size_t(n), r) ? A_Continue : A_Resume;
}

static int keyword_dateline(dptr r)
{
    // Indexed directly by tm_wday (0 is Sunday) and, for the months below, by tm_mon (0 is
    // January), so the order of both tables must not change.
    static const char *const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                                       "Saturday"};
    static const char *const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    struct tm tm;
    if (!local_now(&tm))
        return A_Resume;
    // Turns the 24-hour clock into a 12-hour one: 0 becomes 12 am, 12 stays 12 but is pm, and 13
    // becomes 1 pm. The am or pm is chosen from tm_hour, not from the reduced hour.
    int hour = tm.tm_hour % 12;
    if (hour == 0)
        hour = 12;
    char buf[96];
    // snprintf answers the length the whole text needs, even when it cuts it short, and n is then
    // used as the string length. The buffer must therefore stay larger than the longest date line.
    int n = std::snprintf(buf, sizeof buf, "%s, %s %d, %d  %d:%02d %s", days[tm.tm_wday], months[tm.tm_mon],
                          tm.tm_mday, tm.tm_year + 1900, hour, tm.tm_min, tm.tm_hour < 12 ? "am" : "pm");
    if (!new_string(buf, size_t(n), r))
        return A_Resume;
    Suspend(r);
    if (!new_string(zone_text(tm), r))
        return A_Resume;
    return A_Continue;
}

static int keyword_now(dptr r) { return int_value(word(std::time(nullptr)), r); }

// Measured from the start_time of the running program, so programs loaded at different moments
// each count from their own start.
static int keyword_time(dptr r) { return int_value(word(elapsed_millis()) - curpstate->start_time, r); }

/* ------------------------------------------------ the installation */

static int keyword_host(dptr r)
{
    char buf[FeatureTextMax];
    host_string(buf);
    return new_string(buf, std::strlen(buf), r) ? A_Continue : A_Resume;
}

static int keyword_version(dptr r)
{
    // Subtracting one leaves out the terminating NUL. The descriptor points at the constant text,
    // so no string space is used. The last of the three values is returned with A_Continue instead
    // of being suspended, which ends the sequence without a final failure.
    MakeStr(const_cast<char *>(VersionText), sizeof VersionText - 1, r);
    Suspend(r);
    MakeStr(const_cast<char *>(VersionCommit), sizeof VersionCommit - 1, r);
    Suspend(r);
    MakeStr(const_cast<char *>(VersionBranch), sizeof VersionBranch - 1, r);
    return A_Continue;
}

/* Where the virtual machine's binaries are: the directory of a veqentx
   beside the running program, when there is one. */
static std::string binaries_directory()
{
    char *path = relfile(prog_name != nullptr ? prog_name : "veqentx", "/../veqentx");
    // Copied and freed at once, so that the returns below have nothing left to release.
    std::string p = path;
    std::free(path);
    struct stat st;
    // The empty string tells keyword_features to leave its line out.
    if (stat(p.c_str(), &st) != 0)
        return "";
    // Cuts off the file name but keeps the slash: "/opt/v/bin/veqentx" becomes "/opt/v/bin/".
    return p.substr(0, p.size() - std::strlen("veqentx"));
}

static int keyword_features(dptr r)
{
    struct utsname u;
    std::string sysname = uname(&u) == 0 ? u.sysname : "Linux";
    std::string machine = uname(&u) == 0 ? u.machine : "";
    /* The lines that name the platform name this one; the lines that name
       capabilities stay as they are.  The console build has no console
       window. */
    const std::string console = vq_hooks.console_build() ? "console window" : "";
    // The order here is the order in which the values are generated. An empty entry, such as
    // console or a machine name that uname could not supply, stands for a feature to be skipped.
    const std::string lines[] = {
        "UNIX", "POSIX", "DBM", "ASCII", "co-expressions", "native coswitch", "concurrent threads", console,
        "dynamic loading", "environment variables", "event monitoring", "external functions",
        "keyboard functions", "large integers", "multiple programs", "pattern type", "pseudo terminals",
        "system function", "messaging", "graphics", "3D graphics", sysname, machine, "libz file compression",
        "JPEG images", "PNG images", "SQL via ODBC"};
    for (const std::string &l : lines) {
        if (l.empty())
            continue;
        if (!new_string(l, r))
            return A_Resume;
        Suspend(r);
    }
    // One buffer serves the remaining lines in turn. It may be overwritten because new_string has
    // already copied the previous text.
    char buf[FeatureTextMax];
    get_CCompiler(buf);
    if (!new_string(buf, std::strlen(buf), r))
        return A_Resume;
    Suspend(r);
    // A size of 0 is taken as unknown and produces no line.
    if (uword mem = total_physical_memory()) {
        std::snprintf(buf, sizeof buf, "Physical memory: %llu bytes", static_cast<unsigned long long>(mem));
        if (!new_string(buf, std::strlen(buf), r))
            return A_Resume;
        Suspend(r);
    }
    std::snprintf(buf, sizeof buf, "Revision %s", RevisionText);
    if (!new_string(buf, std::strlen(buf), r))
        return A_Resume;
    Suspend(r);
    get_arch(buf);
    if (!new_string(buf, std::strlen(buf), r))
        return A_Resume;
    Suspend(r);
    if (vm_nprocessors > 0) {
        std::snprintf(buf, sizeof buf, "CPU cores %ld", long(vm_nprocessors));
        if (!new_string(buf, std::strlen(buf), r))
            return A_Resume;
        Suspend(r);
    }
    std::string bin = binaries_directory();
    if (!bin.empty()) {
        if (!new_string("Binaries at " + bin, r))
            return A_Resume;
        Suspend(r);
    }
    constexpr size_t Marker = 18;
    // The text shown begins 18 characters into veqroot. With 18 or fewer there is nothing to show
    // and the line is left out; with 30, the last 12 follow "Libraries at ".
    if (std::strlen(veqroot) > Marker) {
        if (!new_string(std::string("Libraries at ") + (veqroot + Marker), r))
            return A_Resume;
        Suspend(r);
    }
    // Several of the last lines are optional, so each line is suspended and the sequence ends in
    // failure here, rather than returning a last value with A_Continue.
    return A_Resume;
}

/* --------------------------------------------------------- storage */

/*
 * The thread states of a program, with the totals of its ended threads:
 * what &allocated counts.  The list of thread states changes when threads
 * start and end, so it is walked under its mutex once threads run.
 */
void allocation_totals(struct progstate *p, word *strings, word *blocks)
{
    mutex_lock(MtxThreadList);
    // Read under the same lock as the walk, so that the totals of ended threads and the list of
    // live ones belong to the same moment.
    word s = p->stringtotal, b = p->blocktotal;
    for (struct threadstate *ts = p->tstate; ts != nullptr; ts = ts->next) {
        s += ts->stringtotal;
        b += ts->blocktotal;
    }
    mutex_unlock(MtxThreadList);
    *strings = s;
    *blocks = b;
}

static int keyword_allocated(dptr r)
{
    word s, b;
    // Taken once, before the first suspension, so the values stay consistent even if the program
    // allocates between them. With 300 bytes of strings and 500 of blocks they are 800, 0, 300 and
    // 500.
    allocation_totals(curpstate, &s, &b);
    MakeInt(s + b, r);
    Suspend(r);
    MakeInt(0, r);
    Suspend(r);
    MakeInt(s, r);
    Suspend(r);
    MakeInt(b, r);
    return A_Continue;
}

static int keyword_collections(dptr r)
{
    struct progstate *p = curpstate;
    // Copied first, so a collection during a suspension cannot make the later counts disagree with
    // the total already handed out. The loop suspends three of them and the fourth is returned.
    word counts[4] = {p->colltot, p->collstat, p->collstr, p->collblk};
    for (int i = 0; i < 3; i++) {
        MakeInt(counts[i], r);
        Suspend(r);
    }
    MakeInt(counts[3], r);
    return A_Continue;
}

word region_sum(struct region *rp, bool used, int mutex)
{
    // rp may stand anywhere in the list. The first loop takes rp and all before it, the second
    // starts at rp->next, so rp is counted once. For sizes 10, 20 and 30 with rp on the second,
    // the loops add 20 + 10 and then 30, giving 60. A null rp skips both loops.
    word sum = 0;
    mutex_lock(mutex);
    for (struct region *q = rp; q != nullptr; q = q->prev)
        sum += used ? q->free - q->base : q->end - q->base;
    for (struct region *q = rp ? rp->next : nullptr; q != nullptr; q = q->next)
        sum += used ? q->free - q->base : q->end - q->base;
    mutex_unlock(mutex);
    return sum;
}

/* Both figures are taken before the first suspension: the regions may
   change while the keyword is suspended. */
static int region_keyword(dptr r, bool used)
{
    struct threadstate *ts = get_curtstate();
    // Each call takes and releases its own mutex, so the two locks are never nested here and
    // neither is held while the keyword is suspended.
    word strings = region_sum(ts->stringregion, used, MtxStringRegions);
    word blocks = region_sum(ts->blockregion, used, MtxBlockRegions);
    MakeInt(0, r);
    Suspend(r);
    MakeInt(strings, r);
    Suspend(r);
    MakeInt(blocks, r);
    return A_Continue;
}

static int keyword_regions(dptr r) { return region_keyword(r, false); }
static int keyword_storage(dptr r) { return region_keyword(r, true); }

/* ------------------------------------------------------- windows */

static int keyword_col(dptr r) { return have_event_window() ? variable(T_Kywdint, &curpstate->k_col, r) : A_Resume; }
// The window test comes first; when it fails the error has already been reported, and A_Resume
// only makes the keyword fail.
static int keyword_row(dptr r) { return have_event_window() ? variable(T_Kywdint, &curpstate->k_row, r) : A_Resume; }
static int keyword_x(dptr r) { return have_event_window() ? variable(T_Kywdint, &curpstate->k_x, r) : A_Resume; }
static int keyword_y(dptr r) { return have_event_window() ? variable(T_Kywdint, &curpstate->k_y, r) : A_Resume; }
static int keyword_interval(dptr r)
{
    return have_event_window() ? variable(T_Kywdint, &curpstate->k_interval, r) : A_Resume;
}

static int modifier(word flag, dptr r)
{
    // The window is tested before the flag, so a missing window is reported as an error even when
    // the flag is 0. With a window, a 0 flag is an ordinary failure. Success carries only null:
    // the program learns the state from whether the keyword succeeds.
    if (!have_event_window() || flag == 0)
        return A_Resume;
    *r = nulldesc;
    return A_Continue;
}

static int keyword_control(dptr r) { return modifier(curpstate->xmod_control, r); }
static int keyword_shift(dptr r) { return modifier(curpstate->xmod_shift, r); }
static int keyword_meta(dptr r) { return modifier(curpstate->xmod_meta, r); }

static int keyword_pick(dptr r)
{
    if (!have_event_window())
        return A_Resume;
    dptr pick = &curpstate->k_pick;
    // Anything but a list means there is nothing to generate, and the keyword fails without an
    // error.
    if (pick->dword != D_List)
        return A_Resume;
    struct b_list *lp = &BlkLoc(*pick)->list;
    // The blocks form a ring through the list header, whose title is not T_Lelem, and that ends
    // the walk. Slots within a block wrap round: with first 6 and 8 slots, three elements are read
    // from slots 6, 7 and 0.
    for (union block *b = lp->listhead; b != nullptr && b->title == T_Lelem; b = b->lelem.listnext)
        for (word j = 0; j < b->lelem.nused; j++) {
            *r = b->lelem.lslots[(b->lelem.first + j) % b->lelem.nslots];
            Suspend(r);
        }
    return A_Resume;
}

/* ------------------------------------------------------- the table */

static int err_keyword(dptr)
{
    return err();
}

// Indexed by keyword number. Slot 0 belongs to no keyword and holds err_keyword. The others are
// filled in the order of keywords.def, and the number in each entry is ignored here, so the
// entries must stand in numeric order from 1. An entry without a keyword_ routine of the same name
// does not compile.
oper_fn keyword_functions[NKeywordSlots] = {
    err_keyword,
#define KEYWORD(name, number) keyword_##name,
#include "common/keywords.def"
};
// Compares counts only; the order of the entries has to be kept right in keywords.def itself.
static_assert(NKEYWORDS + 1 == NKeywordSlots, "one routine per keyword, numbered as the translator numbers them");
