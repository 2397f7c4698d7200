/*
 * Checks how the engine creates, updates, batches and deletes text messages, and what it refuses.
 * The tests build messages with fixed contents, pass them to the engine, and compare the events it
 * sends, the critical lines it logs and the rows that SQL finds afterwards. Setup calls send
 * events too, so tests clear events() between setup and the step they check. Rows are read after
 * finishTurn(), and a cleared storage cache makes a read go back to the database. The last part
 * runs one scene through several bulk deletions and compares the exact order of the deleted ids.
 */
#include "engine_fixture.h"
#include "log_capture.h"

#include "attachment_engine_events.h"
#include "attachment_upload_task_dao.h"
#include "text_message_dao.h"
#include "text_message_engine.h"
#include "text_message_engine_events.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

class TextMessageEngineTest : public TextMessageEngineFixture
{
protected:
    // Builds a message without storing it. The times 300 and 400 and the author's read time 500
    // are fixed, so two calls with the same arguments give equal messages; tests rely on this to
    // write an expected message out again. A parent id of 0 means a top level message.
    TextMessage message(qint64 id, qint64 userId, qint64 roomId, qint64 parentId = 0,
                        const QString &text = QStringLiteral("hi")) const
    {
        TextMessageProperties properties;
        properties.setPriority(TextMessagePriority::High);
        properties.setTextMessageReadTimestamps(TextMessageReadTimestamps{{userId, 500}});
        return TextMessage(id, userId, roomId, parentId, TextMessageType::Regular, TextMarkupType::TextHtml, text,
                           properties, 300, 400);
    }

    // A message written through the engine with a fresh id.
    TextMessage create(qint64 userId, qint64 roomId, qint64 parentId = 0)
    {
        // Ids are handed out in ascending order, so messages made one after the other also sort
        // that way in the queries below.
        const TextMessage textMessage = message(messages()->nextTextMessageId(), userId, roomId, parentId);
        // A refusal fails the test here, but the message is returned all the same, so later checks
        // may fail as a consequence.
        EXPECT_FALSE(messages()->createTextMessage(textMessage).isRefused());
        return textMessage;
    }

    // The stored messages as "id:author:room:parent", ascending.
    QStringList storedMessages()
    {
        // The turn is ended first, so that the query sees what it wrote.
        finishTurn();
        return query(QStringLiteral("SELECT TEXT_MESSAGE_ID || ':' || USER_ID || ':' || ROOM_ID || ':' || "
                                    "PARENT_TEXT_MESSAGE_ID FROM TEXT_MESSAGE ORDER BY TEXT_MESSAGE_ID"));
    }

    // Must keep the format of storedMessages(), as the two are compared as strings: message 7 of
    // user 1 in room 2 without a parent gives "7:1:2:0" in both.
    static QString row(const TextMessage &m)
    {
        return QStringLiteral("%1:%2:%3:%4")
            .arg(m.textMessageId())
            .arg(m.userId())
            .arg(m.roomId())
            .arg(m.parentTextMessageId());
    }

    // An attachment of the message, written through the cache.
    Attachment attach(const TextMessage &textMessage)
    {
        AttachmentDao *dao = m_cache->attachmentDao();
        const qint64 id = dao->nextAttachmentId();
        // Message id and room id are taken from the same message, so the attachment cannot end up
        // in a room other than its message's.
        const Attachment attachment(id, textMessage.textMessageId(), textMessage.roomId(),
                                    AttachmentState::ReadyForDownloadFromServerToClient, QStringLiteral("f.txt"), 10,
                                    QByteArray(), AttachmentProperties(), 100, 200);
        dao->insertAttachment(attachment);
        return attachment;
    }

    QStringList storedAttachmentIds()
    {
        finishTurn();
        return query(QStringLiteral("SELECT ATTACHMENT_ID FROM ATTACHMENT ORDER BY ATTACHMENT_ID"));
    }
};

} // namespace

