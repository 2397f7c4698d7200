/*
 * Creates, changes and deletes chat messages and keeps their links to author, room, parent and
 * attachments consistent. doCreateTextMessage() and doUpdateTextMessage() check and write but
 * announce nothing; their callers emit the events afterwards, which lets
 * createOrUpdateTextMessages() gather a whole list into at most two events. Deletion works
 * downwards, from a message's discussion and attachments to the message itself, and announces each
 * message separately. Refusals go back to the caller, except in the list operation, which logs
 * them and carries on.
 */
#include "text_message_engine_impl.h"

#include "attachment_dao.h"
#include "attachment_engine.h"
#include "engine.h"
#include "engine_text.h"
#include "room_dao.h"
#include "storage.h"
#include "text_message_dao.h"
#include "text_message_engine_events.h"
#include "user_dao.h"

#include <QDateTime>
#include <QDebug>

namespace engine_impl {

TextMessageEngineImpl::TextMessageEngineImpl(Storage *storage, Engine *engine)
    : TextMessageEngine(engine)
    , m_storage(storage)
    , m_engine(engine)
{
}

qint64 TextMessageEngineImpl::nextTextMessageId()
{
    return m_storage->textMessageDao()->nextTextMessageId();
}

// Checks a new message and inserts it. All runs every check; ParentOnly looks at the parent alone
// and writes nothing; AllButParent skips the parent and inserts. The last two are the halves of
// All, used one after the other by createTextMessageFromFields(), so AllButParent is right only
// for a message whose parent has just been checked.
EngineRefusal TextMessageEngineImpl::doCreateTextMessage(const TextMessage &textMessage, CreationChecks checks)
{
    TextMessageDao *dao = m_storage->textMessageDao();
    const qint64 textMessageId = textMessage.textMessageId();
    if (checks != CreationChecks::ParentOnly) {
        // Stored ids are positive; 0 is the answer of a refused creation.
        if (textMessageId <= 0)
            return TESMAR_ENGINE_REFUSAL(InvalidId, textMessageId, "Invalid textMessageId:", textMessageId);
        if (!dao->selectTextMessageByTextMessageId(textMessageId).isNull()) {
            return TESMAR_ENGINE_REFUSAL(AlreadyExists, textMessageId,
                                         EngineText::textMessageAlreadyExists(textMessageId));
        }
        if (m_storage->userDao()->selectUserByUserId(textMessage.userId()).isNull())
            return TESMAR_ENGINE_REFUSAL(UserNotFound, textMessage.userId(),
                                         EngineText::userNotFound(textMessage.userId()));
        if (m_storage->roomDao()->selectRoomByRoomId(textMessage.roomId()).isNull())
            return TESMAR_ENGINE_REFUSAL(RoomNotFound, textMessage.roomId(),
                                         EngineText::roomNotFound(textMessage.roomId()));
    }
    // A discussion is one level deep and stays in its room: its messages hang under a top-level message of
    // the same room, which the deletion cascade and the discussion chart rely on.
    const qint64 parentTextMessageId = textMessage.parentTextMessageId();
    // A parent id of 0 means a top-level message; stored ids are positive, so it cannot be
    // mistaken for a real parent.
    if (parentTextMessageId != 0 && checks != CreationChecks::AllButParent) {
        const TextMessage parent = dao->selectTextMessageByTextMessageId(parentTextMessageId);
        if (parent.isNull()) {
            return TESMAR_ENGINE_REFUSAL(ParentNotFound, parentTextMessageId, "Parent of the new TextMessage:",
                                         EngineText::textMessageNotFound(parentTextMessageId));
        }
        // With message 7 hanging under message 5, a new message naming 7 as its parent is refused;
        // it has to name 5.
        if (parent.isDiscussionTextMessage()) {
            return TESMAR_ENGINE_REFUSAL(ParentNotTopLevel, parentTextMessageId, "Parent of the new TextMessage:",
                                         EngineText::topLevelTextMessageExpected(parentTextMessageId));
        }
        if (parent.roomId() != textMessage.roomId()) {
            return TESMAR_ENGINE_REFUSAL(
                ParentInAnotherRoom, parentTextMessageId,
                "Parent TextMessage is in another room: parentTextMessageId=", parentTextMessageId,
                "parent roomId=", parent.roomId(), "roomId=", textMessage.roomId());
        }
    }
    // A ParentOnly call may carry the placeholder id 0, so it must not reach the insert.
    if (checks != CreationChecks::ParentOnly)
        dao->insertTextMessage(textMessage);
    return EngineRefusal();
}

// old works both ways and must not be a null pointer. If it holds a null message, the stored
// record is read here by id; if it is filled, it is taken as the stored record without another
// read, so it must be the current record of the same id. On success it holds the version before
// the update, for the event; on a refusal it is left untouched.
EngineRefusal TextMessageEngineImpl::doUpdateTextMessage(const TextMessage &textMessage, TextMessage *old)
{
    const qint64 textMessageId = textMessage.textMessageId();
    const TextMessage stored =
        old->isNull() ? m_storage->textMessageDao()->selectTextMessageByTextMessageId(textMessageId) : *old;
    if (stored.isNull()) {
        return TESMAR_ENGINE_REFUSAL(TextMessageNotFound, textMessageId,
                                     EngineText::textMessageNotFound(textMessageId));
    }
    // Author, room and parent are the message's keys for life: attachments, discussions, read marks and the
    // clients' copies hang on them.
    if (!textMessage.hasSameIds(stored)) {
        return TESMAR_ENGINE_REFUSAL(KeysChanged, textMessageId,
                                     "TextMessage database keys or parent changed, refused:", stored.toString(), "->",
                                     textMessage.toString());
    }
    // The ids equal the stored ones by now, but the author or the room may no longer exist, and
    // then the update is refused.
    if (m_storage->userDao()->selectUserByUserId(textMessage.userId()).isNull()) {
        return TESMAR_ENGINE_REFUSAL(UserNotFound, textMessage.userId(),
                                     EngineText::userNotFound(textMessage.userId()));
    }
    if (m_storage->roomDao()->selectRoomByRoomId(textMessage.roomId()).isNull()) {
        return TESMAR_ENGINE_REFUSAL(RoomNotFound, textMessage.roomId(),
                                     EngineText::roomNotFound(textMessage.roomId()));
    }
    m_storage->textMessageDao()->updateTextMessage(textMessage);
    *old = stored;
    return EngineRefusal();
}

EngineRefusal TextMessageEngineImpl::createAndAnnounceTextMessage(const TextMessage &textMessage, CreationChecks checks)
{
    EngineRefusal refusal = doCreateTextMessage(textMessage, checks);
    if (!refusal.isNull())
        return refusal.withDebugLine(QStringLiteral("doCreateTextMessage failed"), TESMAR_ENGINE_LOG_PLACE);
    // The flag is true for a message created singly and false for the list in
    // createOrUpdateTextMessages().
    const TextMessagesCreatedEngineEvent event(TextMessageSet(textMessage), true);
    emit engineEvent(event);
    return EngineRefusal();
}

EngineResult<void> TextMessageEngineImpl::createTextMessage(const TextMessage &textMessage)
{
    return createAndAnnounceTextMessage(textMessage, CreationChecks::All);
}

// Builds the message from its parts, in two passes around the taking of the id: first the parent
// is checked with id 0, then the message is built again with its real id, checked for the rest,
// inserted and announced. Returns the new id, or the refusal of the pass that failed.
EngineResult<qint64> TextMessageEngineImpl::createTextMessageFromFields(
    qint64 userId, qint64 roomId, qint64 parentTextMessageId, const TextMessageType &textMessageType,
    const TextMarkupType &textMarkupType, const QString &text, const TextMessageProperties &properties)
{
    // Taken once, so the author's read mark and both times of the message agree: a message made at
    // 1000 carries 1000 in all three.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The author is the only reader so far, whatever read marks came along.
    TextMessageProperties ownProperties = properties;
    ownProperties.setTextMessageReadTimestamps(TextMessageReadTimestamps{{userId, now}});
    const auto withId = [&](qint64 textMessageId) {
        return TextMessage(textMessageId, userId, roomId, parentTextMessageId, textMessageType, textMarkupType, text,
                           ownProperties, now, now);
    };
    // A message that cannot hang under its parent is refused before it uses up an id.
    EngineRefusal refusal;
    if (parentTextMessageId != 0)
        refusal = doCreateTextMessage(withId(0), CreationChecks::ParentOnly);
    if (!refusal.isNull())
        return std::move(refusal.withDebugLine(QStringLiteral("doCreateTextMessage failed"), TESMAR_ENGINE_LOG_PLACE));
    const qint64 textMessageId = nextTextMessageId();
    refusal = createAndAnnounceTextMessage(withId(textMessageId), CreationChecks::AllButParent);
    if (!refusal.isNull())
        return refusal;
    return textMessageId;
}

EngineResult<void> TextMessageEngineImpl::updateTextMessage(const TextMessage &textMessage)
{
    // Left null, so that doUpdateTextMessage() reads the stored version and hands it back for the
    // event.
    TextMessage old;
    EngineRefusal refusal = doUpdateTextMessage(textMessage, &old);
    if (!refusal.isNull())
        return refusal;
    const TextMessagesUpdatedEngineEvent event{TextMessageSet(textMessage), TextMessageSet(old)};
    emit engineEvent(event);
    return {};
}

// Lets the caller's function work on the record just read, not on an older copy. When the function
// returns nothing, the call succeeds without a write or an event.
EngineResult<void> TextMessageEngineImpl::changeTextMessage(qint64 textMessageId, const TextMessageChange &change)
{
    TextMessage old = m_storage->textMessageDao()->selectTextMessageByTextMessageId(textMessageId);
    if (old.isNull()) {
        return TESMAR_ENGINE_REFUSAL(TextMessageNotFound, textMessageId,
                                     EngineText::textMessageNotFound(textMessageId));
    }
    const std::optional<TextMessage> textMessage = change(old);
    if (!textMessage)
        return {};
    // The id is the message's key like the others: a change that moved the record would overwrite another one.
    if (textMessage->textMessageId() != textMessageId) {
        return TESMAR_ENGINE_REFUSAL(KeysChanged, textMessageId,
                                     "TextMessage database keys or parent changed, refused:", old.toString(), "->",
                                     textMessage->toString());
    }
    // old is already filled, so the changed message is compared with the very record the function
    // was given, without a second read.
    EngineRefusal refusal = doUpdateTextMessage(*textMessage, &old);
    if (!refusal.isNull())
        return refusal;
    const TextMessagesUpdatedEngineEvent event{TextMessageSet(*textMessage), TextMessageSet(old)};
    emit engineEvent(event);
    return {};
}

// Creates the messages whose ids are not stored yet and updates the others, in list order. Each
// one stands alone: a refused message is logged and left out of the events, while the rest are
// still written. If a new id 8 comes twice, the first entry is created and the second finds it
// stored and updates it, so 8 appears in both events, with the first entry as its old version.
void TextMessageEngineImpl::createOrUpdateTextMessages(const QList<TextMessage> &textMessages)
{
    // Keyed by id: a later entry with the same id replaces the earlier one.
    QMap<qint64, TextMessage> created;
    QMap<qint64, TextMessage> updated;
    QMap<qint64, TextMessage> old;
    for (const TextMessage &textMessage : textMessages) {
        const qint64 textMessageId = textMessage.textMessageId();
        if (textMessageByTextMessageId(textMessageId).isNull()) {
            const EngineRefusal refusal = doCreateTextMessage(textMessage, CreationChecks::All);
            if (refusal.isNull())
                created.insert(textMessageId, textMessage);
            else
                refusal.log();
            continue;
        }
        TextMessage stored;
        const EngineRefusal refusal = doUpdateTextMessage(textMessage, &stored);
        if (!refusal.isNull()) {
            refusal.log();
            continue;
        }
        // Filled together with old, so both maps hold the same ids and each updated message has
        // its earlier version in the event.
        updated.insert(textMessageId, textMessage);
        old.insert(textMessageId, stored);
    }
    // Creations are announced before updates, so a message that is in both is known to listeners
    // before its update arrives. An empty group emits nothing.
    if (!created.isEmpty()) {
        const TextMessagesCreatedEngineEvent event(TextMessageSet(created.values()), false);
        emit engineEvent(event);
    }
    if (!updated.isEmpty()) {
        const TextMessagesUpdatedEngineEvent event{TextMessageSet(updated.values()), TextMessageSet(old.values())};
        emit engineEvent(event);
    }
}

void TextMessageEngineImpl::deleteTextMessageByTextMessageId(qint64 textMessageId)
{
    TextMessageDao *dao = m_storage->textMessageDao();
    // Read before anything is deleted, because the event at the end carries the whole message when
    // its row is already gone.
    const TextMessage textMessage = dao->selectTextMessageByTextMessageId(textMessageId);
    if (textMessage.isNull()) {
        qCritical() << EngineText::textMessageNotFound(textMessageId);
        return;
    }
    // The discussion first, each message with its own attachments and announcement.
    if (!textMessage.isDiscussionTextMessage()) {
        // The chart is read before the first deletion, so the loop runs over a list that the
        // nested calls do not shorten. The recursion stops after one level, since a discussion
        // message skips this block.
        const DiscussionChart chart = dao->selectDiscussionChartRowsByRoomId(textMessage.roomId());
        if (chart.hasDiscussion(textMessageId)) {
            for (qint64 discussionTextMessageId : chart.discussionTextMessageIds(textMessageId))
                deleteTextMessageByTextMessageId(discussionTextMessageId);
        }
    }
    const AttachmentSet attachments = m_storage->attachmentDao()->selectAttachmentsByTextMessageId(textMessageId);
    // The attachments go while the message still exists, and through their engine instead of the
    // DAO, so that its own deletion steps are run.
    for (qint64 attachmentId : attachments.attachmentIds())
        m_engine->attachmentEngine()->deleteAttachmentByAttachmentId(attachmentId);
    dao->deleteTextMessageByTextMessageId(textMessageId);

    const TextMessageDeletedEngineEvent event(textMessage);
    emit engineEvent(event);
}

// Looks each id up again just before deleting it, because an earlier deletion may have taken it
// along. With 5 and 7 in the set and 7 hanging under 5, deleting 5 removes 7 as well; without the
// test, the call for 7 would log an error for a message that is rightly gone.
void TextMessageEngineImpl::deleteExistingTextMessages(const FlatSet<qint64> &textMessageIds)
{
    TextMessageDao *dao = m_storage->textMessageDao();
    for (qint64 textMessageId : textMessageIds) {
        if (!dao->selectTextMessageByTextMessageId(textMessageId).isNull())
            deleteTextMessageByTextMessageId(textMessageId);
    }
}

// Reaches beyond the user's own messages: deleting a top-level message also deletes the discussion
// under it, whoever wrote it.
void TextMessageEngineImpl::deleteTextMessagesByUserId(qint64 userId)
{
    deleteExistingTextMessages(m_storage->textMessageDao()->selectTextMessageIdsByUserId(userId));
}

void TextMessageEngineImpl::deleteTextMessagesByRoomId(qint64 roomId)
{
    deleteExistingTextMessages(EntityIdToLastModifiedMap::entityIds(textMessageIdToLastModifiedByRoomId(roomId)));
}

// The range picks the messages to start from, but a discussion message outside it is deleted too
// when its parent lies inside.
void TextMessageEngineImpl::deleteTextMessagesByRoomIdAndRange(qint64 roomId, const EntityIdRange &range)
{
    deleteExistingTextMessages(
        EntityIdToLastModifiedMap::entityIds(textMessageIdToLastModifiedByRoomIdAndRange(roomId, range)));
}

} // namespace engine_impl
