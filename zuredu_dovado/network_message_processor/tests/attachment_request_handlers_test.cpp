/*
 * Runs the attachment request handlers one at a time against a real server and compares each
 * answer with what the engine holds afterwards. A test posts a message, hangs attachments on it
 * through the creation handler, sends the request under test for a chosen user, and then reads the
 * attachment or message back. Handlers started this way skip the permission check, so a row may
 * name a user or id that the check would stop; the one test of that check goes through the
 * processor's dispatch instead. States and records that a client request could not produce are
 * written straight to the engine.
 */
#include "attachment_handler_fixture.h"

#include "attachment/attachment_handler_util.h"

#include "engine_text.h"
#include "set_text_messages_read_timestamps_request.h"
#include "text_message_engine.h"

#include "attachment_deleted_event.h"
#include "attachment_id_to_last_modified_request.h"
#include "attachment_id_to_last_modified_response.h"
#include "attachment_pages_request.h"
#include "attachment_pages_response.h"
#include "attachment_summary_checksums_request.h"
#include "attachment_summary_checksums_response.h"
#include "attachments_request.h"
#include "attachments_response.h"
#include "delete_attachment_request.h"
#include "move_attachment_to_another_text_message_request.h"
#include "rename_attachment_request.h"
#include "text_message_deleted_event.h"
#include "update_attachment_state_request.h"

#include <QDateTime>

using namespace client_server_protocol;
using network_message_processor_impl::AttachmentHandlerUtil;

namespace {

// Adds to the fixture a clock, a read of a message as the engine now holds it, and a rename that
// yields its error text. The tests take a time before a request and a stored message after it.
class AttachmentRequestHandlersTest : public AttachmentHandlerFixture
{
protected:
    // Milliseconds since the epoch in UTC, the scale of the stored timestamps it is compared with.
    // A change may fall in the same millisecond as the reading taken before it, so the tests
    // compare with "at least", not "later than".
    static qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

    // Reads anew on each call, so a copy taken before a request does not show what the request
    // changed. The result is null once the message is deleted, which the deletion test relies on.
    TextMessage message(qint64 textMessageId) const
    {
        return engine()->textMessageEngine()->textMessageByTextMessageId(textMessageId);
    }

