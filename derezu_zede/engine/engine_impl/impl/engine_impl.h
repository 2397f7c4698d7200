#pragma once

#include "engine.h"

namespace engine_impl {

class AttachmentDownloadTaskEngineImpl;
class AttachmentEngineImpl;
class AttachmentUploadTaskEngineImpl;
class LocalDataItemEngineImpl;
class RoomEngineImpl;
class RoomPictureEngineImpl;
class ServerPropertyEngineImpl;
class TextMessageEngineImpl;
class UserEngineImpl;
class UserPictureEngineImpl;
class UserSessionSnapshotEngineImpl;
class UserToRoomRelationEngineImpl;

// Builds the entity engines, each over the storage cache and with this facade as parent, and relays their events.
// The engines never listen to one another: one engine reaches another only by calling it through the facade.
class EngineImpl : public Engine
{
    Q_OBJECT

public:
    // Adopts the storage cache as the first child, so it is deleted before the entity engines.
    EngineImpl(StorageCache *storageCache, QObject *parent);

    UserEngine *userEngine() const override;
    UserPictureEngine *userPictureEngine() const override;
    RoomEngine *roomEngine() const override;
    RoomPictureEngine *roomPictureEngine() const override;
    UserToRoomRelationEngine *userToRoomRelationEngine() const override;
    TextMessageEngine *textMessageEngine() const override;
    AttachmentEngine *attachmentEngine() const override;
    AttachmentUploadTaskEngine *attachmentUploadTaskEngine() const override;
    AttachmentDownloadTaskEngine *attachmentDownloadTaskEngine() const override;
    LocalDataItemEngine *localDataItemEngine() const override;
    const QString &databaseFilePathName() const override;
    ServerPropertyEngine *serverPropertyEngine() const override;
    UserSessionSnapshotEngine *userSessionSnapshotEngine() const override;
    void clearStorageCache() override;

public slots:
    void emitEngineEvent(const EngineEvent &event);

private:
    // Creates the engine as a child and relays its events.
    template <typename EntityEngine>
    EntityEngine *addEntityEngine();

    StorageCache *m_storageCache;
    // In the order they are built. The engines of users, pictures, rooms, memberships, text messages and
    // attachments go ahead of the transfer task engines, in that order.
    UserEngineImpl *m_userEngine;
    UserPictureEngineImpl *m_userPictureEngine;
    RoomEngineImpl *m_roomEngine;
    RoomPictureEngineImpl *m_roomPictureEngine;
    UserToRoomRelationEngineImpl *m_userToRoomRelationEngine;
    TextMessageEngineImpl *m_textMessageEngine;
    AttachmentEngineImpl *m_attachmentEngine;
    AttachmentUploadTaskEngineImpl *m_attachmentUploadTaskEngine;
    AttachmentDownloadTaskEngineImpl *m_attachmentDownloadTaskEngine;
    LocalDataItemEngineImpl *m_localDataItemEngine;
    ServerPropertyEngineImpl *m_serverPropertyEngine;
    UserSessionSnapshotEngineImpl *m_userSessionSnapshotEngine;
};

} // namespace engine_impl