// The event must carry the message unchanged, and so must the database.
TEST_F(TextMessageEngineTest, CreatesTheMessageAsGivenAndAnnouncesItAsNew)
{
    const TextMessage textMessage = message(messages()->nextTextMessageId(), m_ann, m_room);

    EXPECT_FALSE(messages()->createTextMessage(textMessage).isRefused());

    ASSERT_EQ(events().size(), 1);
    const auto *created = events().as<TextMessagesCreatedEngineEvent>(0);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->isNewlyCreated());
    EXPECT_EQ(created->textMessages().textMessages(), QList<TextMessage>{textMessage});
    // Without this the read below could be answered from the cache and would say nothing about the
    // stored row.
    m_engine->clearStorageCache();
    EXPECT_EQ(messages()->textMessageByTextMessageId(textMessage.textMessageId()), textMessage);
}

// Runs eight faulty messages through createTextMessage(), and the six with a usable id through
// createTextMessageFromFields() as well.
TEST_F(TextMessageEngineTest, RefusesAnInvalidNewMessageWithOneLineAndNothingWritten)
{
    const TextMessage top = create(m_ann, m_room);
    const TextMessage reply = create(m_bob, m_room, top.textMessageId());
    const TextMessage elsewhere = create(m_ann, m_otherRoom);
    // Serves as the missing user, the missing room and the missing parent in turn.
    const qint64 missing = 9999;
    // The four ids go into message(); reason, entityId and critical are what the refusal must then
    // say.
    struct Case {
        const char *name;
        qint64 id;
        qint64 userId;
        qint64 roomId;
        qint64 parentId;
        EngineRefusal::Reason reason;
        qint64 entityId; // the id the refusal names
        QString critical;
    };
    using Reason = EngineRefusal::Reason;
    // One id can serve six cases because a refused message is never stored and so does not take
    // it.
    const qint64 fresh = messages()->nextTextMessageId();
    // Each row breaks a single rule, so the expected reason cannot come from another check. The
    // parent in another room, for example, is itself top level. A parent of -1 is not read as "no
    // parent", which only 0 means, and is logged in other words than the missing 9999.
    const Case cases[] = {
        {"id exists", top.textMessageId(), m_ann, m_room, 0, Reason::AlreadyExists, top.textMessageId(),
         QStringLiteral("TextMessage already exists with textMessageId=%1.").arg(top.textMessageId())},
        {"id zero", 0, m_ann, m_room, 0, Reason::InvalidId, 0, QStringLiteral("Invalid textMessageId: 0")},
        {"no author", fresh, missing, m_room, 0, Reason::UserNotFound, missing,
         QStringLiteral("User not found by userId=9999.")},
        {"no room", fresh, m_ann, missing, 0, Reason::RoomNotFound, missing,
         QStringLiteral("Room not found by roomId=9999.")},
        {"no parent", fresh, m_ann, m_room, missing, Reason::ParentNotFound, missing,
         QStringLiteral("Parent of the new TextMessage: \"TextMessage not found by textMessageId=9999.\"")},
        {"negative parent", fresh, m_ann, m_room, -1, Reason::ParentNotFound, -1,
         QStringLiteral("TextMessage not found by textMessageId=-1.")},
        {"parent is a reply", fresh, m_ann, m_room, reply.textMessageId(), Reason::ParentNotTopLevel,
         reply.textMessageId(),
         QStringLiteral("Top level TextMessage expected by textMessageId=%1.").arg(reply.textMessageId())},
        {"parent in another room", fresh, m_ann, m_room, elsewhere.textMessageId(), Reason::ParentInAnotherRoom,
         elsewhere.textMessageId(),
         QStringLiteral("Parent TextMessage is in another room: parentTextMessageId= %1 parent roomId= %2 roomId= %3")
             .arg(elsewhere.textMessageId())
             .arg(elsewhere.roomId())
             .arg(m_room)},
    };
    // Taken before the events are cleared and after the three valid messages are stored, so that
    // the comparison at the end covers the refused ones only.
    const QStringList before = storedMessages();
    events().clear();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        {
            // The inner block ends the life of the result before the count of one is checked, so a
            // second line written by its destructor would be noticed.
            const EngineResult<void> result =
                messages()->createTextMessage(message(c.id, c.userId, c.roomId, c.parentId, QStringLiteral("refused")));
            EXPECT_EQ(result.refusal().reason(), c.reason);
            EXPECT_EQ(result.refusal().entityId(), c.entityId);
            // Logged where the caller decides, in the engine's words, never when the result goes.
            EXPECT_EQ(log.criticalCount(), 0);
            result.refusal().log();
        }
        EXPECT_EQ(log.criticalCount(), 1) << log.text().toStdString();
        EXPECT_TRUE(log.contains(QtCriticalMsg, c.critical)) << log.text().toStdString();
        EXPECT_TRUE(log.contains(QtDebugMsg, QStringLiteral("doCreateTextMessage failed")));
        // The same checks hold for a message made from its fields, which then answers 0; a parent that does not
        // fit uses up no id.
        if (c.id == fresh) {
            // Empties the capture of the line logged above, so that the count of zero below speaks
            // of this call alone.
            log.clear();
            // Asking for the next id uses one up. If this gives 50, the same question below gives
            // 51 when the engine took no id in between, and 52 when it took one.
            const qint64 nextId = storage()->textMessageDao()->nextTextMessageId();
            const EngineResult<qint64> result = messages()->createTextMessageFromFields(
                c.userId, c.roomId, c.parentId, TextMessageType::Regular, TextMarkupType::TextPlain,
                QStringLiteral("refused"), TextMessageProperties());
            // The value of a refused result can be read and is 0, which is no valid message id.
            EXPECT_EQ(result.value(), 0);
            EXPECT_EQ(result.refusal().reason(), c.reason);
            // A caller that answers the refusal in its own words leaves it unlogged.
            EXPECT_EQ(log.criticalCount(), 0);
            // A bad parent is found before an id is taken, so the difference is 1; a missing user
            // or room is found only after that, so it is 2.
            const bool parentRefused = c.reason == Reason::ParentNotFound || c.reason == Reason::ParentNotTopLevel
                || c.reason == Reason::ParentInAnotherRoom;
            EXPECT_EQ(storage()->textMessageDao()->nextTextMessageId(), nextId + (parentRefused ? 1 : 2));
        }
    }
    EXPECT_TRUE(events().isEmpty());
    // Reading the rows ends the turn, so a write left pending by a refused call would show up
    // here.
    EXPECT_EQ(storedMessages(), before);
}