    // Renames as ann and gives the error text, empty when the rename succeeded. A missing answer
    // gives "no answer", so it cannot pass for a success.
    QString renameError(qint64 attachmentId, const QString &fileName)
    {
        const auto response =
            handle<RenameAttachmentResponse>(m_ann, RenameAttachmentRequest(1, attachmentId, fileName));
        EXPECT_NE(response, nullptr);
        return response ? response->error().errorText() : QStringLiteral("no answer");
    }
};

// What the other members read stays read: a message sent with several files gets them one by one, and a member
// who read it after the first must not find it unread after the last.
TEST_F(AttachmentRequestHandlersTest, ACreatedAttachmentMarksItsMessageAsModifiedAndReadByTheRequester)
{
    const qint64 textMessageId = postMessage(m_ann, m_room, QStringLiteral("see attached"));
    // Bob reads the message before any attachment exists, so there is a timestamp of another
    // member for the creation to preserve.
    const auto read = handle<SetTextMessagesReadTimestampsResponse>(
        m_bob, SetTextMessagesReadTimestampsRequest(1, {textMessageId}, {}));
    ASSERT_NE(read, nullptr);
    // A failed read would leave bob without a timestamp, and the comparison at the end would then
    // check nothing about keeping it.
    ASSERT_EQ(read->error().errorCode(), 0);
    const qint64 bobRead = message(textMessageId).properties().textMessageReadTimestamps().value(m_bob);
    // Taken after bob's read and right before the creation, so a modification or read time at or
    // above it belongs to the creation.
    const qint64 before = now();
    const Attachment attachment = createAttachment(m_ann, textMessageId, 1234, QStringLiteral("scan.png"));
    ASSERT_FALSE(attachment.isNull());
    EXPECT_EQ(attachment.textMessageId(), textMessageId);
    EXPECT_EQ(attachment.roomId(), m_room);
    EXPECT_EQ(attachment.fileName(), QStringLiteral("scan.png"));
    EXPECT_EQ(attachment.fileSize(), 1234);
    EXPECT_TRUE(attachment.fileChecksum().isEmpty());
    EXPECT_EQ(attachment.attachmentState(), AttachmentState::Initial);
    const TextMessage modified = message(textMessageId);
    EXPECT_GE(modified.lastModifiedUtcMillis(), before);
    const auto readers = modified.properties().textMessageReadTimestamps();
    // The lists are compared in order, with ann's id first. Bob's key must survive, and ann's must
    // be there although she sent no read request in this test.
    ASSERT_EQ(readers.keys(), (QList<qint64>{m_ann, m_bob}));
    EXPECT_GE(readers.value(m_ann), before);
    // Equality, not "at least": the creation must neither drop bob's timestamp nor refresh it to
    // the current time.
    EXPECT_EQ(readers.value(m_bob), bobRead);
}

// The answer has no error form: every refusal is the null attachment, and nothing is stored.
TEST_F(AttachmentRequestHandlersTest, ARefusedCreationAnswersTheNullAttachment)
{
    // A valid message of ann's, so that each row that uses it is refused for its name or size and
    // not for its message.
    const qint64 textMessageId = postMessage(m_ann, m_room);
    struct Case {
        const char *name;
        qint64 userId;
        qint64 textMessageId;
        QString fileName;
        qint64 fileSize;
    };
    // The length limit counts bytes of UTF-8, not characters: U+20AC takes three bytes, so 86 of
    // them make 258 and exceed 255, though 86 characters look short. The first row needs bob to
    // have written nothing in this test.
    const Case cases[] = {
        {"latest message of someone who never wrote", m_bob, CreateAttachmentRequest::LatestTextMessageOfUser,
         QStringLiteral("a"), 1},
        {"unknown message", m_ann, textMessageId + 1000, QStringLiteral("a"), 1},
        {"negative size", m_ann, textMessageId, QStringLiteral("a"), -1},
        {"slash", m_ann, textMessageId, QStringLiteral("../../etc/passwd"), 1},
        {"backslash", m_ann, textMessageId, QStringLiteral("..\\boot.ini"), 1},
        {"control character", m_ann, textMessageId, QStringLiteral("a\nb"), 1},
        {"direction override", m_ann, textMessageId, QStringLiteral("invoice\u202Efdp.exe"), 1},
        {"256 bytes", m_ann, textMessageId, QString(256, QLatin1Char('a')), 1},
        {"86 three-byte characters", m_ann, textMessageId, QString(86, QChar(0x20AC)), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The helper also expects an answer to exist, so a handler that stays silent fails here
        // and does not count as a refusal.
        EXPECT_TRUE(createAttachment(c.userId, c.textMessageId, c.fileSize, c.fileName).isNull());
    }
    // Counts the attachments of the whole store, so it must come before the two accepted creations
    // below.
    EXPECT_EQ(attachments()->attachmentCount(), 0);
    // The longest names that fit, and an empty file.
    EXPECT_FALSE(createAttachment(m_ann, textMessageId, 0, QString(255, QLatin1Char('a'))).isNull());
    // 85 characters of three bytes are exactly 255 bytes, one character fewer than the refused
    // row.
    EXPECT_FALSE(createAttachment(m_ann, textMessageId, 0, QString(85, QChar(0x20AC))).isNull());
}

// Fills one message up to the limit, then tries each way in: creation by message id, creation by
// "latest message", and a move from another message.
TEST_F(AttachmentRequestHandlersTest, AMessageTakesAtMostItsLimitOfAttachmentsCreatedOrMovedIn)
{
    // Every page of the room carries a message with all its attachments: without a bound one message could make a
    // frame no client may receive. A zero-byte file needs no upload, so a limit on sizes bounds nothing here.
    constexpr int limit = CreateAttachmentRequest::MaxAttachmentsPerTextMessage;
    const qint64 full = postMessage(m_ann, m_room);
    for (int i = 0; i < limit; ++i)
        ASSERT_FALSE(createAttachment(m_ann, full, 0, QStringLiteral("f%1").arg(i)).isNull()) << i;
    const qint64 count = attachments()->attachmentCount();

    EXPECT_TRUE(createAttachment(m_ann, full, 0).isNull());
    // Ann has posted only the full message so far, so "latest" resolves to it. Posting the other
    // message any earlier would send this creation there, and it would succeed.
    EXPECT_TRUE(createAttachment(m_ann, CreateAttachmentRequest::LatestTextMessageOfUser, 0).isNull());
    EXPECT_EQ(attachments()->attachmentCount(), count);
    EXPECT_EQ(attachments()->attachmentsByTextMessageId(full).attachments().size(), limit);

    // Nor does one come in by a move; one moved within its own message is no new one.
    const qint64 other = postMessage(m_ann, m_room);
    const qint64 id = createAttachment(m_ann, other, 0).attachmentId();
    // The attachment has to exist, or the move below would be refused for an unknown id and not
    // for the full message.
    ASSERT_NE(id, 0);
    const auto refused = handle<MoveAttachmentToAnotherTextMessageResponse>(
        m_ann, MoveAttachmentToAnotherTextMessageRequest(1, id, full));
    ASSERT_NE(refused, nullptr);
    EXPECT_NE(refused->error().errorCode(), 0);
    // The error must name the limit, which tells this refusal from one for another reason.
    EXPECT_TRUE(refused->error().errorText().contains(QString::number(limit)))
        << qPrintable(refused->error().errorText());
    EXPECT_EQ(stored(id).textMessageId(), other);
    const qint64 inFull = attachments()->attachmentsByTextMessageId(full).attachmentIds().values().first();
    // The message holds the full number already, but a move onto itself leaves that number
    // unchanged, so counting it as an arrival would wrongly refuse it.
    const auto stays = handle<MoveAttachmentToAnotherTextMessageResponse>(
        m_ann, MoveAttachmentToAnotherTextMessageRequest(2, inFull, full));
    ASSERT_NE(stays, nullptr);
    EXPECT_EQ(stays->error().errorCode(), 0);

    // Another message takes its own.
    EXPECT_FALSE(createAttachment(m_ann, other, 0).isNull());
}

// Tries names on one attachment: refused ones must give the exact error text, accepted ones must
// be stored unchanged.
TEST_F(AttachmentRequestHandlersTest, ARenameKeepsTheNameAsSentUnlessAFileSystemCouldNotHoldIt)
{
    const qint64 id = createAttachment(m_ann, postMessage(m_ann, m_room), 10).attachmentId();
    struct Case {
        qint64 attachmentId;
        QString fileName;
        QString error; // empty: renamed
    };
    // The first row has a good name and an unknown id, so only the id can be at fault.
    // Right-to-left letters and the joiner U+200D pass, while its neighbours U+200E and U+200F are
    // refused: the rule is about direction controls, not about scripts or invisible characters in
    // general. A single space passes too, so names are not trimmed before the check for emptiness.
    const Case cases[] = {
        {id + 1000, QStringLiteral("x"), EngineText::attachmentNotFound(id + 1000)},
        {id, QString(), QStringLiteral("Attachment filename cannot be empty")},
        {id, QStringLiteral("a/b"), QStringLiteral("Attachment filename cannot contain path separators")},
        {id, QStringLiteral("a\\b"), QStringLiteral("Attachment filename cannot contain path separators")},
        {id, QStringLiteral("a\tb"), QStringLiteral("Attachment filename cannot contain control characters")},
        {id, QString(QChar(0x7F)), QStringLiteral("Attachment filename cannot contain control characters")},
        {id, QStringLiteral("\u202Aa"), QStringLiteral("Attachment filename cannot contain text direction controls")},
        {id, QStringLiteral("a\u202E"), QStringLiteral("Attachment filename cannot contain text direction controls")},
        {id, QStringLiteral("\u2066a"), QStringLiteral("Attachment filename cannot contain text direction controls")},
        {id, QStringLiteral("a\u2069b"), QStringLiteral("Attachment filename cannot contain text direction controls")},
        {id, QStringLiteral("a\u200Eb"), QStringLiteral("Attachment filename cannot contain text direction controls")},
        {id, QStringLiteral("a\u200Fb"), QStringLiteral("Attachment filename cannot contain text direction controls")},
        {id, QStringLiteral("\u05E9\u05DC\u05D5\u05DD.txt"), QString()},
        {id, QStringLiteral("a\u200Db.txt"), QString()},
        {id, QString(256, QLatin1Char('a')),
         QStringLiteral("Attachment filename too long: 256 bytes of UTF-8, at most 255 allowed")},
        {id, QStringLiteral(" "), QString()},
        {id, QStringLiteral("Übersicht 2024.xlsx"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.fileName));
        const QString error = renameError(c.attachmentId, c.fileName);
        EXPECT_EQ(error, c.error) << qPrintable(error);
        if (c.error.isEmpty()) {
            // The accepted rows rename the same attachment one after another, so the stored name
            // is compared right after each rename.
            EXPECT_EQ(stored(id).fileName(), c.fileName);
        }
    }
}

// Clients report their own steps; what the server found out is the server's to say, and the final state stays.
TEST_F(AttachmentRequestHandlersTest, AClientSetsOnlyTheStatesOfItsOwnWork)
{
    const qint64 id = createAttachment(m_ann, postMessage(m_ann, m_room), 10).attachmentId();
    // Sends the state as ann and gives the error text, empty on success; "no answer" keeps a
    // missing answer from looking like one.
    const auto update = [&](qint64 attachmentId, AttachmentState::Value state) {
        const auto response =
            handle<UpdateAttachmentStateResponse>(m_ann, UpdateAttachmentStateRequest(1, attachmentId, state));
        EXPECT_NE(response, nullptr);
        return response ? response->error().errorText() : QStringLiteral("no answer");
    };
    // Initial comes last on purpose: the next loop expects the attachment to be still in that
    // state after each refusal.
    for (const auto state :
         {AttachmentState::ChecksumCalculationOnClientSideInProgress,
          AttachmentState::ChecksumCalculationOnClientSideFailed, AttachmentState::UploadFromClientToServerInProgress,
          AttachmentState::UploadFromClientToServerFailed, AttachmentState::Initial}) {
        SCOPED_TRACE(AttachmentState(state).name().toStdString());
        EXPECT_EQ(update(id, state), QString());
        EXPECT_EQ(stateOf(id), state);
    }
    for (const auto state : {AttachmentState::ChecksumVerificationOnServerSideInProgress,
                             AttachmentState::ChecksumVerificationOnServerSideMismatch,
                             AttachmentState::ChecksumVerificationOnServerSideFailed,
                             AttachmentState::ReadyForDownloadFromServerToClient}) {
        SCOPED_TRACE(AttachmentState(state).name().toStdString());
        EXPECT_EQ(update(id, state),
                  QStringLiteral("AttachmentState %1 is set by the server only").arg(AttachmentState(state).name()));
        EXPECT_EQ(stateOf(id), AttachmentState::Initial);
    }
    // Initial is a state the client may set, as the first loop showed, so this refusal can only
    // come from the id.
    EXPECT_EQ(update(id + 1000, AttachmentState::Initial), QStringLiteral("Attachment not found by attachmentId."));

    // While the server verifies the file, the upload is not reopened (a chunk could change the file under the
    // verification); the client may still give it up. Never out of the final state.
    attachments()->updateAttachmentState(id, AttachmentState::ChecksumVerificationOnServerSideInProgress);
    EXPECT_EQ(update(id, AttachmentState::UploadFromClientToServerInProgress),
              QStringLiteral("The upload cannot be reopened while the server verifies the attachment's checksum"));
    EXPECT_EQ(stateOf(id), AttachmentState::ChecksumVerificationOnServerSideInProgress);
    // Giving up takes the attachment out of verification, which is why the same reopening that was
    // refused above succeeds on the next line.
    EXPECT_EQ(update(id, AttachmentState::UploadFromClientToServerFailed), QString());
    EXPECT_EQ(update(id, AttachmentState::UploadFromClientToServerInProgress), QString());
    // Set through the engine, because the handler refuses this state from a client.
    attachments()->updateAttachmentState(id, AttachmentState::ReadyForDownloadFromServerToClient);
    // The same request succeeded just before, so the refusal comes from the final state and not
    // from the requested one.
    EXPECT_EQ(update(id, AttachmentState::UploadFromClientToServerInProgress),
              QStringLiteral("AttachmentState is in it's final state."));
    EXPECT_EQ(stateOf(id), AttachmentState::ReadyForDownloadFromServerToClient);
}

// Deletes one attachment in each of four situations and checks whether its message goes with it. A
// message that stays must count as modified and as read by the deleting user alone.
TEST_F(AttachmentRequestHandlersTest, DeletingTheLastAttachmentOfAnEmptyMessageDeletesItWhereTheRequesterMay)
{
    // Bob has to be connected before the first deletion, since the events awaited at the end are
    // sent while the deletions run.
    const LoggedInClient bob = loggedInClient(m_bob);
    // Posted without text, so once its only attachment is gone nothing is left in the message.
    const qint64 emptied = postMessage(m_ann, m_room);
    const qint64 single = createAttachment(m_ann, emptied, 1).attachmentId();
    const qint64 twoFiles = postMessage(m_ann, m_room);
    const qint64 firstOfTwo = createAttachment(m_ann, twoFiles, 1).attachmentId();
    createAttachment(m_ann, twoFiles, 1);
    const qint64 withText = postMessage(m_ann, m_room, QStringLiteral("text"));
    const qint64 ofTextMessage = createAttachment(m_ann, withText, 1).attachmentId();
    const qint64 othersEmptied = postMessage(m_ann, m_room);
    const qint64 ofOthers = createAttachment(m_ann, othersEmptied, 1).attachmentId();

    struct Case {
        const char *name;
        qint64 userId;
        qint64 attachmentId;
        qint64 textMessageId;
        bool isTextMessageDeleted;
    };
    const Case cases[] = {
        {"the only file of an empty message", m_ann, single, emptied, true},
        {"one of two files", m_ann, firstOfTwo, twoFiles, false},
        {"the file of a message with text", m_ann, ofTextMessage, withText, false},
        // Bob may not delete ann's message: it stays, modified by him.
        {"someone else's empty message", m_bob, ofOthers, othersEmptied, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each row, so that the time of an earlier deletion cannot satisfy the
        // check for a later one.
        const qint64 before = now();
        const auto response = handle<DeleteAttachmentResponse>(c.userId, DeleteAttachmentRequest(1, c.attachmentId));
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->error().errorCode(), 0);
        EXPECT_TRUE(stored(c.attachmentId).isNull());
        const TextMessage after = message(c.textMessageId);
        EXPECT_EQ(after.isNull(), c.isTextMessageDeleted);
        if (!c.isTextMessageDeleted) {
            EXPECT_GE(after.lastModifiedUtcMillis(), before);
            // Unlike a creation, a deletion does not keep the other readers. In bob's row ann had
            // read the message by creating its attachment, yet only bob's key remains afterwards.
            EXPECT_EQ(after.properties().textMessageReadTimestamps().keys(), QList<qint64>{c.userId});
        }
    }
    const auto deleted = waitForMessage<TextMessageDeletedEvent>(bob);
    ASSERT_NE(deleted, nullptr);
    EXPECT_NE(waitForMessage<AttachmentDeletedEvent>(bob), nullptr);

    // The first row has already deleted this attachment, so the id is one that existed once and is
    // now unknown.
    const auto unknown = handle<DeleteAttachmentResponse>(m_ann, DeleteAttachmentRequest(2, single));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->error().errorText(), EngineText::attachmentNotFound(single));
}

// Moves an attachment between two messages of one room, then tries moves that name a missing
// attachment or a missing message.
TEST_F(AttachmentRequestHandlersTest, AMovedAttachmentHangsOnTheOtherMessage)
{
    const qint64 from = postMessage(m_ann, m_room);
    const qint64 into = postMessage(m_ann, m_room, QStringLiteral("here"));
    const qint64 id = createAttachment(m_ann, from, 5).attachmentId();
    const auto response = handle<MoveAttachmentToAnotherTextMessageResponse>(
        m_ann, MoveAttachmentToAnotherTextMessageRequest(1, id, into));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->error().errorCode(), 0);
    EXPECT_EQ(stored(id).textMessageId(), into);

