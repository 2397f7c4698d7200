#pragma once

#include <QString>

class DataLayerException;

// The process-wide answer to a damaged database file. When SQLite reports a file damaged (SQLITE_CORRUPT) or no
// database at all (SQLITE_NOTADB), the kit calls the installed handler on the thread that met it, before the
// failure is thrown as every other one is. A caller further up may catch that exception and go on, and the writes
// of the open transaction would then be committed over the damage: a program that must write nothing more to such
// a file installs a handler that ends the process. Without a handler the failure is only thrown.
class SQLiteDamageHook
{
public:
    // databaseFilePath: the file as the connection was opened on it; failure: what is about to be thrown.
    using Handler = void (*)(const QString &databaseFilePath, const DataLayerException &failure);

    // Replaces the handler; nullptr removes it. Installed at start-up, before any connection is in use.
    static void install(Handler handler);

    // Calls the handler when the failure's result code says the file is damaged.
    static void reportIfDamaged(const QString &databaseFilePath, const DataLayerException &failure);
};
