#pragma once

#include "storage.h"

#include <memory>

class SQLiteDatabase;

namespace storage_impl {

class AttachmentDaoImpl;
class AttachmentDownloadTaskDaoImpl;
class AttachmentUploadTaskDaoImpl;
class DaoContext;
class IdCounter;
class LocalDataItemDaoImpl;
class RoomDaoImpl;
class RoomPictureDaoImpl;
class ServerPropertyDaoImpl;
class StatementCache;
class TextMessageDaoImpl;
class UserDaoImpl;
class UserPictureDaoImpl;
class UserSessionSnapshotDaoImpl;
class UserToRoomRelationDaoImpl;
class WalCheckpointer;

// The storage in one SQLite database file with its write-ahead log. Opening creates the file, its directory and
// every missing table and index. The writes of one event-loop turn form one transaction, committed when control
// returns to the event loop; a commit that fails is rolled back and announced by transactionRolledBack(). Closing
// copies the log into the file and cuts it to nothing.
class StorageImpl : public Storage
{
    Q_OBJECT

public:
    // Throws DataLayerException when the database cannot be opened or created.
    explicit StorageImpl(const QString &databaseFilePathName, QObject *parent = nullptr);
    // Commits the open transaction and closes the database.
    ~StorageImpl() override;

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

    // The machinery under the data-access objects, for the storage's own tools and tests.
    DaoContext *daoContext() const { return m_daoContext.get(); }
    StatementCache *statementCache() const { return m_statementCache.get(); }
    WalCheckpointer *walCheckpointer() const { return m_walCheckpointer.get(); }

private:
    QString m_databaseFilePathName;
    std::unique_ptr<SQLiteDatabase> m_database;
    std::unique_ptr<WalCheckpointer> m_walCheckpointer;
    std::unique_ptr<StatementCache> m_statementCache;
    std::unique_ptr<IdCounter> m_idCounter;
    std::unique_ptr<DaoContext> m_daoContext;
    std::unique_ptr<UserDaoImpl> m_userDao;
    std::unique_ptr<UserPictureDaoImpl> m_userPictureDao;
    std::unique_ptr<RoomDaoImpl> m_roomDao;
    std::unique_ptr<RoomPictureDaoImpl> m_roomPictureDao;
    std::unique_ptr<UserToRoomRelationDaoImpl> m_userToRoomRelationDao;
    std::unique_ptr<TextMessageDaoImpl> m_textMessageDao;
    std::unique_ptr<AttachmentDaoImpl> m_attachmentDao;
    std::unique_ptr<AttachmentUploadTaskDaoImpl> m_attachmentUploadTaskDao;
    std::unique_ptr<AttachmentDownloadTaskDaoImpl> m_attachmentDownloadTaskDao;
    std::unique_ptr<LocalDataItemDaoImpl> m_localDataItemDao;
    std::unique_ptr<ServerPropertyDaoImpl> m_serverPropertyDao;
    std::unique_ptr<UserSessionSnapshotDaoImpl> m_userSessionSnapshotDao;
};

} // namespace storage_impl
