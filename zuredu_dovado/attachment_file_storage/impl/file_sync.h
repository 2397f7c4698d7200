#pragma once

#include <QString>

class QFileDevice;

namespace attachment_file_storage_impl {

// What makes a written file survive a power cut: its data and its size on the disk (fsync), and, once it has its
// name, the entry in its folder. Each is a wait on the disk: thread-pool work, or the main thread only for a
// folder. False with *error set to the system's reason when the disk refused.
class FileSync
{
public:
    // *diskFull (when given) is set when the disk had no room for what was still to be written.
    static bool syncFile(QFileDevice &file, QString *error, bool *diskFull = nullptr);
    static bool syncFile(const QString &path, QString *error, bool *diskFull = nullptr);
    static bool syncDirectory(const QString &path, QString *error, bool *diskFull = nullptr);
};

} // namespace attachment_file_storage_impl
