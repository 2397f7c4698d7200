/*
 * Stores typed data items in LOCAL_DATA_ITEM and ties those of type StorageCache to the rest of
 * the database. Storing such an item also creates triggers on the other tables, which delete all
 * StorageCache items as soon as a row there is inserted, deleted or updated. The cached data
 * therefore vanishes by itself when what it was built from may have changed. The triggers stay
 * after firing and are dropped only when the items are deleted by that type.
 */
#include "local_data_item_dao_impl.h"

#include "dao_context.h"
#include "sqlite_statement_cursor.h"
#include "storage_schema.h"

namespace storage_impl {

namespace {
const char kInsertOrReplace[] = "INSERT OR REPLACE INTO LOCAL_DATA_ITEM (LOCAL_DATA_ITEM_ID, DATA_TYPE, DATA) VALUES (?, ?, ?)";
const char kSelectById[] = "SELECT * FROM LOCAL_DATA_ITEM WHERE LOCAL_DATA_ITEM_ID = ?";
const char kSelectByType[] = "SELECT * FROM LOCAL_DATA_ITEM WHERE DATA_TYPE = ? ORDER BY LOCAL_DATA_ITEM_ID ASC";
const char kSelectByTypeWithLimit[] =
    "SELECT * FROM LOCAL_DATA_ITEM WHERE DATA_TYPE = ? ORDER BY LOCAL_DATA_ITEM_ID ASC LIMIT ?";
const char kDeleteById[] = "DELETE FROM LOCAL_DATA_ITEM WHERE LOCAL_DATA_ITEM_ID = ?";
const char kDeleteByType[] = "DELETE FROM LOCAL_DATA_ITEM WHERE DATA_TYPE = ?";
// LOCAL_DATA_ITEM is left out because an insert trigger on it would delete a cache item the moment
// it was stored. sqlite_stat1 belongs to SQLite, which allows no triggers on its system tables.
const char kSelectTableNames[] = "SELECT name FROM sqlite_schema WHERE type == 'table' and name != 'LOCAL_DATA_ITEM' "
                                 "and name != 'sqlite_stat1'";

// Each word serves both as the SQL event of a trigger and as the last part of its name.
const QString kOperations[] = {QStringLiteral("INSERT"), QStringLiteral("DELETE"), QStringLiteral("UPDATE")};

bool isStorageCache(const LocalDataItemDataType &dataType)
{
    return dataType.value() == LocalDataItemDataType::StorageCache;
}
} // namespace

LocalDataItemDaoImpl::LocalDataItemDaoImpl(DaoContext *context)
    : m_context(context)
{
    m_context->exec(StorageSchema::kCreateLocalDataItemTable);
    m_context->createIndexes(QStringLiteral("LOCAL_DATA_ITEM"), {QStringLiteral("DATA_TYPE")});
}

// The counter's table gets triggers too if it is in this database, so the id for a cache item has
// to be taken before the item is stored; taking another id later deletes the cached items.
qint64 LocalDataItemDaoImpl::nextLocalDataItemId()
{
    return m_context->nextId(EntityType::LocalDataItem);
}

void LocalDataItemDaoImpl::insertOrReplaceLocalDataItem(const LocalDataItem &item)
{
    // Item and triggers succeed or fail together; otherwise a cache item could remain with nothing
    // to delete it when data changes.
    AtomicWrite atomicWrite(m_context);
    {
        SQLiteStatementCursor cursor(m_context->statement(kInsertOrReplace));
        cursor.bindNextInt64(item.localDataItemId());
        cursor.bindNextInt(item.dataType().toInt());
        cursor.bindNextByteArray(item.data());
        cursor.exec();
    }
    if (isStorageCache(item.dataType()))
        createTriggers();
    atomicWrite.release();
}

LocalDataItem LocalDataItemDaoImpl::selectLocalDataItemByLocalDataItemId(qint64 localDataItemId)
{
    SQLiteStatementCursor cursor(m_context->statement(kSelectById));
    cursor.bindNextInt64(localDataItemId);
    return cursor.nextRow() ? fromRow(cursor) : LocalDataItem();
}

// A limit of -1 means all items. Any other value is bound to LIMIT, which takes the lowest ids
// first: of ids 4, 7 and 9, a limit of 2 gives 4 and 7.
QList<LocalDataItem> LocalDataItemDaoImpl::selectLocalDataItemsByDataType(const LocalDataItemDataType &dataType,
                                                                          int limit)
{
    QList<LocalDataItem> items;
    SQLiteStatementCursor cursor(m_context->statement(limit == -1 ? kSelectByType : kSelectByTypeWithLimit));
    cursor.bindNextInt(dataType.toInt());
    // Only kSelectByTypeWithLimit has a second parameter, so this test has to agree with the
    // choice of statement above.
    if (limit != -1)
        cursor.bindNextInt(limit);
    while (cursor.nextRow())
        items.append(fromRow(cursor));
    return items;
}

// Leaves the triggers in place, even if the item was the last one of type StorageCache.
void LocalDataItemDaoImpl::deleteLocalDataItemByLocalDataItemId(qint64 localDataItemId)
{
    SQLiteStatementCursor cursor(m_context->statement(kDeleteById));
    cursor.bindNextInt64(localDataItemId);
    cursor.exec();
}

void LocalDataItemDaoImpl::deleteLocalDataItemsByDataType(const LocalDataItemDataType &dataType)
{
    AtomicWrite atomicWrite(m_context);
    {
        SQLiteStatementCursor cursor(m_context->statement(kDeleteByType));
        cursor.bindNextInt(dataType.toInt());
        cursor.exec();
    }
    if (isStorageCache(dataType))
        dropTriggers();
    atomicWrite.release();
}

// For ATTACHMENT and INSERT this gives ON_ATTACHMENT_ROW_INSERT. Creating and dropping both rely
// on it, so a changed pattern would leave existing triggers behind under their old names.
QString LocalDataItemDaoImpl::triggerName(const QString &tableName, const QString &operation)
{
    return QStringLiteral("ON_") + tableName + QStringLiteral("_ROW_") + operation;
}

// Expects the columns in the order id, type, data, as SELECT * returns them from the table.
LocalDataItem LocalDataItemDaoImpl::fromRow(SQLiteStatementCursor &cursor)
{
    const qint64 id = cursor.readNextInt64();
    const LocalDataItemDataType dataType = LocalDataItemDataType::fromInt(cursor.readNextInt());
    return LocalDataItem(id, dataType, cursor.readNextByteArray());
}

// Collects all names before returning, so that the read of sqlite_schema is over when the callers
// start changing the schema.
QStringList LocalDataItemDaoImpl::selectTableNames()
{
    QStringList tableNames;
    SQLiteStatementCursor cursor(m_context->statement(kSelectTableNames));
    while (cursor.nextRow())
        tableNames.append(cursor.readNextString());
    return tableNames;
}

// Covers the tables that exist at this moment, three triggers each. A table created later gets its
// triggers when a StorageCache item is next stored.
void LocalDataItemDaoImpl::createTriggers()
{
    for (const QString &tableName : selectTableNames()) {
        for (const QString &operation : kOperations)
            createTrigger(tableName, operation);
    }
}

void LocalDataItemDaoImpl::dropTriggers()
{
    for (const QString &tableName : selectTableNames()) {
        for (const QString &operation : kOperations)
            dropTrigger(tableName, operation);
    }
}

void LocalDataItemDaoImpl::createTrigger(const QString &tableName, const QString &operation)
{
    // IF NOT EXISTS lets each stored cache item run through this again without an error. The
    // type's number is written into the text because a trigger body cannot hold bound parameters.
    const QString sql = QStringLiteral("CREATE TRIGGER IF NOT EXISTS ") + triggerName(tableName, operation)
        + QStringLiteral(" AFTER ") + operation + QStringLiteral(" ON ") + tableName
        + QStringLiteral(" BEGIN DELETE FROM LOCAL_DATA_ITEM WHERE DATA_TYPE = ")
        + QString::number(int(LocalDataItemDataType::StorageCache)) + QStringLiteral(";END");
    m_context->exec(sql.toUtf8());
}

void LocalDataItemDaoImpl::dropTrigger(const QString &tableName, const QString &operation)
{
    // IF EXISTS covers tables that never got a trigger, such as when no cache item was ever
    // stored.
    m_context->exec((QStringLiteral("DROP TRIGGER IF EXISTS ") + triggerName(tableName, operation)).toUtf8());
}

} // namespace storage_impl
