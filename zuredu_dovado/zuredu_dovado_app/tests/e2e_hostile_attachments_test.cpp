// End to end, against the real program: attachments as a careless or hostile client leaves them. A client that
// turns an upload back while the server verifies it cannot truncate a file that then becomes downloadable; an
// interrupted verification of a web upload that declared no checksum ends ready after the next start; uploads that
// stop making progress are removed with their partial files a day later; one user's unfinished uploads stop at
// their limit; and no file name reverses the order in which it is shown. Each case prints what it measured on a line
// starting with "figure:".
//
// The cases that need a restart run a server of their own, which they stop and start again on the same storage.
#include "e2e_fixture.h"
#include "own_server.h"

#include "data_frame.h"
#include "database_lock.h"
#include "initial_data_filler.h"
#include "test_timing.h"

#include "append_attachment_chunk_request.h"
#include "append_attachment_chunk_response.h"
#include "attachment_changed_event.h"
#include "attachment_chunk_request.h"
#include "attachment_chunk_response.h"
#include "attachments_request.h"
#include "attachments_response.h"
#include "create_attachment_request.h"
#include "create_attachment_response.h"
#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "rename_attachment_request.h"
#include "set_attachment_file_checksum_request.h"
#include "update_attachment_state_request.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>

#include <csignal>
#include <iostream>

using namespace client_server_protocol;

namespace {

constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kDayMsec = 24LL * 60 * 60 * 1000;

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

QByteArray sha1(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha1);
}

void printFigure(const QString &text)
{
    std::cout << "figure: " << text.toStdString() << std::endl;
}

// The path of an attachment's file below the attachments folder: two levels and a name cut from the SHA-1 digest of
// the id's eight little-endian bytes.
QString attachmentFilePath(const QString &attachmentsDir, qint64 attachmentId)
{
    QByteArray id(8, '\0');
    for (int i = 0; i < 8; ++i)
        id[i] = char((quint64(attachmentId) >> (8 * i)) & 0xFF);
    const QString hex = QString::fromLatin1(sha1(id).toHex());
    return attachmentsDir + u'/' + hex.left(2) + u'/' + hex.mid(2, 2) + u'/' + hex.mid(4);
}

// What a client does to upload: a message with an attachment, the checksum, the chunks.
class Uploader
{
public:
    explicit Uploader(E2eClient &client)
        : m_client(client)
    {
    }

    // A new message in the room with an attachment declaring the size; null on failure.
    Attachment attachToNewMessage(qint64 roomId, const QString &fileName, qint64 size)
    {
        const auto message = m_client.call<CreateTextMessageResponse>(
            CreateTextMessageRequest(m_client.nextRequestId(), roomId, 0, TextMessageType::Regular,
                                     TextMarkupType::TextPlain, QStringLiteral("a file"), QByteArray()));
        if (!message || message->error().errorCode() != 0)
            return Attachment();
        const auto created = m_client.call<CreateAttachmentResponse>(
            CreateAttachmentRequest(m_client.nextRequestId(), roomId, message->createdTextMessageId(), fileName, size));
        return created ? created->attachment() : Attachment();
    }

    // The error text of the answer, or "no answer".
    QString setChecksum(qint64 attachmentId, const QByteArray &checksum)
    {
        const auto answer = m_client.call<SetAttachmentFileChecksumResponse>(
            SetAttachmentFileChecksumRequest(m_client.nextRequestId(), attachmentId, checksum));
        return answer ? answer->error().errorText() : QStringLiteral("no answer");
    }

    AppendAttachmentChunkError append(qint64 attachmentId, qint64 offset, const QByteArray &data)
    {
        const auto answer = m_client.call<AppendAttachmentChunkResponse>(
            AppendAttachmentChunkRequest(m_client.nextRequestId(), attachmentId, offset, data));
        return answer ? answer->chunkError() : AppendAttachmentChunkError::UnknownError;
    }

    // Every chunk of the bytes from the offset on; false at the first refusal.
    bool appendAll(qint64 attachmentId, qint64 offset, const QByteArray &data, qint64 chunkSize)
    {
        for (qint64 done = 0; done < data.size(); done += chunkSize) {
            if (append(attachmentId, offset + done, data.mid(done, chunkSize)) != AppendAttachmentChunkError::NoError)
                return false;
        }
        return true;
    }

