/*
 * Exercises the attachment engine through the fixture's engine and compares up to three views of
 * the outcome: the recorded events, the answers of the getters and the committed table rows. SetUp
 * provides the messages and rooms that the attachments refer to, and most tests clear the events
 * after their own preparation, so that later counts start at zero. Refusals are recognised by the
 * exact text that LogCapture collects while it is in scope, or by the reason in the returned
 * result.
 */
#include "engine_fixture.h"
#include "log_capture.h"

#include "attachment_download_task_dao.h"
#include "attachment_engine.h"
#include "attachment_engine_events.h"
#include "attachment_upload_task_dao.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// One author, two rooms, two messages in the first room and one in the second.
class AttachmentEngineTest : public EngineFixture
{
protected:
    // Users and rooms are stored before the memberships and messages that refer to their ids. The
    // author joins both rooms, so that attachments can be tried in, and moved between, two valid
    // places.
    void SetUp() override
    {
        EngineFixture::SetUp();
        const qint64 userId = insertUser(QStringLiteral("author")).userId();
        m_roomId = insertRoom().roomId();
        m_otherRoomId = insertRoom().roomId();
        addMember(userId, m_roomId);
        addMember(userId, m_otherRoomId);
        m_messageId = insertTextMessage(userId, m_roomId).textMessageId();
        m_secondMessageId = insertTextMessage(userId, m_roomId).textMessageId();
        m_otherRoomMessageId = insertTextMessage(userId, m_otherRoomId).textMessageId();
    }

    AttachmentEngine *attachments() const { return m_engine->attachmentEngine(); }

    // A complete attachment, not yet stored, with a fresh id.
    Attachment attachmentOf(qint64 textMessageId, qint64 roomId, const QString &fileName = QStringLiteral("a.txt"))
    {
        // Each call draws an id, even when the attachment is never stored; some tests count on the
        // next call giving the next number. The times 100 and 200 lie far in the past, so a time
        // taken from the clock is always greater.
        return Attachment(m_cache->attachmentDao()->nextAttachmentId(), textMessageId, roomId,
                          AttachmentState::ChecksumVerificationOnServerSideInProgress, fileName, 42, "sum",
                          AttachmentProperties(), 100, 200);
    }

    // The attachment with everything as given but the message and the room.
    static Attachment rekeyed(const Attachment &a, qint64 textMessageId, qint64 roomId)
    {
        // The modification time goes up by one per call, so a copy differs from its source even if
        // both keys stay the same. Two accepted steps from 200 give 201 and then 202.
        return Attachment(a.attachmentId(), textMessageId, roomId, a.attachmentState(), a.fileName(), a.fileSize(),
                          a.fileChecksum(), a.properties(), a.createdUtcMillis(), a.lastModifiedUtcMillis() + 1);
    }

    // ATTACHMENT_ID|TEXT_MESSAGE_ID|ROOM_ID of the committed rows, ascending.
    QStringList rows()
    {
        // Ends the turn first, so that its writes are committed before the SQL reads them. The 3
        // is the number of selected columns, which come back joined by a bar.
        finishTurn();
        return query(QStringLiteral("SELECT ATTACHMENT_ID, TEXT_MESSAGE_ID, ROOM_ID FROM ATTACHMENT "
                                    "ORDER BY ATTACHMENT_ID"),
                     3);
    }

    // Must keep the column order and the separator of rows(), since the two are compared as text:
    // attachment 7 of message 3 in room 1 is 7|3|1.
    static QString row(const Attachment &a)
    {
        return QStringLiteral("%1|%2|%3").arg(a.attachmentId()).arg(a.textMessageId()).arg(a.roomId());
    }

    // The ids are filled in by SetUp. Tests add 100 to one of them to get an id that no stored row
    // has.
    qint64 m_roomId = 0;
    qint64 m_otherRoomId = 0;
    qint64 m_messageId = 0;
    qint64 m_secondMessageId = 0;
    qint64 m_otherRoomMessageId = 0;
};

} // namespace

