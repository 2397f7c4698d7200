/*
 * Exercises the requests that move an attachment's content: declaring a checksum, appending and
 * reading chunks, asking how much is stored, and setting and reading a thumbnail. The first test
 * runs the whole path between two logged-in clients, with the events the other one receives; the
 * rest send single requests and compare the answer with the stored attachment or the file on disk.
 * An upload has a fixed order: create the attachment, declare its checksum, append chunks, then
 * wait, since verification ends after the last chunk's answer. Ann and Bob are members of the
 * room, Carl is not.
 */
#include "attachment_handler_fixture.h"

#include "attachment/attachment_handler_util.h"

#include "engine_text.h"

#include "attachment_changed_event.h"
#include "attachment_chunk_request.h"
#include "attachment_chunk_response.h"
#include "attachment_created_event.h"
#include "attachment_file_info_request.h"
#include "attachment_file_info_response.h"
#include "attachment_thumbnail_request.h"
#include "attachment_thumbnail_response.h"
#include "attachment_upload_progress_event.h"
#include "set_attachment_thumbnail_request.h"
#include "update_attachment_state_request.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace client_server_protocol;
using network_message_processor_impl::AttachmentHandlerUtil;

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class AttachmentContentRequestHandlersTest : public AttachmentHandlerFixture
{ };

// The whole way of a file through two clients: ann attaches it to her latest message, uploads it in chunks and
// the server verifies it; bob sees it come and downloads it.
TEST_F(AttachmentContentRequestHandlersTest, AnUploadInChunksIsVerifiedAndDownloadedByAnotherMember)
{
    const LoggedInClient ann = loggedInClient(m_ann);
    const LoggedInClient bob = loggedInClient(m_bob);
    // Posted before the attachment is created, because the request below names no message id but
    // asks for the user's latest message.
    const qint64 textMessageId = postMessage(m_ann, m_room);
    constexpr qsizetype kChunk = 65536;
    // 3 * 65536 + 1000 = 197608 bytes: three full chunks and a short one, so the end of the file
    // does not fall on a chunk boundary.
    const QByteArray file = content(3 * kChunk + 1000);

    const auto created = call<CreateAttachmentResponse>(
        ann,
        CreateAttachmentRequest(1, m_room, CreateAttachmentRequest::LatestTextMessageOfUser, QStringLiteral("plan.odt"),
                                file.size()));
    ASSERT_NE(created, nullptr);
    const Attachment attachment = created->attachment();
    ASSERT_FALSE(attachment.isNull());
    const qint64 id = attachment.attachmentId();
    EXPECT_EQ(attachment.textMessageId(), textMessageId);
    EXPECT_EQ(attachment.attachmentState(), AttachmentState::Initial);
    const auto createdEvent = waitForMessage<AttachmentCreatedEvent>(bob);
    ASSERT_NE(createdEvent, nullptr);
    EXPECT_EQ(createdEvent->attachment().attachmentId(), id);

    // Gives whether the file exists and how many bytes of it are stored. A fatal assertion cannot
    // be used in a lambda that returns a value, so a missing answer becomes the size -1, which
    // matches no expected pair.
    const auto fileInfo = [&](quint32 requestId) {
        const auto info = call<AttachmentFileInfoResponse>(ann, AttachmentFileInfoRequest(requestId, id));
        EXPECT_NE(info, nullptr);
        return info ? std::pair(info->isFileExistOnServer(), info->uploadedPartSize()) : std::pair(false, qint64(-1));
    };
    EXPECT_EQ(fileInfo(2), std::pair(false, qint64(0)));

    // Declaring the checksum is what opens the upload: the state goes from Initial to in progress,
    // and only then are chunks taken.
    const auto checksum =
        call<SetAttachmentFileChecksumResponse>(ann, SetAttachmentFileChecksumRequest(3, id, sha1(file)));
    ASSERT_NE(checksum, nullptr);
    EXPECT_EQ(checksum->error().errorCode(), 0);
    EXPECT_EQ(stateOf(id), AttachmentState::UploadFromClientToServerInProgress);

    quint32 requestId = 10;
    // Sends offsets 0, 65536 and 131072 and stops before the last 1000 bytes, so that the upload
    // can be observed while it is incomplete.
    for (qsizetype offset = 0; offset < 3 * kChunk; offset += kChunk) {
        const auto chunk = call<AppendAttachmentChunkResponse>(
            ann, AppendAttachmentChunkRequest(++requestId, id, offset, file.mid(offset, kChunk)));
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(chunk->chunkError(), AppendAttachmentChunkError::NoError);
    }
    // The three full chunks: 3 * 65536 = 196608.
    EXPECT_EQ(fileInfo(20), std::pair(true, qint64(196608)));
    EXPECT_NE(waitForMessage<AttachmentUploadProgressEvent>(bob), nullptr);

    // The chunk at offset 196608 brings the file to its declared size. Its answer reports only
    // that the bytes were taken; the result of the verification shows later in the state, hence
    // the waits.
    const auto last = call<AppendAttachmentChunkResponse>(
        ann, AppendAttachmentChunkRequest(21, id, 3 * kChunk, file.mid(3 * kChunk)));
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->chunkError(), AppendAttachmentChunkError::NoError);
    ASSERT_TRUE(waitForState(id, AttachmentState::ReadyForDownloadFromServerToClient));
    // Bob may get a changed event for an earlier state first, so all his messages are searched for
    // the one that says ready.
    EXPECT_TRUE(waitFor([&] {
        for (const auto &message : received(bob)) {
            const auto changed = std::dynamic_pointer_cast<AttachmentChangedEvent>(message);
            if (changed
                && changed->attachment().attachmentState() == AttachmentState::ReadyForDownloadFromServerToClient)
                return true;
        }
        return false;
    }));

    // The next offset is the number of bytes received so far. Offsets 0, 65536, 131072 and 196608
    // give the request ids 100 to 103, and the last answer is shorter than the length asked for.
    // The check for empty data also ends the loop, which would otherwise ask for the same offset
    // forever.
    QByteArray downloaded;
    while (downloaded.size() < file.size()) {
        const auto chunk = call<AttachmentChunkResponse>(
            bob, AttachmentChunkRequest(quint32(100 + downloaded.size() / kChunk), id, downloaded.size(), int(kChunk)));
        ASSERT_NE(chunk, nullptr);
        ASSERT_EQ(chunk->error().errorCode(), 0);
        ASSERT_EQ(chunk->offset(), downloaded.size());
        ASSERT_FALSE(chunk->data().isEmpty());
        downloaded += chunk->data();
    }
    EXPECT_EQ(downloaded, file);
}

