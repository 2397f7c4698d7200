#include "attachment_file_storage_impl.h"

#include "append_attachment_chunk_routine.h"
#include "attachment_checksum_calculator.h"
#include "attachment_engine.h"
#include "attachment_engine_events.h"
#include "attachment_file.h"
#include "attachment_file_layout.h"
#include "attachment_file_pool.h"
#include "attachment_upload_progress_event_sender.h"
#include "engine.h"
#include "file_util.h"
#include "full_disk_log.h"
#include "room_engine.h"
#include "room_engine_events.h"
#include "unfinished_upload_tracker.h"
#include "user_engine_events.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace attachment_file_storage_impl {

using client_server_protocol::AppendAttachmentChunkRequest;
using client_server_protocol::AttachmentChunkRequest;
using client_server_protocol::AttachmentChunkResponse;
using client_server_protocol::ResponseError;

namespace {

// Attachments read from the engine at a time while looking at what a previous run left.
constexpr qsizetype kVerificationScanBatch = 1000;
// What a whole-file copy reads and writes at a time.
constexpr qsizetype kCopyBlockSize = 1024 * 1024;

bool removeIfExists(const QString &path)
{
    QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    QFile file(info.absoluteFilePath());
    if (!file.remove()) {
        qCritical() << "Cannot remove file:" << file.fileName() << ";" << file.errorString();
        return false;
    }
    return true;
}

} // namespace

AttachmentFileStorageImpl::AttachmentFileStorageImpl(Engine *engine, const QString &attachmentsDir, QObject *parent)
    : AttachmentFileStorage(parent)
    , m_engine(engine)
    , m_attachmentsDir(attachmentsDir)
    , m_filePool(new AttachmentFilePool(attachmentsDir, this))
    , m_progressSender(new AttachmentUploadProgressEventSender(this))
    , m_uploads(new UnfinishedUploadTracker(this))
{
    setObjectName(QString::fromLatin1(staticMetaObject.className()));
    connect(engine, &Engine::engineEvent, this, &AttachmentFileStorageImpl::onEngineEvent);
    connect(engine, &Engine::committedEngineEvent, this, &AttachmentFileStorageImpl::onCommittedEngineEvent);
    // On the first turn, once the owner has connected the progress signal.
    QTimer::singleShot(0, this, &AttachmentFileStorageImpl::scanAttachmentsAtStart);
}

AttachmentFileStorageImpl::~AttachmentFileStorageImpl() = default;

QString AttachmentFileStorageImpl::attachmentFilePath(qint64 attachmentId) const
{
    return AttachmentFileLayout::filePath(m_attachmentsDir, attachmentId);
}

bool AttachmentFileStorageImpl::removeAttachmentFile(qint64 attachmentId)
{
    m_uploads->forget(attachmentId);
    return removeFiles(attachmentId, {attachmentFilePath(attachmentId),
                                      AttachmentFileLayout::thumbnailPath(m_attachmentsDir, attachmentId)});
}

bool AttachmentFileStorageImpl::removeUploadedPart(qint64 attachmentId)
{
    return removeFiles(attachmentId, {attachmentFilePath(attachmentId)});
}

