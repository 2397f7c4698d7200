/*
 * Fills a server with attachments made from files on disk. The constructor collects the directory
 * entries, and prepare() takes the room ids, so it must run before createItem(), which draws a
 * message and gives it the next entry. Drawing shrinks the set of candidate rooms, so a room once
 * found empty stays out, even if it gains messages later, until prepare() runs again.
 */
#include "attachment_populator.h"

#include "attachment.h"
#include "attachment_engine.h"
#include "attachment_file_storage.h"
#include "directory_walker.h"
#include "engine.h"
#include "file_util.h"
#include "room_engine.h"
#include "test_data_filler_context.h"
#include "test_data_random_util.h"
#include "text_message_engine.h"
#include "zuredu_dovado.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>

namespace initial_data_filler_impl {

AttachmentPopulator::AttachmentPopulator(TestDataFillerContext *context, QObject *parent)
    : Populator(context, parent)
{
    DirectoryWalker walker(context->config().attachmentsDirs());
    // An entry with an empty path ends the walk. Entries that do not exist, such as dangling
    // symbolic links, are left out.
    for (QFileInfo entry = walker.next(); !entry.filePath().isEmpty(); entry = walker.next()) {
        if (entry.exists())
            m_attachmentFiles.values().append(entry);
    }
}

void AttachmentPopulator::prepare()
{
    m_progressCounter = ProgressCounter(QStringLiteral("attachments"), m_context->config().totalNumberOfAttachments());
    m_candidateRoomIds = engine()->roomEngine()->allRooms().roomIds();
}

bool AttachmentPopulator::isStageOver()
{
    return m_progressCounter.created() >= m_context->config().totalNumberOfAttachments();
}

void AttachmentPopulator::createItem()
{
    createAttachment(randomTextMessageId());
}

qint64 AttachmentPopulator::randomTextMessageId()
{
    // Each pass either returns or removes one room, so the loop ends: with three rooms of which
    // one has messages, the third draw finds it at the latest.
    while (!m_candidateRoomIds.isEmpty()) {
        const qint64 roomId =
            m_candidateRoomIds.values().at(TestDataRandomUtil::randomIndex(0, m_candidateRoomIds.size()));
        const QList<qint64> textMessageIds =
            engine()->textMessageEngine()->textMessageIdToLastModifiedByRoomId(roomId).keys();
        if (!textMessageIds.isEmpty())
            return textMessageIds.at(TestDataRandomUtil::randomIndex(0, textMessageIds.size()));
        m_candidateRoomIds.remove(roomId);
    }
    qCritical() << "No rooms containing text messages";
    return -1;
}

void AttachmentPopulator::createAttachment(qint64 textMessageId)
{
    const QFileInfo entry = m_attachmentFiles.next();
    QByteArray content;
    // The content is read before the engine is called, so a failed read leaves no attachment
    // record behind.
    if (entry.filePath().isEmpty() || !FileUtil::readAll(entry.absoluteFilePath(), &content)) {
        qCritical() << "Cannot read file:" << entry.absoluteFilePath();
        return;
    }
    const QByteArray checksum = QCryptographicHash::hash(content, QCryptographicHash::Sha1);
    AttachmentEngine *attachments = engine()->attachmentEngine();
    const Attachment created = attachments->createAttachment(textMessageId, entry.fileName(), entry.size());
    // Refused (logged by the engine), for instance when no room has a message: nothing to finish.
    if (created.isNull())
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Identity, name, size and creation time are carried over from the created attachment; the
    // state, the checksum and the last timestamp are supplied here.
    attachments->updateAttachment(Attachment(created.attachmentId(), created.textMessageId(), created.roomId(),
                                             AttachmentState::ReadyForDownloadFromServerToClient, created.fileName(),
                                             created.fileSize(), checksum, created.properties(),
                                             created.createdUtcMillis(), now));
    m_context->server()->attachmentFileStorage()->writeAttachmentFile(created.attachmentId(), content);
}

} // namespace initial_data_filler_impl
