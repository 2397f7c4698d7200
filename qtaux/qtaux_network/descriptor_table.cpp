/*
 * Reads and raises the process's RLIMIT_NOFILE through getrlimit and setrlimit, and counts open
 * descriptors by listing /proc/self/fd. It keeps no state: each call asks the system afresh.
 */
#include "descriptor_table.h"

#include <cerrno>
#include <climits>
#include <cstring>

#include <dirent.h>
#include <sys/resource.h>

namespace {

int clampedLimit(rlim_t value)
{
    // The comparison is made in rlim_t, before narrowing, so a limit of 5,000,000,000 becomes
    // INT_MAX instead of wrapping.
    if (value == RLIM_INFINITY || value > rlim_t(INT_MAX))
        return INT_MAX;
    return int(value);
}

} // namespace

int DescriptorTable::softLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    return clampedLimit(limit.rlim_cur);
}

int DescriptorTable::hardLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return -1;
    return clampedLimit(limit.rlim_max);
}

int DescriptorTable::raiseSoftLimitToHard(QString *error)
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        if (error != nullptr)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    if (limit.rlim_cur == limit.rlim_max)
        return clampedLimit(limit.rlim_cur);
    // Kept because the next line overwrites it: with soft 1,024 and hard 4,096 the result is 4,096
    // on success and 1,024 when setrlimit refuses.
    const rlim_t before = limit.rlim_cur;
    limit.rlim_cur = limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) {
        if (error != nullptr)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return clampedLimit(before);
    }
    return clampedLimit(limit.rlim_cur);
}

int DescriptorTable::openCount()
{
    DIR *directory = opendir("/proc/self/fd");
    if (directory == nullptr) {
        // Reading the directory takes a descriptor itself: without one free, the table is full.
        if (errno == EMFILE || errno == ENFILE)
            return softLimit();
        return -1;
    }
    // The directory's own descriptor is one of the entries, and so are "." and "..": none of them stays open.
    int count = 0;
    while (const dirent *entry = readdir(directory)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    closedir(directory);
    // With descriptors 0, 1 and 2 open, the listing also shows the one opendir took: four entries
    // counted, three returned.
    return count > 0 ? count - 1 : 0;
}
