/*
 * Checks the attachment cache against the table beneath it. The fixture sets up one user with a
 * message in each of two rooms; dao() goes through the cache and table() reaches the wrapped
 * storage directly. A row written through table() stays unknown to the cache, so the tests use
 * such writes to tell a kept answer from a fresh read. The cache's toString() shows how many
 * entries its members hold, which reveals what a write has dropped.
 */
#include "log_capture.h"
#include "storage_cache_fixture.h"

#include "attachment_dao.h"
#include "impl/attachment_cache.h"

namespace {

class AttachmentCacheTest : public StorageCacheFixture
{
protected:
    void SetUp() override
    {
        StorageCacheFixture::SetUp();
        m_user = insertUser(QStringLiteral("ann")).userId();
        m_room = insertRoom().roomId();
        m_otherRoom = insertRoom().roomId();
        m_message = insertTextMessage(m_user, m_room).textMessageId();
        m_otherMessage = insertTextMessage(m_user, m_otherRoom).textMessageId();
    }

    AttachmentDao *dao() const { return cache()->attachmentDao(); }
    AttachmentDao *table() const { return raw()->attachmentDao(); }
    // static_cast does no check: it holds only as long as the cache hands out an AttachmentCache
    // as its attachment dao.
    QString debugText() const { return static_cast<storage_cache_impl::AttachmentCache *>(dao())->toString(); }
    Attachment insertAttachment(qint64 textMessageId, qint64 roomId)
    {
        const Attachment attachment = newAttachment(textMessageId, roomId);
        dao()->insertAttachment(attachment);
        return attachment;
    }
    // Same id, new name: the caller picks message, room and last-modified time, and the rest is
    // carried over from a.
    static Attachment renamed(const Attachment &a, qint64 textMessageId, qint64 roomId, qint64 lastModified)
    {
        return Attachment(a.attachmentId(), textMessageId, roomId, a.attachmentState(), QStringLiteral("renamed"),
                          a.fileSize(), a.fileChecksum(), a.properties(), a.createdUtcMillis(), lastModified);
    }

