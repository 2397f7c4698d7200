#pragma once

#include "text_message_engine.h"

class Engine;
class EngineEvent;
class Storage;

namespace engine_impl {

class TextMessageEngineImpl : public TextMessageEngine
{
    Q_OBJECT

public:
    // engine: the facade, which is also the parent.
    TextMessageEngineImpl(Storage *storage, Engine *engine);

    qint64 nextTextMessageId() override;
    EngineResult<void> createTextMessage(const TextMessage &textMessage) override;
    EngineResult<qint64> createTextMessageFromFields(qint64 userId, qint64 roomId, qint64 parentTextMessageId,
                                                     const TextMessageType &textMessageType,
                                                     const TextMarkupType &textMarkupType, const QString &text,
                                                     const TextMessageProperties &properties) override;
    EngineResult<void> updateTextMessage(const TextMessage &textMessage) override;
    EngineResult<void> changeTextMessage(qint64 textMessageId, const TextMessageChange &change) override;
    void createOrUpdateTextMessages(const QList<TextMessage> &textMessages) override;
    void deleteTextMessageByTextMessageId(qint64 textMessageId) override;
    void deleteTextMessagesByUserId(qint64 userId) override;
    void deleteTextMessagesByRoomId(qint64 roomId) override;
    void deleteTextMessagesByRoomIdAndRange(qint64 roomId, const EntityIdRange &range) override;

    TextMessage textMessageByTextMessageId(qint64 textMessageId) const override;
    TextMessage previousTextMessage(qint64 textMessageId) override;
    TextMessage latestTextMessageByRoomId(qint64 roomId) override;
    TextMessage latestTextMessageByUserIdAndRoomId(qint64 userId, qint64 roomId) override;
    TextMessage latestTopLevelTextMessageByRoomId(qint64 roomId) override;
    TextMessage latestTopLevelTextMessageByUserIdAndRoomId(qint64 userId, qint64 roomId) override;
    TextMessage latestDiscussionTextMessageByUserId(qint64 userId, qint64 topLevelTextMessageId) override;
    TextMessageSet textMessagesByTextMessageIdsForUser(const QList<qint64> &textMessageIds, qint64 userId) override;
    TextMessageSet textMessagesByRoomIdsAndTextMessageType(const QList<qint64> &roomIds,
                                                           const TextMessageType &textMessageType) override;
    IssueChart issueChartByIssueFilter(const IssueFilter &issueFilter) override;
    QList<qint64> meetingsByUserId(qint64 userId) override;
    EntityIdToLastModifiedMap textMessageIdToLastModifiedByRoomIdAndRange(qint64 roomId,
                                                                          const EntityIdRange &range) override;
    EntityIdToLastModifiedMap textMessageIdToLastModifiedByRoomId(qint64 roomId) override;
    DiscussionChart discussionChartRowsByRoomId(qint64 roomId) const override;
    FlatSet<qint64> discussionTextMessageIdsByTopLevelTextMessageId(qint64 topLevelTextMessageId) const override;
    FlatSet<qint64> discussionUserIdsByTopLevelTextMessageId(qint64 topLevelTextMessageId) const override;
    QByteArray textMessagePagesChecksumByRoomId(qint64 roomId, int pageSize) override;
    TextMessageSet textMessagesByRoomIdAfterTextMessageId(qint64 roomId, qint64 textMessageId, int limit) override;
    TextMessageSet textMessagesByRoomIdBetweenTextMessageIds(qint64 roomId, qint64 afterTextMessageId,
                                                             qint64 beforeTextMessageId, int limit) override;
    TextMessageSet discussionTextMessagesBefore(qint64 roomId, qint64 parentTextMessageId, qint64 textMessageId,
                                                int limit) override;
    TextMessageSet discussionTextMessagesAfter(qint64 roomId, qint64 parentTextMessageId, qint64 textMessageId,
                                               int limit) override;

    EngineResult<void> setTextMessageReadTimestamps(qint64 readerUserId,
                                                    const QMap<qint64, qint64> &readTimes) override;
    UnreadTextMessagesSummary unreadTextMessagesSummaryByUserId(qint64 userId) override;
    void markTextMessageAsRead(const QList<qint64> &textMessageIds, qint64 userId) override;
    void markTextMessagesInRoomAsRead(qint64 roomId, qint64 userId) override;

    QList<qint64> userIdsWithTextMessagesInRoom(qint64 roomId) override;
    qint64 textMessageCount() override;

signals:
    void engineEvent(const EngineEvent &event);

private:
    // Which checks of a new message run: a message made from its fields has its parent checked before it draws
    // an id, and the rest once it has one.
    enum class CreationChecks { All, ParentOnly, AllButParent };
    // The checks of a new message and its insertion (not for ParentOnly); the refusal, not yet logged, when
    // refused. Announces nothing.
    EngineRefusal doCreateTextMessage(const TextMessage &textMessage, CreationChecks checks);
    // The checks of a replacement and its write; the refusal, not yet logged, when refused. *old: the stored
    // message when the caller has just read it, else null and read here; on success the message as it was.
    // Announces nothing.
    EngineRefusal doUpdateTextMessage(const TextMessage &textMessage, TextMessage *old);
    // doUpdateTextMessage, then the announcement of the change; old as there.
    EngineResult<void> storeUpdatedTextMessage(const TextMessage &textMessage, TextMessage old);
    // doCreateTextMessage (not ParentOnly), then the announcement of the stored message.
    EngineRefusal createAndAnnounceTextMessage(const TextMessage &textMessage, CreationChecks checks);
    // Deletes each id that still exists, ascending; ids that went with their top-level message are passed over.
    void deleteExistingTextMessages(const FlatSet<qint64> &textMessageIds);
    // The ids of the user's rooms, for the membership checks of the read marks.
    FlatSet<qint64> roomIdsOfUser(qint64 userId) const;

    Storage *m_storage;
    Engine *m_engine;
};

} // namespace engine_impl