// The attachment carries a state other than Initial and old fixed times, so an engine that put in
// its own starting values, as the creation from fields does, would fail the comparisons.
TEST_F(AttachmentEngineTest, CreatingAWholeAttachmentStoresItAsPassed)
{
    const Attachment attachment = attachmentOf(m_messageId, m_roomId);

    attachments()->createAttachment(attachment);

    ASSERT_EQ(events().size(), 1);
    const auto *created = events().as<AttachmentCreatedEngineEvent>(0);
    // The event pointer is null when the event is of another type, so the test has to stop here
    // before it is dereferenced.
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->attachment().toString(), attachment.toString());
    EXPECT_EQ(attachments()->attachmentByAttachmentId(attachment.attachmentId()).toString(), attachment.toString());
    EXPECT_EQ(rows(), QStringList{row(attachment)});
}

TEST_F(AttachmentEngineTest, CreatingAWholeAttachmentIsRefusedForATakenIdAMissingMessageOrAnotherRoom)
{
    // The one stored row is the reference for the whole table of cases: after all the refusals it
    // must still be there unchanged and alone.
    const Attachment stored = attachmentOf(m_messageId, m_roomId);
    attachments()->createAttachment(stored);
    events().clear();

    const Attachment missingMessage = attachmentOf(m_messageId + 100, m_roomId);
    struct Case {
        const char *what;
        Attachment attachment;
        // The expected text is exact, quotes included: Qt's debug stream puts quotes around a
        // QString but not around a literal, and a space between streamed items, hence the gap
        // after the equals sign in some lines.
        QString line;
    };
    // The taken id comes with a different, valid message, so a wrongful overwrite would show in
    // the row. The null attachment has message id 0 and is therefore reported as a missing
    // message.
    const Case cases[] = {
        {"taken id", rekeyed(stored, m_secondMessageId, m_roomId),
         QStringLiteral("Attachment already exists with attachmentId= %1").arg(stored.attachmentId())},
        {"missing message", missingMessage,
         QStringLiteral("\"TextMessage not found by textMessageId=%1.\"").arg(m_messageId + 100)},
        {"message of another room", attachmentOf(m_otherRoomMessageId, m_roomId),
         QStringLiteral("attachment.roomId() != textMessage.roomId()")},
        {"the null attachment", Attachment(), QStringLiteral("\"TextMessage not found by textMessageId=0.\"")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case keeps the line of one case from being counted in the next.
        LogCapture log;
        attachments()->createAttachment(c.attachment);
        EXPECT_EQ(log.singleCritical(), c.line);
    }
    EXPECT_TRUE(events().isEmpty());
    EXPECT_EQ(rows(), QStringList{row(stored)});
}

TEST_F(AttachmentEngineTest, CreatingFromFieldsMakesAnInitialAttachmentInTheMessagesRoom)
{
    // Taken before the call, this is the lower bound for a creation time that the engine reads
    // from the clock itself.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // The message of the second room is used on purpose: no room is passed, so the expected room
    // can only come from the message.
    const Attachment first = attachments()->createAttachment(m_otherRoomMessageId, QStringLiteral("x.png"), 7);

    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(first.textMessageId(), m_otherRoomMessageId);
    EXPECT_EQ(first.roomId(), m_otherRoomId);
    EXPECT_EQ(first.attachmentState(), AttachmentState::Initial);
    EXPECT_EQ(first.fileName(), QStringLiteral("x.png"));
    EXPECT_EQ(first.fileSize(), 7);
    EXPECT_TRUE(first.fileChecksum().isEmpty());
    EXPECT_FALSE(first.properties().hasThumbnail());
    EXPECT_GE(first.createdUtcMillis(), before);
    EXPECT_EQ(first.lastModifiedUtcMillis(), first.createdUtcMillis());
    EXPECT_EQ(attachments()->attachmentByAttachmentId(first.attachmentId()).toString(), first.toString());

    // A missing message consumes no id.
    {
        LogCapture log;
        // This overload answers the null attachment on a refusal, besides logging it.
        EXPECT_TRUE(attachments()->createAttachment(m_messageId + 100, QStringLiteral("y"), 1).isNull());
        EXPECT_EQ(log.singleCritical(),
                  QStringLiteral("TextMessage not found by textMessageId= %1").arg(m_messageId + 100));
    }
    const Attachment second = attachments()->createAttachment(m_messageId, QStringLiteral("z"), 1);
    // Were an id drawn before the message is looked up, there would be a gap: after a first id of
    // 5 the second would be 7 instead of 6.
    EXPECT_EQ(second.attachmentId(), first.attachmentId() + 1);

    // Two events for three calls: the refused creation announces nothing.
    EXPECT_EQ(events().names(), QStringList(2, QStringLiteral("AttachmentCreatedEngineEvent")));
    EXPECT_EQ(events().as<AttachmentCreatedEngineEvent>(0)->attachment().toString(), first.toString());
    EXPECT_EQ(rows(), (QStringList{row(first), row(second)}));
}

TEST_F(AttachmentEngineTest, UpdatingStoresTheAttachmentAsPassedAndAnnouncesNewAndOld)
{
    const Attachment old = attachmentOf(m_messageId, m_roomId);
    attachments()->createAttachment(old);
    events().clear();
    // Keeps the id, message and room and changes the state, name, size, checksum and modification
    // time, so the update needs no re-keying, which has its own test.
    const Attachment renamed(old.attachmentId(), old.textMessageId(), old.roomId(),
                             AttachmentState::ReadyForDownloadFromServerToClient, QStringLiteral("b.txt"), 43, "new",
                             AttachmentProperties(), 100, 300);

    attachments()->updateAttachment(renamed);

    ASSERT_EQ(events().size(), 1);
    const auto *updated = events().as<AttachmentUpdatedEngineEvent>(0);
    ASSERT_NE(updated, nullptr);
    EXPECT_EQ(updated->attachment().toString(), renamed.toString());
    EXPECT_EQ(updated->oldAttachment().toString(), old.toString());
    EXPECT_EQ(attachments()->attachmentByAttachmentId(old.attachmentId()).toString(), renamed.toString());

    events().clear();
    LogCapture log;
    // The helper draws the id right after that of the stored attachment, which explains the + 1 in
    // the expected line. The update must refuse an unknown id and not insert it.
    attachments()->updateAttachment(attachmentOf(m_messageId, m_roomId));
    EXPECT_EQ(log.singleCritical(),
              QStringLiteral("Attachment not found by attachmentId= %1").arg(old.attachmentId() + 1));
    EXPECT_TRUE(events().isEmpty());
}

TEST_F(AttachmentEngineTest, ReKeyingIsCheckedAndDoneInPlace)
{
    const Attachment old = attachmentOf(m_messageId, m_roomId);
    attachments()->createAttachment(old);
    // A task hangs on the attachment row: it survives only an update in place.
    m_cache->attachmentUploadTaskDao()->insertOrReplaceAttachmentUploadTask(
        AttachmentUploadTask(old.attachmentId(), QStringLiteral("/tmp/a"), AttachmentUploadTaskState::Active));
    events().clear();

    struct Case {
        const char *what;
        qint64 textMessageId;
        qint64 roomId;
        QString line; // empty: accepted
    };
    // The order matters: the four refused cases run against the original row, then the fifth moves
    // it to the second message, and the sixth moves it on from there to the other room. A room
    // that does not exist gets the same line as any room that differs from the message's.
    const Case cases[] = {
        {"missing message", m_messageId + 100, m_roomId,
         QStringLiteral("\"TextMessage not found by textMessageId=%1.\"").arg(m_messageId + 100)},
        {"message of another room", m_otherRoomMessageId, m_roomId,
         QStringLiteral("attachment.roomId() != textMessage.roomId()")},
        {"room alone", m_messageId, m_otherRoomId, QStringLiteral("attachment.roomId() != textMessage.roomId()")},
        {"missing room", m_messageId, m_otherRoomId + 100,
         QStringLiteral("attachment.roomId() != textMessage.roomId()")},
        {"other message, same room", m_secondMessageId, m_roomId, QString()},
        {"message and room of another room", m_otherRoomMessageId, m_otherRoomId, QString()},
    };
    // Holds what must be stored at this point. It advances only on an accepted case, so after a
    // refusal the checks at the end of the loop demand the previous row.
    Attachment current = old;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        events().clear();
        LogCapture log;
        // Built from the current attachment, not the first one, so that the old attachment in the
        // event can be checked against the step before.
        const Attachment wanted = rekeyed(current, c.textMessageId, c.roomId);

        attachments()->updateAttachment(wanted);

        if (c.line.isEmpty()) {
            EXPECT_TRUE(log.criticals().isEmpty()) << log.text().toStdString();
            ASSERT_EQ(events().size(), 1);
            const auto *updated = events().as<AttachmentUpdatedEngineEvent>(0);
            ASSERT_NE(updated, nullptr);
            EXPECT_EQ(updated->attachment().toString(), wanted.toString());
            EXPECT_EQ(updated->oldAttachment().toString(), current.toString());
            current = wanted;
        } else {
            EXPECT_EQ(log.singleCritical(), c.line);
            EXPECT_TRUE(events().isEmpty());
        }
        EXPECT_EQ(rows(), QStringList{row(current)});
        EXPECT_EQ(attachments()->attachmentByAttachmentId(old.attachmentId()).toString(), current.toString());
    }
    // The task outlived two accepted re-keyings; replacing the row by a deletion and an insertion
    // would have taken the task with it.
    EXPECT_FALSE(
        m_cache->attachmentUploadTaskDao()->selectAttachmentUploadTaskByAttachmentId(old.attachmentId()).isNull());
    // The lookups by message and by room must follow the new keys: nothing is left under the first
    // message or the first room, and the attachment is found once under the new ones.
    EXPECT_TRUE(attachments()->attachmentsByTextMessageId(m_messageId).isEmpty());
    EXPECT_EQ(attachments()->attachmentsByTextMessageId(m_otherRoomMessageId).attachmentIds(),
              FlatSet<qint64>{old.attachmentId()});
    EXPECT_TRUE(attachments()->attachmentIdToLastModifiedByRoomId(m_roomId).isEmpty());
    EXPECT_EQ(attachments()->attachmentIdToLastModifiedByRoomId(m_otherRoomId).size(), 1);
}

