/*
 * Tells whether a tracer is attached to the process and writes lines to standard error. The logger
 * asks for each console line, so isDebuggerAttached reads /proc/self/status only when the clock
 * shows a new second and otherwise answers from an atomic shared by all threads.
 */
#include "debugger_output_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// No clock reading equals -1, so the first call reads the status file.
std::atomic<long long> g_checkedAtSecond {-1};
std::atomic<bool> g_attached {false};

long long coarseSecondsNow()
{
    timespec now {};
    // The monotonic clock ignores changes of the system time, and its coarse form is cheap enough
    // to ask per line.
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return now.tv_sec;
}

bool readTracerAttached()
{
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char status[4096];
    long length = 0;
    // One read may return only part of the file, so reading goes on until its end or a full
    // buffer.
    while (length < long(sizeof status)) {
        const ssize_t n = ::read(fd, status + length, sizeof status - size_t(length));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        length += n;
    }
    ::close(fd);
    return DebuggerOutput::tracerPidFromStatus(status, length) != 0;
}

} // namespace

long DebuggerOutput::tracerPidFromStatus(const char *status, long length)
{
    static constexpr char key[] = "TracerPid:";
    const long keyLength = long(sizeof key) - 1;
    for (long i = 0; i + keyLength <= length; ++i) {
        // The key counts only at the start of a line, not where another field's value contains it.
        if ((i == 0 || status[i - 1] == '\n') && std::memcmp(status + i, key, size_t(keyLength)) == 0) {
            long pid = 0;
            // Skips whatever is not a digit: "TracerPid:", a tab and "1234" give 1234, and a "0"
            // there means no tracer.
            for (long j = i + keyLength; j < length && status[j] != '\n'; ++j) {
                if (status[j] >= '0' && status[j] <= '9')
                    pid = pid * 10 + (status[j] - '0');
            }
            return pid;
        }
    }
    return 0;
}

bool DebuggerOutput::isDebuggerAttached()
{
    const long long second = coarseSecondsNow();
    if (g_checkedAtSecond.load(std::memory_order_relaxed) != second) {
        g_attached.store(readTracerAttached(), std::memory_order_relaxed);
        g_checkedAtSecond.store(second, std::memory_order_relaxed);
    }
    return g_attached.load(std::memory_order_relaxed);
}

void DebuggerOutput::write(const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}