    // The attachment as the server has it now; null when the server does not answer or does not know it.
    Attachment fetch(qint64 attachmentId)
    {
        const auto answer =
            m_client.call<AttachmentsResponse>(AttachmentsRequest(m_client.nextRequestId(), {attachmentId}));
        if (!answer || answer->attachments().attachments().isEmpty())
            return Attachment();
        return answer->attachments().attachments().first();
    }

    // Until the server has the attachment in the state; false when it never comes.
    bool waitForState(qint64 attachmentId, AttachmentState::Value state)
    {
        return E2eClient::waitFor([&] { return fetch(attachmentId).attachmentState().value() == state; },
                                  waitCeilingMs(30000));
    }

    QByteArray download(qint64 attachmentId, qint64 size)
    {
        QByteArray bytes;
        while (bytes.size() < size) {
            const auto chunk = m_client.call<AttachmentChunkResponse>(
                AttachmentChunkRequest(m_client.nextRequestId(), attachmentId, bytes.size(), int(4 * kMiB)));
            if (!chunk || chunk->error().errorCode() != 0 || chunk->data().isEmpty())
                break;
            bytes += chunk->data();
        }
        return bytes;
    }

private:
    E2eClient &m_client;
};

class E2eHostileAttachmentsTest : public E2eFixture
{
protected:
    // A server of the test's own with a public room of the administrator; the administrator's client in *admin.
    static qint64 startOwnServerWithRoom(OwnServer &own, std::unique_ptr<E2eClient> *admin)
    {
        if (!own.start()) {
            ADD_FAILURE() << "the server did not start:\n" << own.output().toStdString();
            return -1;
        }
        *admin = own.loginAsAdmin();
        return createPublicRoom(**admin, QStringLiteral("Files"), {});
    }
};

