#include "attachment_file_storage_impl.h"

#include "append_attachment_chunk_routine.h"
#include "attachment_checksum_calculator.h"
#include "attachment_engine.h"
#include "attachment_engine_events.h"
#include "attachment_file.h"
#include "attachment_file_layout.h"
#include "attachment_file_pool.h"
#include "attachment_file_work_pool.h"
#include "attachment_upload_progress_event_sender.h"
#include "commit_gate.h"
#include "data_layer_exception.h"
#include "engine.h"
#include "file_sync.h"
#include "file_util.h"
#include "full_disk_log.h"
#include "pool_call.h"
#include "room_engine.h"
#include "room_engine_events.h"
#include "unfinished_upload_tracker.h"
#include "user_engine_events.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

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
// A staged file not yet claimed by an attachment; a claimed one is named by the attachment's id alone.
constexpr char kStagedSuffix[] = ".part";
// The pauses before a copy that could not be put in place is tried again: soon at first, for a folder in the way
// for a moment, then at most once a minute.
constexpr int kFirstPlacementRetryMs = 1000;
constexpr int kMaxPlacementRetryMs = 60 * 1000;

// " (ids 3, 5)", the first few of them, for a log line.
QString idList(const QList<qint64> &ids)
{
    constexpr qsizetype kNamed = 20;
    if (ids.isEmpty())
        return QString();
    QStringList named;
    for (qsizetype i = 0; i < std::min(ids.size(), kNamed); ++i)
        named.append(QString::number(ids.at(i)));
    return QStringLiteral(" (ids %1%2)")
        .arg(named.join(QStringLiteral(", ")), ids.size() > kNamed ? QStringLiteral(", …") : QString());
}