TEST_F(AttachmentEngineTest, AnyStateMayFollowAnyOtherAndTheSameStateChangesNothing)
{
    const Attachment attachment = attachments()->createAttachment(m_messageId, QStringLiteral("f"), 1);
    events().clear();
    using S = AttachmentStateTraits;
    // Two of the six entries repeat the state before them: the first, because a new attachment is
    // already Initial, and the third. The other four are real changes, which gives the four events
    // expected at the end.
    const S::Value sequence[] = {
        S::Initial, S::ReadyForDownloadFromServerToClient,       S::ReadyForDownloadFromServerToClient,
        S::Initial, S::ChecksumVerificationOnServerSideMismatch, S::UploadFromClientToServerInProgress};
    AttachmentState previous = AttachmentState::Initial;
    qsizetype expectedEvents = 0;
    for (const S::Value value : sequence) {
        const AttachmentState state(value);
        SCOPED_TRACE(state.name().toStdString());
        LogCapture log;
        attachments()->updateAttachmentState(attachment.attachmentId(), state);
        if (state == previous) {
            // Repeating a state is not a refusal: it leaves one debug line and no event, and the
            // skip below keeps the expected count where it was.
            EXPECT_EQ(log.messages(QtDebugMsg), QStringList{QStringLiteral("Nothing to do")});
            EXPECT_EQ(events().size(), expectedEvents);
            continue;
        }
        // The macro evaluates its argument once, so the expected count rises by exactly one for
        // each real change.
        ASSERT_EQ(events().size(), ++expectedEvents);
        const auto *updated = events().as<AttachmentUpdatedEngineEvent>(expectedEvents - 1);
        ASSERT_NE(updated, nullptr);
        EXPECT_EQ(updated->oldAttachment().attachmentState(), previous);
        EXPECT_EQ(updated->attachment().attachmentState(), state);
        // Equality is allowed because two updates can fall within the same millisecond.
        EXPECT_GE(updated->attachment().lastModifiedUtcMillis(), updated->oldAttachment().lastModifiedUtcMillis());
        EXPECT_EQ(updated->attachment().fileName(), QStringLiteral("f"));
        EXPECT_EQ(attachments()->attachmentByAttachmentId(attachment.attachmentId()).attachmentState(), state);
        previous = state;
    }
    EXPECT_EQ(expectedEvents, 4);

    LogCapture log;
    // Only one attachment was created in this test, so the next id has no row.
    attachments()->updateAttachmentState(attachment.attachmentId() + 1, AttachmentState::Initial);
    EXPECT_EQ(log.singleCritical(),
              QStringLiteral("Attachment not found by attachmentId= %1").arg(attachment.attachmentId() + 1));
    EXPECT_EQ(events().size(), 4);
}

