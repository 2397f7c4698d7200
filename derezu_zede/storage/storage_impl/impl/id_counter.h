#pragma once

#include <QtGlobal>

#include <functional>

namespace storage_impl {

class StatementCache;

// The kinds of entity whose identifiers come from ID_COUNTER; the value is the ENTITY_TYPE key.
enum class EntityType : qint8 {
    User = 1,
    Room = 2,
    TextMessage = 3,
    Attachment = 5,
    LocalDataItem = 6,
};

// Hands out identifiers from ID_COUNTER: each kind starts at 1, grows by one and never repeats, also after
// its entity was deleted.
class IdCounter
{
public:
    // Creates ID_COUNTER when it is missing.
    explicit IdCounter(StatementCache *statementCache);

    qint64 nextId(EntityType entityType);
    // The first id from the counter on that isFree takes; the ids it passes over are never handed out, and the
    // counter is written once however many they are.
    qint64 nextId(EntityType entityType, const std::function<bool(qint64)> &isFree);

private:
    StatementCache *m_statementCache;
};

} // namespace storage_impl