    // A move the engine refuses is answered with its words, and nothing moves.
    const Attachment before = stored(id);
    // By now the attachment hangs on the other message, so deleting its former one leaves it in
    // place and provides the id of a message that no longer exists.
    engine()->textMessageEngine()->deleteTextMessageByTextMessageId(from);
    const struct {
        const char *name;
        qint64 attachmentId;
        qint64 into;
        QString error;
    } refused[] = {
        {"a missing attachment", id + 100, into, EngineText::attachmentNotFound(id + 100)},
        {"a missing message", id, from, EngineText::textMessageNotFound(from)},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        // Straight to the handler, which the permission check would not let these reach.
        const auto answer = handle<MoveAttachmentToAnotherTextMessageResponse>(
            m_ann, MoveAttachmentToAnotherTextMessageRequest(2, c.attachmentId, c.into));
        ASSERT_NE(answer, nullptr);
        EXPECT_EQ(answer->error().errorText(), c.error);
    }
    // Compares the whole text form, so a refused move that altered another printed field, not just
    // the message id, would show as well.
    EXPECT_EQ(stored(id).toString(), before.toString());
}

// The page size sent by the client is cut to a maximum, both for the checksums of all rooms and
// for the page list of one room. The test shows the cut by comparing a request above the maximum
// with one exactly at it.
TEST_F(AttachmentRequestHandlersTest, SummaryChecksumsCoverEveryRoomOfTheRequesterWithPagesOfAtMostAThousand)
{
    const qint64 emptyRoom = insertRoom(QStringLiteral("empty")).roomId();
    addMember(m_ann, emptyRoom);
    const qint64 textMessageId = postMessage(m_ann, m_room);
    // One attachment more than a page of a thousand holds, so the cut shows in the result. They go
    // straight to the engine, past the handler's limit of attachments per message.
    for (int i = 0; i < 1001; ++i)
        attachments()->createAttachment(textMessageId, QStringLiteral("f%1").arg(i), 1);

    const auto checksums = [&](qint32 perPage) {
        const auto response =
            handle<AttachmentSummaryChecksumsResponse>(m_ann, AttachmentSummaryChecksumsRequest(1, perPage));
        EXPECT_NE(response, nullptr);
        return response ? response->roomIdToChecksumMap() : QMap<qint64, QByteArray>();
    };
    const QMap<qint64, QByteArray> atMost = checksums(AttachmentHandlerUtil::MaxPageLimit);
    // The room without attachments is listed too, and carl's other room is absent because ann is
    // no member of it.
    EXPECT_EQ(atMost.keys(), (QList<qint64>{m_room, emptyRoom}));
    // A room with no pages has the SHA-1 of no bytes as its checksum, not a missing or empty
    // value.
    EXPECT_EQ(atMost.value(emptyRoom), sha1(QByteArray()));
    // Uncut, 5000 would put all 1001 attachments on a single page; equal checksums mean both
    // requests used the same division into pages.
    EXPECT_EQ(checksums(5000), atMost);
    // Shows that the page size does affect the checksum; without this the equality above would
    // prove nothing.
    EXPECT_NE(checksums(10).value(m_room), atMost.value(m_room));

    const auto pages = [&](qint64 userId, qint32 perPage) {
        const auto response = handle<AttachmentPagesResponse>(userId, AttachmentPagesRequest(2, m_room, perPage));
        EXPECT_NE(response, nullptr);
        return response ? response->attachmentPages() : EntityPageList();
    };
    // 1001 attachments at a thousand per page make one full page and one with a single entry; an
    // uncut 5000 would give one page.
    const EntityPageList two = pages(m_ann, 5000);
    EXPECT_EQ(two.size(), 2);
    EXPECT_EQ(two, pages(m_ann, AttachmentHandlerUtil::MaxPageLimit));
    // Pages of a room of others are refused by the request's rule before any handler runs.
    const RequestDispatch refused =
        m_processor->dispatch(AttachmentPagesRequest(3, m_room, 10), Requester{m_carl, {}, {}});
    // Goes through the dispatch because the fixture's direct call to a handler would skip this
    // very check.
    EXPECT_EQ(refused.outcome, RequestDispatch::Refused);
}

