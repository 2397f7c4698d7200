#include "engine_impl.h"

#include "attachment_engine_impl.h"
#include "attachment_transfer_task_engine_impls.h"
#include "commit_gate.h"
#include "engine_event.h"
#include "local_data_item_engine_impl.h"
#include "room_engine_impl.h"
#include "room_picture_engine_impl.h"
#include "server_property_engine_impl.h"
#include "storage_cache.h"
#include "text_message_engine_impl.h"
#include "user_engine_impl.h"
#include "user_picture_engine_impl.h"
#include "user_session_snapshot_engine_impl.h"
#include "user_to_room_relation_engine_impl.h"

#include <QPointer>

namespace engine_impl {

EngineImpl::EngineImpl(StorageCache *storageCache, QObject *parent)
    : Engine(parent)
    , m_storageCache(storageCache)
{
    // First child, so the cache saves its snapshot and closes the database before any engine goes.
    m_storageCache->setParent(this);
    connect(m_storageCache, &Storage::transactionRolledBack, this, &Engine::storageRolledBack);

    m_userEngine = addEntityEngine<UserEngineImpl>();
    m_userPictureEngine = addEntityEngine<UserPictureEngineImpl>();
    m_roomEngine = addEntityEngine<RoomEngineImpl>();
    m_roomPictureEngine = addEntityEngine<RoomPictureEngineImpl>();
    m_userToRoomRelationEngine = addEntityEngine<UserToRoomRelationEngineImpl>();
    m_textMessageEngine = addEntityEngine<TextMessageEngineImpl>();
    m_attachmentEngine = addEntityEngine<AttachmentEngineImpl>();
    m_attachmentUploadTaskEngine = addEntityEngine<AttachmentUploadTaskEngineImpl>();
    m_attachmentDownloadTaskEngine = addEntityEngine<AttachmentDownloadTaskEngineImpl>();
    m_localDataItemEngine = addEntityEngine<LocalDataItemEngineImpl>();
    m_serverPropertyEngine = addEntityEngine<ServerPropertyEngineImpl>();
    m_userSessionSnapshotEngine = addEntityEngine<UserSessionSnapshotEngineImpl>();
}

template <typename EntityEngine>
EntityEngine *EngineImpl::addEntityEngine()
{
    auto *entityEngine = new EntityEngine(m_storageCache, this);
    connect(entityEngine, &EntityEngine::engineEvent, this, &EngineImpl::emitEngineEvent);
    return entityEngine;
}

void EngineImpl::emitEngineEvent(const EngineEvent &event)
{
    if (!CommitGate::isHolding()) {
        emit engineEvent(event);
        emit committedEngineEvent(event);
        return;
    }
    // The copy waits behind whatever the turn already holds, so its listeners act in the order of the turn. It takes
    // its place before the turn's own listeners run: a change one of them writes in answer to this one (a new user
    // joined to the automatic rooms) is announced after it once committed, as it was made after it.
    CommitGate::afterCommit([engine = QPointer<EngineImpl>(this), copy = event.clone()] {
        if (engine)
            emit engine->committedEngineEvent(*copy);
    });
    emit engineEvent(event);
}

UserEngine *EngineImpl::userEngine() const
{
    return m_userEngine;
}

UserPictureEngine *EngineImpl::userPictureEngine() const
{
    return m_userPictureEngine;
}

RoomEngine *EngineImpl::roomEngine() const
{
    return m_roomEngine;
}

RoomPictureEngine *EngineImpl::roomPictureEngine() const
{
    return m_roomPictureEngine;
}

UserToRoomRelationEngine *EngineImpl::userToRoomRelationEngine() const
{
    return m_userToRoomRelationEngine;
}

TextMessageEngine *EngineImpl::textMessageEngine() const
{
    return m_textMessageEngine;
}

AttachmentEngine *EngineImpl::attachmentEngine() const
{
    return m_attachmentEngine;
}

AttachmentUploadTaskEngine *EngineImpl::attachmentUploadTaskEngine() const
{
    return m_attachmentUploadTaskEngine;
}

AttachmentDownloadTaskEngine *EngineImpl::attachmentDownloadTaskEngine() const
{
    return m_attachmentDownloadTaskEngine;
}

LocalDataItemEngine *EngineImpl::localDataItemEngine() const
{
    return m_localDataItemEngine;
}

const QString &EngineImpl::databaseFilePathName() const
{
    return m_storageCache->databaseFilePathName();
}

ServerPropertyEngine *EngineImpl::serverPropertyEngine() const
{
    return m_serverPropertyEngine;
}

UserSessionSnapshotEngine *EngineImpl::userSessionSnapshotEngine() const
{
    return m_userSessionSnapshotEngine;
}

void EngineImpl::clearStorageCache()
{
    m_storageCache->clearCache();
}

} // namespace engine_impl