// The last chunk, a change back to UploadFromClientToServerInProgress and a chunk that starts the file over, all in
// one write: the server verifies the file already when the change arrives.
TEST_F(E2eHostileAttachmentsTest, AnUploadCannotBeTurnedBackWhileTheServerVerifiesIt)
{
    const auto admin = loginAs(QStringLiteral("admin"));
    const auto bob = loginAs(QStringLiteral("bob"));
    const qint64 roomId = createPublicRoom(*admin, QStringLiteral("Verified files"), {bob->userId()});
    ASSERT_GT(roomId, 0);
    Uploader uploader(*bob);
    // Large enough that hashing it takes longer than reading the two frames behind the last chunk.
    const qint64 chunkSize = 4 * kMiB;
    const QByteArray content = randomBytes(32 * kMiB);
    const Attachment attachment = uploader.attachToNewMessage(roomId, QStringLiteral("large.bin"), content.size());
    ASSERT_FALSE(attachment.isNull());
    const qint64 id = attachment.attachmentId();
    ASSERT_EQ(uploader.setChecksum(id, sha1(content)), QString());
    const qint64 lastOffset = content.size() - chunkSize;
    ASSERT_TRUE(uploader.appendAll(id, 0, content.left(lastOffset), chunkSize));

    const AppendAttachmentChunkRequest last(bob->nextRequestId(), id, lastOffset, content.mid(lastOffset));
    const UpdateAttachmentStateRequest back(bob->nextRequestId(), id,
                                            AttachmentState::UploadFromClientToServerInProgress);
    const AppendAttachmentChunkRequest over(bob->nextRequestId(), id, 0, QByteArray("x"));
    bob->sendRaw(DataFrame(last.toByteArray(false)).toByteArray() + DataFrame(back.toByteArray(false)).toByteArray()
                 + DataFrame(over.toByteArray(false)).toByteArray());
    const auto lastAnswer = bob->waitForEvent<AppendAttachmentChunkResponse>(
        [&](const AppendAttachmentChunkResponse &response) { return response.requestId() == last.requestId(); });
    const auto backAnswer = bob->waitForEvent<UpdateAttachmentStateResponse>(
        [&](const UpdateAttachmentStateResponse &response) { return response.requestId() == back.requestId(); });
    const auto overAnswer = bob->waitForEvent<AppendAttachmentChunkResponse>(
        [&](const AppendAttachmentChunkResponse &response) { return response.requestId() == over.requestId(); });
    ASSERT_TRUE(lastAnswer && backAnswer && overAnswer) << bob->describeReceived();
    EXPECT_EQ(lastAnswer->chunkError(), AppendAttachmentChunkError::NoError);

    // Whatever the verification concludes, what it concludes must be about the file as it is.
    EXPECT_TRUE(E2eClient::waitFor(
        [&] {
            const AttachmentState state = uploader.fetch(id).attachmentState();
            return state != AttachmentState::ChecksumVerificationOnServerSideInProgress
                && state != AttachmentState::UploadFromClientToServerInProgress;
        },
        waitCeilingMs(30000)));
    const Attachment settled = uploader.fetch(id);
    // What a download would serve, read where the server keeps it: downloading it all takes long under the
    // sanitizers, and the chunks served are the stored bytes.
    QByteArray served;
    {
        QFile stored(attachmentFilePath(storage() + QStringLiteral("/attachments"), id));
        if (stored.open(QIODevice::ReadOnly))
            served = stored.readAll();
    }
    printFigure(
        QStringLiteral("turned back while verifying: change answered \"%1\", stray chunk %2, final state %3, "
                       "%4 of %5 bytes stored, %6")
            .arg(backAnswer->error().errorText(), overAnswer->chunkError().name(), settled.attachmentState().name())
            .arg(served.size())
            .arg(content.size())
            .arg(served == content ? QStringLiteral("intact") : QStringLiteral("not the uploaded file")));

    EXPECT_NE(backAnswer->error().errorCode(), 0) << "the change back was accepted during the verification";
    EXPECT_EQ(overAnswer->chunkError().name().toStdString(),
              AppendAttachmentChunkError(AppendAttachmentChunkError::WrongAttachmentStateError).name().toStdString());
    EXPECT_EQ(settled.attachmentState().name().toStdString(),
              AttachmentState(AttachmentState::ReadyForDownloadFromServerToClient).name().toStdString());
    EXPECT_TRUE(served == content) << "a downloadable file that is not the uploaded one";
}

// A web upload without "Content-SHA1" whose verification a stop interrupted is left in verification with no
// checksum, as the database shows here; the next start verifies it against the server's own digest.
TEST_F(E2eHostileAttachmentsTest, AnInterruptedWebUploadWithoutChecksumIsReadyAfterTheNextStart)
{
    OwnServer own;
    std::unique_ptr<E2eClient> admin;
    const qint64 roomId = startOwnServerWithRoom(own, &admin);
    ASSERT_GT(roomId, 0);
    QTemporaryDir dir;
    const QByteArray content = randomBytes(3 * kMiB + 17);
    const QString upload = dir.filePath(QStringLiteral("upload.bin"));
    {
        QFile file(upload);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sk"), QStringLiteral("--max-time"), QString::number(waitCeilingMs(60000) / 1000),
                QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"), QStringLiteral("%{http_code}"),
                QStringLiteral("-u"), QStringLiteral("admin:") + own.adminPassword(), QStringLiteral("-F"),
                QStringLiteral("message={\"content\":\"from the web\"};type=application/json"), QStringLiteral("-F"),
                QStringLiteral("file=@%1;filename=web.bin").arg(upload),
                QStringLiteral("https://127.0.0.1:%1/api/v1/share-files?roomId=%2").arg(own.port()).arg(roomId)});
    ASSERT_TRUE(E2eClient::waitFor([&] { return curl.state() == QProcess::NotRunning; }, waitCeilingMs(70000)));
    ASSERT_EQ(curl.readAllStandardOutput(), "200") << curl.readAllStandardError().toStdString();
    const auto created = admin->waitForEvent<AttachmentChangedEvent>(
        [](const AttachmentChangedEvent &event) { return event.attachment().fileName() == QStringLiteral("web.bin"); });
    ASSERT_TRUE(created) << admin->describeReceived();
    const qint64 id = created->attachment().attachmentId();
    Uploader uploader(*admin);
    ASSERT_TRUE(uploader.waitForState(id, AttachmentState::ReadyForDownloadFromServerToClient));

    admin.reset();
    ASSERT_TRUE(own.stop()) << own.lastOutput().toStdString();
    // As a stop during the hashing leaves it: in verification, no checksum declared.
    ASSERT_EQ(sqlite3(own.database(),
                      QStringLiteral("UPDATE ATTACHMENT SET ATTACHMENT_STATE = %1, FILE_CHECKSUM = X'' "
                                     "WHERE ATTACHMENT_ID = %2; SELECT changes();")
                          .arg(int(AttachmentState::ChecksumVerificationOnServerSideInProgress))
                          .arg(id)),
              QStringLiteral("1"));
    ASSERT_TRUE(own.start()) << own.output().toStdString();
    admin = own.loginAsAdmin();
    Uploader after(*admin);
    EXPECT_TRUE(E2eClient::waitFor(
        [&] {
            return after.fetch(id).attachmentState() != AttachmentState::ChecksumVerificationOnServerSideInProgress;
        },
        waitCeilingMs(30000)));
    const Attachment settled = after.fetch(id);
    printFigure(QStringLiteral("interrupted web upload without checksum: %1 after the next start")
                    .arg(settled.attachmentState().name()));
    EXPECT_EQ(settled.attachmentState().name().toStdString(),
              AttachmentState(AttachmentState::ReadyForDownloadFromServerToClient).name().toStdString());
    EXPECT_EQ(settled.fileChecksum().toHex(), sha1(content).toHex());
    EXPECT_EQ(after.download(id, content.size()), content);
}

