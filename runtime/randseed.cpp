/*
 * The start seed of &random of each thread: unpredictable where the
 * system gives random bytes, and different for threads started together.
 */
#include <atomic>
#include <ctime>
#include <sys/random.h>
#include <unistd.h>
#include "runtime/pstate.h"

/*
 * Random bytes from the system; without them a number made from the local
 * date and time (the digits of the hour, minute and second swapped so that
 * consecutive seconds differ widely), the process id and the process clock.
 * The counter keeps clock seeds taken in the same moment apart.
 */
word initial_random_seed()
{
    uint64_t v;
    if (getrandom(&v, sizeof v, GRND_NONBLOCK) == ssize_t(sizeof v))
        return word(v & 0x7fffffff);
    static std::atomic<word> counter{0};
    word k = counter.fetch_add(1) + 1;
    time_t now = time(nullptr);
    struct tm lt;
    if (!localtime_r(&now, &lt))
        return 0;
    auto swap_digits = [](word n) { return n / 10 + 10 * (n % 10); };
    word date = (word(lt.tm_year + 1900) * 100 + lt.tm_mon) * 100 + lt.tm_mday;
    word millis = word(clock()) * 1000 / CLOCKS_PER_SEC;
    return date + swap_digits(lt.tm_hour) + 10 * (swap_digits(lt.tm_min) + swap_digits(lt.tm_sec)) + getpid() + millis +
           1009 * k;
}