TEST_F(AttachmentEngineTest, DeletingRemovesTheTransferTasksSilently)
{
    const Attachment attachment = attachments()->createAttachment(m_messageId, QStringLiteral("f"), 1);
    // A second attachment of the same message shows that the deletion goes by attachment id and
    // not by message.
    const Attachment kept = attachments()->createAttachment(m_messageId, QStringLiteral("g"), 1);
    m_cache->attachmentUploadTaskDao()->insertOrReplaceAttachmentUploadTask(
        AttachmentUploadTask(attachment.attachmentId(), QStringLiteral("/tmp/u"), AttachmentUploadTaskState::Active));
    m_cache->attachmentDownloadTaskDao()->insertOrReplaceAttachmentDownloadTask(AttachmentDownloadTask(
        attachment.attachmentId(), QStringLiteral("/tmp/d"), AttachmentDownloadTaskState::Completed));
    events().clear();

    attachments()->deleteAttachmentByAttachmentId(attachment.attachmentId());

    // One event in all: the upload and the download task go along with the attachment without
    // events of their own.
    EXPECT_EQ(events().names(), QStringList{QStringLiteral("AttachmentDeletedEngineEvent")});
    const auto *deleted = events().as<AttachmentDeletedEngineEvent>(0);
    ASSERT_NE(deleted, nullptr);
    EXPECT_EQ(deleted->attachmentId(), attachment.attachmentId());
    EXPECT_EQ(deleted->textMessageId(), m_messageId);
    EXPECT_EQ(rows(), QStringList{row(kept)});
    // The call of rows() above has already ended the turn, so the counts see the committed state.
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENT_UPLOAD_TASK")), 0);
    EXPECT_EQ(queryInt(QStringLiteral("SELECT COUNT(*) FROM ATTACHMENT_DOWNLOAD_TASK")), 0);
    EXPECT_EQ(attachments()->attachmentCount(), 1);

    LogCapture log;
    // Deleting the same id again is refused with a log line, and the event count stays at one.
    attachments()->deleteAttachmentByAttachmentId(attachment.attachmentId());
    EXPECT_EQ(log.singleCritical(),
              QStringLiteral("Attachment not found by attachmentId= %1").arg(attachment.attachmentId()));
    EXPECT_EQ(events().size(), 1);
}