// Checks that the first checksum opens the upload, that a second one is refused even when equal,
// and that a refusal leaves the stored attachment as it was.
TEST_F(AttachmentContentRequestHandlersTest, AChecksumIsSetOnceAndOnlyOnAKnownAttachment)
{
    const Attachment attachment = createAttachment(m_ann, postMessage(m_ann, m_room), 10);
    const qint64 id = attachment.attachmentId();
    const QByteArray checksum = sha1("0123456789");
    struct Case {
        qint64 attachmentId;
        QString error;
    };
    // The order matters: the first case stores the checksum that the second one then meets.
    const Case cases[] = {
        {id, QString()},
        // The same checksum again is no exception.
        {id, QStringLiteral("Attachment already has checksum")},
        // Refused by the upload's rule, in the words the thumbnail's refusal reads.
        {id + 1000, QStringLiteral("Permission denied: ") + EngineText::attachmentNotFound(id + 1000)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.attachmentId);
        const auto response = dispatchedAnswer<SetAttachmentFileChecksumResponse>(
            m_ann, QByteArray(), SetAttachmentFileChecksumRequest(1, c.attachmentId, checksum));
        ASSERT_NE(response, nullptr);
        // A refusal here has error code 1 and a text; success has code 0 and an empty text.
        EXPECT_EQ(response->error().errorCode(), c.error.isEmpty() ? 0 : 1);
        EXPECT_EQ(response->error().errorText(), c.error);
    }
    const Attachment withChecksum = stored(id);
    EXPECT_EQ(withChecksum.fileChecksum(), checksum);
    EXPECT_EQ(withChecksum.attachmentState(), AttachmentState::UploadFromClientToServerInProgress);
    // Not strictly greater, since both changes can fall within the same millisecond.
    EXPECT_GE(withChecksum.lastModifiedUtcMillis(), attachment.lastModifiedUtcMillis());

    // A file in verification without a declared checksum (a web upload) is not reopened by declaring one.
    const qint64 verified = createAttachment(m_ann, postMessage(m_ann, m_room), 10).attachmentId();
    // The state is set directly instead of through an upload, so the attachment has no checksum,
    // and the check after the refusal can tell that none was stored.
    attachments()->updateAttachmentState(verified, AttachmentState::ChecksumVerificationOnServerSideInProgress);
    const auto refused =
        handle<SetAttachmentFileChecksumResponse>(m_ann, SetAttachmentFileChecksumRequest(2, verified, checksum));
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->error().errorText(),
              QStringLiteral("The upload cannot be reopened while the server verifies the attachment's checksum"));
    EXPECT_TRUE(stored(verified).fileChecksum().isEmpty());
    EXPECT_EQ(stored(verified).attachmentState(), AttachmentState::ChecksumVerificationOnServerSideInProgress);
}

