// The wall clock of a server program that a test moves, loaded into the program with LD_PRELOAD. The calls that read
// the wall clock (clock_gettime of the real-time clocks, gettimeofday, time) add the offset in seconds written in the
// file named by TESMAR_WALL_CLOCK_OFFSET_FILE, read again at every call; the monotonic clocks stay true, as they do
// when an administrator or a time service steps the system's clock.
//
// Only system calls are used: the address sanitizer's allocator reads the monotonic clock while it holds its locks,
// and a stand-in that allocates on its first call (as libfaketime does, to look its symbols up) deadlocks there.
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static long long offsetSeconds(void)
{
    const char *path = getenv("TESMAR_WALL_CLOCK_OFFSET_FILE");
    if (!path)
        return 0;
    const long fd = syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[32];
    const long size = syscall(SYS_read, fd, text, sizeof text - 1);
    syscall(SYS_close, fd);
    long long seconds = 0;
    int sign = 1;
    for (long i = 0; i < size; ++i) {
        if (i == 0 && text[i] == '-')
            sign = -1;
        else if (text[i] >= '0' && text[i] <= '9')
            seconds = seconds * 10 + (text[i] - '0');
        else
            break;
    }
    return sign * seconds;
}

int clock_gettime(clockid_t clock, struct timespec *now)
{
    const long result = syscall(SYS_clock_gettime, clock, now);
    if (result == 0 && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE))
        now->tv_sec += offsetSeconds();
    return (int)result;
}

int gettimeofday(struct timeval *now, void *zone)
{
    (void)zone;
    struct timespec precise;
    const int result = clock_gettime(CLOCK_REALTIME, &precise);
    if (result == 0) {
        now->tv_sec = precise.tv_sec;
        now->tv_usec = precise.tv_nsec / 1000;
    }
    return result;
}

time_t time(time_t *now)
{
    struct timespec precise;
    if (clock_gettime(CLOCK_REALTIME, &precise) != 0)
        return (time_t)-1;
    if (now)
        *now = precise.tv_sec;
    return precise.tv_sec;
}
