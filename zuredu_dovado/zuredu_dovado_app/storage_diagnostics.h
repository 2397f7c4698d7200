#pragma once

#include <QString>

class DataLayerException;

// What went wrong with the storage folder or the database file, in words a person can act on. The causes are
// taken from the system (errno, the file system's mount flags, owners and permission bits) and from SQLite's
// result code, never guessed from an error text.
class StorageDiagnostics
{
public:
    // The folder that advice names, and the option that chooses another one.
    struct Folder {
        QString name;
        QString option;
    };
    static Folder storageFolder() { return {QStringLiteral("storage folder"), QStringLiteral("--storage-dir")}; }

    // Creates the folder with its missing parents. On failure reason names the part that could not be made, the
    // system's reason and what to do ("Permission denied on \"/var/lib/x\": \"/var/lib\" belongs to ...").
    static bool makePath(const QString &path, QString *reason, const Folder &folder = storageFolder());

    // Why the server may not write the file or folder at path, and what to do about it: its file system is mounted
    // read-only, it belongs to another user, or its permission bits keep its owner from writing. error is the
    // errno of the refused write; 0 when the refusal came without one, and the system is then asked about the path.
    // Empty when the cause is none of these.
    static QString explainWriteRefusal(const QString &path, int error, const Folder &folder = storageFolder());

    // Why the database file could not be used and what to do about it; empty when the failure is none of the
    // kinds a person can mend (a file that is no database or a damaged one, a file the server may not open).
    static QString explainDatabaseFailure(const DataLayerException &exception, const QString &databaseFilePath);

    // The name of a network file system by its type number (statfs's f_type), empty for any other. The database's
    // write-ahead log shares memory between its connections through a file beside it, which these do not support.
    static QString networkFileSystemName(long fileSystemType);
    // Why the database may not be kept in the folder, and what to do: it lies on a network file system. Empty for
    // a folder on a local one, and when the system does not say.
    static QString explainNetworkFileSystem(const QString &folder);

    // The line of a database file found damaged: the server stops, leaves the file as it is, and the person puts
    // back a copy.
    static QString damagedDatabaseText(const QString &databaseFilePath);
};