// Chunks are taken only while the upload is open; a failed one fails the upload until the client opens it again.
TEST_F(AttachmentContentRequestHandlersTest, AFailedChunkFailsTheUploadUntilTheClientResumesIt)
{
    const QByteArray file = content(3000);
    const Attachment notStarted = createAttachment(m_ann, postMessage(m_ann, m_room), file.size());
    // A chunk sent before the upload is open is refused without failing it: the state stays
    // Initial, unlike after the wrong offset further down.
    EXPECT_EQ(append(notStarted.attachmentId(), 0, file.left(1000)),
              AppendAttachmentChunkError::WrongAttachmentStateError);
    EXPECT_EQ(stateOf(notStarted.attachmentId()), AttachmentState::Initial);
    EXPECT_EQ(append(notStarted.attachmentId() + 1000, 0, file),
              AppendAttachmentChunkError::AttachmentNotFoundByAttachmentIdError);

    const qint64 id = uploadingAttachment(file).attachmentId();
    EXPECT_EQ(append(id, 0, file.left(1000)), AppendAttachmentChunkError::NoError);
    // Beyond what is stored.
    EXPECT_EQ(append(id, 2000, file.mid(2000)), AppendAttachmentChunkError::WrongChunkOffsetError);
    // Only 1000 bytes are stored, so offset 2000 would leave a gap. The error closes the upload,
    // and even the chunk at the right offset 1000 is refused until the client resumes.
    EXPECT_EQ(stateOf(id), AttachmentState::UploadFromClientToServerFailed);
    EXPECT_EQ(append(id, 1000, file.mid(1000, 1000)), AppendAttachmentChunkError::WrongAttachmentStateError);
    // Longer than the declared size: refused by the storage in the same way.
    const auto resume = [&] {
        // Resuming goes through the client's own state request, the way out of the failed state
        // that this test is about.
        const auto response = handle<UpdateAttachmentStateResponse>(
            m_ann, UpdateAttachmentStateRequest(4, id, AttachmentState::UploadFromClientToServerInProgress));
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->error().errorCode(), 0);
    };
    resume();
    // 1000 stored bytes plus 2000 and the extra one make 3001, one more than the declared 3000.
    EXPECT_EQ(append(id, 1000, file.mid(1000) + "x"), AppendAttachmentChunkError::ChunkDataTooLongError);
    EXPECT_EQ(stateOf(id), AttachmentState::UploadFromClientToServerFailed);

    resume();
    // A chunk sent again below the stored size replaces what follows it.
    EXPECT_EQ(append(id, 500, file.mid(500, 1500)), AppendAttachmentChunkError::NoError);
    // The chunk began at 500 and had 1500 bytes, so the file ends at 2000: bytes 500 to 999 were
    // written over, not kept in addition.
    EXPECT_EQ(QFileInfo(fileStorage()->attachmentFilePath(id)).size(), 2000);
    // The last 1000 bytes complete the declared 3000. Reaching the ready state shows that two
    // failures and an overlapping chunk still leave a file that matches its checksum.
    EXPECT_EQ(append(id, 2000, file.mid(2000)), AppendAttachmentChunkError::NoError);
    EXPECT_TRUE(waitForState(id, AttachmentState::ReadyForDownloadFromServerToClient));
}

// A full upload with wrong content is accepted chunk by chunk and fails only in the verification.
TEST_F(AttachmentContentRequestHandlersTest, AFileThatDiffersFromItsChecksumEndsInAMismatch)
{
    const QByteArray file = content(100);
    const qint64 id = uploadingAttachment(file).attachmentId();
    QByteArray altered = file;
    // Flips one bit and keeps the length at 100, so the size cannot give the difference away and
    // only the checksum can.
    altered[50] = char(altered[50] ^ 1);
    EXPECT_EQ(append(id, 0, altered), AppendAttachmentChunkError::NoError);
    EXPECT_TRUE(waitForState(id, AttachmentState::ChecksumVerificationOnServerSideMismatch));
}

