/*
 * Sets up a storage over the engine fixture's database and gives the tests short ways to create
 * attachments, send chunks and wait for answers. SetUp inserts one message, which by default owns
 * the attachments, and then creates the storage; TearDown deletes the storage before the engine
 * goes. Tests may delete and create the storage in between to play a restart, as the database and
 * the directory stay. Answers arrive through callbacks, some only after the event loop has run, so
 * the helpers share the outcome with the caller and poll for it.
 */
#include "attachment_storage_fixture.h"

#include "attachment_engine.h"
#include "impl/attachment_file_storage_impl.h"
#include "test_timing.h"
#include "text_message_engine.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QTest>

void AttachmentStorageFixture::SetUp()
{
    // The base comes first: the engine and the temporary directory used below are its.
    EngineFixture::SetUp();
    m_attachmentsDir = m_dir.filePath(QStringLiteral("attachments"));
    m_messageId = insertMessageForAttachments();
    m_roomId = engine()->textMessageEngine()->textMessageByTextMessageId(m_messageId).roomId();
    createStorage();
}

void AttachmentStorageFixture::TearDown()
{
    // The storage was created over the engine, so it has to go first.
    deleteStorage();
    EngineFixture::TearDown();
}

void AttachmentStorageFixture::createStorage(AttachmentFileStorage::StartingDatabase database)
{
    m_storage = AttachmentFileStorage::create(engine(), m_attachmentsDir, nullptr, database);
    // The storage is also the context, so the connection ends with it and a storage created later
    // does not record events twice. The recorded list itself is kept across such a restart.
    QObject::connect(m_storage, &AttachmentFileStorage::uploadProgressForRoomMembers, m_storage,
                     [this](qint64 roomId, const client_server_protocol::AttachmentUploadProgressEvent &event) {
                         m_progress.append({roomId, event.attachmentId(), event.numberOfBytesDone()});
                     });
}

void AttachmentStorageFixture::deleteStorage()
{
    // The QPointer turns null here, so TearDown may call this again after a test has already
    // deleted the storage.
    delete m_storage;
}

attachment_file_storage_impl::AttachmentFileStorageImpl *AttachmentStorageFixture::impl() const
{
    // The cast is unchecked and gives null while no storage exists.
    return static_cast<attachment_file_storage_impl::AttachmentFileStorageImpl *>(m_storage.data());
}

Attachment AttachmentStorageFixture::uploadingAttachment(qint64 fileSize, const QByteArray &checksum,
                                                         qint64 textMessageId)
{
    AttachmentEngine *attachments = engine()->attachmentEngine();
    const Attachment created = attachments->createAttachment(textMessageId == 0 ? m_messageId : textMessageId,
                                                             QStringLiteral("file.bin"), fileSize);
    // The attachment is rebuilt with a new state and checksum; the other fields are carried over
    // from the created one.
    const Attachment uploading(created.attachmentId(), created.textMessageId(), created.roomId(),
                               AttachmentState::UploadFromClientToServerInProgress, created.fileName(),
                               created.fileSize(), checksum, created.properties(), created.createdUtcMillis(),
                               created.lastModifiedUtcMillis());
    attachments->updateAttachment(uploading);
    return uploading;
}

qint64 AttachmentStorageFixture::attachmentInVerification(const QByteArray &content)
{
    const qint64 id =
        uploadingAttachment(content.size(), QCryptographicHash::hash(content, QCryptographicHash::Sha1)).attachmentId();
    // The file is written before the state changes, so no verification can meet an attachment
    // whose content is not there yet.
    EXPECT_TRUE(m_storage->writeAttachmentFile(id, content));
    engine()->attachmentEngine()->updateAttachmentState(id,
                                                        AttachmentState::ChecksumVerificationOnServerSideInProgress);
    return id;
}

AttachmentState AttachmentStorageFixture::stateOf(qint64 attachmentId) const
{
    return engine()->attachmentEngine()->attachmentByAttachmentId(attachmentId).attachmentState();
}

AttachmentStorageFixture::Outcome AttachmentStorageFixture::append(qint64 attachmentId, qint64 offset,
                                                                   const QByteArray &data, quint32 requestId)
{
    // The callback holds its own reference, so an answer that comes after the caller has dropped
    // the outcome still writes to valid memory.
    auto outcome = std::make_shared<std::optional<AppendAttachmentChunkError>>();
    m_storage->appendAttachmentChunk(
        client_server_protocol::AppendAttachmentChunkRequest(requestId, attachmentId, offset, data), m_storage,
        [outcome, attachmentId, requestId](const client_server_protocol::AppendAttachmentChunkResponse &response) {
            EXPECT_FALSE(outcome->has_value()) << "a second answer";
            EXPECT_EQ(response.attachmentId(), attachmentId);
            EXPECT_EQ(response.requestId(), requestId);
            *outcome = response.chunkError();
        });
    return outcome;
}

AppendAttachmentChunkError AttachmentStorageFixture::appendAndWait(qint64 attachmentId, qint64 offset,
                                                                    const QByteArray &data)
{
    const Outcome outcome = append(attachmentId, offset, data);
    EXPECT_TRUE(waitFor([&] { return outcome->has_value(); }));
    // Without an answer in time this gives UnknownError, so the caller's comparison fails instead
    // of an empty optional being read.
    return outcome->value_or(AppendAttachmentChunkError::UnknownError);
}

QByteArray AttachmentStorageFixture::fileContent(const QString &path)
{
    QFile file(path);
    // The marker lets tests tell a file that was never created from one that is empty.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

bool AttachmentStorageFixture::waitFor(const std::function<bool()> &predicate)
{
    // Runs posted deletions too, as the storage's finished jobs go by them.
    return QTest::qWaitFor(predicate, waitCeilingMs(15000));
}

void AttachmentStorageFixture::processEvents()
{
    // Several rounds, as handling one event may post the next. Deferred deletions are sent
    // explicitly because processEvents alone does not run them outside an event loop.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
