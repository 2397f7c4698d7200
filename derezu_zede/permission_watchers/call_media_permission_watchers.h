#pragma once

// The watchers that guard calls, screen sharing, nudges and a room's intercom. Each rests on the requester's
// settled permissions in one room: a non-member, an unknown room and a user who is not Active hold none there,
// an administrator who is a member holds them all. Every denial of this family comes without an explanation.
//
// The four intercom watchers decide for the intercom summary filter (permission_watcher_util.h), which asks the
// same rule for many rooms at once.

#include "permission_watcher.h"

#include "entity_enumerations.h"
#include "room_permissions.h"

class EffectivePermissionsCache;

// A watcher granted when one field of the requester's permissions in the room is Granted.
class RoomPermissionFieldWatcher : public PermissionWatcher
{
public:
    using Field = const PermissionState &(RoomPermissions::*)() const;

    qint64 roomId() const { return m_roomId; }

    // The rule itself, for callers that decide for many rooms without a watcher each.
    static bool isFieldGranted(EffectivePermissionsCache *effectivePermissions, qint64 userId, qint64 roomId,
                               Field field);

protected:
    // Decides at once: the rule is complete here, the subclasses only name the field.
    RoomPermissionFieldWatcher(qint64 roomId, Field field, qint64 requesterUserId, Engine *engine, QObject *parent);

    Permission determinePermission() const override;

private:
    qint64 m_roomId;
    Field m_field;
};

// Starting or accepting a call: the requester must be able to listen and talk in the room, and in a private
// room so must every other member, or the call could not be heard or answered.
class CanCallPermissionWatcher : public PermissionWatcher
{
public:
    CanCallPermissionWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_roomId;
};

class ShareScreenPermissionWatcher : public RoomPermissionFieldWatcher
{
public:
    static constexpr Field field = &RoomPermissions::canShareScreen;

    ShareScreenPermissionWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;
};

class CanSendNudgePermissionWatcher : public RoomPermissionFieldWatcher
{
public:
    static constexpr Field field = &RoomPermissions::canSendNudge;

    CanSendNudgePermissionWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;
};

// Receiving the room's intercom audio.
class IntercomListenPermissionWatcher : public RoomPermissionFieldWatcher
{
public:
    static constexpr Field field = &RoomPermissions::canIntercomListen;

    IntercomListenPermissionWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;
};

// Streaming audio into the room's intercom.
class IntercomTalkPermissionWatcher : public RoomPermissionFieldWatcher
{
public:
    static constexpr Field field = &RoomPermissions::canIntercomTalk;

    IntercomTalkPermissionWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;
};

// Receiving the camera pictures of the room's intercom.
class IntercomWatchVideoPermissionWatcher : public RoomPermissionFieldWatcher
{
public:
    static constexpr Field field = &RoomPermissions::canIntercomWatchVideo;

    IntercomWatchVideoPermissionWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine,
                                        QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;
};

// Streaming camera pictures into the room's intercom.
class IntercomStreamVideoPermissionWatcher : public RoomPermissionFieldWatcher
{
public:
    static constexpr Field field = &RoomPermissions::canIntercomStreamVideo;

    IntercomStreamVideoPermissionWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine,
                                         QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;
};