// A longer request is cut to the maximum rather than refused; the client sees from the data's size
// how far it got and asks again from there.
TEST_F(AttachmentContentRequestHandlersTest, AChunkRequestGetsAtMostFourMebibytes)
{
    // 1000 bytes longer than one answer may be, so that both the cut and the rest behind it can be
    // checked.
    const QByteArray file = content(AttachmentHandlerUtil::MaxDownloadChunkLength + 1000);
    const Attachment attachment = createAttachment(m_ann, postMessage(m_ann, m_room), file.size());
    const qint64 id = attachment.attachmentId();
    // Puts the whole file in place without chunks or a checksum; its size equals the attachment's.
    ASSERT_TRUE(fileStorage()->writeAttachmentFile(id, file));
    struct Case {
        qint64 offset;
        int length;
        QByteArray expected;
        bool isError;
    };
    // Twice the maximum gives exactly the maximum; 4096 bytes asked for at that offset give the
    // 1000 that remain; a range inside the file gives just its 5 bytes. A negative offset or
    // length is an error with no data.
    const Case cases[] = {
        {0, 2 * AttachmentHandlerUtil::MaxDownloadChunkLength, file.left(AttachmentHandlerUtil::MaxDownloadChunkLength),
         false},
        {AttachmentHandlerUtil::MaxDownloadChunkLength, 4096, file.mid(AttachmentHandlerUtil::MaxDownloadChunkLength),
         false},
        {10, 5, file.mid(10, 5), false},
        {-1, 5, QByteArray(), true},
        {0, -5, QByteArray(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.length);
        const auto response = handle<AttachmentChunkResponse>(m_bob, AttachmentChunkRequest(7, id, c.offset, c.length));
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->requestId(), 7u);
        EXPECT_EQ(response->attachmentId(), id);
        // The offset comes back as it was asked for, even the refused -1, so a client can match an
        // error to its request.
        EXPECT_EQ(response->offset(), c.offset);
        EXPECT_EQ(response->error().errorText(),
                  c.isError ? QStringLiteral("Cannot read attachment chunk") : QString());
        EXPECT_EQ(response->data(), c.expected);
    }
}

// A ready attachment serves only a file of its own size: another upload's bytes, put at its place by a restore, are
// refused as the web download refuses them; its own bytes are served.
TEST_F(AttachmentContentRequestHandlersTest, AReadyAttachmentWhoseFileIsNotItsSizeIsNotServed)
{
    const QByteArray file = content(300);
    const qint64 id = uploadingAttachment(file).attachmentId();
    ASSERT_EQ(append(id, 0, file), AppendAttachmentChunkError::NoError);
    ASSERT_TRUE(waitForState(id, AttachmentState::ReadyForDownloadFromServerToClient));
    struct Case {
        QByteArray onDisk;
        QString error;
    };
    // One file is longer than the attachment, one shorter. The right file comes last, which shows
    // that the refusals before it did not change the attachment for good.
    const Case cases[] = {
        {content(500),
         QStringLiteral("The attachment's file does not match it: the file has 500 bytes, the attachment 300")},
        {file.left(200),
         QStringLiteral("The attachment's file does not match it: the file has 200 bytes, the attachment 300")},
        {file, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.onDisk.size());
        // Each case writes over the file of the one before; without truncation the 200 bytes would
        // still be followed by 300 old ones.
        QFile onDisk(fileStorage()->attachmentFilePath(id));
        ASSERT_TRUE(onDisk.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(onDisk.write(c.onDisk), c.onDisk.size());
        // Closing writes out what QFile has buffered, so the handler reads the complete file.
        onDisk.close();
        // 4096 is more than each of the files holds, so a served answer must be the whole 300
        // bytes.
        const auto response = handle<AttachmentChunkResponse>(m_bob, AttachmentChunkRequest(9, id, 0, 4096));
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->requestId(), 9u);
        EXPECT_EQ(response->attachmentId(), id);
        EXPECT_EQ(response->error().errorText(), c.error);
        EXPECT_EQ(response->data(), c.error.isEmpty() ? file : QByteArray());
    }
}

// Someone outside the room gets the same answer as for an attachment that does not exist, so he
// cannot tell the two apart.
TEST_F(AttachmentContentRequestHandlersTest, OnlyMembersOfTheRoomLearnHowMuchOfAFileIsStored)
{
    const QByteArray file = content(300);
    const qint64 id = uploadingAttachment(file).attachmentId();
    // 200 of 300 bytes, so the reported size is that of the stored part and not the declared one.
    ASSERT_EQ(append(id, 0, file.left(200)), AppendAttachmentChunkError::NoError);
    struct Case {
        qint64 userId;
        qint64 attachmentId;
        bool exists;
        qint64 size;
    };
    // Both members see the 200 stored bytes, not just the uploader. Carl and the unknown id both
    // get false and 0.
    const Case cases[] = {
        {m_ann, id, true, 200},
        {m_bob, id, true, 200},
        {m_carl, id, false, 0},
        {m_ann, id + 1000, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.userId << " " << c.attachmentId);
        const auto response =
            handle<AttachmentFileInfoResponse>(c.userId, AttachmentFileInfoRequest(5, c.attachmentId));
        ASSERT_NE(response, nullptr);
        EXPECT_EQ(response->attachmentId(), c.attachmentId);
        EXPECT_EQ(response->isFileExistOnServer(), c.exists);
        EXPECT_EQ(response->uploadedPartSize(), c.size);
    }
}

