// A disk whose every sync takes its time: preloaded into the server (LD_PRELOAD), fsync and fdatasync sleep
// TESMAR_SLOW_SYNC_MSEC milliseconds (10 unless set) before they do their work, as a slow or a network-backed disk
// would. For the load tools only.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>

static long syncDelayNs(void)
{
    static long delay = -1;
    if (delay < 0) {
        const char *text = getenv("TESMAR_SLOW_SYNC_MSEC");
        delay = (text != NULL ? atol(text) : 10) * 1000000L;
    }
    return delay;
}

static void waitForTheDisk(void)
{
    const long delay = syncDelayNs();
    struct timespec pause = {delay / 1000000000L, delay % 1000000000L};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

int fsync(int fd)
{
    static int (*real)(int) = NULL;
    if (real == NULL)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    waitForTheDisk();
    return real(fd);
}

int fdatasync(int fd)
{
    static int (*real)(int) = NULL;
    if (real == NULL)
        real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    waitForTheDisk();
    return real(fd);
}
