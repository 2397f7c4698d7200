#pragma once

#include "local_data_item_dao.h"

#include <QStringList>

class SQLiteStatementCursor;

namespace storage_impl {

class DaoContext;

class LocalDataItemDaoImpl : public LocalDataItemDao
{
public:
    explicit LocalDataItemDaoImpl(DaoContext *context);

    qint64 nextLocalDataItemId() override;
    void insertOrReplaceLocalDataItem(const LocalDataItem &item) override;
    LocalDataItem selectLocalDataItemByLocalDataItemId(qint64 localDataItemId) override;
    QList<LocalDataItem> selectLocalDataItemsByDataType(const LocalDataItemDataType &dataType, int limit) override;
    void deleteLocalDataItemByLocalDataItemId(qint64 localDataItemId) override;
    void deleteLocalDataItemsByDataType(const LocalDataItemDataType &dataType) override;

    // "ON_<table>_ROW_<operation>".
    static QString triggerName(const QString &tableName, const QString &operation);

private:
    static LocalDataItem fromRow(SQLiteStatementCursor &cursor);
    // Every table except LOCAL_DATA_ITEM and sqlite_stat1.
    QStringList selectTableNames();
    // The triggers that delete a stored cache snapshot at the next change of any other table.
    void createTriggers();
    void dropTriggers();
    void createTrigger(const QString &tableName, const QString &operation);
    void dropTrigger(const QString &tableName, const QString &operation);

    DaoContext *m_context;
};

} // namespace storage_impl