// Whether anything, a link included, lies at the path.
bool lexists(const QString &path)
{
    struct stat status { };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// Whether the path is a regular file itself, not a link to one.
bool isRegularFile(const QString &path)
{
    struct stat status { };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

// Whether the path is a folder itself, not a link to one.
bool isRealFolder(const QString &path)
{
    struct stat status { };
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// What a set-aside folder holds, walked without following any link: the paths of everything that is not a
// folder, relative to root, and the folders that could not be read (their paths relative to root, "" for root).
struct SetAsideWalk {
    QStringList paths;
    QStringList unreadable;
    int files = 0;
    qint64 bytes = 0;
};

void walkSetAside(const QString &root, const QString &relative, SetAsideWalk *walk)
{
    const QString folder = relative.isEmpty() ? root : root + QLatin1Char('/') + relative;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (dir == nullptr) {
        walk->unreadable.append(relative);
        return;
    }
    QStringList folders;
    int listingError = 0;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (entry == nullptr) {
            listingError = errno;
            break;
        }
        const QString name = QFile::decodeName(entry->d_name);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        const QString path = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
        struct stat status { };
        if (::lstat(QFile::encodeName(root + QLatin1Char('/') + path).constData(), &status) != 0) {
            // Named in the folder yet not to be looked at: whatever it is keeps its place's ids.
            walk->unreadable.append(path);
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            folders.append(path);
            continue;
        }
        // Whatever lies there, a link too, keeps its id from new attachments.
        walk->paths.append(path);
        if (S_ISREG(status.st_mode)) {
            ++walk->files;
            walk->bytes += status.st_size;
        }
    }
    // A listing broken off is a folder not read whole.
    if (listingError != 0)
        walk->unreadable.append(relative);
    ::closedir(dir);
    for (const QString &path : std::as_const(folders))
        walkSetAside(root, path, walk);
}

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

// Renames over what the new name holds, in one step (QFile::rename refuses to).
bool renameOver(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Copies what is left of input to output, a block at a time. A write the disk has room for only in part takes that
// part; the next one then fails with the reason, which *error gets.
AttachmentFileStorage::StoreOutcome copyInto(QFile &input, QFile &output, QString *error)
{
    using StoreOutcome = AttachmentFileStorage::StoreOutcome;
    QByteArray block(kCopyBlockSize, Qt::Uninitialized);
    qint64 read = 0;
    while ((read = input.read(block.data(), block.size())) != 0) {
        if (read < 0) {
            *error = input.errorString();
            return StoreOutcome::Failed;
        }
        for (qint64 done = 0; done < read;) {
            const qint64 written = output.write(block.constData() + done, read - done);
            if (written <= 0) {
                *error = output.errorString();
                return failedForFullDisk(output) ? StoreOutcome::DiskFull : StoreOutcome::Failed;
            }
            done += written;
        }
    }
    return StoreOutcome::Stored;
}

struct StagedCopy {
    AttachmentFileStorage::StoreOutcome outcome = AttachmentFileStorage::StoreOutcome::Failed;
    QString path;
    QString error;
};

// Thread-pool work: the source copied to a new file of the staging folder and synced, or nothing left there.
StagedCopy copyIntoStaging(const QString &sourcePath, const QString &stagingDir, const QString &stagedPath)
{
    using StoreOutcome = AttachmentFileStorage::StoreOutcome;
    StagedCopy staged;
    // The server stops: its folder may soon be another process's. The upload is answered as not stored.
    if (AttachmentFileWorkPool::isStopping()) {
        staged.outcome = StoreOutcome::Stopped;
        return staged;
    }
    QFile input(sourcePath);
    if (!input.open(QIODevice::ReadOnly)) {
        staged.error = input.errorString();
        return staged;
    }
    if (!AttachmentFileLayout::ensureDirectory(stagingDir)) {
        staged.error = QStringLiteral("cannot create the folder");
        staged.path = stagingDir;
        return staged;
    }
    staged.path = stagedPath;
    // Unbuffered, so that the write that finds the disk full reports it as such.
    QFile output(staged.path);
    if (!output.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        staged.error = output.errorString();
        return staged;
    }
    staged.outcome = copyInto(input, output, &staged.error);
    if (staged.outcome == StoreOutcome::Stored) {
        bool diskFull = false;
        if (!FileSync::syncFile(output, &staged.error, &diskFull))
            staged.outcome = diskFull ? StoreOutcome::DiskFull : StoreOutcome::Failed;
    }
    output.close();
    if (staged.outcome != StoreOutcome::Stored)
        output.remove();
    return staged;
}

} // namespace

AttachmentFileStorageImpl::AttachmentFileStorageImpl(Engine *engine, const QString &attachmentsDir, QObject *parent,
                                                     StartingDatabase database)
    : AttachmentFileStorage(parent)
    , m_engine(engine)
    , m_attachmentsDir(attachmentsDir)
    , m_filePool(new AttachmentFilePool(attachmentsDir, this))
    , m_progressSender(new AttachmentUploadProgressEventSender(this))
    , m_uploads(new UnfinishedUploadTracker(this))
    , m_startingDatabase(database)
    , m_placementRetry(new QTimer(this))
    , m_placementRetryMs(kFirstPlacementRetryMs)
{
    setObjectName(QString::fromLatin1(staticMetaObject.className()));
    m_placementRetry->setSingleShot(true);
    connect(m_placementRetry, &QTimer::timeout, this, &AttachmentFileStorageImpl::retryUnplacedCopies);
    connect(engine, &Engine::engineEvent, this, &AttachmentFileStorageImpl::onEngineEvent);
    connect(engine, &Engine::committedEngineEvent, this, &AttachmentFileStorageImpl::onCommittedEngineEvent);
    if (!QDir::isRelativePath(m_attachmentsDir)
        && isRealFolder(m_attachmentsDir + QLatin1Char('/') + QLatin1String(kSetAsideDirName))) {
        const QDir setAsideParent(m_attachmentsDir + QLatin1Char('/') + QLatin1String(kSetAsideDirName));
        // A folder that cannot be listed may hold any id's file.
        if (DIR *dir = ::opendir(QFile::encodeName(setAsideParent.path()).constData()))
            ::closedir(dir);
        else {
            m_unreadableSetAside.append(setAsideParent.path());
            m_unreadablePrefixes.append(QString());
        }
        for (const QFileInfo &entry :
             setAsideParent.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
            if (!entry.isSymLink())
                m_earlierSetAsideDirs.append(entry.absoluteFilePath());
        }
    }
    m_attachmentEngine = engine->attachmentEngine();
    if (m_attachmentEngine)
        m_attachmentEngine->setNewIdCheck([this](qint64 attachmentId) { return isFreeForNewAttachment(attachmentId); });
    // On the first turn, once the owner has connected the progress signal.
    QTimer::singleShot(0, this, &AttachmentFileStorageImpl::scanAttachmentsAtStart);
}

AttachmentFileStorageImpl::~AttachmentFileStorageImpl()
{
    if (m_attachmentEngine)
        m_attachmentEngine->setNewIdCheck({});
    // Verifications the stop ended before their result (a hash or a sync it dropped): their rows wait in
    // verification, which the next start takes up again. Nothing is lost; the line says what is left.
    QSet<qint64> left = m_rolledBackVerifications;
    for (auto it = m_verifications.cbegin(); it != m_verifications.cend(); ++it)
        left.insert(it.key());
    if (!left.isEmpty()) {
        QList<qint64> ids(left.cbegin(), left.cend());
        std::sort(ids.begin(), ids.end());
        constexpr qsizetype kMostNamed = 20;
        QStringList named;
        for (qsizetype i = 0; i < qMin(ids.size(), kMostNamed); ++i)
            named.append(QString::number(ids.at(i)));
        if (ids.size() > kMostNamed)
            named.append(QStringLiteral("..."));
        qInfo().noquote() << QStringLiteral("The checksum verification of %1 uploaded file%2 is left to the next start, "
                                            "which verifies %3 again (attachment%2 %4).")
                                 .arg(ids.size())
                                 .arg(ids.size() == 1 ? QString() : QStringLiteral("s"),
                                      ids.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"),
                                      named.join(QStringLiteral(", ")));
    }
}

QString AttachmentFileStorageImpl::attachmentFilePath(qint64 attachmentId) const
{
    return AttachmentFileLayout::filePath(m_attachmentsDir, attachmentId);
}

QString AttachmentFileStorageImpl::fileRefusal(qint64 attachmentId) const
{
    if (m_putBackUnchecked.contains(attachmentId))
        return QStringLiteral("The attachment's file was put back in place and is not yet compared with the "
                              "attachment's checksum");
    if (m_putBackMismatched.contains(attachmentId))
        return QStringLiteral("The attachment's file does not match it: its bytes are not those of the "
                              "attachment's checksum");
    return QString();
}

QString AttachmentFileStorageImpl::setAsideRecordPath() const
{
    return m_attachmentsDir + QLatin1Char('/') + QLatin1String(kSetAsideDirName) + QStringLiteral("/recorded-paths");
}

QSet<QString> AttachmentFileStorageImpl::readSetAsideRecord(bool *isUsable) const
{
    static const QRegularExpression ownForm(QStringLiteral("^[0-9a-f]{2}/[0-9a-f]{2}/[0-9a-f]{36}$"));
    // One path a line; a longer line is not the server's.
    constexpr qint64 kLineLimit = 64;
    *isUsable = true;
    QSet<QString> paths;
    if (QDir::isRelativePath(m_attachmentsDir) || !lexists(setAsideRecordPath()))
        return paths;
    QFile file(setAsideRecordPath());
    QString fault;
    if (!isRegularFile(setAsideRecordPath()))
        fault = QStringLiteral("it is not a file of its own");
    else if (!file.open(QIODevice::ReadOnly))
        fault = file.errorString();
    while (fault.isEmpty() && !file.atEnd()) {
        QByteArray line = file.readLine(kLineLimit);
        if (file.error() != QFileDevice::NoError) {
            fault = file.errorString();
        } else if (!line.endsWith('\n') && !file.atEnd()) {
            fault = QStringLiteral("a line is longer than any path");
        } else {
            if (line.endsWith('\n'))
                line.chop(1);
            const QString path = QString::fromLatin1(line);
            if (ownForm.match(path).hasMatch())
                paths.insert(path);
            else if (!line.isEmpty())
                fault = QStringLiteral("a line is not a path");
        }
    }
    if (!fault.isEmpty()) {
        *isUsable = false;
        qWarning().noquote() << QStringLiteral("The record of the set-aside attachment files %1 cannot be read (%2): "
                                               "every ready attachment's file is compared with its checksum before "
                                               "it is served")
                                    .arg(setAsideRecordPath(), fault);
        return QSet<QString>();
    }
    return paths;
}

void AttachmentFileStorageImpl::writeSetAsideRecord()
{
    // A record that names nothing for certain stays until a start with the rows has compared every ready file.
    if (QDir::isRelativePath(m_attachmentsDir) || m_isRecordUnusable)
        return;
    static const QRegularExpression ownForm(QStringLiteral("^[0-9a-f]{2}/[0-9a-f]{2}/[0-9a-f]{36}$"));
    QStringList paths;
    for (const QString &path : std::as_const(m_setAsidePaths)) {
        if (ownForm.match(path).hasMatch())
            paths.append(path);
    }
    for (const QString &path : std::as_const(m_recordedSetAside))
        paths.append(path);
    for (const QSet<qint64> *ids : {&m_putBackUnchecked, &m_putBackMismatched}) {
        for (qint64 attachmentId : *ids)
            paths.append(attachmentFilePath(attachmentId).mid(m_attachmentsDir.size() + 1));
    }
    const QString parent = m_attachmentsDir + QLatin1Char('/') + QLatin1String(kSetAsideDirName);
    if (paths.isEmpty()) {
        if (isRegularFile(setAsideRecordPath()))
            QFile::remove(setAsideRecordPath());
        return;
    }
    if (!isRealFolder(parent))
        return;
    paths.sort();
    paths.removeDuplicates();
    // Written whole beside it and renamed over it: a stop in between leaves the old record or the new one.
    const QString temporary = setAsideRecordPath() + QStringLiteral(".new");
    QFile file(temporary);
    QString error;
    bool diskFull = false;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write((paths.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1()) < 0 || !file.flush()
        || !FileSync::syncFile(file, &error, &diskFull) || !renameOver(temporary, setAsideRecordPath())) {
        qWarning() << "Cannot write the record of the set-aside attachment files" << setAsideRecordPath() << ":"
                   << (error.isEmpty() ? file.errorString() : error);
        file.remove();
    }
}

bool AttachmentFileStorageImpl::isPutBack(qint64 attachmentId, bool isRecordUsable) const
{
    if (!isRecordUsable)
        return true;
    const QString relative = attachmentFilePath(attachmentId).mid(m_attachmentsDir.size() + 1);
    return m_recordedSetAside.contains(relative) || m_setAsidePaths.contains(relative);
}

void AttachmentFileStorageImpl::checkPutBackFiles(const QList<Attachment> &attachments)
{
    for (const Attachment &attachment : attachments) {
        const qint64 attachmentId = attachment.attachmentId();
        const QString path = attachmentFilePath(attachmentId);
        const QByteArray expected = attachment.fileChecksum();
        PoolCall::run<QByteArray>(
            AttachmentFileWorkPool::instance(), this,
            [path] {
                QFile file(path);
                QCryptographicHash hash(QCryptographicHash::Sha1);
                if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
                    return QByteArray();
                return hash.result();
            },
            [this, attachmentId, expected, path](const QByteArray &actual) {
                if (!m_putBackUnchecked.remove(attachmentId))
                    return;
                if (actual != expected) {
                    m_putBackMismatched.insert(attachmentId);
                    qWarning().noquote()
                        << QStringLiteral("The file put back in place for the ready attachment %1 is not its own "
                                          "(%2): its bytes do not match the attachment's checksum, and it is not "
                                          "served")
                               .arg(attachmentId)
                               .arg(path);
                }
                if (m_putBackUnchecked.isEmpty())
                    writeSetAsideRecord();
            });
    }
}

bool AttachmentFileStorageImpl::removeAttachmentFile(qint64 attachmentId)
{
    m_uploads->forget(attachmentId);
    if (m_unplacedCopies.contains(attachmentId))
        dropUnplacedCopy(attachmentId, true);
    return removeFiles(
        attachmentId,
        {attachmentFilePath(attachmentId), AttachmentFileLayout::thumbnailPath(m_attachmentsDir, attachmentId)});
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
        return AttachmentChunkResponse(request.requestId(),
                                       ResponseError(QStringLiteral("Cannot read attachment chunk")),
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

QString AttachmentFileStorageImpl::stagingDir() const
{
    return m_attachmentsDir + QStringLiteral("/staging");
}

QString AttachmentFileStorageImpl::claimedPath(qint64 attachmentId) const
{
    return stagingDir() + QLatin1Char('/') + QString::number(attachmentId);
}

void AttachmentFileStorageImpl::stageFile(const QString &sourcePath, QObject *context, StageDone done)
{
    const QString staging = stagingDir();
    if (QDir::isRelativePath(staging)) {
        done(StoreOutcome::Failed, QString());
        return;
    }
    // The stop has ended the pool's work: a copy asked for now would never run, nor be answered.
    if (PoolCall::isStopping()) {
        done(StoreOutcome::Stopped, QString());
        return;
    }
    // Named here, so that a copy that fails on the pool with an exception leaves no file behind either.
    const QString stagedPath =
        staging + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1String(kStagedSuffix);
    const QPointer<QObject> caller(context);
    auto answer = std::make_shared<StageDone>(std::move(done));
    // The storage relays the result, so that a copy whose caller has gone is still removed.
    PoolCall::run<StagedCopy>(
        AttachmentFileWorkPool::instance(), this,
        [sourcePath, staging, stagedPath] { return copyIntoStaging(sourcePath, staging, stagedPath); },
        [this, caller, answer](const StagedCopy &staged) {
            if (staged.outcome == StoreOutcome::DiskFull)
                warnFullDisk(m_attachmentsDir, QStringLiteral("an uploaded file"), staged.path, staged.error);
            else if (staged.outcome == StoreOutcome::Failed)
                qCritical() << "Cannot stage an uploaded file:" << staged.path << ";" << staged.error;
            if (!caller) {
                if (staged.outcome == StoreOutcome::Stored)
                    discardStagedFile(staged.path);
                return;
            }
            (*answer)(staged.outcome, staged.outcome == StoreOutcome::Stored ? staged.path : QString());
        },
        [this, caller, answer, stagedPath] {
            discardStagedFile(stagedPath);
            if (caller)
                (*answer)(StoreOutcome::Failed, QString());
        },
        [caller, answer] {
            if (caller)
                (*answer)(StoreOutcome::Stopped, QString());
        });
}

bool AttachmentFileStorageImpl::claimStagedFile(const QString &stagedPath, qint64 attachmentId)
{
    const QString claimed = claimedPath(attachmentId);
    if (!renameOver(stagedPath, claimed)) {
        qCritical() << "Cannot claim the staged file" << stagedPath << "for attachment" << attachmentId;
        discardStagedFile(stagedPath);
        return false;
    }
    // Ahead of the turn's output: the file is in place before a client hears of its attachment.
    // Guarded: a server that stops may delete the storage before the turn is settled. A claimed copy left then is
    // put in place at the next start.
    const QPointer<AttachmentFileStorageImpl> storage(this);
    CommitGate::afterCommitFirst(
        [storage, attachmentId] {
            if (storage)
                storage->placeClaimedFile(attachmentId);
        },
        [storage, attachmentId] {
            if (storage)
                storage->discardStagedFile(storage->claimedPath(attachmentId));
        });
    return true;
}

void AttachmentFileStorageImpl::discardStagedFile(const QString &stagedPath)
{
    removeIfExists(stagedPath);
}

bool AttachmentFileStorageImpl::placeClaimedFile(qint64 attachmentId)
{
    const QString filePath = attachmentFilePath(attachmentId);
    m_unplacedCopies.remove(attachmentId);
    m_filePool->forget(attachmentId);
    onFileChanged(attachmentId);
    // A file left at the id by a run that never committed it is replaced. Only a file of the server's own goes in
    // place, and only into the storage's own folders: a link in the staging folder, or a hash folder that is a link,
    // would serve or put what lies elsewhere.
    const QString hashFolder = AttachmentFileLayout::directoryOf(filePath);
    if (!isRegularFile(claimedPath(attachmentId)) || !AttachmentFileLayout::ensureDirectory(hashFolder)
        || !isRealFolder(hashFolder) || !isRealFolder(AttachmentFileLayout::directoryOf(hashFolder))
        || !renameOver(claimedPath(attachmentId), filePath)) {
        // The copy is the attachment's only one: it stays for the next try.
        qCritical() << "Cannot put the uploaded file of attachment" << attachmentId << "in place:" << filePath
                    << "; its copy" << claimedPath(attachmentId) << "is kept to be put in place later";
        m_unplacedCopies.insert(attachmentId);
        schedulePlacementRetry();
        return false;
    }
    m_uploads->onFileWritten(attachmentId, QFileInfo(filePath).size());
    return true;
}

void AttachmentFileStorageImpl::schedulePlacementRetry()
{
    if (!m_placementRetry->isActive())
        m_placementRetry->start(m_placementRetryMs);
}

void AttachmentFileStorageImpl::retryUnplacedCopies()
{
    const QList<qint64> waiting = m_unplacedCopies.values();
    int placed = 0;
    for (qint64 attachmentId : waiting) {
        // Its row waits in verification; the verification is what makes it ready, now that its file is there.
        if (m_unplacedCopies.contains(attachmentId) && placeClaimedFile(attachmentId)) {
            ++placed;
            verifyChecksum(attachmentId, nullptr, {});
        }
    }
    if (placed > 0)
        qInfo() << "Uploaded files put in place after all:" << placed << "; still waiting:" << m_unplacedCopies.size();
    if (m_unplacedCopies.isEmpty()) {
        m_placementRetryMs = kFirstPlacementRetryMs;
        m_placementRetry->stop();
        return;
    }
    m_placementRetryMs = std::min(2 * m_placementRetryMs, kMaxPlacementRetryMs);
    m_placementRetry->start(m_placementRetryMs);
}

void AttachmentFileStorageImpl::dropUnplacedCopy(qint64 attachmentId, bool attachmentDeleted)
{
    m_unplacedCopies.remove(attachmentId);
    const QString copy = claimedPath(attachmentId);
    if (attachmentDeleted)
        removeIfExists(copy);
    else if (QFileInfo::exists(copy) && setAside(copy, nullptr))
        qWarning() << "The uploaded file of attachment" << attachmentId
                   << "that could not be put in place is no longer its file; its copy is set aside in" << m_setAsideDir;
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
    // Its file is still in the staging folder: no verdict on a file that is not there, the row stays in
    // verification until the copy comes into place.
    if (m_unplacedCopies.contains(attachmentId) && !placeClaimedFile(attachmentId)) {
        if (done && context) {
            QMetaObject::invokeMethod(
                context, [done = std::move(done)] { done(VerificationOutcome::Abandoned); }, Qt::QueuedConnection);
        }
        return;
    }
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
    // Written anew or removed: the row no longer waits for the copy that could not be put in place.
    if (m_unplacedCopies.contains(attachmentId))
        dropUnplacedCopy(attachmentId, false);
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
    bool isRecordUsable = true;
    if (m_startingDatabase == StartingDatabase::MadeNow) {
        // No row names a file yet: what the folder holds is somebody's (a backup restored file by file), not a
        // leftover of this database's runs.
        const QDir dir(m_attachmentsDir);
        if (!QDir::isRelativePath(m_attachmentsDir)
            && !dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            qWarning().noquote() << QStringLiteral("The database was made by this start, yet the attachments folder "
                                                   "%1 holds files already: they are left as they are.")
                                        .arg(m_attachmentsDir);
        }
        // Known before the first upload asks: new attachments keep clear of what earlier starts set aside.
        indexSetAside();
        // No row is checked by this start: what the record names waits for a start with the rows.
        m_recordedSetAside = readSetAsideRecord(&isRecordUsable);
        m_isRecordUnusable = !isRecordUsable;
        writeSetAsideRecord();
        if (!m_unreadableSetAside.isEmpty())
            qWarning().noquote() << QStringLiteral("Attachment files left by the previous run: ")
                    + unreadableSetAsideText();
        m_uploads->startIdleChecks();
        return;
    }
    // The attachments folder may be a link (moved to a bigger disk), to a folder of the server's own account; one
    // that leads to another account's folder is not the server's to sweep.
    struct stat folder { };
    if (!QDir::isRelativePath(m_attachmentsDir)
        && ::lstat(QFile::encodeName(m_attachmentsDir).constData(), &folder) == 0 && S_ISLNK(folder.st_mode)
        && (::stat(QFile::encodeName(m_attachmentsDir).constData(), &folder) != 0 || !S_ISDIR(folder.st_mode)
            || folder.st_uid != ::geteuid())) {
        qWarning().noquote() << QStringLiteral("The attachments folder %1 is a link to what is not a folder of the "
                                               "server's own account: the start leaves its files as they are.")
                                    .arg(m_attachmentsDir);
        m_uploads->startIdleChecks();
        return;
    }
    StartFiles files;
    m_recordedSetAside = readSetAsideRecord(&isRecordUsable);
    // What the set-aside folders hold counts as set aside too: a start stopped before its record was written left
    // them there unrecorded.
    indexSetAside();
    QList<Attachment> putBack;
    settleStagedFilesAtStart(&files);
    AttachmentEngine *attachments = m_engine->attachmentEngine();
    const qint64 attachmentCount = attachments->attachmentCount();
    QSet<QString> namedPaths;
    qint64 seen = 0;
    if (attachmentCount > 0) {
        int resumed = 0;
        const RoomSet rooms = m_engine->roomEngine()->allRooms();
        for (const Room &room : rooms.rooms()) {
            const QList<qint64> ids = attachments->attachmentIdToLastModifiedByRoomId(room.roomId()).keys();
            seen += ids.size();
            for (qint64 attachmentId : ids)
                namedPaths.insert(attachmentFilePath(attachmentId).mid(m_attachmentsDir.size() + 1));
            for (qsizetype first = 0; first < ids.size(); first += kVerificationScanBatch) {
                const AttachmentSet batch =
                    attachments->attachmentsByAttachmentIds(ids.mid(first, kVerificationScanBatch));
                for (const Attachment &attachment : batch.attachments()) {
                    if (attachment.attachmentState() == AttachmentState::ChecksumVerificationOnServerSideInProgress) {
                        // A copy that could not be put in place a moment ago is verified once its retry places
                        // it.
                        if (m_unplacedCopies.contains(attachment.attachmentId()))
                            continue;
                        verifyChecksum(attachment.attachmentId(), nullptr, {});
                        ++resumed;
                    } else {
                        if (attachment.attachmentState() == AttachmentState::ReadyForDownloadFromServerToClient) {
                            const qsizetype unserved = files.missing.size() + files.mismatched.size();
                            checkReadyFileAtStart(attachment, &files);
                            // A file of its size put back from a set-aside folder may still be another upload's:
                            // served once its bytes match the row's checksum.
                            if (unserved == files.missing.size() + files.mismatched.size()
                                && !attachment.fileChecksum().isEmpty()
                                && isPutBack(attachment.attachmentId(), isRecordUsable)) {
                                m_putBackUnchecked.insert(attachment.attachmentId());
                                putBack.append(attachment);
                            }
                        }
                        m_uploads->trackAtStart(attachment);
                    }
                }
            }
        }
        if (resumed > 0)
            qInfo() << "Verifying again the checksums of attachments left in verification:" << resumed;
    }
    // Only with every attachment's name known may a file be taken for one that no attachment names. The attachments
    // of a cleared history that is not removed yet are not read, yet their files are theirs until their rows go.
    const bool clearingUnfinished = m_engine->roomEngine()->hasUnfinishedChatHistoryClearings();
    if (seen == attachmentCount && !clearingUnfinished)
        setAsideUnnamedFilesAtStart(namedPaths, &files);
    else if (clearingUnfinished)
        qInfo() << "A cleared chat history is still being removed: attachment files that no attachment names are "
                   "left where they are until a later start";
    else
        qWarning() << "Not every attachment was found in a room at start (" << seen << "of" << attachmentCount
                   << "): attachment files that no attachment names are left where they are";
    countEarlierSetAsideAtStart(&files);
    // The record's files are judged: what is set aside now, and what stays unchecked, make the next record.
    m_recordedSetAside.clear();
    m_isRecordUnusable = false;
    writeSetAsideRecord();
    checkPutBackFiles(putBack);
    const QString unreadable = unreadableSetAsideText();
    if (files.placed > 0 || files.waiting > 0 || files.removed > 0 || files.setAside > 0 || !files.missing.isEmpty()
        || !files.mismatched.isEmpty() || files.earlierSetAside > 0 || !unreadable.isEmpty() || !putBack.isEmpty()) {
        const bool unserved = !files.missing.isEmpty() || !files.mismatched.isEmpty() || !unreadable.isEmpty();
        (unserved ? qWarning() : qInfo()).nospace().noquote()
            << "Attachment files left by the previous run: " << files.placed << " uploaded file(s) put in place, "
            << files.waiting << " kept in staging until they can be, " << files.removed
            << " unfinished upload copy(ies) removed, " << files.setAside << " file(s) of " << files.setAsideBytes
            << " bytes that no attachment names set aside"
            << (files.setAside > 0 ? QStringLiteral(" in ") + m_setAsideDir : QString())
            << (unserved ? QStringLiteral("; ready attachments not served: %1 whose file is missing%2, %3 whose file "
                                          "is not of their size%4")
                               .arg(files.missing.size())
                               .arg(idList(files.missing))
                               .arg(files.mismatched.size())
                               .arg(idList(files.mismatched))
                         : QString())
            << (files.earlierSetAside > 0
                    ? QStringLiteral("; the set-aside folders of earlier starts hold %1 file(s) of %2 bytes in %3")
                          .arg(files.earlierSetAside)
                          .arg(files.earlierSetAsideBytes)
                          .arg(m_attachmentsDir + QLatin1Char('/') + QLatin1String(kSetAsideDirName))
                    : QString())
            << (unreadable.isEmpty() ? QString() : QStringLiteral("; ") + unreadable)
            << (putBack.isEmpty() ? QString()
                                  : QStringLiteral("; %1 ready attachment file(s) put back from set-aside folders are "
                                                   "served once their bytes match their checksums")
                                        .arg(putBack.size()));
    }
    m_uploads->startIdleChecks();
}

void AttachmentFileStorageImpl::checkReadyFileAtStart(const Attachment &attachment, StartFiles *files)
{
    struct stat status { };
    if (::lstat(QFile::encodeName(attachmentFilePath(attachment.attachmentId())).constData(), &status) != 0) {
        if (errno == ENOENT)
            files->missing.append(attachment.attachmentId());
        return;
    }
    if (!S_ISREG(status.st_mode) || status.st_size != attachment.fileSize())
        files->mismatched.append(attachment.attachmentId());
}

void AttachmentFileStorageImpl::countEarlierSetAsideAtStart(StartFiles *files)
{
    indexSetAside();
    files->earlierSetAside = m_earlierSetAsideFiles;
    files->earlierSetAsideBytes = m_earlierSetAsideBytes;
}

void AttachmentFileStorageImpl::indexSetAside()
{
    if (m_isSetAsideIndexed)
        return;
    for (const QString &dir : m_earlierSetAsideDirs) {
        SetAsideWalk walk;
        walkSetAside(dir, QString(), &walk);
        for (const QString &path : std::as_const(walk.paths))
            m_setAsidePaths.insert(path);
        for (const QString &folder : std::as_const(walk.unreadable)) {
            m_unreadableSetAside.append(folder.isEmpty() ? dir : dir + QLatin1Char('/') + folder);
            m_unreadablePrefixes.append(folder);
        }
        m_earlierSetAsideFiles += walk.files;
        m_earlierSetAsideBytes += walk.bytes;
    }
    m_isSetAsideIndexed = true;
}

bool AttachmentFileStorageImpl::unreadableSetAsideHoldsEveryId() const
{
    // Every id's claimed copy would lie under the root or its staging folder.
    return std::any_of(m_unreadablePrefixes.cbegin(), m_unreadablePrefixes.cend(), [](const QString &prefix) {
        return prefix.isEmpty() || prefix == QLatin1String("staging");
    });
}

QString AttachmentFileStorageImpl::unreadableSetAsideText() const
{
    if (m_unreadableSetAside.isEmpty())
        return QString();
    QStringList named = m_unreadableSetAside.mid(0, 20);
    if (m_unreadableSetAside.size() > named.size())
        named.append(QStringLiteral("…"));
    return QStringLiteral("%1 set-aside folder(s) cannot be read (%2): %3")
        .arg(m_unreadableSetAside.size())
        .arg(named.join(QStringLiteral(", ")))
        .arg(unreadableSetAsideHoldsEveryId()
                 ? QStringLiteral("any id's file may lie there, so no new attachment is made until a start can "
                                  "read them")
                 : QStringLiteral("the ids whose files may lie there are not given to new attachments"));
}

void AttachmentFileStorageImpl::settleStagedFilesAtStart(StartFiles *files)
{
    static const QRegularExpression unclaimedForm(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\%1$").arg(kStagedSuffix));
    const QDir dir(stagingDir());
    if (QDir::isRelativePath(dir.path()) || !dir.exists())
        return;
    // A staging folder that is a link leads elsewhere: nothing there is the server's.
    if (!isRealFolder(dir.path())) {
        qWarning() << "The staging folder" << dir.path() << "is not a folder of its own: it is left as it is";
        return;
    }
    AttachmentEngine *attachments = m_engine->attachmentEngine();
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // Only a file of its own: a link, wherever it leads, is not a copy the server made.
        if (!isRegularFile(entry.absoluteFilePath()))
            continue;
        // A copy whose upload never reached its attachment is the server's own: it goes.
        if (unclaimedForm.match(entry.fileName()).hasMatch()) {
            if (removeIfExists(entry.absoluteFilePath()))
                ++files->removed;
            continue;
        }
        bool isNumber = false;
        const qint64 attachmentId = entry.fileName().toLongLong(&isNumber);
        // Anything else is not the server's to judge.
        if (!isNumber || attachmentId <= 0 || entry.fileName() != QString::number(attachmentId))
            continue;
        const Attachment attachment = attachments->attachmentByAttachmentId(attachmentId);
        // Claimed in a turn that never committed: no row ever named the copy.
        if (attachment.isNull()) {
            if (removeIfExists(entry.absoluteFilePath()))
                ++files->removed;
            continue;
        }
        // The claim's turn left the row in verification, which waits for the file; an older run whose placement
        // failed took it on to a mismatch or a failure with no file at all.
        const AttachmentState state = attachment.attachmentState();
        const bool waits = state == AttachmentState::ChecksumVerificationOnServerSideInProgress
            || ((state == AttachmentState::ChecksumVerificationOnServerSideMismatch
                 || state == AttachmentState::ChecksumVerificationOnServerSideFailed)
                && !QFileInfo::exists(attachmentFilePath(attachmentId)));
        if (!waits) {
            // The row has moved on (a file uploaded again, or ready): its file is not replaced.
            setAside(entry.absoluteFilePath(), files);
            continue;
        }
        // The verdict was about no file: the row waits for its copy again, before the copy moves (a stop between
        // the two would leave the right file under a verdict that no start looks at again), and the file once in
        // place is verified with the rest.
        if (state != AttachmentState::ChecksumVerificationOnServerSideInProgress)
            attachments->updateAttachmentState(attachmentId,
                                               AttachmentState::ChecksumVerificationOnServerSideInProgress);
        if (placeClaimedFile(attachmentId))
            ++files->placed;
        else
            ++files->waiting;
    }
}

void AttachmentFileStorageImpl::setAsideUnnamedFilesAtStart(const QSet<QString> &namedPaths, StartFiles *files)
{
    static const QRegularExpression ownForm(QStringLiteral("^[0-9a-f]{2}/[0-9a-f]{2}/[0-9a-f]{36}(_thumb\\.png)?$"));
    if (QDir::isRelativePath(m_attachmentsDir) || !QFileInfo(m_attachmentsDir).isDir())
        return;
    const QDir root(m_attachmentsDir);
    QStringList unnamedPaths;
    for (QDirIterator it(m_attachmentsDir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        const QString relative = root.relativeFilePath(path);
        // Files of another form (the staging folder's, what was set aside, or anything an operator put there) are
        // not the storage's.
        if (!ownForm.match(relative).hasMatch() || !isRegularFile(path))
            continue;
        const QString named =
            relative.endsWith(QLatin1String("_thumb.png")) ? relative.chopped(int(qstrlen("_thumb.png"))) : relative;
        if (!namedPaths.contains(named))
            unnamedPaths.append(path);
    }
    for (const QString &path : std::as_const(unnamedPaths))
        setAside(path, files);
}

bool AttachmentFileStorageImpl::setAside(const QString &path, StartFiles *files)
{
    if (m_setAsideDir.isEmpty()) {
        const QString parent = m_attachmentsDir + QLatin1Char('/') + QLatin1String(kSetAsideDirName);
        const QString dir = parent + QLatin1Char('/')
            + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss.zzzZ"));
        // Owner-only, whatever the process's mask: the files were the users'.
        const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        // Folders of its own, never a link: what is set aside stays in the storage.
        if ((!lexists(parent) && !QDir().mkdir(parent, ownerOnly)) || !isRealFolder(parent)
            || (!lexists(dir) && !QDir().mkdir(dir, ownerOnly)) || !isRealFolder(dir)) {
            qCritical() << "Cannot create the folder for attachment files that no attachment names:" << dir;
            return false;
        }
        m_setAsideDir = dir;
    }
    const QString target = m_setAsideDir + QLatin1Char('/') + QDir(m_attachmentsDir).relativeFilePath(path);
    const qint64 size = QFileInfo(path).size();
    // Never over another file: nothing set aside is lost. Only a file of its own is moved, never a link.
    if (!isRegularFile(path) || lexists(target) || !QDir().mkpath(QFileInfo(target).absolutePath())
        || !QFile::rename(path, target)) {
        qCritical() << "Cannot set aside the attachment file" << path << "in" << m_setAsideDir;
        return false;
    }
    m_setAsidePaths.insert(QDir(m_attachmentsDir).relativeFilePath(path));
    if (files) {
        ++files->setAside;
        files->setAsideBytes += size;
    } else {
        // Set aside while the server runs: the next start must know it, should it be put back.
        writeSetAsideRecord();
    }
    return true;
}

void AttachmentFileStorageImpl::setAsideFilesInTheWay(qint64 attachmentId)
{
    // No file is a new row's yet: what lies at its id (a backup's files restored ahead of a database made anew, or
    // what an older run left there) would be written over by its upload.
    const QStringList paths{attachmentFilePath(attachmentId),
                            AttachmentFileLayout::thumbnailPath(m_attachmentsDir, attachmentId),
                            claimedPath(attachmentId)};
    for (const QString &path : paths) {
        if (QDir::isRelativePath(path) || !QFileInfo::exists(path))
            continue;
        if (setAside(path, nullptr))
            qWarning() << "A file lay where the new attachment" << attachmentId << "keeps its own:" << path
                       << "; it is set aside in" << m_setAsideDir;
    }
}

bool AttachmentFileStorageImpl::isFreeForNewAttachment(qint64 attachmentId)
{
    if (QDir::isRelativePath(m_attachmentsDir))
        return true;
    // The set-aside folders change only at a start, and by this server: what they hold is known once, not looked
    // up again for every new attachment.
    indexSetAside();
    // Not knowing what lies there is no leave to hand an id out: the turn fails with its answer, and the start's
    // line says which folders to make readable.
    if (unreadableSetAsideHoldsEveryId()) {
        throw DataLayerException::at(Q_FUNC_INFO, __LINE__,
                                     QStringLiteral("No new attachment is made: %1").arg(unreadableSetAsideText()));
    }
    const QString file = attachmentFilePath(attachmentId).mid(m_attachmentsDir.size() + 1);
    const QStringList relativePaths{file, file + QLatin1String("_thumb.png"),
                                    QStringLiteral("staging/") + QString::number(attachmentId)};
    QString taken;
    for (const QString &relative : relativePaths) {
        const QString path = m_attachmentsDir + QLatin1Char('/') + relative;
        if (lexists(path)) {
            taken = path;
            break;
        }
        if (m_setAsidePaths.contains(relative)) {
            taken = m_attachmentsDir + QLatin1Char('/') + QLatin1String(kSetAsideDirName) + QStringLiteral("/…/")
                + relative;
            break;
        }
        for (qsizetype i = 0; i < m_unreadablePrefixes.size() && taken.isEmpty(); ++i) {
            const QString &prefix = m_unreadablePrefixes.at(i);
            if (relative == prefix || relative.startsWith(prefix + QLatin1Char('/')))
                taken = m_unreadableSetAside.at(i);
        }
        if (!taken.isEmpty())
            break;
    }
    if (!taken.isEmpty()) {
        // The ids refused one after another are named in one line, once a free one is found: a restore may leave
        // thousands of them.
        if (m_refusedIds == 0) {
            m_firstRefusedId = attachmentId;
            m_firstRefusedPath = taken;
        }
        ++m_refusedIds;
        return false;
    }
    if (m_refusedIds > 0) {
        qWarning().noquote() << QStringLiteral("Attachment ids %1 to %2 are not given to new attachments: files lie "
                                               "where their files would go (%3 the first)")
                                    .arg(m_firstRefusedId)
                                    .arg(m_firstRefusedId + m_refusedIds - 1)
                                    .arg(m_firstRefusedPath);
        m_refusedIds = 0;
    }
    return true;
}

void AttachmentFileStorageImpl::onEngineEvent(const EngineEvent &event)
{
    switch (event.type().value()) {
    case EngineEventType::AttachmentCreated: {
        const Attachment &attachment = static_cast<const AttachmentCreatedEngineEvent &>(event).attachment();
        setAsideFilesInTheWay(attachment.attachmentId());
        m_uploads->onAttachmentChanged(attachment);
        break;
    }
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
