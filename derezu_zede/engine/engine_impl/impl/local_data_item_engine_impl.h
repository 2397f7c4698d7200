#pragma once

#include "local_data_item_engine.h"

class Engine;
class EngineEvent;
class Storage;

namespace engine_impl {

class LocalDataItemEngineImpl : public LocalDataItemEngine
{
    Q_OBJECT

public:
    // engine: the facade, which is also the parent.
    LocalDataItemEngineImpl(Storage *storage, Engine *engine);

    void createTextMessagesReadTimestampsLocalDataItems(const QList<qint64> &textMessageIds,
                                                        qint64 readUtcMillis) override;
    QList<LocalDataItem> localDataItemsByDataType(const LocalDataItemDataType &dataType, int limit) override;
    void deleteLocalDataItemByLocalDataItemId(qint64 localDataItemId) override;

    // One item holds the read times of at most this many messages.
    static constexpr qsizetype kMaxTextMessageIdsPerItem = 100;

signals:
    void engineEvent(const EngineEvent &event);

private:
    Storage *m_storage;
    Engine *m_engine;
};

} // namespace engine_impl