bool AttachmentFileStorageImpl::removeFiles(qint64 attachmentId, const QStringList &paths)
{
    // A pooled handle would go on reading and writing the removed file.
    m_filePool->forget(attachmentId);
    onFileChanged(attachmentId);
    if (std::none_of(paths.begin(), paths.end(), [](const QString &path) { return QFileInfo::exists(path); }))
        return true;
    for (const QString &path : paths) {
        if (!removeIfExists(path))
            return false;
    }
    // The two hash levels and the attachments directory itself, as long as each is left empty.
    QDir dir = QFileInfo(paths.first()).absoluteDir();
    for (int level = 0; level < 3; ++level) {
        if (!dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            break;
        const QString path = dir.absolutePath();
        if (!dir.cdUp() || !dir.rmdir(path))
            break;
    }
    return true;
}

void AttachmentFileStorageImpl::appendAttachmentChunk(const AppendAttachmentChunkRequest &request, QObject *context,
                                                      AppendChunkDone done)
{
    auto *routine = new AppendAttachmentChunkRoutine(this, request, context, std::move(done));
    m_routineQueue.scheduleExecution(routine);
    // Answered at once: no need to wait for the deferred deletion, which would only hold up the next chunk.
    if (routine->isFinished())
        delete routine;
}

AttachmentChunkResponse AttachmentFileStorageImpl::readAttachmentChunk(const AttachmentChunkRequest &request)
{
    QByteArray data;
    if (!m_filePool->attachmentFile(request.attachmentId())
             ->readAttachmentChunk(request.dataChunkOffset(), request.dataChunkLength(), &data)) {
        return AttachmentChunkResponse(request.requestId(), ResponseError(QStringLiteral("Cannot read attachment chunk")),
                                       request.attachmentId(), request.dataChunkOffset(), QByteArray());
    }
    return AttachmentChunkResponse(request.requestId(), ResponseError(), request.attachmentId(),
                                   request.dataChunkOffset(), data);
}

bool AttachmentFileStorageImpl::writeAttachmentFile(qint64 attachmentId, const QByteArray &data)
{
    const QString filePath = attachmentFilePath(attachmentId);
    if (!AttachmentFileLayout::ensureDirectory(AttachmentFileLayout::directoryOf(filePath)))
        return false;
    // The file is replaced by a new one: a pooled handle would still see the old.
    m_filePool->forget(attachmentId);
    onFileChanged(attachmentId);
    const bool isWritten = FileUtil::writeAll(filePath, data);
    m_uploads->onFileWritten(attachmentId, QFileInfo(filePath).size());
    return isWritten;
}

AttachmentFileStorage::StoreOutcome AttachmentFileStorageImpl::copyAttachmentFile(qint64 attachmentId, QFile *source)
{
    QFile input(source->fileName());
    if (!input.open(QIODevice::ReadOnly))
        return StoreOutcome::Failed;
    const QString filePath = attachmentFilePath(attachmentId);
    if (!AttachmentFileLayout::ensureDirectory(AttachmentFileLayout::directoryOf(filePath)))
        return StoreOutcome::Failed;
    onFileChanged(attachmentId);
    // Unbuffered, so that the write that finds the disk full reports it as such.
    QFile output(filePath);
    if (!output.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return StoreOutcome::Failed;
    StoreOutcome outcome = StoreOutcome::Stored;
    QByteArray block(kCopyBlockSize, Qt::Uninitialized);
    qint64 read = 0;
    while (outcome == StoreOutcome::Stored && (read = input.read(block.data(), block.size())) != 0) {
        if (read < 0) {
            outcome = StoreOutcome::Failed;
            break;
        }
        // A write the disk has room for only in part takes that part; the next one then fails with the reason.
        for (qint64 done = 0; done < read;) {
            const qint64 written = output.write(block.constData() + done, read - done);
            if (written <= 0) {
                outcome = failedForFullDisk(output) ? StoreOutcome::DiskFull : StoreOutcome::Failed;
                if (outcome == StoreOutcome::DiskFull)
                    warnFullDisk(m_attachmentsDir, QStringLiteral("the file of attachment %1").arg(attachmentId),
                                 filePath, output.errorString());
                else
                    qCritical() << "Cannot write the file of attachment" << attachmentId << ":" << filePath << ";"
                                << output.errorString();
                break;
            }
            done += written;
        }
    }
    output.close();
    if (outcome != StoreOutcome::Stored)
        output.remove();
    m_uploads->onFileWritten(attachmentId, QFileInfo(filePath).size());
    return outcome;
}

bool AttachmentFileStorageImpl::writeAttachmentThumbnail(qint64 attachmentId, const QByteArray &thumbnailData)
{
    const QString path = AttachmentFileLayout::thumbnailPath(m_attachmentsDir, attachmentId);
    if (!AttachmentFileLayout::ensureDirectory(AttachmentFileLayout::directoryOf(path)))
        return false;
    return FileUtil::writeAll(path, thumbnailData);
}

bool AttachmentFileStorageImpl::readAttachmentThumbnail(qint64 attachmentId, QByteArray *thumbnailData)
{
    const QString path = AttachmentFileLayout::thumbnailPath(m_attachmentsDir, attachmentId);
    if (!QFileInfo(path).isFile())
        return false;
    return FileUtil::readAll(path, thumbnailData);
}

void AttachmentFileStorageImpl::verifyChecksum(qint64 attachmentId, QObject *context, VerificationDone done)
{
    AttachmentChecksumCalculator *running = m_verifications.value(attachmentId);
    if (running) {
        // The file is complete again, and may not be the one that is being hashed.
        running->onFileChanged();
        running->addWaiter(context, std::move(done));
        return;
    }
    auto *calculator = new AttachmentChecksumCalculator(attachmentId, this);
    m_verifications.insert(attachmentId, calculator);
    calculator->addWaiter(context, std::move(done));
    calculator->start();
}

void AttachmentFileStorageImpl::onFileChanged(qint64 attachmentId)
{
    if (AttachmentChecksumCalculator *running = m_verifications.value(attachmentId))
        running->onFileChanged();
}

void AttachmentFileStorageImpl::onVerificationFinished(AttachmentChecksumCalculator *calculator)
{
    const auto it = m_verifications.constFind(calculator->attachmentId());
    if (it != m_verifications.cend() && it.value() == calculator)
        m_verifications.erase(it);
}

AttachmentFileStorage::UploadLimits AttachmentFileStorageImpl::uploadLimits() const
{
    return m_uploads->limits();
}

void AttachmentFileStorageImpl::setUploadLimits(const UploadLimits &limits)
{
    m_uploads->setLimits(limits);
}

void AttachmentFileStorageImpl::scanAttachmentsAtStart()
{
    AttachmentEngine *attachments = m_engine->attachmentEngine();
    if (attachments->attachmentCount() > 0) {
        int resumed = 0;
        const RoomSet rooms = m_engine->roomEngine()->allRooms();
        for (const Room &room : rooms.rooms()) {
            const QList<qint64> ids = attachments->attachmentIdToLastModifiedByRoomId(room.roomId()).keys();
            for (qsizetype first = 0; first < ids.size(); first += kVerificationScanBatch) {
                const AttachmentSet batch =
                    attachments->attachmentsByAttachmentIds(ids.mid(first, kVerificationScanBatch));
                for (const Attachment &attachment : batch.attachments()) {
                    if (attachment.attachmentState() == AttachmentState::ChecksumVerificationOnServerSideInProgress) {
                        verifyChecksum(attachment.attachmentId(), nullptr, {});
                        ++resumed;
                    } else {
                        m_uploads->trackAtStart(attachment);
                    }
                }
            }
        }
        if (resumed > 0)
            qInfo() << "Verifying again the checksums of attachments left in verification:" << resumed;
    }
    m_uploads->startIdleChecks();
}

void AttachmentFileStorageImpl::onEngineEvent(const EngineEvent &event)
{
    switch (event.type().value()) {
    case EngineEventType::AttachmentCreated:
        m_uploads->onAttachmentChanged(static_cast<const AttachmentCreatedEngineEvent &>(event).attachment());
        break;
    case EngineEventType::AttachmentUpdated:
        m_uploads->onAttachmentChanged(static_cast<const AttachmentUpdatedEngineEvent &>(event).attachment());
        break;
    default:
        break;
    }
}

void AttachmentFileStorageImpl::onCommittedEngineEvent(const EngineEvent &event)
{
    switch (event.type().value()) {
    case EngineEventType::UserDeleted:
        for (qint64 attachmentId : static_cast<const UserDeletedEngineEvent &>(event).deletedAttachmentIds()) {
            removeAttachmentFile(attachmentId);
            qDebug() << "Attachment file deleted for attachmentId:" << attachmentId;
        }
        break;
    case EngineEventType::RoomDeleted:
        for (qint64 attachmentId : static_cast<const RoomDeletedEngineEvent &>(event).deletedAttachmentIds())
            removeAttachmentFile(attachmentId);
        break;
    case EngineEventType::ChatHistoryCleared:
        for (qint64 attachmentId : static_cast<const ChatHistoryClearedEngineEvent &>(event).deletedAttachmentIds())
            removeAttachmentFile(attachmentId);
        break;
    case EngineEventType::AttachmentDeleted:
        removeAttachmentFile(static_cast<const AttachmentDeletedEngineEvent &>(event).attachmentId());
        break;
    default:
        break;
    }
}

} // namespace attachment_file_storage_impl