// Follows a thumbnail from its absence through three refusals to the one that is set, announced to
// Bob and read back by him.
TEST_F(AttachmentContentRequestHandlersTest, TheUploaderSetsAThumbnailThatMembersRead)
{
    // Logged in before anything is set, so that he is there to receive the changed event.
    const LoggedInClient bob = loggedInClient(m_bob);
    const qint64 id = createAttachment(m_ann, postMessage(m_ann, m_room), 10).attachmentId();
    // Not a real image: the bytes must come back exactly as they were sent.
    const QByteArray png("\x89PNG thumbnail");

    // A thumbnail not yet set is answered with an error and empty data, not with an empty success.
    const auto none = handle<AttachmentThumbnailResponse>(m_bob, AttachmentThumbnailRequest(1, id));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->error().errorText(), QStringLiteral("Cannot read attachment thumbnail"));
    EXPECT_TRUE(none->thumbnailImageData().isEmpty());

    struct Case {
        qint64 userId;
        qint64 attachmentId;
        QString error; // empty: set
    };
    // The one permitted request stands last, so the thumbnail found after the loop can come only
    // from it.
    const Case cases[] = {
        // Bob is neither the author nor a moderator.
        {m_bob, id, QStringLiteral("Permission denied")},
        // Carl is no member: to him the attachment is refused in the words of a missing one.
        {m_carl, id, QStringLiteral("Permission denied: ") + EngineText::attachmentNotFound(id)},
        {m_ann, id + 1000, QStringLiteral("Permission denied: ") + EngineText::attachmentNotFound(id + 1000)},
        {m_ann, id, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.userId);
        const auto response = dispatchedAnswer<SetAttachmentThumbnailResponse>(
            c.userId, QByteArray(), SetAttachmentThumbnailRequest(2, c.attachmentId, png));
        ASSERT_NE(response, nullptr);
        // Success needs a branch of its own, because every text starts with an empty string and
        // the prefix check would pass on any error. Only the start is compared, so a refusal may
        // go on with an explanation.
        if (c.error.isEmpty())
            EXPECT_EQ(response->error().errorCode(), 0);
        else
            EXPECT_TRUE(response->error().errorText().startsWith(c.error)) << qPrintable(response->error().errorText());
    }
    EXPECT_TRUE(stored(id).properties().hasThumbnail());
    const auto changed = waitForMessage<AttachmentChangedEvent>(bob);
    ASSERT_NE(changed, nullptr);
    EXPECT_TRUE(changed->attachment().properties().hasThumbnail());

    const auto read = handle<AttachmentThumbnailResponse>(m_bob, AttachmentThumbnailRequest(3, id));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->error().errorCode(), 0);
    EXPECT_EQ(read->attachmentId(), id);
    EXPECT_EQ(read->thumbnailImageData(), png);
}

// A failed write must reach the client as an error and leave the attachment without the mark of a
// thumbnail.
TEST_F(AttachmentContentRequestHandlersTest, AThumbnailThatCannotBeWrittenIsAnsweredWithAnError)
{
    const qint64 id = createAttachment(m_ann, postMessage(m_ann, m_room), 10).attachmentId();
    // A plain file where the attachment's directory belongs.
    const QString directory = QFileInfo(fileStorage()->attachmentFilePath(id)).path();
    // The parent has to exist for the blocking file to be created in it; that file then takes the
    // name the attachment's directory needs.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(directory).path()));
    QFile blocker(directory);
    // Opening for writing creates the file; it can stay empty, since only its presence matters.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const auto response = handle<SetAttachmentThumbnailResponse>(m_ann, SetAttachmentThumbnailRequest(1, id, "png"));
    ASSERT_NE(response, nullptr);
    EXPECT_EQ(response->error().errorText(), QStringLiteral("Cannot set attachment thumbnail"));
    // The property must not be set when the write failed, or members would be told of a thumbnail
    // that cannot be read.
    EXPECT_FALSE(stored(id).properties().hasThumbnail());
}

} // namespace