// Here the engine picks the id and the times itself, and the passed properties are kept except for
// the read timestamps.
TEST_F(TextMessageEngineTest, FromFieldsTheAuthorIsTheOnlyReaderAndTheEditTimeStaysAsPassed)
{
    TextMessageProperties properties;
    properties.setLastEditedUtcMillis(777);
    properties.setRepliedToTextMessageId(42);
    // Both entries must vanish: bob has not read the new message, and ann's time of 2 gives way to
    // the time of creation.
    properties.setTextMessageReadTimestamps(TextMessageReadTimestamps{{m_bob, 1}, {m_ann, 2}});
    // A lower bound taken before the call, since the exact creation time is the engine's own
    // choice.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();

    const qint64 id = messages()
                          ->createTextMessageFromFields(m_ann, m_room, 0, TextMessageType::Issue,
                                                        TextMarkupType::TextHtml, QStringLiteral("x"), properties)
                          .value();

    // Stops at a refusal, which would answer 0 and leave nothing to look up.
    ASSERT_GT(id, 0);
    const TextMessage stored = messages()->textMessageByTextMessageId(id);
    ASSERT_FALSE(stored.isNull());
    EXPECT_GE(stored.createdUtcMillis(), before);
    EXPECT_EQ(stored.lastModifiedUtcMillis(), stored.createdUtcMillis());
    EXPECT_EQ(stored.properties().textMessageReadTimestamps(),
              (TextMessageReadTimestamps{{m_ann, stored.createdUtcMillis()}}));
    EXPECT_EQ(stored.properties().lastEditedUtcMillis(), 777);
    EXPECT_EQ(stored.properties().repliedToTextMessageId(), 42);
    EXPECT_EQ(stored.textMessageType(), TextMessageType(TextMessageType::Issue));
    ASSERT_EQ(events().size(), 1);
    const auto *created = events().as<TextMessagesCreatedEngineEvent>(0);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(created->isNewlyCreated());
    EXPECT_EQ(created->textMessages().textMessages(), QList<TextMessage>{stored});
}

