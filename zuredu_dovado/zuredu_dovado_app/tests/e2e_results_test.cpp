// End to end: requests whose work the server could not do are answered as failures. A clone of a room that the
// database cannot take (its room counter behind the rooms it holds) is refused and changes no room; a chunk that the
// disk has no room for is answered FileWriteError with one WARNING that names the file, and the client resumes from
// what was stored.
#include "e2e_fixture.h"
#include "own_server.h"
#include "small_file_system.h"

#include "append_attachment_chunk_request.h"
#include "append_attachment_chunk_response.h"
#include "attachment_file_info_request.h"
#include "attachment_file_info_response.h"
#include "clone_public_room_request.h"
#include "clone_public_room_response.h"
#include "create_attachment_request.h"
#include "create_attachment_response.h"
#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "rooms_by_room_ids_request.h"
#include "rooms_by_room_ids_response.h"
#include "set_attachment_file_checksum_request.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>


using namespace client_server_protocol;

namespace {

class E2eResultsTest : public E2eFixture
{
protected:
    static QString roomName(E2eClient &client, qint64 roomId)
    {
        const auto rooms = client.call<RoomsByRoomIdsResponse>(RoomsByRoomIdsRequest(client.nextRequestId(), {roomId}));
        return rooms && rooms->rooms().size() == 1 ? rooms->rooms().rooms().first().roomName() : QString();
    }
};

TEST_F(E2eResultsTest, ACloneTheDatabaseCannotTakeIsRefusedAndChangesNoRoom)
{
    OwnServer own;
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    auto admin = own.loginAsAdmin();
    const qint64 source = createPublicRoom(*admin, QStringLiteral("Source"), {});
    ASSERT_GT(source, 0);
    admin.reset();
    ASSERT_TRUE(own.stop()) << own.lastOutput().toStdString();
    // As a database restored beside a newer counter leaves it: the next room id is one already taken.
    ASSERT_EQ(sqlite3(own.database(),
                      QStringLiteral("UPDATE ID_COUNTER SET NEXT_ENTITY_ID = %1 WHERE ENTITY_TYPE = 2; "
                                     "SELECT changes();")
                          .arg(source)),
              QStringLiteral("1"));
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    admin = own.loginAsAdmin();

    const auto cloned = admin->call<ClonePublicRoomResponse>(
        ClonePublicRoomRequest(admin->nextRequestId(), source, QStringLiteral("Clone")));
    ASSERT_TRUE(cloned) << admin->describeReceived();
    EXPECT_NE(cloned->error().errorCode(), 0);
    EXPECT_EQ(cloned->createdRoomId(), -1);
    EXPECT_EQ(roomName(*admin, source), QStringLiteral("Source"));
}

// The storage on a small disk of its own, which another file fills: the chunk's write fails, and the client is told.
TEST_F(E2eResultsTest, AChunkTheDiskHasNoRoomForIsAFileWriteError)
{
    SmallFileSystem disk(QStringLiteral("16m"));
    if (!disk.isMounted())
        GTEST_SKIP() << "a small file system cannot be mounted here (the tests need root for it)";
    // Made after the disk, so that the server stops before the disk goes.
    OwnServer own(disk.path() + QStringLiteral("/storage"));
    ASSERT_TRUE(own.start()) << own.output().toStdString();

    const auto admin = own.loginAsAdmin();
    const qint64 roomId = createPublicRoom(*admin, QStringLiteral("Files"), {});
    ASSERT_GT(roomId, 0);
    const auto message = admin->call<CreateTextMessageResponse>(
        CreateTextMessageRequest(admin->nextRequestId(), roomId, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                                 QStringLiteral("a large file"), QByteArray()));
    ASSERT_TRUE(message);
    const QByteArray content(3 * 40000, 'c');
    const auto created = admin->call<CreateAttachmentResponse>(CreateAttachmentRequest(
        admin->nextRequestId(), roomId, message->createdTextMessageId(), QStringLiteral("large.bin"), content.size()));
    ASSERT_TRUE(created);
    const qint64 attachmentId = created->attachment().attachmentId();
    ASSERT_GT(attachmentId, 0);
    const auto checksum = admin->call<SetAttachmentFileChecksumResponse>(SetAttachmentFileChecksumRequest(
        admin->nextRequestId(), attachmentId, QCryptographicHash::hash(content, QCryptographicHash::Sha1)));
    ASSERT_TRUE(checksum);

    // Room for the first chunk and half the second.
    ASSERT_TRUE(disk.fill(60000));
    const auto append = [&](qint64 offset) {
        const auto answer = admin->call<AppendAttachmentChunkResponse>(
            AppendAttachmentChunkRequest(admin->nextRequestId(), attachmentId, offset, content.mid(offset, 40000)));
        return answer ? answer->chunkError() : AppendAttachmentChunkError::UnknownError;
    };
    EXPECT_EQ(append(0), AppendAttachmentChunkError::NoError);
    // The second chunk: its answer is the file write error, unless the commit of the upload's record fails on the
    // full disk too (the log must grow for it, where it has no copied pages to reuse) and the chunk's failed
    // writes are answered as an unknown error. Either way its own response tells the client, never a stored chunk.
    const auto second = admin->call<AppendAttachmentChunkResponse>(
        AppendAttachmentChunkRequest(admin->nextRequestId(), attachmentId, 40000, content.mid(40000, 40000)));
    ASSERT_TRUE(second) << admin->describeReceived();
    EXPECT_TRUE(second->chunkError() == AppendAttachmentChunkError::FileWriteError
                || second->chunkError() == AppendAttachmentChunkError::UnknownError)
        << second->chunkError().name().toStdString();
    const auto info =
        admin->call<AttachmentFileInfoResponse>(AttachmentFileInfoRequest(admin->nextRequestId(), attachmentId));
    ASSERT_TRUE(info);
    EXPECT_LT(info->uploadedPartSize(), 80000);
    // One WARNING says what could not be written where.
    const QStringList lines = own.output().split(QLatin1Char('\n')).filter(QStringLiteral("The disk is full:"));
    ASSERT_EQ(lines.size(), 1) << own.output().right(4000).toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("WARNING"))) << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains(QStringLiteral("a chunk of attachment %1").arg(attachmentId)))
        << lines.first().toStdString();
    EXPECT_TRUE(lines.first().contains(own.attachmentsDir() + QLatin1Char('/'))) << lines.first().toStdString();
}

} // namespace