    qint64 m_user = 0;
    qint64 m_room = 0;
    qint64 m_otherRoom = 0;
    qint64 m_message = 0;
    qint64 m_otherMessage = 0;
};

TEST_F(AttachmentCacheTest, LookupsAreKeptAndWritesDropWhatTheyTouch)
{
    // An empty list is an answer too and is kept, which is why the row added next stays unseen.
    EXPECT_TRUE(dao()->selectAttachmentsByTextMessageId(m_message).isEmpty());
    table()->insertAttachment(newAttachment(m_message, m_room)); // behind the cache
    EXPECT_TRUE(dao()->selectAttachmentsByTextMessageId(m_message).isEmpty());

    const Attachment a = insertAttachment(m_message, m_room); // drops the message's list
    // Two rows: the one inserted behind the cache and a, now that the list is read anew.
    EXPECT_EQ(dao()->selectAttachmentsByTextMessageId(m_message).size(), 2);
    EXPECT_EQ(dao()->selectAttachmentByAttachmentId(a.attachmentId()).fileName(), a.fileName());
    // Renamed in the table only, so the old name below proves that the entry came from memory.
    table()->updateAttachment(renamed(a, m_message, m_room, 1));
    EXPECT_EQ(dao()->selectAttachmentByAttachmentId(a.attachmentId()).fileName(), a.fileName());

    // A miss leaves no entry: the dump below still counts two attachments and one message list.
    EXPECT_TRUE(dao()->selectAttachmentByAttachmentId(999).isNull());
    EXPECT_EQ(debugText(), "AttachmentCache[m_attachmentHash=AttachmentHash[m_hash.size()=2, "
                           "m_textMessageIdToAttachmentIdsMap.size()=1], m_attachmentIdToLastModifiedCache.size()=0, "
                           "m_attachmentSummaryChecksumCache.size()=0]");
}

TEST_F(AttachmentCacheTest, AnUpdateMovingRoomsAdjustsMapsAndDropsBothRoomsChecksums)
{
    const Attachment a = insertAttachment(m_message, m_room);
    // Both checksums and the old message's list are asked for first, so that the move has earlier
    // answers to invalidate.
    const QByteArray roomChecksum = dao()->selectAttachmentPagesChecksumByRoomId(m_room, 10);
    const QByteArray otherChecksum = dao()->selectAttachmentPagesChecksumByRoomId(m_otherRoom, 10);
    dao()->selectAttachmentsByTextMessageId(m_message);

    const Attachment moved = renamed(a, m_otherMessage, m_otherRoom, 7000);
    dao()->updateAttachment(moved);
    EXPECT_TRUE(dao()->selectAttachmentIdToLastModifiedByRoomId(m_room).isEmpty());
    // The range covers just this id, and the value 7000 is the time given to renamed().
    EXPECT_EQ(dao()->selectAttachmentIdToLastModifiedByRoomIdAndRange(m_otherRoom,
                                                                     EntityIdRange(a.attachmentId(), a.attachmentId())),
              (EntityIdToLastModifiedMap{{a.attachmentId(), 7000}}));
    EXPECT_NE(dao()->selectAttachmentPagesChecksumByRoomId(m_room, 10), roomChecksum);
    EXPECT_NE(dao()->selectAttachmentPagesChecksumByRoomId(m_otherRoom, 10), otherChecksum);
    // Being different is not enough; the new checksum must also equal the one the table gives.
    EXPECT_EQ(dao()->selectAttachmentPagesChecksumByRoomId(m_otherRoom, 10),
              table()->selectAttachmentPagesChecksumByRoomId(m_otherRoom, 10));
    EXPECT_TRUE(dao()->selectAttachmentsByTextMessageId(m_message).isEmpty());
    EXPECT_EQ(dao()->selectAttachmentsByTextMessageId(m_otherMessage).size(), 1);
}

TEST_F(AttachmentCacheTest, AbsentIdsAreRefusedOrIgnoredWithoutWriting)
{
    const Attachment absent = newAttachment(m_message, m_room);
    LogCapture log;
    dao()->updateAttachment(absent);
    dao()->deleteAttachmentByAttachmentId(absent.attachmentId());
    // Exactly one line, so the update reports the absent id and the delete stays silent.
    EXPECT_EQ(log.criticals(),
              QStringList{QStringLiteral("Attachment not found by attachmentId %1").arg(absent.attachmentId())});
    // Counted in the table itself, to show that the refused update added no row.
    EXPECT_EQ(table()->selectAttachmentCount(), 0);

    const Attachment a = insertAttachment(m_message, m_room);
    dao()->deleteAttachmentByAttachmentId(a.attachmentId());
    EXPECT_TRUE(table()->selectAttachmentByAttachmentId(a.attachmentId()).isNull());
    EXPECT_TRUE(dao()->selectAttachmentByAttachmentId(a.attachmentId()).isNull());
}

TEST_F(AttachmentCacheTest, BulkDeletesEmptyEveryMember)
{
    const qint64 bob = insertUser(QStringLiteral("bob")).userId();
    // The attachment made below names no user; bob is linked to it only through the message it
    // hangs on.
    const qint64 bobsMessage = insertTextMessage(bob, m_room).textMessageId();
    const Attachment kept = insertAttachment(m_message, m_room);
    insertAttachment(bobsMessage, m_room);
    dao()->selectAttachmentsByTextMessageId(m_message);
    dao()->selectAttachmentPagesChecksumByRoomId(m_room, 5);

    dao()->deleteAttachmentsByUserId(bob);
    // Ann's entries go as well, though her rows were not deleted: every count is zero.
    EXPECT_EQ(debugText(), "AttachmentCache[m_attachmentHash=AttachmentHash[m_hash.size()=0, "
                           "m_textMessageIdToAttachmentIdsMap.size()=0], m_attachmentIdToLastModifiedCache.size()=0, "
                           "m_attachmentSummaryChecksumCache.size()=0]");
    // Read from the table again, where only the attachment on ann's message is left.
    EXPECT_EQ(dao()->selectAttachmentIdToLastModifiedByRoomId(m_room).keys(), QList<qint64>{kept.attachmentId()});
}

// The removal of a cleared history's rows comes a batch a turn: each drops what it deletes and keeps every other
// room's answers (an attachment written behind the cache shows whether the other room was read again).
TEST_F(AttachmentCacheTest, DeletingTheAttachmentsOfMessagesDropsTheirEntriesOnly)
{
    const Attachment gone = insertAttachment(m_message, m_room);
    const Attachment other = insertAttachment(m_otherMessage, m_otherRoom);
    for (const qint64 message : {m_message, m_otherMessage})
        dao()->selectAttachmentsByTextMessageId(message);
    for (const qint64 room : {m_room, m_otherRoom}) {
        dao()->selectAttachmentIdToLastModifiedByRoomId(room);
        dao()->selectAttachmentPagesChecksumByRoomId(room, 5);
    }
    table()->insertAttachment(newAttachment(m_otherMessage, m_otherRoom));

    dao()->deleteAttachmentsByTextMessageIds({m_message});
    EXPECT_TRUE(dao()->selectAttachmentByAttachmentId(gone.attachmentId()).isNull());
    EXPECT_TRUE(dao()->selectAttachmentsByTextMessageId(m_message).isEmpty());
    EXPECT_TRUE(dao()->selectAttachmentIdToLastModifiedByRoomId(m_room).isEmpty());
    EXPECT_EQ(dao()->selectAttachmentPagesChecksumByRoomId(m_room, 5),
              table()->selectAttachmentPagesChecksumByRoomId(m_room, 5));
    // A second read would give two ids, because the table now has another attachment on this
    // message.
    EXPECT_EQ(dao()->selectAttachmentsByTextMessageId(m_otherMessage).attachmentIds(),
              FlatSet<qint64>{other.attachmentId()});
    EXPECT_EQ(dao()->selectAttachmentIdToLastModifiedByRoomId(m_otherRoom).keys(), QList<qint64>{other.attachmentId()});
}

} // namespace
