/*
 * Holds the handler in one atomic pointer, so installing and reporting may happen on different
 * threads without a lock.
 */
#include "sqlite_damage_hook.h"

#include "data_layer_exception.h"
#include "sqlite_result_code.h"

#include <atomic>

namespace {

std::atomic<SQLiteDamageHook::Handler> g_handler {nullptr};

} // namespace

void SQLiteDamageHook::install(Handler handler)
{
    g_handler.store(handler);
}

void SQLiteDamageHook::reportIfDamaged(const QString &databaseFilePath, const DataLayerException &failure)
{
    if (!SQLiteResultCode(failure.resultCode()).isNotADatabase())
        return;
    // Loaded once, so the pointer tested is also the one called, even if install() replaces it in
    // between.
    if (const Handler handler = g_handler.load())
        handler(databaseFilePath, failure);
}