TEST_F(AttachmentEngineTest, DeletingByRangeTakesOnlyTheRoomsAttachmentsInTheRangeInAscendingOrder)
{
    QList<Attachment> inRoom;
    QList<Attachment> elsewhere;
    for (int i = 0; i < 6; ++i) {
        // The ids of the two rooms alternate, and so do the two messages within the first room. If
        // the ids began at 1, the first room would hold 1, 3, 5, 7, 9 and 11, the other room the
        // even ones up to 12.
        inRoom.append(attachments()->createAttachment(i % 2 ? m_secondMessageId : m_messageId, "f", 1));
        elsewhere.append(attachments()->createAttachment(m_otherRoomMessageId, "g", 1));
    }
    events().clear();

    // From the second to the fifth attachment of the room; the other room's ids in between stay.
    attachments()->deleteAttachmentsByRoomIdAndRange(
        m_roomId, EntityIdRange(inRoom.at(1).attachmentId(), inRoom.at(4).attachmentId()));

    QList<qint64> deletedIds;
    for (qsizetype i = 0; i < events().size(); ++i) {
        const auto *deleted = events().as<AttachmentDeletedEngineEvent>(i);
        ASSERT_NE(deleted, nullptr);
        deletedIds.append(deleted->attachmentId());
        // The first event belongs to the second attachment, hence the + 1. As the messages
        // alternate, the event has to carry the message of its own attachment.
        EXPECT_EQ(deleted->textMessageId(), inRoom.at(i + 1).textMessageId());
    }
    EXPECT_EQ(deletedIds,
              (QList<qint64>{inRoom.at(1).attachmentId(), inRoom.at(2).attachmentId(), inRoom.at(3).attachmentId(),
                             inRoom.at(4).attachmentId()}));
    EXPECT_EQ(attachments()->attachmentIdToLastModifiedByRoomId(m_roomId).keys(),
              (QList<qint64>{inRoom.at(0).attachmentId(), inRoom.at(5).attachmentId()}));
    EXPECT_EQ(attachments()->attachmentIdToLastModifiedByRoomId(m_otherRoomId).size(), 6);

    // Another room's id range, an empty range and a null one delete nothing.
    events().clear();
    // These calls count as having nothing to do, not as refusals, so the log must stay empty at
    // every level.
    LogCapture log;
    attachments()->deleteAttachmentsByRoomIdAndRange(m_otherRoomId + 100, EntityIdRange(0, 1000000));
    attachments()->deleteAttachmentsByRoomIdAndRange(m_roomId, EntityIdRange(5, 4));
    attachments()->deleteAttachmentsByRoomIdAndRange(m_roomId, EntityIdRange());
    EXPECT_TRUE(events().isEmpty());
    EXPECT_TRUE(log.isEmpty()) << log.text().toStdString();
    // Twelve were created and four deleted, which leaves eight: two in the first room and six in
    // the other.
    EXPECT_EQ(attachments()->attachmentCount(), 8);
}