// An update does not compare contents: the same message passed twice is written and announced
// twice, unlike a server property, where an equal value is no change.
TEST_F(TextMessageEngineTest, UpdateWritesEvenIdenticalContentAndAnnouncesNewAndOld)
{
    const TextMessage original = create(m_ann, m_room);
    // Differs from the original in its text only, as a change of author, room or parent would be
    // refused.
    const TextMessage changed = message(original.textMessageId(), m_ann, m_room, 0, QStringLiteral("edited"));
    events().clear();

    EXPECT_FALSE(messages()->updateTextMessage(changed).isRefused());
    EXPECT_FALSE(messages()->updateTextMessage(changed).isRefused());

    ASSERT_EQ(events().size(), 2);
    const auto *first = events().as<TextMessagesUpdatedEngineEvent>(0);
    const auto *second = events().as<TextMessagesUpdatedEngineEvent>(1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->textMessages().textMessages(), QList<TextMessage>{changed});
    EXPECT_EQ(first->oldTextMessages().textMessages(), QList<TextMessage>{original});
    // The second update finds the text already edited, so its old and new messages are equal.
    EXPECT_EQ(second->textMessages().textMessages(), second->oldTextMessages().textMessages());
    m_engine->clearStorageCache();
    EXPECT_EQ(messages()->textMessageByTextMessageId(original.textMessageId()).text(), QStringLiteral("edited"));
}

// Author, room and parent are fixed once a message is stored, and an update never creates a
// message that is missing.
TEST_F(TextMessageEngineTest, UpdateRefusesAMissingMessageAndAnyChangeOfItsKeys)
{
    const TextMessage top = create(m_ann, m_room);
    const TextMessage otherTop = create(m_ann, m_room);
    const TextMessage reply = create(m_bob, m_room, top.textMessageId());
    const Attachment attachment = attach(reply);
    const qint64 id = reply.textMessageId();
    // A key change is refused alike by the update and by the batch, and leaves the message and its attachment.
    const std::pair<const char *, TextMessage> rekeyings[] = {
        {"author", message(id, m_ann, m_room, top.textMessageId())},
        {"room", message(id, m_bob, m_otherRoom, top.textMessageId())},
        {"parent", message(id, m_bob, m_room, otherTop.textMessageId())},
        {"to top level", message(id, m_bob, m_room, 0)},
    };
    const QStringList before = storedMessages();
    events().clear();
    for (const auto &[name, rekeyed] : rekeyings) {
        SCOPED_TRACE(name);
        LogCapture log;
        // logIfRefused() both logs the refusal and returns true for it, while the batch below
        // returns nothing here and logs by itself. Together they give the two lines expected.
        EXPECT_TRUE(messages()->updateTextMessage(rekeyed).logIfRefused());
        messages()->createOrUpdateTextMessages({rekeyed});
        EXPECT_EQ(log.count(QtCriticalMsg, QStringLiteral("TextMessage database keys or parent changed")), 2)
            << log.text().toStdString();
        // The same number as above, so no other critical line was logged beside the two.
        EXPECT_EQ(log.criticalCount(), 2);
    }
    LogCapture log;
    EXPECT_TRUE(messages()->updateTextMessage(message(9999, m_ann, m_room)).logIfRefused());
    EXPECT_EQ(log.criticalCount(), 1);
    EXPECT_TRUE(log.contains(QtCriticalMsg, QStringLiteral("TextMessage not found by textMessageId=9999.")));

    EXPECT_TRUE(events().isEmpty());
    EXPECT_EQ(storedMessages(), before);
    // The attachment must survive, which shows that a refused key change does not delete the reply
    // and write it anew.
    EXPECT_EQ(storedAttachmentIds(), QStringList{QString::number(attachment.attachmentId())});
}

