#pragma once

#include <QObject>
#include <QString>

#include <functional>

class AttachmentDao;
class AttachmentDownloadTaskDao;
class AttachmentUploadTaskDao;
class LocalDataItemDao;
class RoomDao;
class RoomPictureDao;
class ServerPropertyDao;
class TextMessageDao;
class UserDao;
class UserPicture;
class UserPictureDao;
class UserSessionSnapshotDao;
class UserToRoomRelationDao;

// The persistent data of the server: one data-access object per table, and the database file behind them.
// The object that implements it owns its data-access objects; the pointers stay valid as long as it lives.
// Used on the main thread only.
class Storage : public QObject
{
    Q_OBJECT

public:
    explicit Storage(QObject *parent = nullptr);
    ~Storage() override;

    virtual UserDao *userDao() = 0;
    virtual UserPictureDao *userPictureDao() = 0;
    virtual RoomDao *roomDao() = 0;
    virtual RoomPictureDao *roomPictureDao() = 0;
    virtual UserToRoomRelationDao *userToRoomRelationDao() = 0;
    virtual TextMessageDao *textMessageDao() = 0;
    virtual AttachmentDao *attachmentDao() = 0;
    virtual AttachmentUploadTaskDao *attachmentUploadTaskDao() = 0;
    virtual AttachmentDownloadTaskDao *attachmentDownloadTaskDao() = 0;
    virtual LocalDataItemDao *localDataItemDao() = 0;
    virtual ServerPropertyDao *serverPropertyDao() = 0;
    virtual UserSessionSnapshotDao *userSessionSnapshotDao() = 0;
    virtual const QString &databaseFilePathName() const = 0;

    // A reading of the user's stored picture (the null picture when there is none) that may run on any thread, on
    // a connection of its own opened for it: with the write-ahead log it waits for no writer and sees what was last
    // committed. For a picture too large to read in a turn of the main thread. Null (read it here) while this turn
    // holds writes not yet committed, which another connection would not see; null by default.
    virtual std::function<UserPicture()> userPictureReader(qint64 userId) const;

    // Drops whatever a caching storage holds in memory; nothing by default.
    virtual void clearCache();
    // Writes what a caching storage keeps across restarts; nothing by default.
    virtual void saveCache();

signals:
    // The writes of an event-loop turn could not be committed and were rolled back, so the database no longer
    // holds them. Anything that mirrors the database in memory must drop what it holds.
    void transactionRolledBack();
};