TEST_F(AttachmentEngineTest, MovingTakesTheTargetMessagesRoomAndKeepsEverythingElse)
{
    const Attachment old = attachmentOf(m_messageId, m_roomId);
    attachments()->createAttachment(old);
    events().clear();

    EXPECT_FALSE(
        attachments()->moveAttachmentToAnotherTextMessage(old.attachmentId(), m_otherRoomMessageId).isRefused());

    ASSERT_EQ(events().size(), 1);
    const auto *updated = events().as<AttachmentUpdatedEngineEvent>(0);
    ASSERT_NE(updated, nullptr);
    // The attachment is copied out of the event, because the events are cleared further down while
    // it is still needed for the last check.
    const Attachment moved = updated->attachment();
    EXPECT_EQ(updated->oldAttachment().toString(), old.toString());
    EXPECT_EQ(moved.textMessageId(), m_otherRoomMessageId);
    EXPECT_EQ(moved.roomId(), m_otherRoomId);
    // Strictly greater, since the old time is the fixed 200 and the new one comes from the clock.
    EXPECT_GT(moved.lastModifiedUtcMillis(), old.lastModifiedUtcMillis());
    // The new modification time cannot be known beforehand, so it is taken from the result;
    // everything else comes from the old attachment and the target message, and a change in any
    // other printed field fails the comparison.
    EXPECT_EQ(moved.toString(),
              Attachment(old.attachmentId(), m_otherRoomMessageId, m_otherRoomId, old.attachmentState(), old.fileName(),
                         old.fileSize(), old.fileChecksum(), old.properties(), old.createdUtcMillis(),
                         moved.lastModifiedUtcMillis())
                  .toString());
    EXPECT_EQ(rows(), QStringList{row(moved)});

    events().clear();
    {
        // A refused move hands its reason back to the caller. The line appears through the
        // explicit log() call, so the capture has to be in place before it.
        LogCapture log;
        const EngineResult<void> missing =
            attachments()->moveAttachmentToAnotherTextMessage(old.attachmentId() + 1, m_messageId);
        EXPECT_EQ(missing.refusal().reason(), EngineRefusal::Reason::AttachmentNotFound);
        missing.refusal().log();
        EXPECT_EQ(log.singleCritical(),
                  QStringLiteral("\"Attachment not found by attachmentId=%1.\"").arg(old.attachmentId() + 1));
    }
    {
        LogCapture log;
        // Here the attachment exists and only the message is missing, which must give a different
        // reason from the case before.
        const EngineResult<void> missing = attachments()->moveAttachmentToAnotherTextMessage(old.attachmentId(), -5);
        EXPECT_EQ(missing.refusal().reason(), EngineRefusal::Reason::TextMessageNotFound);
        missing.refusal().log();
        EXPECT_EQ(log.singleCritical(), QStringLiteral("\"TextMessage not found by textMessageId=-5.\""));
    }
    EXPECT_TRUE(events().isEmpty());
    EXPECT_EQ(rows(), QStringList{row(moved)});
}