// One batch sends at most one event of each kind here, created before updated, whatever the order
// of its messages. A refused message is logged and left out without stopping the others.
TEST_F(TextMessageEngineTest, ABatchAnnouncesItsNewMessagesTogetherAndThenItsChangedOnes)
{
    const TextMessage changed = create(m_ann, m_room);
    const TextMessage rekeyed = create(m_ann, m_room);
    const qint64 newId = messages()->nextTextMessageId();
    // Both ids are fetched before the batch, because the reply has to name its parent's id while
    // neither message exists yet.
    const qint64 newReplyId = messages()->nextTextMessageId();
    events().clear();

    LogCapture log;
    messages()->createOrUpdateTextMessages({
        message(newId, m_bob, m_room), message(rekeyed.textMessageId(), m_bob, m_room), // refused: another author
        message(changed.textMessageId(), m_ann, m_room, 0, QStringLiteral("changed")),
        message(newReplyId, m_ann, m_room, newId), // its parent came earlier in the batch
    });
    // An empty batch must send nothing; the list of exactly two events below covers this call too.
    messages()->createOrUpdateTextMessages({});

    EXPECT_EQ(log.criticalCount(), 1) << log.text().toStdString();
    EXPECT_EQ(events().names(),
              (QStringList{QStringLiteral("TextMessagesCreatedEngineEvent"),
                           QStringLiteral("TextMessagesUpdatedEngineEvent")}));
    const auto *created = events().as<TextMessagesCreatedEngineEvent>(0);
    const auto *updated = events().as<TextMessagesUpdatedEngineEvent>(1);
    ASSERT_TRUE(created && updated);
    // Messages created through a batch are not marked as newly created, while those from
    // createTextMessage() and createTextMessageFromFields() are.
    EXPECT_FALSE(created->isNewlyCreated());
    // The two new messages keep their order from the batch, although a refused and a changed one
    // stood between them.
    EXPECT_EQ(created->textMessages().textMessages(),
              (QList<TextMessage>{message(newId, m_bob, m_room), message(newReplyId, m_ann, m_room, newId)}));
    EXPECT_EQ(updated->textMessages().textMessages(),
              QList<TextMessage>{message(changed.textMessageId(), m_ann, m_room, 0, QStringLiteral("changed"))});
    EXPECT_EQ(updated->oldTextMessages().textMessages(), QList<TextMessage>{changed});
    // The refused message still has ann as its author.
    EXPECT_EQ(messages()->textMessageByTextMessageId(rekeyed.textMessageId()), rekeyed);
}