// Uploads broken off (one still in progress, one refused halfway) whose last progress was a day before the next
// start: the time the server was stopped is not counted against their clients, so the start keeps them.
TEST_F(E2eHostileAttachmentsTest, UploadsBrokenOffADayBeforeAStartAreKeptThroughIt)
{
    OwnServer own;
    std::unique_ptr<E2eClient> admin;
    const qint64 roomId = startOwnServerWithRoom(own, &admin);
    ASSERT_GT(roomId, 0);
    Uploader uploader(*admin);
    const qint64 size = 8 * kMiB;
    const QByteArray content = randomBytes(size);
    QList<qint64> ids;
    for (const char *name : {"broken-off.bin", "refused.bin", "recent.bin"}) {
        const Attachment attachment = uploader.attachToNewMessage(roomId, QLatin1String(name), size);
        ASSERT_FALSE(attachment.isNull());
        ids.append(attachment.attachmentId());
        ASSERT_EQ(uploader.setChecksum(attachment.attachmentId(), sha1(content)), QString());
        ASSERT_TRUE(uploader.appendAll(attachment.attachmentId(), 0, content.left(3 * kMiB), kMiB));
    }
    const qint64 brokenOff = ids[0], refused = ids[1], recent = ids[2];
    ASSERT_EQ(uploader.append(refused, 5 * kMiB, content.left(kMiB)),
              AppendAttachmentChunkError::WrongChunkOffsetError);
    ASSERT_TRUE(uploader.waitForState(refused, AttachmentState::UploadFromClientToServerFailed));
    admin.reset();

    ASSERT_TRUE(own.stop()) << own.lastOutput().toStdString();
    // A day and an hour ago for the two old ones: their records and their files.
    const qint64 longAgo = QDateTime::currentMSecsSinceEpoch() - kDayMsec - 3600 * 1000;
    ASSERT_EQ(sqlite3(own.database(),
                      QStringLiteral("UPDATE ATTACHMENT SET LAST_MODIFIED_UTC_MILLIS = %1 "
                                     "WHERE ATTACHMENT_ID IN (%2, %3); SELECT changes();")
                          .arg(longAgo)
                          .arg(brokenOff)
                          .arg(refused)),
              QStringLiteral("2"));
    for (const qint64 id : {brokenOff, refused}) {
        QFile file(attachmentFilePath(own.attachmentsDir(), id));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite)) << file.fileName().toStdString();
        ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(longAgo), QFileDevice::FileModificationTime));
    }

    ASSERT_TRUE(own.start()) << own.output().toStdString();
    admin = own.loginAsAdmin();
    Uploader after(*admin);
    // The day the server was stopped is no idleness of the clients': the upload in progress keeps its partial file
    // through the start, and the refused one stays failed.
    EXPECT_EQ(after.fetch(brokenOff).attachmentState().name().toStdString(),
              AttachmentState(AttachmentState::UploadFromClientToServerInProgress).name().toStdString());
    EXPECT_TRUE(QFile::exists(attachmentFilePath(own.attachmentsDir(), brokenOff)));
    EXPECT_EQ(after.fetch(refused).attachmentState().name().toStdString(),
              AttachmentState(AttachmentState::UploadFromClientToServerFailed).name().toStdString());
    EXPECT_FALSE(own.output().contains(QStringLiteral("uploads without progress"))) << own.output().toStdString();

    // Both uploads in progress go on where they stopped and end ready.
    for (const qint64 id : {brokenOff, recent}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(after.appendAll(id, 3 * kMiB, content.mid(3 * kMiB), kMiB));
        EXPECT_TRUE(after.waitForState(id, AttachmentState::ReadyForDownloadFromServerToClient));
    }
}

