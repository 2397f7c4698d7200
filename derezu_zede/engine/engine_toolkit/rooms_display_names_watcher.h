#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QtGlobal>

class Engine;
class EngineEvent;
class Room;
class UserSet;

// The title a user sees for a room. A public room's stored name counts when it has one; otherwise, and always
// for a private chat, the title is made of the members' display names (in a private chat without the viewer's
// own). The names are kept per room and viewer, so a room list costs one lookup per room, and are made again
// when the room, its memberships or a member's user record change; every name that changes is signalled.
//
// One shared watcher per engine, its child. Main thread only.
class RoomsDisplayNamesWatcher : public QObject
{
    Q_OBJECT

public:
    // The engine's watcher, created (and connected to the engine's events) on the first call.
    static RoomsDisplayNamesWatcher *instance(Engine *engine);

    // The name of the room as the user sees it; made on the first request and then kept. Never empty: the room
    // id in decimal stands for a room without a name and without other members, and for a missing room.
    QString roomDisplayName(qint64 roomId, qint64 userId);

    // The name made afresh, without the kept names.
    static QString composeRoomDisplayName(qint64 roomId, qint64 userId, Engine *engine);

signals:
    void roomDisplayNameChanged(qint64 roomId, qint64 myUserId);

public slots:
    void onEngineEvent(const EngineEvent &engineEvent);

private:
    explicit RoomsDisplayNamesWatcher(Engine *engine);

    static QString composeFrom(const Room &room, const UserSet &members, qint64 userId);
    // Makes the kept names of the room's members again and signals those that changed, highest user id first.
    // memberUserId: the member who joined or left, when that is the change.
    void refreshRoom(qint64 roomId, qint64 memberUserId = 0);

    Engine *m_engine;
    // Room id -> viewer user id -> display name; only for viewers that asked.
    QHash<qint64, QHash<qint64, QString>> m_roomDisplayNames;
};
