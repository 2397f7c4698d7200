/*
 * Keeps the read times of text messages as local data items, hands items back by type and deletes
 * them by id. Each change is written through the storage's DAO first and then announced with an
 * event that carries the whole item.
 */
#include "local_data_item_engine_impl.h"

#include "engine.h"
#include "local_data_item_dao.h"
#include "server_data_engine_events.h"
#include "storage.h"

#include <QMap>

namespace engine_impl {

LocalDataItemEngineImpl::LocalDataItemEngineImpl(Storage *storage, Engine *engine)
    : LocalDataItemEngine(engine)
    , m_storage(storage)
    , m_engine(engine)
{
}

void LocalDataItemEngineImpl::createTextMessagesReadTimestampsLocalDataItems(const QList<qint64> &textMessageIds,
                                                                             qint64 readUtcMillis)
{
    // 250 ids make three items, of 100, 100 and 50 ids, each with its own event; an empty list
    // makes none. An id repeated across two batches lands in both items.
    for (qsizetype first = 0; first < textMessageIds.size(); first += kMaxTextMessageIdsPerItem) {
        const qsizetype end = qMin(first + kMaxTextMessageIdsPerItem, textMessageIds.size());
        // A map: an id repeated within the batch counts once, and the ids are kept ascending.
        QMap<qint64, qint64> readTimestamps;
        for (qsizetype i = first; i < end; ++i)
            readTimestamps.insert(textMessageIds.at(i), readUtcMillis);

        LocalDataItemDao *dao = m_storage->localDataItemDao();
        LocalDataItem item(dao->nextLocalDataItemId(), LocalDataItemDataType::TextMessagesReadTimestamps, QByteArray());
        // The map must be set before the insert, as the item is built with empty data.
        item.setDataAsTextMessagesReadTimestamps(readTimestamps);
        dao->insertOrReplaceLocalDataItem(item);

        const LocalDataItemCreatedEngineEvent event(item);
        emit engineEvent(event);
    }
}

QList<LocalDataItem> LocalDataItemEngineImpl::localDataItemsByDataType(const LocalDataItemDataType &dataType, int limit)
{
    return m_storage->localDataItemDao()->selectLocalDataItemsByDataType(dataType, limit);
}

void LocalDataItemEngineImpl::deleteLocalDataItemByLocalDataItemId(qint64 localDataItemId)
{
    LocalDataItemDao *dao = m_storage->localDataItemDao();
    // Read before the deletion, because the event needs the item's content. An unknown id ends
    // here without an event, so a repeated deletion is announced once.
    const LocalDataItem item = dao->selectLocalDataItemByLocalDataItemId(localDataItemId);
    if (item.isNull())
        return;
    dao->deleteLocalDataItemByLocalDataItemId(localDataItemId);

    const LocalDataItemDeletedEngineEvent event(item);
    emit engineEvent(event);
}

} // namespace engine_impl