TEST_F(AttachmentEngineTest, CreateOrUpdateCarriesOnPastARefusedAttachment)
{
    const Attachment stored = attachments()->createAttachment(m_messageId, QStringLiteral("f"), 1);
    events().clear();
    // The ids are drawn in the order of these lines, all after the stored one. That fixes the
    // order of the rows expected below, and the orphan leaves a gap between fresh and later.
    const Attachment fresh = attachmentOf(m_secondMessageId, m_roomId);
    const Attachment orphan = attachmentOf(m_messageId + 100, m_roomId);
    const Attachment later = attachmentOf(m_otherRoomMessageId, m_otherRoomId);
    const Attachment renamed(stored.attachmentId(), stored.textMessageId(), stored.roomId(), stored.attachmentState(),
                             QStringLiteral("renamed"), 1, {}, {}, stored.createdUtcMillis(), 999);

    LogCapture log;
    // The second of the four entries is refused. The others give a creation, an update and a
    // creation, in list order, so the entries after the refused one are still handled.
    attachments()->createOrUpdateAttachments({fresh, orphan, renamed, later});
    // An empty list adds neither an event nor a critical line; the counts below cover both calls.
    attachments()->createOrUpdateAttachments({});
    EXPECT_TRUE(attachments()->attachmentsByAttachmentIds({}).isEmpty());

    EXPECT_EQ(log.criticalCount(), 1);
    EXPECT_EQ(
        events().names(),
        (QStringList{QStringLiteral("AttachmentCreatedEngineEvent"), QStringLiteral("AttachmentUpdatedEngineEvent"),
                     QStringLiteral("AttachmentCreatedEngineEvent")}));
    EXPECT_EQ(rows(), (QStringList{row(stored), row(fresh), row(later)}));
    EXPECT_EQ(attachments()->attachmentByAttachmentId(stored.attachmentId()).fileName(), QStringLiteral("renamed"));
    // The ids are asked for out of order and include the refused one, which is left out of the
    // answer without failing the rest.
    EXPECT_EQ(attachments()
                  ->attachmentsByAttachmentIds({later.attachmentId(), orphan.attachmentId(), fresh.attachmentId()})
                  .attachmentIds(),
              (FlatSet<qint64>{fresh.attachmentId(), later.attachmentId()}));
}