// One user's unfinished uploads hold at most 4 GiB together. The first upload's partial file is made large while
// the server is stopped (a sparse file: nothing is sent for it), as if that much had come before.
TEST_F(E2eHostileAttachmentsTest, TheUnfinishedUploadsOfAUserStopAtTheirLimit)
{
    OwnServer own;
    std::unique_ptr<E2eClient> admin;
    const qint64 roomId = startOwnServerWithRoom(own, &admin);
    ASSERT_GT(roomId, 0);
    Uploader uploader(*admin);
    const qint64 limit = 4LL * 1024 * kMiB;
    const QByteArray chunk = randomBytes(kMiB);
    const Attachment large = uploader.attachToNewMessage(roomId, QStringLiteral("large.bin"), limit + 100 * kMiB);
    ASSERT_FALSE(large.isNull());
    ASSERT_EQ(uploader.setChecksum(large.attachmentId(), sha1("whatever")), QString());
    ASSERT_EQ(uploader.append(large.attachmentId(), 0, chunk), AppendAttachmentChunkError::NoError);
    admin.reset();
    ASSERT_TRUE(own.stop()) << own.lastOutput().toStdString();
    const qint64 held = limit - kMiB - kMiB / 2;
    {
        QFile file(attachmentFilePath(own.attachmentsDir(), large.attachmentId()));
        ASSERT_TRUE(file.resize(held)) << file.errorString().toStdString();
    }

    ASSERT_TRUE(own.start()) << own.output().toStdString();
    admin = own.loginAsAdmin();
    Uploader after(*admin);
    // A second upload of the same user: its first chunk fits below the limit, the second does not.
    const QByteArray second = randomBytes(2 * kMiB);
    const Attachment small = after.attachToNewMessage(roomId, QStringLiteral("small.bin"), second.size());
    ASSERT_FALSE(small.isNull());
    ASSERT_EQ(after.setChecksum(small.attachmentId(), sha1(second)), QString());
    QElapsedTimer timer;
    timer.start();
    qint64 accepted = 0;
    AppendAttachmentChunkError refusal = AppendAttachmentChunkError::NoError;
    for (qint64 offset = 0; offset < second.size(); offset += kMiB) {
        refusal = after.append(small.attachmentId(), offset, second.mid(offset, kMiB));
        if (refusal != AppendAttachmentChunkError::NoError)
            break;
        accepted += kMiB;
    }
    printFigure(QStringLiteral("unfinished uploads of one user: %1 bytes held, %2 more accepted, then %3 after %4 ms")
                    .arg(held)
                    .arg(accepted)
                    .arg(refusal.name())
                    .arg(timer.elapsed()));
    EXPECT_EQ(accepted, kMiB);
    EXPECT_EQ(refusal.name().toStdString(),
              AppendAttachmentChunkError(AppendAttachmentChunkError::FileWriteError).name().toStdString());
    EXPECT_TRUE(after.waitForState(small.attachmentId(), AttachmentState::UploadFromClientToServerFailed));
    EXPECT_EQ(QFileInfo(attachmentFilePath(own.attachmentsDir(), small.attachmentId())).size(), kMiB);
    // The large upload may still take what fits.
    EXPECT_EQ(after.append(large.attachmentId(), held, chunk.left(kMiB / 4)), AppendAttachmentChunkError::NoError);
}

