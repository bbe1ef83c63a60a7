/*
 * The least behaviour of the thread machinery, the mutex pools and
 * monitoring that is right while those subsystems are not built
 * (see interim.h): no program code runs, no second thread exists and no
 * program is monitored.  Each routine here gives way to its subsystem's
 * real one, under the same name.
 */
#include <atomic>
#include <cstring>
#include <ctime>
#include <sys/random.h>
#include <unistd.h>
#include "runtime/alloc.h"
#include "runtime/convert.h"
#include "runtime/interim.h"
#include "runtime/lookup.h"

/* The co-expression semaphore is real already: &main needs one. */
void make_sem(struct b_coexpr *ce) {
    sem_init(&ce->sema, 0, 0);
    ce->semp = &ce->sema;
}

/*
 * Random bytes from the system; without them a number made from the local
 * date and time (the digits of the hour, minute and second swapped so that
 * consecutive seconds differ widely), the process id and the process clock.
 * The counter keeps clock seeds taken in the same moment apart.
 */
word initial_random_seed() {
    uint64_t v;
    if (getrandom(&v, sizeof v, GRND_NONBLOCK) == ssize_t(sizeof v)) return word(v & 0x7fffffff);
    static std::atomic<word> counter{0};
    word k = counter.fetch_add(1) + 1;
    time_t now = time(nullptr);
    struct tm lt;
    if (!localtime_r(&now, &lt)) return 0;
    auto swap_digits = [](word n) { return n / 10 + 10 * (n % 10); };
    word date = (word(lt.tm_year + 1900) * 100 + lt.tm_mon) * 100 + lt.tm_mday;
    word millis = word(clock()) * 1000 / CLOCKS_PER_SEC;
    return date + swap_digits(lt.tm_hour) + 10 * (swap_digits(lt.tm_min) + swap_digits(lt.tm_sec)) +
           getpid() + millis + 1009 * k;
}

/* ---------------------------------------------------------------- events */

bool event_wanted(int code) {
    struct progstate *p = curpstate;
    if (p->eventmask.dword != D_Cset || !p->monitor) return false;
    return Testb(unsigned(code) & 255, BlkLoc(p->eventmask)->cset.bits);
}

void report_event(int code, dptr value) {
    if (!event_wanted(code)) return;
    struct progstate *p = curpstate;
    p->monitor->eventval = *value;
    if (p->valuemask.dword != D_Table || in_value_mask(p, code, value) == -7) notify_monitor(code);
}

void report_event_int(int code, word value) {
    if (!event_wanted(code)) return;
    descrip d;
    MakeInt(value, &d);
    report_event(code, &d);
}

/*
 * The part of the report that needs no transfer of control: the count and
 * the monitor's &eventcode.  Handing control to the monitor needs loaded
 * programs, which cannot exist yet, so no monitor can be waiting.
 */
int notify_monitor(int code) {
    struct progstate *p = curpstate;
    p->eventcount.vword.integr++;
    MakeStr(allchars + (code & 255), 1, &p->monitor->eventcode);
    return 0;
}
