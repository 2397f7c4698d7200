// End to end: a file attached to a message, uploaded in chunks by its author, verified by the server and downloaded
// by another member of the room; a file whose content does not match its checksum never becomes downloadable, and
// users outside the room cannot download.
#include "e2e_fixture.h"

#include "append_attachment_chunk_request.h"
#include "append_attachment_chunk_response.h"
#include "attachment_changed_event.h"
#include "attachment_chunk_request.h"
#include "attachment_chunk_response.h"
#include "attachment_created_event.h"
#include "attachment_file_info_request.h"
#include "attachment_file_info_response.h"
#include "attachment_upload_progress_event.h"
#include "create_attachment_request.h"
#include "create_attachment_response.h"
#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "set_attachment_file_checksum_request.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

using namespace client_server_protocol;

namespace {

// Upload loops advance by this many bytes and cut each piece with mid(), which stops at the end of
// the content, so the last chunk may be shorter.
constexpr qint64 kChunkSize = 65536;

// The helpers are static and take the acting client, so each test decides who uploads and who
// watches. They report failure through their return value because gtest's ASSERT macros need a
// function returning void; callers have to check the result.
class E2eAttachmentsTest : public E2eTeamFixture
{
protected:
    static QByteArray randomBytes(qsizetype size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
        return bytes;
    }

    // A message of the client in the room with a new attachment of that size; a null attachment on failure.
    static Attachment attachToNewMessage(E2eClient &client, qint64 roomId, const QString &fileName, qint64 size)
    {
        const auto message = client.call<CreateTextMessageResponse>(
            CreateTextMessageRequest(client.nextRequestId(), roomId, 0, TextMessageType::Regular,
                                     TextMarkupType::TextPlain, QStringLiteral("a file for you"), QByteArray()));
        if (!message || message->error().errorCode() != 0)
            return Attachment();
        // The attachment hangs on the message just created, so that message's id must exist first.
        // The full size is declared here, before any byte is sent.
        const auto created = client.call<CreateAttachmentResponse>(
            CreateAttachmentRequest(client.nextRequestId(), roomId, message->createdTextMessageId(), fileName, size));
        return created ? created->attachment() : Attachment();
    }

    // Returns the server's verdict on one chunk, so a test can expect a particular refusal. A
    // missing response becomes UnknownError and so never passes for success.
    static AppendAttachmentChunkError append(E2eClient &client, qint64 attachmentId, qint64 offset,
                                             const QByteArray &data)
    {
        const auto response = client.call<AppendAttachmentChunkResponse>(
            AppendAttachmentChunkRequest(client.nextRequestId(), attachmentId, offset, data));
        return response ? response->chunkError() : AppendAttachmentChunkError::UnknownError;
    }

    // The whole upload of the content in chunks after the checksum; false when a chunk was refused.
    static bool upload(E2eClient &client, qint64 attachmentId, const QByteArray &checksum, const QByteArray &content)
    {
        // The checksum is a parameter of its own, not computed from the content, so that a test
        // can upload a file under a checksum that does not fit it.
        const auto checksumSet = client.call<SetAttachmentFileChecksumResponse>(
            SetAttachmentFileChecksumRequest(client.nextRequestId(), attachmentId, checksum));
        if (!checksumSet || checksumSet->error().errorCode() != 0)
            return false;
        for (qint64 offset = 0; offset < content.size(); offset += kChunkSize) {
            if (append(client, attachmentId, offset, content.mid(offset, kChunkSize))
                != AppendAttachmentChunkError::NoError)
                return false;
        }
        // True means only that the chunks were accepted. The verdict on the whole file comes later
        // as an AttachmentChangedEvent, so callers go on to waitForState(); empty content would
        // get here without sending a chunk.
        return true;
    }

