/*
 * Checks the attachment table and the two transfer-task tables through their data-access objects.
 * Every test starts with two users and two rooms and adds its own messages, since an attachment
 * needs an existing message and a task needs an existing attachment. That chain also sets the
 * order of removal: tasks, then attachments, then the message. A broken constraint is expected as
 * DataLayerException, while a lookup that finds nothing gives a null or empty result.
 */
#include "storage_fixture.h"

#include "data_layer_exception.h"

#include <QCryptographicHash>

namespace {

class StorageImplAttachmentTableTest : public StorageFixture
{
protected:
    void SetUp() override
    {
        // This override hides the base SetUp() from gtest, so it is called here, before the
        // inserts that need the storage.
        StorageFixture::SetUp();
        m_anna = insertUser(QStringLiteral("anna")).userId();
        m_bert = insertUser(QStringLiteral("bert")).userId();
        m_room = insertRoom().roomId();
        m_otherRoom = insertRoom().roomId();
    }

    AttachmentDao *dao() { return m_storage->attachmentDao(); }

    // Returns the attachment as it was built, not as stored, so that a test can compare it with
    // what is read back. The checksum contains a zero byte and the file name a non-ASCII
    // character, which a careless text conversion would damage.
    Attachment insertAttachment(const TextMessage &textMessage, qint64 lastModified = 50)
    {
        const Attachment attachment(dao()->nextAttachmentId(), textMessage.textMessageId(), textMessage.roomId(),
                                    AttachmentState::fromInt(5), QStringLiteral("plan ✓.pdf"), 1234,
                                    QByteArray::fromHex("00ff10"), AttachmentProperties(), 40, lastModified);
        dao()->insertAttachment(attachment);
        return attachment;
    }

