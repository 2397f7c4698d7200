#pragma once

#include "storage_cache.h"
#include "turn_writes.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace storage_cache_impl {

class AttachmentCache;
class AttachmentDownloadTaskCache;
class AttachmentUploadTaskCache;
class LocalDataItemCache;
class RoomCache;
class RoomPictureCache;
class ServerPropertyCache;
class TextMessageCache;
class UserCache;
class UserPictureCache;
class UserToRoomRelationCache;

class StorageCacheImpl : public StorageCache
{
    Q_OBJECT

public:
    // Raised whenever what the caches derive, or the byte form of a section, changes: a snapshot written under
    // another version is never taken for valid.
    static constexpr qint16 SerializationVersion = 3;

    StorageCacheImpl(Storage *storage, QObject *parent);
    ~StorageCacheImpl() override;

    UserDao *userDao() override;
    UserPictureDao *userPictureDao() override;
    RoomDao *roomDao() override;
    RoomPictureDao *roomPictureDao() override;
    UserToRoomRelationDao *userToRoomRelationDao() override;
    TextMessageDao *textMessageDao() override;
    AttachmentDao *attachmentDao() override;
    AttachmentUploadTaskDao *attachmentUploadTaskDao() override;
    AttachmentDownloadTaskDao *attachmentDownloadTaskDao() override;
    LocalDataItemDao *localDataItemDao() override;
    ServerPropertyDao *serverPropertyDao() override;
    UserSessionSnapshotDao *userSessionSnapshotDao() override;
    const QString &databaseFilePathName() const override;
    std::function<UserPicture()> userPictureReader(qint64 userId) const override;

    void clearCache() override;
    void saveCache() override;

    // Replaces the stored snapshot with the current state.
    void saveToLocalDataItem();
    // Restores the stored snapshot, if there is one, and removes it from the database.
    void loadFromLocalDataItem();

    QByteArray toByteArray() const;
    // Restores from snapshot bytes; on any failure every cache is left empty.
    bool fromByteArray(const QByteArray &bytes);

    QString toString() const override;

private:
    void onTransactionRolledBack();
    void restrictDatabaseFileToOwner() const;

    Storage *m_storage;
    TurnWrites m_turnWrites;
    std::unique_ptr<UserCache> m_userCache;
    std::unique_ptr<UserPictureCache> m_userPictureCache;
    std::unique_ptr<RoomCache> m_roomCache;
    std::unique_ptr<RoomPictureCache> m_roomPictureCache;
    std::unique_ptr<UserToRoomRelationCache> m_userToRoomRelationCache;
    std::unique_ptr<TextMessageCache> m_textMessageCache;
    std::unique_ptr<AttachmentCache> m_attachmentCache;
    std::unique_ptr<AttachmentUploadTaskCache> m_attachmentUploadTaskCache;
    std::unique_ptr<AttachmentDownloadTaskCache> m_attachmentDownloadTaskCache;
    std::unique_ptr<LocalDataItemCache> m_localDataItemCache;
    std::unique_ptr<ServerPropertyCache> m_serverPropertyCache;
};

} // namespace storage_cache_impl
