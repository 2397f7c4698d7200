// The read marks and the queries of the text message engine; its writes are in text_message_engine_impl.cpp.

#include "text_message_engine_impl.h"

#include "engine.h"
#include "engine_text.h"
#include "local_data_item_engine.h"
#include "room_engine.h"
#include "storage.h"
#include "text_message_dao.h"
#include "text_message_engine_events.h"
#include "user_to_room_relation_engine.h"

#include <QDateTime>
#include <QDebug>
#include <QStringList>

#include <algorithm>

namespace engine_impl {

namespace {

// Builds a new message instead of changing the given one, so the caller still holds the old state
// for the event. Id, author, room, parent, types, text and creation time carry over; only the
// properties and the last-modified time differ.
TextMessage withProperties(const TextMessage &textMessage, const TextMessageProperties &properties,
                           qint64 lastModifiedUtcMillis)
{
    return TextMessage(textMessage.textMessageId(), textMessage.userId(), textMessage.roomId(),
                       textMessage.parentTextMessageId(), textMessage.textMessageType(), textMessage.textMarkupType(),
                       textMessage.text(), properties, textMessage.createdUtcMillis(), lastModifiedUtcMillis);
}

} // namespace

// Asks the relation engine anew at each call. Callers with a list of messages call it once before
// their loop, so all messages of one request are judged against the same memberships.
// textMessagesByTextMessageIdsForUser filters with it too.
FlatSet<qint64> TextMessageEngineImpl::roomIdsOfUser(qint64 userId) const
{
    return FlatSet<qint64>(m_engine->userToRoomRelationEngine()->roomIdsByUserId(userId));
}

// Read marks

EngineResult<void> TextMessageEngineImpl::setTextMessageReadTimestamps(qint64 readerUserId,
                                                                       const QMap<qint64, qint64> &readTimes)
{
    const FlatSet<qint64> roomIds = roomIdsOfUser(readerUserId);
    TextMessageDao *dao = m_storage->textMessageDao();
    // Both maps get the same keys in the same loop pass, so their values() list the new and the
    // old messages in the same ascending id order.
    QMap<qint64, TextMessage> updated;
    QMap<qint64, TextMessage> old;
    // A message that is missing and one in a room of others are refused alike: the answer does not tell which
    // ids exist.
    QStringList refusedIds;
    for (auto it = readTimes.cbegin(); it != readTimes.cend(); ++it) {
        const TextMessage textMessage = dao->selectTextMessageByTextMessageId(it.key());
        // A refused id does not stop the loop: the remaining marks are still checked and stored.
        if (textMessage.isNull() || !roomIds.contains(textMessage.roomId())) {
            refusedIds.append(QString::number(it.key()));
            continue;
        }
        // A client cannot date a read mark into the future or before the epoch.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // With now = 1000, a value of 5000 becomes 1000, -7 becomes 0 and 400 stays 400.
        const qint64 readUtcMillis = qMax(qint64(0), qMin(now, it.value()));
        TextMessageProperties properties = textMessage.properties();
        // Works on a local copy of the properties, so textMessage still has the previous marks
        // when it goes into old.
        properties.textMessageReadTimestamps().insert(readerUserId, readUtcMillis);
        // The last-modified time is now and not the read time: a mark of 400 set at 1000 leaves a
        // message with read time 400 and last-modified time 1000.
        const TextMessage changed = withProperties(textMessage, properties, now);
        dao->updateTextMessage(changed);
        updated.insert(it.key(), changed);
        old.insert(it.key(), textMessage);
    }
    // One event covers the whole call, sent after the last write. With an empty readTimes, or with
    // every id refused, nothing was written and nothing is announced.
    if (!updated.isEmpty()) {
        const TextMessagesUpdatedEngineEvent event{TextMessageSet(updated.values()), TextMessageSet(old.values())};
        emit engineEvent(event);
    }
    if (refusedIds.isEmpty())
        return {};
    // A refusal here does not mean that nothing happened: the accepted marks are already stored
    // and announced. With ids 3, 5 and 9 of which 5 and 9 are refused, 3 is marked, the refusal
    // carries 5, the lowest refused id since QMap iterates in key order, and its text is made from
    // both.
    return TESMAR_ENGINE_REFUSAL_NOSPACE(NotVisible, refusedIds.first().toLongLong(),
                                         qUtf8Printable(EngineText::readMarksNotSet(readerUserId, refusedIds)));
}

UnreadTextMessagesSummary TextMessageEngineImpl::unreadTextMessagesSummaryByUserId(qint64 userId)
{
    return m_storage->textMessageDao()->selectUnreadTextMessagesSummaryByUserId(userId);
}

// Does in one storage call for many messages what setTextMessageReadTimestamps does one by one,
// with the current time as the read time. It returns nothing, so messages that are missing or out
// of the reader's rooms show up only in the log while the others are marked.
void TextMessageEngineImpl::markTextMessageAsRead(const QList<qint64> &textMessageIds, qint64 userId)
{
    // Taken once, so the storage and the local data items get the same time for every message of
    // the call.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Duplicates collapse here, which the size comparison below depends on: 7, 7, 9 counts as two
    // requested ids.
    const FlatSet<qint64> requestedIds(textMessageIds);
    // A reader marks only messages of the rooms they belong to, as with setTextMessageReadTimestamps.
    FlatSet<qint64> ids;
    if (!requestedIds.isEmpty()) {
        const FlatSet<qint64> roomIds = roomIdsOfUser(userId);
        const TextMessageSet found =
            m_storage->textMessageDao()->selectTextMessagesByTextMessageIds(requestedIds.values());
        QList<qint64> foundIds;
        QList<qint64> acceptedIds;
        for (const TextMessage &textMessage : found.textMessages()) {
            foundIds.append(textMessage.textMessageId());
            if (roomIds.contains(textMessage.roomId())) {
                acceptedIds.append(textMessage.textMessageId());
                continue;
            }
            qCritical() << "Cannot mark as read because the reader is not related to the room in which the text "
                           "message is located. userId="
                        << userId << "textMessageId=" << textMessage.textMessageId()
                        << "roomId=" << textMessage.roomId();
        }
        ids = FlatSet<qint64>(acceptedIds);
        // Fewer messages found than ids requested means some do not exist. Only then is the set of
        // found ids built to name them: for 4, 6, 8 with 4 and 8 found, the sizes are 2 and 3, and
        // 6 is logged.
        if (found.size() != requestedIds.size()) {
            const FlatSet<qint64> foundIdSet(foundIds);
            for (qint64 textMessageId : requestedIds) {
                if (!foundIdSet.contains(textMessageId))
                    qCritical() << EngineText::textMessageNotFound(textMessageId);
            }
        }
        // Reached only for a request that named ids. If none was accepted, the call ends without a
        // write or an event, whereas an empty request skips this block and goes on to the storage
        // with an empty set.
        if (ids.isEmpty())
            return;
    }
    // Storage first, then the local data items for the same ids, then the event, so whoever
    // handles the event finds both already written.
    m_storage->textMessageDao()->updateTextMessageProperties(ids, userId, now);
    m_engine->localDataItemEngine()->createTextMessagesReadTimestampsLocalDataItems(ids.values(), now);

    const TextMessagesMarkedAsReadEngineEvent event(userId);
    emit engineEvent(event);
}

void TextMessageEngineImpl::markTextMessagesInRoomAsRead(qint64 roomId, qint64 userId)
{
    // One check covers the whole call, since all the messages concerned are in this one room.
    if (!roomIdsOfUser(userId).contains(roomId)) {
        qCritical() << "Cannot mark as read because the reader is not related to the room. userId=" << userId
                    << "roomId=" << roomId;
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The storage chooses the messages and answers with their ids; the local data items are made
    // from that answer. The event follows even if the answer is empty.
    const FlatSet<qint64> ids = m_storage->textMessageDao()->markTextMessagesInRoomAsRead(roomId, userId, now);
    m_engine->localDataItemEngine()->createTextMessagesReadTimestampsLocalDataItems(ids.values(), now);

    const TextMessagesMarkedAsReadEngineEvent event(userId);
    emit engineEvent(event);
}

// Queries

TextMessage TextMessageEngineImpl::textMessageByTextMessageId(qint64 textMessageId) const
{
    return m_storage->textMessageDao()->selectTextMessageByTextMessageId(textMessageId);
}

// Finds the neighbour through the ids of the whole room, so its cost grows with the room's size.
// Null is the answer both for an unknown id and for the first message of the room.
TextMessage TextMessageEngineImpl::previousTextMessage(qint64 textMessageId)
{
    const TextMessage textMessage = textMessageByTextMessageId(textMessageId);
    if (textMessage.isNull())
        return TextMessage();
    const EntityIdToLastModifiedMap map = textMessageIdToLastModifiedByRoomId(textMessage.roomId());
    // lowerBound gives the first id not below the one asked for, so the entry before it is the
    // previous message. With ids 3, 8 and 12, asking for 8 lands on 8 and steps back to 3; asking
    // for 3 lands on the beginning.
    auto it = map.lowerBound(textMessageId);
    // Also covers an empty map, where begin and end are equal. Stepping back from the beginning
    // would be undefined behaviour.
    if (it == map.cbegin())
        return TextMessage();
    --it;
    return textMessageByTextMessageId(it.key());
}

TextMessage TextMessageEngineImpl::latestTextMessageByRoomId(qint64 roomId)
{
    const TextMessageSet newest =
        m_storage->textMessageDao()->selectTextMessagesByRoomIdAfterTextMessageId(roomId, 0, 1);
    // constLast() needs a non-empty list, so a room without messages is answered with the null
    // message first.
    return newest.isEmpty() ? TextMessage() : newest.textMessages().constLast();
}

TextMessage TextMessageEngineImpl::latestTextMessageByUserIdAndRoomId(qint64 userId, qint64 roomId)
{
    return m_storage->textMessageDao()->selectLatestTextMessageByUserIdAndRoomId(userId, roomId);
}

TextMessage TextMessageEngineImpl::latestTopLevelTextMessageByRoomId(qint64 roomId)
{
    return m_storage->textMessageDao()->selectLatestTopLevelTextMessageByRoomId(roomId);
}

TextMessage TextMessageEngineImpl::latestTopLevelTextMessageByUserIdAndRoomId(qint64 userId, qint64 roomId)
{
    const FlatSet<qint64> ids = m_storage->textMessageDao()->selectTextMessageIdsByUserIdAndRoomId(userId, roomId);
    // Walks from the highest id down and stops at the first top-level message, so only the replies
    // above it are read in vain. With ids 4, 9 and 11, where 11 is a reply, 11 is read and passed
    // over and 9 is returned.
    for (auto it = ids.values().crbegin(); it != ids.values().crend(); ++it) {
        const TextMessage textMessage = textMessageByTextMessageId(*it);
        if (!textMessage.isNull() && !textMessage.isDiscussionTextMessage())
            return textMessage;
    }
    return TextMessage();
}

TextMessage TextMessageEngineImpl::latestDiscussionTextMessageByUserId(qint64 userId, qint64 topLevelTextMessageId)
{
    FlatSet<qint64> ids = discussionTextMessageIdsByTopLevelTextMessageId(topLevelTextMessageId);
    // The top-level message is a candidate too: if user 1 wrote message 20 and only others
    // replied, user 1 gets 20. When the lookup above refuses the id, it is the only candidate
    // left.
    ids.insert(topLevelTextMessageId);
    for (auto it = ids.values().crbegin(); it != ids.values().crend(); ++it) {
        const TextMessage textMessage = textMessageByTextMessageId(*it);
        if (!textMessage.isNull() && textMessage.userId() == userId)
            return textMessage;
    }
    return TextMessage();
}

// Messages outside the user's rooms are left out without a log line or a refusal, just like ids
// that do not exist, so the result may be smaller than the request.
TextMessageSet TextMessageEngineImpl::textMessagesByTextMessageIdsForUser(const QList<qint64> &textMessageIds,
                                                                          qint64 userId)
{
    if (textMessageIds.isEmpty())
        return TextMessageSet();
    const FlatSet<qint64> roomIds = roomIdsOfUser(userId);
    QList<TextMessage> visible;
    const TextMessageSet found = m_storage->textMessageDao()->selectTextMessagesByTextMessageIds(textMessageIds);
    for (const TextMessage &textMessage : found.textMessages()) {
        if (roomIds.contains(textMessage.roomId()))
            visible.append(textMessage);
    }
    return TextMessageSet(visible);
}

TextMessageSet TextMessageEngineImpl::textMessagesByRoomIdsAndTextMessageType(const QList<qint64> &roomIds,
                                                                              const TextMessageType &textMessageType)
{
    return m_storage->textMessageDao()->selectTextMessagesByRoomIdsAndTextMessageType(roomIds, textMessageType);
}

IssueChart TextMessageEngineImpl::issueChartByIssueFilter(const IssueFilter &issueFilter)
{
    return m_storage->textMessageDao()->selectIssueChartByIssueFilter(issueFilter);
}

QList<qint64> TextMessageEngineImpl::meetingsByUserId(qint64 userId)
{
    const QList<qint64> roomIds = m_engine->roomEngine()->roomsByUserId(userId).roomIds().values();
    // A user in no room has no meetings, so the storage is not asked with an empty room list.
    if (roomIds.isEmpty())
        return {};
    QList<TextMessage> meetings =
        textMessagesByRoomIdsAndTextMessageType(roomIds, TextMessageType::Meeting).textMessages();
    // Orders by the start time in the properties, not by id: meeting 5 at 300 and meeting 7 at 100
    // give 7, 5. std::sort is not stable, so meetings with equal times may come in either order.
    std::sort(meetings.begin(), meetings.end(), [](const TextMessage &a, const TextMessage &b) {
        return a.properties().dateTimeDuration().dateTimeUtcMillis()
            < b.properties().dateTimeDuration().dateTimeUtcMillis();
    });
    // A list and not a FlatSet, because the order by time is part of the answer.
    QList<qint64> ids;
    ids.reserve(meetings.size());
    for (const TextMessage &meeting : std::as_const(meetings))
        ids.append(meeting.textMessageId());
    return ids;
}

EntityIdToLastModifiedMap TextMessageEngineImpl::textMessageIdToLastModifiedByRoomIdAndRange(qint64 roomId,
                                                                                             const EntityIdRange &range)
{
    return m_storage->textMessageDao()->selectTextMessageIdToLastModifiedByRoomIdAndRange(roomId, range);
}

EntityIdToLastModifiedMap TextMessageEngineImpl::textMessageIdToLastModifiedByRoomId(qint64 roomId)
{
    return m_storage->textMessageDao()->selectTextMessageIdToLastModifiedByRoomId(roomId);
}

DiscussionChart TextMessageEngineImpl::discussionChartRowsByRoomId(qint64 roomId) const
{
    return m_storage->textMessageDao()->selectDiscussionChartRowsByRoomId(roomId);
}

FlatSet<qint64>
TextMessageEngineImpl::discussionTextMessageIdsByTopLevelTextMessageId(qint64 topLevelTextMessageId) const
{
    const TextMessage textMessage = textMessageByTextMessageId(topLevelTextMessageId);
    // An unknown id and the id of a reply both give an empty set, the same answer as a message
    // without replies; only the log tells them apart.
    if (textMessage.isNull()) {
        qCritical() << EngineText::textMessageNotFound(topLevelTextMessageId);
        return {};
    }
    if (textMessage.isDiscussionTextMessage()) {
        qCritical() << EngineText::topLevelTextMessageExpected(topLevelTextMessageId);
        return {};
    }
    // The chart is kept per room, so the message had to be read first to learn its room. The rows
    // of the whole room are fetched even for one discussion.
    return discussionChartRowsByRoomId(textMessage.roomId()).discussionTextMessageIds(topLevelTextMessageId);
}

// Reads each reply to learn its author, one storage read per reply. The author of the top-level
// message is included only if they also replied.
FlatSet<qint64> TextMessageEngineImpl::discussionUserIdsByTopLevelTextMessageId(qint64 topLevelTextMessageId) const
{
    QList<qint64> userIds;
    for (qint64 textMessageId : discussionTextMessageIdsByTopLevelTextMessageId(topLevelTextMessageId)) {
        const TextMessage textMessage = textMessageByTextMessageId(textMessageId);
        if (textMessage.isNull()) {
            qCritical() << EngineText::textMessageNotFound(textMessageId);
            continue;
        }
        userIds.append(textMessage.userId());
    }
    // Someone who replied several times appears once.
    return FlatSet<qint64>(userIds);
}

QByteArray TextMessageEngineImpl::textMessagePagesChecksumByRoomId(qint64 roomId, int pageSize)
{
    return m_storage->textMessageDao()->selectTextMessagePagesChecksumByRoomId(roomId, pageSize);
}

// Takes no user, so no membership is checked here; room, id and limit reach the storage as given.
TextMessageSet TextMessageEngineImpl::textMessagesByRoomIdAfterTextMessageId(qint64 roomId, qint64 textMessageId,
                                                                             int limit)
{
    return m_storage->textMessageDao()->selectTextMessagesByRoomIdAfterTextMessageId(roomId, textMessageId, limit);
}

TextMessageSet TextMessageEngineImpl::textMessagesByRoomIdBetweenTextMessageIds(qint64 roomId,
                                                                                qint64 afterTextMessageId,
                                                                                qint64 beforeTextMessageId, int limit)
{
    return m_storage->textMessageDao()->selectTextMessagesByRoomIdBetweenTextMessageIds(roomId, afterTextMessageId,
                                                                                        beforeTextMessageId, limit);
}

TextMessageSet TextMessageEngineImpl::discussionTextMessagesBefore(qint64 roomId, qint64 parentTextMessageId,
                                                                   qint64 textMessageId, int limit)
{
    return m_storage->textMessageDao()->selectDiscussionTextMessagesBefore(roomId, parentTextMessageId, textMessageId,
                                                                           limit);
}

TextMessageSet TextMessageEngineImpl::discussionTextMessagesAfter(qint64 roomId, qint64 parentTextMessageId,
                                                                  qint64 textMessageId, int limit)
{
    return m_storage->textMessageDao()->selectDiscussionTextMessagesAfter(roomId, parentTextMessageId, textMessageId,
                                                                          limit);
}

QList<qint64> TextMessageEngineImpl::userIdsWithTextMessagesInRoom(qint64 roomId)
{
    return m_storage->textMessageDao()->selectDistinctUserIdsByRoomId(roomId).values();
}

qint64 TextMessageEngineImpl::textMessageCount()
{
    return m_storage->textMessageDao()->selectTextMessageCount();
}

} // namespace engine_impl