    qint64 m_anna = 0;
    qint64 m_bert = 0;
    qint64 m_room = 0;
    qint64 m_otherRoom = 0;
};

TEST_F(StorageImplAttachmentTableTest, RoundTripUpdateAndConstraints)
{
    const TextMessage message = insertTextMessage(m_anna, m_room);
    const Attachment attachment = insertAttachment(message);
    const Attachment read = dao()->selectAttachmentByAttachmentId(attachment.attachmentId());
    EXPECT_EQ(read.toString(), attachment.toString());
    EXPECT_EQ(read.fileChecksum(), attachment.fileChecksum());
    EXPECT_EQ(read.fileName(), attachment.fileName());
    EXPECT_TRUE(dao()->selectAttachmentByAttachmentId(999).isNull());
    // The same attachment id a second time is an error; a plain insert does not replace.
    EXPECT_THROW(dao()->insertAttachment(attachment), DataLayerException);
    // Id 77 is free and the room exists, but text message 999 does not, so the reference to the
    // message is refused.
    EXPECT_THROW(dao()->insertAttachment(Attachment(77, 999, m_room, AttachmentState::fromInt(1), "x", 1, {}, {}, 1, 1)),
                 DataLayerException);

    // An update finds its row by attachment id. The state, name, size, checksum and last-modified
    // time (50 to 60) differ from the stored row here.
    Attachment renamed(attachment.attachmentId(), message.textMessageId(), m_room, AttachmentState::fromInt(7),
                       QStringLiteral("new.pdf"), 99, QByteArray("sum"), AttachmentProperties(), 40, 60);
    dao()->updateAttachment(renamed);
    dao()->updateAttachment(Attachment(555, message.textMessageId(), m_room, AttachmentState::fromInt(7), "y", 1, {},
                                       {}, 1, 1)); // not stored: no change, no error
    EXPECT_EQ(dao()->selectAttachmentByAttachmentId(attachment.attachmentId()).fileName(), QStringLiteral("new.pdf"));
    // Still one row: neither refused insert left anything behind, and the update of 555 did not
    // create it.
    EXPECT_EQ(dao()->selectAttachmentCount(), 1);

    // A message with attachments cannot go before them.
    EXPECT_THROW(m_storage->textMessageDao()->deleteTextMessageByTextMessageId(message.textMessageId()),
                 DataLayerException);
    dao()->deleteAttachmentsByTextMessageId(message.textMessageId());
    EXPECT_EQ(dao()->selectAttachmentCount(), 0);
}

// Attachments a1 and a2 belong to Anna's message and b1 to Bert's, all in one room; e1 belongs to
// Anna's message in the other room. Each selection below must cut this set differently.
TEST_F(StorageImplAttachmentTableTest, SelectionsByMessageRoomUserAndRange)
{
    const TextMessage annas = insertTextMessage(m_anna, m_room);
    const TextMessage berts = insertTextMessage(m_bert, m_room);
    const TextMessage elsewhere = insertTextMessage(m_anna, m_otherRoom);
    const qint64 a1 = insertAttachment(annas).attachmentId();
    const qint64 a2 = insertAttachment(annas).attachmentId();
    const qint64 b1 = insertAttachment(berts).attachmentId();
    const qint64 e1 = insertAttachment(elsewhere).attachmentId();

    EXPECT_EQ(dao()->selectAttachmentsByTextMessageId(annas.textMessageId()).attachmentIds(), FlatSet<qint64>({a1, a2}));
    // The unknown id is skipped, the repeated one counts once, and the order of the request does
    // not matter.
    EXPECT_EQ(dao()->selectAttachmentsByAttachmentIds({e1, 999, a1, a1}).attachmentIds(), FlatSet<qint64>({a1, e1}));
    EXPECT_TRUE(dao()->selectAttachmentsByAttachmentIds({}).isEmpty());
    // An attachment carries no user id of its own, so the user is the author of its message, in
    // whatever room: e1 is included and b1 is not.
    EXPECT_EQ(dao()->selectAttachmentIdsByUserId(m_anna), FlatSet<qint64>({a1, a2, e1}));
    EXPECT_EQ(EntityIdToLastModifiedMap::entityIds(dao()->selectAttachmentIdToLastModifiedByRoomId(m_room)),
              FlatSet<qint64>({a1, a2, b1}));
    // Both ends of the range are inclusive: from a2 to a2 gives exactly a2.
    EXPECT_EQ(dao()->selectAttachmentIdToLastModifiedByRoomIdAndRange(m_room, EntityIdRange(a2, a2)).keys(),
              QList<qint64>({a2}));
    // The range alone would match e1, but that attachment is in the other room, so both conditions
    // have to hold.
    EXPECT_TRUE(dao()->selectAttachmentIdToLastModifiedByRoomIdAndRange(m_room, EntityIdRange(e1, e1)).isEmpty());

    dao()->deleteAttachmentsByUserId(m_anna);
    // Deleting by user removed a1, a2 and e1 across both rooms. Only b1 is left for the deletion
    // by room, which brings the count to 0.
    EXPECT_EQ(dao()->selectAttachmentsByAttachmentIds({a1, a2, b1, e1}).attachmentIds(), FlatSet<qint64>({b1}));
    dao()->deleteAttachmentsByRoomId(m_room);
    EXPECT_EQ(dao()->selectAttachmentCount(), 0);
}

TEST_F(StorageImplAttachmentTableTest, PageChecksumFollowsTheRoomsAttachmentsOnly)
{
    const QByteArray empty = dao()->selectAttachmentPagesChecksumByRoomId(m_room, 2);
    // A room without attachments has the SHA-1 of no input, not an empty array.
    EXPECT_EQ(empty, QCryptographicHash::hash({}, QCryptographicHash::Sha1));
    const TextMessage message = insertTextMessage(m_anna, m_room);
    const Attachment attachment = insertAttachment(message);
    const QByteArray one = dao()->selectAttachmentPagesChecksumByRoomId(m_room, 2);
    EXPECT_NE(one, empty);
    insertAttachment(insertTextMessage(m_anna, m_otherRoom));
    // An attachment in the other room must leave this room's checksum as it was.
    EXPECT_EQ(dao()->selectAttachmentPagesChecksumByRoomId(m_room, 2), one);
    Attachment touched = attachment;
    // Only the last-modified time moves, from 50 to 51, and that alone has to change the checksum.
    touched.setLastModifiedUtcMillis(attachment.lastModifiedUtcMillis() + 1);
    dao()->updateAttachment(touched);
    EXPECT_NE(dao()->selectAttachmentPagesChecksumByRoomId(m_room, 2), one);
}

// A task is keyed by its attachment, with uploads and downloads in separate tables, so one
// attachment can have one of each.
TEST_F(StorageImplAttachmentTableTest, TransferTasksRoundTripReplaceAndHoldTheirAttachment)
{
    const Attachment attachment = insertAttachment(insertTextMessage(m_anna, m_room));
    AttachmentUploadTaskDao *uploads = m_storage->attachmentUploadTaskDao();
    AttachmentDownloadTaskDao *downloads = m_storage->attachmentDownloadTaskDao();
    uploads->insertOrReplaceAttachmentUploadTask(
        AttachmentUploadTask(attachment.attachmentId(), QStringLiteral("/tmp/a"), AttachmentUploadTaskState::Active));
    // The second upload task for the same attachment replaces the first: path /tmp/b and state
    // Paused are read back below, and one row remains.
    uploads->insertOrReplaceAttachmentUploadTask(
        AttachmentUploadTask(attachment.attachmentId(), QStringLiteral("/tmp/b"), AttachmentUploadTaskState::Paused));
    downloads->insertOrReplaceAttachmentDownloadTask(AttachmentDownloadTask(
        attachment.attachmentId(), QStringLiteral("/tmp/c"), AttachmentDownloadTaskState::Completed));

    const AttachmentUploadTask upload = uploads->selectAttachmentUploadTaskByAttachmentId(attachment.attachmentId());
    EXPECT_EQ(upload.filePathName(), QStringLiteral("/tmp/b"));
    EXPECT_EQ(upload.state(), AttachmentUploadTaskState::Paused);
    EXPECT_EQ(uploads->selectAllAttachmentUploadTasks().size(), 1);
    EXPECT_EQ(downloads->selectAllAttachmentDownloadTasks().first().state(), AttachmentDownloadTaskState::Completed);
    EXPECT_TRUE(uploads->selectAttachmentUploadTaskByAttachmentId(999).isNull());
    // Replacing does not get round the reference: a task for an attachment that does not exist is
    // refused.
    EXPECT_THROW(uploads->insertOrReplaceAttachmentUploadTask(AttachmentUploadTask(999, "x", {})), DataLayerException);

    // The attachment cannot be deleted while its tasks refer to it. Once both tasks are gone, the
    // same call succeeds.
    EXPECT_THROW(dao()->deleteAttachmentByAttachmentId(attachment.attachmentId()), DataLayerException);
    uploads->deleteAttachmentUploadTaskByAttachmentId(attachment.attachmentId());
    downloads->deleteAttachmentDownloadTaskByAttachmentId(attachment.attachmentId());
    dao()->deleteAttachmentByAttachmentId(attachment.attachmentId());
    EXPECT_TRUE(dao()->selectAttachmentByAttachmentId(attachment.attachmentId()).isNull());
}

} // namespace
