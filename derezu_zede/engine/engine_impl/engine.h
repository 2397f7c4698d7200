#pragma once

// The engine layer's facade: every change of the messaging data goes through one of its entity engines, which
// checks it, writes it through the storage cache and announces it. The facade relays every engine's
// announcements through its one signal, so a listener connects once and hears every change.
//
// Main thread only. Every change is announced twice. engineEvent runs inside the operation that made the change,
// before it returns, while the change is not yet committed: it is for the few listeners that must follow the turn's
// own writes (the storage cache's neighbours, the engine's child instances, the effective permissions), and each of
// them forgets what it took from the turn on storageRolledBack. committedEngineEvent runs once the turn's writes are
// committed, in the order the changes were made, and never for a turn that is rolled back: every listener that acts
// outside the database (files, pushes, sessions, timers, client output) listens there. Neither may be connected
// with a queued connection, as the event dies when its emission ends.

#include <QObject>
#include <QString>

class AttachmentDownloadTaskEngine;
class AttachmentEngine;
class AttachmentUploadTaskEngine;
class EngineEvent;
class LocalDataItemEngine;
class RoomEngine;
class RoomPictureEngine;
class ServerPropertyEngine;
class StorageCache;
class TextMessageEngine;
class UserEngine;
class UserPictureEngine;
class UserSessionSnapshotEngine;
class UserToRoomRelationEngine;

class Engine : public QObject
{
    Q_OBJECT

public:
    // Builds the engine over the storage cache, which it adopts as its first child: deleting the engine deletes
    // the cache (which saves its snapshot and closes the database) before the entity engines.
    static Engine *create(StorageCache *storageCache, QObject *parent);

    // Each accessor gives the engine built with the facade: never null, owned by the facade. The engines of
    // users, pictures, rooms, memberships, text messages and attachments take their places ahead of these.
    virtual UserEngine *userEngine() const = 0;
    virtual UserPictureEngine *userPictureEngine() const = 0;
    virtual RoomEngine *roomEngine() const = 0;
    virtual RoomPictureEngine *roomPictureEngine() const = 0;
    virtual UserToRoomRelationEngine *userToRoomRelationEngine() const = 0;
    virtual TextMessageEngine *textMessageEngine() const = 0;
    virtual AttachmentEngine *attachmentEngine() const = 0;
    virtual AttachmentUploadTaskEngine *attachmentUploadTaskEngine() const = 0;
    virtual AttachmentDownloadTaskEngine *attachmentDownloadTaskEngine() const = 0;
    virtual LocalDataItemEngine *localDataItemEngine() const = 0;
    // The path name of the database file.
    virtual const QString &databaseFilePathName() const = 0;
    virtual ServerPropertyEngine *serverPropertyEngine() const = 0;
    virtual UserSessionSnapshotEngine *userSessionSnapshotEngine() const = 0;
    // Drops everything the storage cache holds, so later reads go to the database. Announces nothing.
    virtual void clearStorageCache() = 0;

signals:
    // The change as it is made, inside its turn (see above).
    void engineEvent(const EngineEvent &event);
    // The change once its turn is committed (see above).
    void committedEngineEvent(const EngineEvent &event);
    // The writes of a turn could not be kept and were rolled back (a full disk, say): the storage cache has
    // dropped what it held, and whatever else was kept from the engine's answers and events must be made again.
    // Listeners of engineEvent have heard the turn's events and undo what they took from them here; the turn's
    // committedEngineEvent deliveries are dropped and never run.
    void storageRolledBack();

protected:
    explicit Engine(QObject *parent);
};