TEST_F(AttachmentEngineTest, PagesAreCutInIdOrderAndAgreeWithTheStoredChecksum)
{
    QList<qint64> ids;
    for (int i = 0; i < 5; ++i)
        ids.append(attachments()->createAttachment(m_messageId, "f", 1).attachmentId());
    // A later attachment in another room: it must not appear on the last page of the first room.
    attachments()->createAttachment(m_otherRoomMessageId, "g", 1);

    struct Case {
        int pageSize;
        QList<int> pageSizes;
    };
    // A page size below 1 works like 1, so -3 and 0 give five pages of one. Otherwise only the
    // last page may be short: five ids at size 3 make pages of 3 and 2.
    const Case cases[] = {
        {-3, {1, 1, 1, 1, 1}},
        {0, {1, 1, 1, 1, 1}},
        {1, {1, 1, 1, 1, 1}},
        {2, {2, 2, 1}},
        {3, {3, 2}},
        {5, {5}},
        {100, {5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pageSize);
        const EntityPageList pages = attachments()->attachmentPagesByRoomId(m_roomId, c.pageSize);
        ASSERT_EQ(pages.size(), c.pageSizes.size());
        // Index of the first id on the current page. At size 3 the first page runs from index 0 to
        // 2, then this becomes 3 and the second page runs from 3 to 4.
        int first = 0;
        for (qsizetype i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages.at(i).firstEntityId(), ids.at(first));
            EXPECT_EQ(pages.at(i).lastEntityId(), ids.at(first + c.pageSizes.at(i) - 1));
            first += c.pageSizes.at(i);
        }
        // The checksum has its own method, which must agree with the one computed from the page
        // list for every page size, including those below 1.
        EXPECT_EQ(attachments()->attachmentPagesChecksumByRoomId(m_roomId, c.pageSize), pages.checksum());
    }

    const qint64 emptyRoomId = insertRoom().roomId();
    EXPECT_TRUE(attachments()->attachmentPagesByRoomId(emptyRoomId, 2).isEmpty());
    // A room without attachments still has a checksum, that of an empty page list.
    EXPECT_EQ(attachments()->attachmentPagesChecksumByRoomId(emptyRoomId, 2), EntityPageList().checksum());

    // The checksum follows a change of a modification time.
    const QByteArray before = attachments()->attachmentPagesChecksumByRoomId(m_roomId, 2);
    Attachment changed = attachments()->attachmentByAttachmentId(ids.at(2));
    changed.setLastModifiedUtcMillis(changed.lastModifiedUtcMillis() + 1000);
    attachments()->updateAttachment(changed);
    EXPECT_NE(attachments()->attachmentPagesChecksumByRoomId(m_roomId, 2), before);
    // The checksum has to differ from the earlier one and also match pages read afresh, so a
    // merely different value is not enough.
    EXPECT_EQ(attachments()->attachmentPagesChecksumByRoomId(m_roomId, 2),
              attachments()->attachmentPagesByRoomId(m_roomId, 2).checksum());
    // Both ends of the range are included: from the second to the fourth id are three keys, the
    // same three that mid(1, 3) takes.
    EXPECT_EQ(
        attachments()->attachmentIdToLastModifiedByRoomIdAndRange(m_roomId, EntityIdRange(ids.at(1), ids.at(3))).keys(),
        ids.mid(1, 3));
}
