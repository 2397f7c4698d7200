/*
 * Calls the damage hook first, because nothing placed after the throw would run.
 */
#include "sqlite_failure.h"

#include "data_layer_exception.h"
#include "sqlite_damage_hook.h"

void throwSQLiteFailure(const DataLayerException &failure, const QString &databaseFilePath)
{
    SQLiteDamageHook::reportIfDamaged(databaseFilePath, failure);
    throw failure;
}