// A name with a character that reverses the order of what follows it, "invoice<U+202E>fdp.exe", is shown as
// "invoiceexe.pdf": framed uploads and renames and the web API's upload refuse each of the eleven direction controls.
TEST_F(E2eHostileAttachmentsTest, NoFileNameCarriesADirectionControl)
{
    const std::unique_ptr<E2eClient> admin = loginAs(QStringLiteral("admin"));
    const qint64 roomId = createPublicRoom(*admin, QStringLiteral("Invoices"), {});
    ASSERT_GT(roomId, 0);
    Uploader uploader(*admin);
    const Attachment plain = uploader.attachToNewMessage(roomId, QStringLiteral("invoice.pdf"), 10);
    ASSERT_FALSE(plain.isNull());

    QTemporaryDir dir;
    const QString upload = dir.filePath(QStringLiteral("upload.bin"));
    {
        QFile file(upload);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("MZ pretending");
    }
    QProcess curl;
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sk"), QStringLiteral("--max-time"), QString::number(waitCeilingMs(60000) / 1000),
                QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-w"), QStringLiteral("%{http_code}"),
                QStringLiteral("-u"), QStringLiteral("admin:") + password(QStringLiteral("admin")),
                QStringLiteral("-F"), QStringLiteral("message={\"content\":\"the invoice\"};type=application/json"),
                QStringLiteral("-F"), QStringLiteral("file=@%1;filename=invoice\u202Efdp.exe").arg(upload),
                QStringLiteral("https://127.0.0.1:%1/api/v1/share-files?roomId=%2").arg(port()).arg(roomId)});
    ASSERT_TRUE(E2eClient::waitFor([&] { return curl.state() == QProcess::NotRunning; }, waitCeilingMs(70000)));
    const QByteArray webStatus = curl.readAllStandardOutput();
    ASSERT_TRUE(admin->roundTrip());
    QSet<qint64> webCreatedIds;
    for (const auto &event : admin->received<AttachmentChangedEvent>()) {
        if (event->attachment().fileName().contains(QChar(0x202E)))
            webCreatedIds.insert(event->attachment().attachmentId());
    }
    const qsizetype webCreated = webCreatedIds.size();

    const char16_t controls[] = {0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066,
                                 0x2067, 0x2068, 0x2069, 0x200E, 0x200F};
    int created = 0;
    int renamed = 0;
    for (const char16_t control : controls) {
        SCOPED_TRACE(int(control));
        const QString name = QStringLiteral("invoice") + QChar(control) + QStringLiteral("fdp.exe");
        created += uploader.attachToNewMessage(roomId, name, 10).isNull() ? 0 : 1;
        const auto rename = admin->call<RenameAttachmentResponse>(
            RenameAttachmentRequest(admin->nextRequestId(), plain.attachmentId(), name));
        ASSERT_TRUE(rename);
        renamed += rename->error().errorCode() == 0 ? 1 : 0;
    }

    printFigure(QStringLiteral("names with a direction control taken: %1 of %2 framed uploads, %3 of %2 renames; "
                               "the web upload answered %4 and made %5 attachment(s)")
                    .arg(created)
                    .arg(std::size(controls))
                    .arg(renamed)
                    .arg(QString::fromLatin1(webStatus))
                    .arg(webCreated));
    EXPECT_EQ(created, 0);
    EXPECT_EQ(renamed, 0);
    EXPECT_EQ(webCreated, 0);
    EXPECT_NE(webStatus, "200");
    EXPECT_EQ(uploader.fetch(plain.attachmentId()).fileName(), QStringLiteral("invoice.pdf"));
}

} // namespace
