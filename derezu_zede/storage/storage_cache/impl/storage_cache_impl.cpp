/*
 * Puts caching DAOs in front of the wrapped storage and keeps them consistent across rollbacks and
 * restarts. Callers reach the caches through the DAO getters; the text message and attachment
 * caches and the membership callback share one TurnWrites record, which onTransactionRolledBack
 * takes to decide what to drop. The destructor and saveCache() write the state derived from text
 * messages to the database as a local data item, and the constructor reads and deletes it. The
 * caches hold pointers into the wrapped storage, so they must be destroyed before it.
 */
#include "storage_cache_impl.h"

#include "arg_list.h"
#include "arg_reader.h"
#include "attachment_cache.h"
#include "attachment_task_caches.h"
#include "data_layer_exception.h"
#include "local_data_item_cache.h"
#include "picture_caches.h"
#include "room_cache.h"
#include "server_property_cache.h"
#include "text_message_cache.h"
#include "user_cache.h"
#include "user_to_room_relation_cache.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QStringList>

namespace storage_cache_impl {

StorageCacheImpl::StorageCacheImpl(Storage *storage, QObject *parent)
    : StorageCache(parent)
    , m_storage(storage)
{
    m_storage->setParent(this);
    m_userCache = std::make_unique<UserCache>(m_storage->userDao());
    m_userPictureCache = std::make_unique<UserPictureCache>(m_storage->userPictureDao());
    m_roomCache = std::make_unique<RoomCache>(m_storage->roomDao());
    m_roomPictureCache = std::make_unique<RoomPictureCache>(m_storage->roomPictureDao());
    m_userToRoomRelationCache = std::make_unique<UserToRoomRelationCache>(m_storage->userToRoomRelationDao());
    // Created before the text message cache, whose room callback captures this raw pointer.
    m_attachmentCache = std::make_unique<AttachmentCache>(m_storage->attachmentDao(), &m_turnWrites);
    // The attachments of a room's messages are seen by reads exactly while their messages are.
    m_textMessageCache = std::make_unique<TextMessageCache>(
        m_storage->textMessageDao(), this, &m_turnWrites,
        [attachmentCache = m_attachmentCache.get()](qint64 roomId) { attachmentCache->dropRoom(roomId); });
    m_attachmentUploadTaskCache = std::make_unique<AttachmentUploadTaskCache>(m_storage->attachmentUploadTaskDao());
    m_attachmentDownloadTaskCache =
        std::make_unique<AttachmentDownloadTaskCache>(m_storage->attachmentDownloadTaskDao());
    m_localDataItemCache = std::make_unique<LocalDataItemCache>(m_storage->localDataItemDao());
    m_serverPropertyCache = std::make_unique<ServerPropertyCache>(m_storage->serverPropertyDao());

    // A user's unread summary covers the rooms the user was in when it was computed.
    m_userToRoomRelationCache->setMembershipChangedCallback(
        [textMessageCache = m_textMessageCache.get(), turnWrites = &m_turnWrites](qint64 userId) {
            // The text message cache reacts to the change now; the reader note makes a rollback
            // drop this user's summary again, since the membership rows then return to what they
            // were.
            textMessageCache->onMembershipChanged(userId);
            turnWrites->addReader(userId);
        });
    connect(m_storage, &Storage::transactionRolledBack, this, &StorageCacheImpl::onTransactionRolledBack);

    // Comes last: restoring a snapshot clears the caches and goes through the local data item
    // cache, so they must all exist.
    loadFromLocalDataItem();
}

StorageCacheImpl::~StorageCacheImpl()
{
    // Must run while the caches and the storage still exist. An exception that left the destructor
    // would end the program, so a failed save is logged instead.
    try {
        saveToLocalDataItem();
    } catch (const DataLayerException &e) {
        // The next start then finds no snapshot and fills the caches from the tables.
        qCritical().noquote() << "Cannot save the storage cache snapshot:" << e.toString();
    }
    // The caches go before the storage whose DAOs they point to, and the text message cache before
    // the attachment cache its callback points to.
    m_userCache.reset();
    m_userPictureCache.reset();
    m_roomCache.reset();
    m_roomPictureCache.reset();
    m_userToRoomRelationCache.reset();
    m_textMessageCache.reset();
    m_attachmentCache.reset();
    m_attachmentUploadTaskCache.reset();
    m_attachmentDownloadTaskCache.reset();
    m_localDataItemCache.reset();
    m_serverPropertyCache.reset();
    // Commits the open transaction and closes the database.
    delete m_storage;
}

UserDao *StorageCacheImpl::userDao()
{
    return m_userCache.get();
}

UserPictureDao *StorageCacheImpl::userPictureDao()
{
    return m_userPictureCache.get();
}

RoomDao *StorageCacheImpl::roomDao()
{
    return m_roomCache.get();
}

RoomPictureDao *StorageCacheImpl::roomPictureDao()
{
    return m_roomPictureCache.get();
}

UserToRoomRelationDao *StorageCacheImpl::userToRoomRelationDao()
{
    return m_userToRoomRelationCache.get();
}

TextMessageDao *StorageCacheImpl::textMessageDao()
{
    return m_textMessageCache.get();
}

AttachmentDao *StorageCacheImpl::attachmentDao()
{
    return m_attachmentCache.get();
}

AttachmentUploadTaskDao *StorageCacheImpl::attachmentUploadTaskDao()
{
    return m_attachmentUploadTaskCache.get();
}

AttachmentDownloadTaskDao *StorageCacheImpl::attachmentDownloadTaskDao()
{
    return m_attachmentDownloadTaskCache.get();
}

LocalDataItemDao *StorageCacheImpl::localDataItemDao()
{
    return m_localDataItemCache.get();
}

ServerPropertyDao *StorageCacheImpl::serverPropertyDao()
{
    return m_serverPropertyCache.get();
}

UserSessionSnapshotDao *StorageCacheImpl::userSessionSnapshotDao()
{
    // Not cached: the DAO of the wrapped storage is handed out directly.
    return m_storage->userSessionSnapshotDao();
}

const QString &StorageCacheImpl::databaseFilePathName() const
{
    return m_storage->databaseFilePathName();
}

std::function<UserPicture()> StorageCacheImpl::userPictureReader(qint64 userId) const
{
    return m_storage->userPictureReader(userId);
}

// Empties the caches that hold entries. The picture and local data item caches keep nothing, so
// they are not listed here.
void StorageCacheImpl::clearCache()
{
    m_userCache->clear();
    m_roomCache->clear();
    m_userToRoomRelationCache->clear();
    m_textMessageCache->clear();
    m_attachmentCache->clear();
    m_attachmentUploadTaskCache->clear();
    m_attachmentDownloadTaskCache->clear();
    m_serverPropertyCache->clear();
}

void StorageCacheImpl::saveCache()
{
    saveToLocalDataItem();
}

void StorageCacheImpl::onTransactionRolledBack()
{
    // The database lost the writes of the turn, which the caches already hold: what they derived from the rooms and
    // read marks the turn wrote goes, and the whole of the small tables' caches, which read their tables again at
    // once. The rest, every other room's, stays.
    qCritical() << "The storage rolled a transaction back; what the storage cache held of its writes is dropped.";
    // Taken into a local first, because dropRoom adds rooms to the same record while the loop
    // below runs.
    const TurnWrites::Touched touched = m_turnWrites.take();
    if (touched.everything) {
        clearCache();
    } else {
        // dropRoom also reaches the attachment cache through the callback set in the constructor,
        // which is why that cache is not cleared with the small ones below.
        for (const qint64 roomId : touched.roomIds)
            m_textMessageCache->dropRoom(roomId);
        for (const qint64 userId : touched.readerUserIds)
            m_textMessageCache->dropReader(userId);
        m_userCache->clear();
        m_roomCache->clear();
        m_userToRoomRelationCache->clear();
        m_attachmentUploadTaskCache->clear();
        m_attachmentDownloadTaskCache->clear();
        m_serverPropertyCache->clear();
    }
    // The drops above noted the rooms again in the record of the turn that is ending.
    m_turnWrites.take();
    // Sent after the drops, so a listener that reads through this storage at once does not get the
    // dropped entries.
    emit transactionRolledBack();
}

void StorageCacheImpl::restrictDatabaseFileToOwner() const
{
    const QString &path = databaseFilePathName();
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        qWarning() << "Cannot restrict the permissions of the database file" << path;
}

void StorageCacheImpl::saveToLocalDataItem()
{
    // Deleting the old snapshot drops the triggers first, so taking the new id below does not fire them.
    m_localDataItemCache->deleteLocalDataItemsByDataType(LocalDataItemDataType::StorageCache);
    const QByteArray bytes = toByteArray();
    restrictDatabaseFileToOwner();
    const qint64 id = m_localDataItemCache->nextLocalDataItemId();
    m_localDataItemCache->insertOrReplaceLocalDataItem(
        LocalDataItem(id, LocalDataItemDataType::StorageCache, bytes));
}

void StorageCacheImpl::loadFromLocalDataItem()
{
    const QList<LocalDataItem> items =
        m_localDataItemCache->selectLocalDataItemsByDataType(LocalDataItemDataType::StorageCache, -1);
    // Happens on a first start or after a run that saved no snapshot; the caches then fill on
    // demand.
    if (items.isEmpty())
        return;
    // Removed before it is parsed: a snapshot is used at most once, whatever it holds.
    m_localDataItemCache->deleteLocalDataItemsByDataType(LocalDataItemDataType::StorageCache);
    // Should several snapshots be stored, the last one in the DAO's order is used; the others were
    // deleted with it above.
    if (!fromByteArray(items.constLast().data()))
        qCritical() << "Can't deserialize StorageCacheImpl, app start may slow down";
}

QByteArray StorageCacheImpl::toByteArray() const
{
    // Only the text message cache takes part; after a restart the other caches start empty and
    // refill from their tables.
    const QByteArray payload = m_textMessageCache->toByteArray();
    ArgList args;
    // fromByteArray reads the same order: version, payload, SHA-1 of the payload. The version
    // comes first so that it can be judged before the rest is read.
    args.appendInt16(SerializationVersion);
    args.appendByteArray(payload);
    args.appendByteArray(QCryptographicHash::hash(payload, QCryptographicHash::Sha1));
    return args.toByteArray();
}

bool StorageCacheImpl::fromByteArray(const QByteArray &bytes)
{
    // Cleared before the first check, so the early returns below leave the caches empty too.
    clearCache();
    ArgReader reader(bytes);
    const qint16 version = reader.readInt16();
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return false;
    }
    // Older and newer versions are both refused: with SerializationVersion at 3, a 2 and a 4 are
    // rejected alike and the caches fill from the tables.
    if (version != SerializationVersion) {
        qCritical() << "Wrong serialization version:" << version << ", " << SerializationVersion << "expected";
        return false;
    }
    const QByteArray payload = reader.readByteArray();
    const QByteArray checksum = reader.readByteArray();
    if (reader.hasError()) {
        qCritical() << reader.errorText();
        return false;
    }
    // Detects bytes changed by accident before the sections are parsed. It is computed over the
    // payload, so the version is not covered.
    if (checksum != QCryptographicHash::hash(payload, QCryptographicHash::Sha1)) {
        qCritical() << "Checksum mismatch";
        return false;
    }
    if (!m_textMessageCache->fromByteArray(payload)) {
        // A section may have been taken before a later one failed.
        clearCache();
        return false;
    }
    return true;
}

QString StorageCacheImpl::toString() const
{
    const QStringList texts = {
        m_userCache->toString(),
        m_userPictureCache->toString(),
        m_roomCache->toString(),
        m_roomPictureCache->toString(),
        m_userToRoomRelationCache->toString(),
        m_textMessageCache->toString(),
        m_attachmentCache->toString(),
        m_attachmentUploadTaskCache->toString(),
        m_attachmentDownloadTaskCache->toString(),
        m_localDataItemCache->toString(),
        m_serverPropertyCache->toString(),
    };
    return QStringLiteral("StorageCacheImpl[") + texts.join(QLatin1String(", ")) + QLatin1Char(']');
}

} // namespace storage_cache_impl