    // Both id and state must match, so events for other attachments or other states of this one do
    // not end the wait. Callers treat a null pointer as failure.
    static std::shared_ptr<AttachmentChangedEvent> waitForState(E2eClient &client, qint64 attachmentId,
                                                                AttachmentState state)
    {
        return client.waitForEvent<AttachmentChangedEvent>([&](const AttachmentChangedEvent &event) {
            return event.attachment().attachmentId() == attachmentId && event.attachment().attachmentState() == state;
        });
    }

};

TEST_F(E2eAttachmentsTest, AnUploadInChunksIsVerifiedAndDownloadedByAnotherMember)
{
    const qint64 roomId = createPublicRoom(*m_admin, QStringLiteral("Files"), {m_bob->userId(), m_alice->userId()});
    ASSERT_GT(roomId, 0);
    // 197608 bytes make four chunks, at offsets 0, 65536, 131072 and 196608, the last of only 1000
    // bytes.
    const QByteArray content = randomBytes(3 * kChunkSize + 1000);
    const Attachment attachment = attachToNewMessage(*m_alice, roomId, QStringLiteral("report.bin"), content.size());
    ASSERT_FALSE(attachment.isNull());
    const qint64 attachmentId = attachment.attachmentId();
    EXPECT_EQ(attachment.attachmentState(), AttachmentState::Initial);
    EXPECT_TRUE(m_bob->waitForEvent<AttachmentCreatedEvent>(
        [&](const AttachmentCreatedEvent &event) { return event.attachment().attachmentId() == attachmentId; }));

    // Chunks wait for the checksum, which opens the upload.
    EXPECT_EQ(append(*m_alice, attachmentId, 0, content.left(kChunkSize)),
              AppendAttachmentChunkError::WrongAttachmentStateError);
    // The hash covers the whole content, not a single chunk.
    const QByteArray checksum = QCryptographicHash::hash(content, QCryptographicHash::Sha1);
    const auto checksumSet = m_alice->call<SetAttachmentFileChecksumResponse>(
        SetAttachmentFileChecksumRequest(m_alice->nextRequestId(), attachmentId, checksum));
    ASSERT_TRUE(checksumSet);
    ASSERT_EQ(checksumSet->error().errorCode(), 0) << checksumSet->error().errorText().toStdString();
    const auto again = m_alice->call<SetAttachmentFileChecksumResponse>(
        SetAttachmentFileChecksumRequest(m_alice->nextRequestId(), attachmentId, checksum));
    ASSERT_TRUE(again);
    // A checksum can be set only once: even the same value again is refused. The text is compared
    // exactly, so rewording it on the server breaks this check.
    EXPECT_EQ(again->error().errorText(), QStringLiteral("Attachment already has checksum"));

    // upload() cannot be used here: it would set the checksum a second time and return false. The
    // open loop also allows a look at the server's progress midway.
    for (qint64 offset = 0; offset < content.size(); offset += kChunkSize) {
        SCOPED_TRACE(offset);
        ASSERT_EQ(append(*m_alice, attachmentId, offset, content.mid(offset, kChunkSize)),
                  AppendAttachmentChunkError::NoError);
        // At offset 65536 the second chunk has just been accepted, so the server should report 2 *
        // 65536 = 131072 bytes.
        if (offset == kChunkSize) {
            const auto info = m_alice->call<AttachmentFileInfoResponse>(
                AttachmentFileInfoRequest(m_alice->nextRequestId(), attachmentId));
            ASSERT_TRUE(info);
            EXPECT_TRUE(info->isFileExistOnServer());
            EXPECT_EQ(info->uploadedPartSize(), 2 * kChunkSize);
        }
    }

    // Bob waits on his own connection before downloading, since the file is offered only once the
    // server has verified it.
    ASSERT_TRUE(waitForState(*m_bob, attachmentId, AttachmentState::ReadyForDownloadFromServerToClient));
    EXPECT_TRUE(m_alice->waitForEvent<AttachmentUploadProgressEvent>(
        [&](const AttachmentUploadProgressEvent &event) { return event.attachmentId() == attachmentId; }));

    // Bob downloads in chunks of another size than the upload's.
    QByteArray downloaded;
    // The next offset is whatever has arrived so far, so replies shorter than requested are fine.
    // With full replies, the first brings 100000 bytes and the second the remaining 97608.
    while (downloaded.size() < content.size()) {
        const auto chunk = m_bob->call<AttachmentChunkResponse>(
            AttachmentChunkRequest(m_bob->nextRequestId(), attachmentId, downloaded.size(), 100000));
        ASSERT_TRUE(chunk);
        ASSERT_EQ(chunk->error().errorCode(), 0) << chunk->error().errorText().toStdString();
        ASSERT_EQ(chunk->offset(), downloaded.size());
        // An empty reply would leave the offset unchanged and the loop would never end.
        ASSERT_FALSE(chunk->data().isEmpty());
        downloaded += chunk->data();
    }
    EXPECT_EQ(downloaded, content);
}

TEST_F(E2eAttachmentsTest, AFileThatDoesNotMatchItsChecksumIsNotOffered)
{
    const qint64 roomId = createPublicRoom(*m_admin, QStringLiteral("Mismatch"), {m_bob->userId()});
    ASSERT_GT(roomId, 0);
    const QByteArray content = randomBytes(kChunkSize + 10);
    const Attachment attachment = attachToNewMessage(*m_bob, roomId, QStringLiteral("broken.bin"), content.size());
    ASSERT_FALSE(attachment.isNull());
    // The extra "x" goes only into the hash. Size and chunks are correct, so the upload itself
    // must succeed and only the final verification can fail.
    ASSERT_TRUE(upload(*m_bob, attachment.attachmentId(),
                       QCryptographicHash::hash(content + "x", QCryptographicHash::Sha1), content));
    EXPECT_TRUE(
        waitForState(*m_admin, attachment.attachmentId(), AttachmentState::ChecksumVerificationOnServerSideMismatch));
}

TEST_F(E2eAttachmentsTest, UsersOutsideTheRoomCannotDownload)
{
    // Alice is left out of the member list, which makes her the outsider below.
    const qint64 roomId = createPublicRoom(*m_admin, QStringLiteral("Closed files"), {m_bob->userId()});
    ASSERT_GT(roomId, 0);
    const QByteArray content = randomBytes(1000);
    const Attachment attachment = attachToNewMessage(*m_bob, roomId, QStringLiteral("secret.txt"), content.size());
    ASSERT_FALSE(attachment.isNull());
    ASSERT_TRUE(upload(*m_bob, attachment.attachmentId(), QCryptographicHash::hash(content, QCryptographicHash::Sha1),
                       content));
    // Waiting until the file is ready matters: otherwise Alice might get nothing merely because
    // there was nothing to download yet.
    ASSERT_TRUE(waitForState(*m_admin, attachment.attachmentId(), AttachmentState::ReadyForDownloadFromServerToClient));

    const AttachmentChunkRequest request(m_alice->nextRequestId(), attachment.attachmentId(), 0, 1000);
    // Sent without waiting for a particular answer, because the test accepts silence as well as an
    // error reply. The round trip then gives any reply time to arrive before the received messages
    // are examined.
    m_alice->send(request);
    ASSERT_TRUE(m_alice->roundTrip());
    for (const auto &chunk : m_alice->received<AttachmentChunkResponse>())
        EXPECT_TRUE(chunk->data().isEmpty()) << "an outsider received the file's bytes";
    // Nor may she have been told of the attachment's state changes, which the members do receive.
    EXPECT_TRUE(m_alice->received<AttachmentChangedEvent>().isEmpty());
}

} // namespace
