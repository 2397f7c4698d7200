#pragma once

#include <cstddef>

// Files that only their owner may read: the log files and crash reports hold whatever the program logged.
class OwnerOnlyFile
{
public:
    // Creates path, which must not exist yet, write-only with mode 0600; the descriptor, or -1 with errno set.
    static int createNew(const char *path);
    // Writes all bytes, going on after short writes and interruptions; false on an error.
    static bool writeAll(int fd, const char *data, std::size_t size);
};