// Deletion works from the leaves up: a message's attachment goes before the message, and the
// replies go before their top level message.
TEST_F(TextMessageEngineTest, DeletingATopLevelMessageTakesItsDiscussionAndAttachmentsFirst)
{
    const TextMessage top = create(m_ann, m_room);
    const TextMessage reply1 = create(m_bob, m_room, top.textMessageId());
    const TextMessage reply2 = create(m_ann, m_room, top.textMessageId());
    const TextMessage other = create(m_ann, m_room);
    const Attachment replyAttachment = attach(reply1);
    const Attachment topAttachment = attach(top);
    const Attachment otherAttachment = attach(other);
    // Gives the top attachment an upload task, to check that the task row disappears along with
    // the attachment.
    m_cache->attachmentUploadTaskDao()->insertOrReplaceAttachmentUploadTask(AttachmentUploadTask(
        topAttachment.attachmentId(), QStringLiteral("/tmp/up"), AttachmentUploadTaskState::Active));
    events().clear();

    messages()->deleteTextMessageByTextMessageId(top.textMessageId());

    // In order: the attachment of reply1, reply1, reply2 which has no attachment, the attachment
    // of top, and top itself.
    EXPECT_EQ(events().names(),
              (QStringList{
                  QStringLiteral("AttachmentDeletedEngineEvent"),
                  QStringLiteral("TextMessageDeletedEngineEvent"),
                  QStringLiteral("TextMessageDeletedEngineEvent"),
                  QStringLiteral("AttachmentDeletedEngineEvent"),
                  QStringLiteral("TextMessageDeletedEngineEvent"),
              }));
    const qint64 deletedIds[] = {reply1.textMessageId(), reply2.textMessageId(), top.textMessageId()};
    // Positions of the message deletions in the five events above; positions 0 and 3 belong to
    // attachments.
    const qsizetype deletionEvents[] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        const auto *deleted = events().as<TextMessageDeletedEngineEvent>(deletionEvents[i]);
        ASSERT_NE(deleted, nullptr);
        EXPECT_EQ(deleted->deletedTextMessage().textMessageId(), deletedIds[i]);
    }
    EXPECT_EQ(events().as<TextMessageDeletedEngineEvent>(4)->deletedTextMessage(), top);
    EXPECT_EQ(events().as<AttachmentDeletedEngineEvent>(0)->attachmentId(), replyAttachment.attachmentId());
    EXPECT_EQ(events().as<AttachmentDeletedEngineEvent>(3)->attachmentId(), topAttachment.attachmentId());
    EXPECT_EQ(storedMessages(), QStringList{row(other)});
    EXPECT_EQ(storedAttachmentIds(), QStringList{QString::number(otherAttachment.attachmentId())});
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENT_UPLOAD_TASK")), 0);
    // The discussion chart has to follow the deletion as well, keeping only the unrelated message
    // as top level.
    const DiscussionChart chart = messages()->discussionChartRowsByRoomId(m_room);
    EXPECT_FALSE(chart.hasDiscussion(top.textMessageId()));
    EXPECT_EQ(chart.topLevelTextMessageIds(), FlatSet<qint64>{other.textMessageId()});

    // A second deletion of the same message finds nothing: it logs one critical line and sends no
    // event.
    events().clear();
    LogCapture log;
    messages()->deleteTextMessageByTextMessageId(top.textMessageId());
    EXPECT_EQ(log.criticalCount(), 1);
    EXPECT_TRUE(log.contains(QtCriticalMsg,
                             QStringLiteral("TextMessage not found by textMessageId=%1.").arg(top.textMessageId())));
    EXPECT_TRUE(events().isEmpty());
}

namespace {

// Each value picks a deletion call and its expected outcome in the switch below. ByMissingRoom
// uses the same call as ByRoom, with a room id that has no messages.
enum class BulkDeletion { ByUser, ByRoom, ByRange, ByMissingRoom };

class TextMessageBulkDeletionTest : public TextMessageEngineTest, public ::testing::WithParamInterface<BulkDeletion>
{ };

} // namespace