// The handler itself answers an outsider or an unusable range with an empty map, and the answer
// still carries the room and the requested range.
TEST_F(AttachmentRequestHandlersTest, IdMapsAreForMembersAndNonEmptyRanges)
{
    const qint64 textMessageId = postMessage(m_ann, m_room);
    const qint64 first = createAttachment(m_ann, textMessageId, 1).attachmentId();
    const qint64 second = createAttachment(m_ann, textMessageId, 1).attachmentId();
    struct Case {
        const char *name;
        qint64 userId;
        EntityIdRange range;
        QList<qint64> ids;
    };
    // Both ends of a range are included, as the first row finds both ids, and an end beyond the
    // last id does no harm. Carl's row reaches the handler without the permission check, so the
    // empty map is the handler's own doing.
    const Case cases[] = {
        {"member", m_bob, EntityIdRange(first, second), {first, second}},
        {"part", m_bob, EntityIdRange(second, second + 10), {second}},
        {"not a member", m_carl, EntityIdRange(first, second), {}},
        {"reversed", m_bob, EntityIdRange(second, first), {}},
        {"null", m_bob, EntityIdRange(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto response =
            handle<AttachmentIdToLastModifiedResponse>(c.userId, AttachmentIdToLastModifiedRequest(1, m_room, c.range));
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->roomId(), m_room);
        // The range comes back as it was sent, even when reversed or null.
        EXPECT_EQ(response->requestedAttachmentIdRange(), c.range);
        EXPECT_EQ(response->attachmentIdToLastModifiedMap().keys(), c.ids);
    }
}

// Unknown ids are left out of the answer without an error, and ids past the maximum count are not
// looked at.
TEST_F(AttachmentRequestHandlersTest, RecordsAreAnsweredForKnownIdsAndAtMostTenThousandOfThem)
{
    const qint64 textMessageId = postMessage(m_ann, m_room);
    const qint64 id = createAttachment(m_ann, textMessageId, 1).attachmentId();
    // Asks as bob for an attachment ann created. The list with -1 stands for a missing answer, so
    // it cannot be mistaken for the empty list that one check expects.
    const auto records = [&](const QList<qint64> &ids) {
        const auto response = handle<AttachmentsResponse>(m_bob, AttachmentsRequest(1, FlatSet<qint64>(ids)));
        EXPECT_NE(response, nullptr);
        return response ? response->attachments().attachmentIds().values() : QList<qint64>{-1};
    };
    EXPECT_EQ(records({id + 1000, id}), QList<qint64>{id});
    // Ids ascend: the real one comes after ten thousand others and is not answered.
    QList<qint64> many;
    // Negative ids match no attachment and sort before the real one, yet each takes up a place in
    // the count.
    for (qint64 i = 1; i <= AttachmentHandlerUtil::MaxIdCount; ++i)
        many.append(-i);
    EXPECT_EQ(records(many + QList<qint64>{id}), QList<qint64>());
    // With one filler fewer, 9999 ids precede the real one; it is then the ten-thousandth and the
    // last to be answered.
    many.removeLast();
    EXPECT_EQ(records(many + QList<qint64>{id}), QList<qint64>{id});
}

} // namespace
