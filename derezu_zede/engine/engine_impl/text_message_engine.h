#pragma once

// The messages of all rooms: their creation, replacement and deletion (a top-level message goes with its
// discussion and its attachments), who read them and when, and every question the server asks about them.
// Every change is announced.
//
// A message keeps its id, author, room and parent for life: a write that would change one of them is refused.
// A discussion message hangs under an existing top-level message of its own room.

#include "discussion_chart.h"
#include "engine_result.h"
#include "entity_enumerations.h"
#include "entity_id_range.h"
#include "entity_id_to_last_modified_map.h"
#include "flat_set.h"
#include "issue_chart.h"
#include "issue_filter.h"
#include "text_message.h"
#include "text_message_properties.h"
#include "text_message_set.h"
#include "unread_text_messages_summary.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class TextMessageEngine : public QObject
{
public:
    explicit TextMessageEngine(QObject *parent)
        : QObject(parent)
    {
    }

    // Writes

    // A fresh id from the message counter; each call consumes one.
    virtual qint64 nextTextMessageId() = 0;
    // Stores the message exactly as given (times and read marks included). Refused for an id already stored or
    // not positive, a missing author or room, and a discussion message whose parent is missing, is itself a
    // discussion message or lies in another room.
    virtual EngineResult<void> createTextMessage(const TextMessage &textMessage) = 0;
    // Stores a new message created and modified now, with a fresh id, read by its author now and by nobody else;
    // the other properties stay as passed. Answers the new id, or the refusal (with the id 0). The parent is
    // checked before an id is drawn, so a message refused for its parent uses up no id.
    virtual EngineResult<qint64> createTextMessageFromFields(qint64 userId, qint64 roomId, qint64 parentTextMessageId,
                                                             const TextMessageType &textMessageType,
                                                             const TextMarkupType &textMarkupType, const QString &text,
                                                             const TextMessageProperties &properties) = 0;
    // Replaces the stored message with the same id, also when nothing differs. Refused for a missing message, for
    // a change of author, room or parent, and for a missing author or room.
    virtual EngineResult<void> updateTextMessage(const TextMessage &textMessage) = 0;
    // What a caller changes in a stored message: the new message made from the stored one, or nothing to leave
    // the stored message as it is.
    using TextMessageChange = std::function<std::optional<TextMessage>(const TextMessage &stored)>;
    // Reads the message, hands it to the change and stores what the change made as updateTextMessage does, with
    // its refusals and announcement; one read serves both. Refused with TextMessageNotFound, before the change is
    // called, when the message is missing.
    virtual EngineResult<void> changeTextMessage(qint64 textMessageId, const TextMessageChange &change) = 0;
    // Stores a batch as it came: new ids are created, known ones replaced (each checked as above). One creation
    // event for all new messages, then one update event for all replaced ones.
    virtual void createOrUpdateTextMessages(const QList<TextMessage> &textMessages) = 0;
    // Deletes the message with its discussion and its attachments, each announced before the message itself.
    virtual void deleteTextMessageByTextMessageId(qint64 textMessageId) = 0;
    // The bulk deletions take the ids first and delete them one by one, ascending; a discussion message that
    // went with its top-level message is passed over.
    virtual void deleteTextMessagesByUserId(qint64 userId) = 0;
    virtual void deleteTextMessagesByRoomId(qint64 roomId) = 0;
    virtual void deleteTextMessagesByRoomIdAndRange(qint64 roomId, const EntityIdRange &range) = 0;

    // Queries; a missing entity gives a null or empty answer.

    virtual TextMessage textMessageByTextMessageId(qint64 textMessageId) const = 0;
    // The message of the same room with the next lower id, top-level or discussion alike.
    virtual TextMessage previousTextMessage(qint64 textMessageId) = 0;
    // The room's newest message, top-level or discussion.
    virtual TextMessage latestTextMessageByRoomId(qint64 roomId) = 0;
    virtual TextMessage latestTextMessageByUserIdAndRoomId(qint64 userId, qint64 roomId) = 0;
    virtual TextMessage latestTopLevelTextMessageByRoomId(qint64 roomId) = 0;
    virtual TextMessage latestTopLevelTextMessageByUserIdAndRoomId(qint64 userId, qint64 roomId) = 0;
    // The user's newest message in the discussion, or the top-level message itself when the user wrote it and
    // nothing after it in the discussion.
    virtual TextMessage latestDiscussionTextMessageByUserId(qint64 userId, qint64 topLevelTextMessageId) = 0;
    // The existing messages among the ids that lie in rooms of the user; the others are left out.
    virtual TextMessageSet textMessagesByTextMessageIdsForUser(const QList<qint64> &textMessageIds, qint64 userId) = 0;
    virtual TextMessageSet textMessagesByRoomIdsAndTextMessageType(const QList<qint64> &roomIds,
                                                                   const TextMessageType &textMessageType) = 0;
    virtual IssueChart issueChartByIssueFilter(const IssueFilter &issueFilter) = 0;
    // The meetings in the user's rooms, by start time.
    virtual QList<qint64> meetingsByUserId(qint64 userId) = 0;
    virtual EntityIdToLastModifiedMap textMessageIdToLastModifiedByRoomIdAndRange(qint64 roomId,
                                                                                  const EntityIdRange &range) = 0;
    virtual EntityIdToLastModifiedMap textMessageIdToLastModifiedByRoomId(qint64 roomId) = 0;
    virtual DiscussionChart discussionChartRowsByRoomId(qint64 roomId) const = 0;
    // Logged when the message is missing or is itself a discussion message.
    virtual FlatSet<qint64> discussionTextMessageIdsByTopLevelTextMessageId(qint64 topLevelTextMessageId) const = 0;
    // The authors of the discussion's messages; the top-level message's author only when they wrote in it.
    virtual FlatSet<qint64> discussionUserIdsByTopLevelTextMessageId(qint64 topLevelTextMessageId) const = 0;
    virtual QByteArray textMessagePagesChecksumByRoomId(qint64 roomId, int pageSize) = 0;
    // The newest messages of the room after the id, at most limit (held to the storage's page limits), ascending.
    virtual TextMessageSet textMessagesByRoomIdAfterTextMessageId(qint64 roomId, qint64 textMessageId, int limit) = 0;
    // The same below beforeTextMessageId: the next of those, from the newest down, after the ones read already.
    virtual TextMessageSet textMessagesByRoomIdBetweenTextMessageIds(qint64 roomId, qint64 afterTextMessageId,
                                                                     qint64 beforeTextMessageId, int limit) = 0;
    // The discussion's nearest messages before (or after) the id, at most limit, ascending.
    virtual TextMessageSet discussionTextMessagesBefore(qint64 roomId, qint64 parentTextMessageId, qint64 textMessageId,
                                                        int limit) = 0;
    virtual TextMessageSet discussionTextMessagesAfter(qint64 roomId, qint64 parentTextMessageId, qint64 textMessageId,
                                                       int limit) = 0;

    // Read marks

    // Sets the reader's read time of each message (text message id to requested time), never later than now
    // and never below 0, and stamps the messages as modified now; they are announced together. A missing message
    // or one outside the reader's rooms gets no mark: the others are stored all the same, and the result is
    // refused with NotVisible (the first such id), naming every message that got none.
    virtual EngineResult<void> setTextMessageReadTimestamps(qint64 readerUserId,
                                                            const QMap<qint64, qint64> &readTimes) = 0;
    virtual UnreadTextMessagesSummary unreadTextMessagesSummaryByUserId(qint64 userId) = 0;
    // Marks the messages as read by the user now, without touching their modification times. Messages outside
    // the user's rooms are logged and passed over; nothing is written or announced when none is left.
    virtual void markTextMessageAsRead(const QList<qint64> &textMessageIds, qint64 userId) = 0;
    // Marks every message of the room that the user has not read as read now. Refused for a non-member.
    virtual void markTextMessagesInRoomAsRead(qint64 roomId, qint64 userId) = 0;

    // The authors of the room's messages, ascending, each once.
    virtual QList<qint64> userIdsWithTextMessagesInRoom(qint64 roomId) = 0;
    virtual qint64 textMessageCount() = 0;
};