// A bulk deletion can meet a reply that has already gone with its top level message, and must skip
// it silently. Suppose the five ids are 1 to 5 in the order of creation: 2 replies to 1, 4 replies
// to 3, and 5 is in the other room.
TEST_P(TextMessageBulkDeletionTest, PassesOverRepliesThatWentWithTheirTopLevelMessage)
{
    // In room one: ann's message with bob's reply (which has an attachment), then bob's message with ann's
    // reply. In room two: one message of ann.
    const qint64 annTop = create(m_ann, m_room).textMessageId();
    const TextMessage bobReplyMessage = create(m_bob, m_room, annTop);
    const qint64 bobReply = bobReplyMessage.textMessageId();
    const qint64 bobTop = create(m_bob, m_room).textMessageId();
    const qint64 annReply = create(m_ann, m_room, bobTop).textMessageId();
    const qint64 elsewhere = create(m_ann, m_otherRoom).textMessageId();
    attach(bobReplyMessage);
    events().clear();

    LogCapture log;
    QList<qint64> expectDeleted;
    // Listed in ascending order, because it is compared with a sorted query; expectDeleted is in
    // the order of deletion instead.
    QList<qint64> expectLeft;
    switch (GetParam()) {
    case BulkDeletion::ByUser:
        // Bob's reply under ann's message goes with it.
        messages()->deleteTextMessagesByUserId(m_ann);
        // With the ids 1 to 5, ann wrote 1, 4 and 5. Deleting 1 takes reply 2 first, which gives
        // 2, 1, 4, 5 and leaves bob's 3 without its reply.
        expectDeleted = {bobReply, annTop, annReply, elsewhere};
        expectLeft = {bobTop};
        break;
    case BulkDeletion::ByRoom:
        messages()->deleteTextMessagesByRoomId(m_room);
        // Gives 2, 1, 4, 3: each reply goes just before its top level message and is not deleted
        // or reported a second time.
        expectDeleted = {bobReply, annTop, annReply, bobTop};
        expectLeft = {elsewhere};
        break;
    case BulkDeletion::ByRange:
        // Both ends of the range are included: 2 and 3 go. Reply 4 lies outside it but goes with
        // its parent 3, while 1 lies below it and stays, now without a reply.
        messages()->deleteTextMessagesByRoomIdAndRange(m_room, EntityIdRange(bobReply, bobTop));
        expectDeleted = {bobReply, annReply, bobTop};
        expectLeft = {annTop, elsewhere};
        break;
    case BulkDeletion::ByMissingRoom:
        // expectDeleted stays empty, as nothing matches.
        messages()->deleteTextMessagesByRoomId(9999);
        expectLeft = {annTop, bobReply, bobTop, annReply, elsewhere};
        break;
    }

    // Deleting a single missing message logs a critical line, but here neither a reply already
    // gone nor a room without messages may do so.
    EXPECT_EQ(log.criticalCount(), 0) << log.text().toStdString();
    QList<qint64> deleted;
    for (qsizetype i = 0; i < events().size(); ++i) {
        // Attachment deletions stand in the same list of events, so only message deletions are
        // picked out, in the order they were sent.
        if (const auto *event = dynamic_cast<const TextMessageDeletedEngineEvent *>(&events().at(i)))
            deleted.append(event->deletedTextMessage().textMessageId());
    }
    EXPECT_EQ(deleted, expectDeleted);
    QStringList left;
    for (qint64 id : std::as_const(expectLeft))
        left.append(QString::number(id));
    finishTurn();
    EXPECT_EQ(query(QStringLiteral("SELECT TEXT_MESSAGE_ID FROM TEXT_MESSAGE ORDER BY TEXT_MESSAGE_ID")), left);
    // The scene's only attachment belongs to bob's reply, so it is gone wherever that reply was
    // deleted and remains in the case of the missing room.
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENT")), expectDeleted.contains(bobReply) ? 0 : 1);
}

// A new value of BulkDeletion has to be added here as well as to the switch, or its case is never
// run.
INSTANTIATE_TEST_SUITE_P(Each, TextMessageBulkDeletionTest,
                         ::testing::Values(BulkDeletion::ByUser, BulkDeletion::ByRoom, BulkDeletion::ByRange,
                                           BulkDeletion::ByMissingRoom));
