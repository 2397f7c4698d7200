#pragma once

#include <QString>

#include <memory>

class QLockFile;

// The database file of a storage directory and the lock file beside it, which keeps a second server process
// (and a second conversion) away from the same database.
class DatabaseLock
{
public:
    // The absolute path of "zuredu_dovado_database_v9.db" in the storage directory.
    static QString databaseFilePath(const QString &storageDir);
    static QString lockFilePath(const QString &databaseFilePath);

    // Takes the lock without waiting. A lock file left by a process that no longer runs is stale whatever its
    // age and is removed first, as is one that names no process when nothing holds it open under its lock and it
    // is older than a holder takes to write it. Null when another running process holds the lock or the lock file
    // cannot be made; failureText then says which it is and what to do: the process that holds the lock (its
    // id), a full disk, or the folder the server may not write. heldByAnother tells the first case from the others.
    static std::unique_ptr<QLockFile> tryLock(const QString &databaseFilePath, QString *failureText = nullptr,
                                              bool *heldByAnother = nullptr);
};
