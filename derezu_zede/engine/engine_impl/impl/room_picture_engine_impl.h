#pragma once

#include "room_picture_engine.h"

class Engine;
class EngineEvent;
class Storage;

namespace engine_impl {

class RoomPictureEngineImpl : public RoomPictureEngine
{
    Q_OBJECT

public:
    // engine: the facade, which is also the parent.
    RoomPictureEngineImpl(Storage *storage, Engine *engine);

    EngineResult<void> createOrUpdateRoomPicture(const RoomPicture &roomPicture) override;
    EngineResult<void> createOrUpdateRoomPicture(qint64 roomId, const QByteArray &imageData,
                                                 const RoomPictureProperties &properties) override;
    EngineResult<void> deleteRoomPictureByRoomId(qint64 roomId) override;
    RoomPicture roomPictureByRoomId(qint64 roomId) override;
    QMap<qint64, qint64> roomPictureLastModifiedByRoomIds(const FlatSet<qint64> &roomIds) override;
    qint64 roomPictureLastModifiedByRoomId(qint64 roomId) override;
    qint64 roomPictureCount() override;

signals:
    void engineEvent(const EngineEvent &event);

private:
    bool roomExists(qint64 roomId) const;
    void store(const RoomPicture &roomPicture);

    Storage *m_storage;
    Engine *m_engine;
    // The picture being announced, while its event is emitted (as the user pictures' engine keeps it).
    RoomPicture m_announced;
};

} // namespace engine_impl
