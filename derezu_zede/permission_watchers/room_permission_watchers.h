#pragma once

// The watchers that guard rooms and memberships: creating, cloning, configuring and deleting rooms, reading a
// room's content, adding and removing members, appointing moderators and a member's own pin, archive and mute
// flags. Each decides for its requester from the engine's current data and re-decides when the data changes.

#include "permission_watcher.h"

#include <QList>

class CreatePrivateRoomPermissionWatcher : public PermissionWatcher
{
public:
    // A target of -1 asks for no particular partner: granted once private rooms are allowed at all.
    CreatePrivateRoomPermissionWatcher(qint64 targetUserId, qint64 requesterUserId, Engine *engine,
                                       QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_targetUserId;
};

class CreatePublicRoomPermissionWatcher : public PermissionWatcher
{
public:
    CreatePublicRoomPermissionWatcher(qint64 requesterUserId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;
};

class ClonePublicRoomPermissionWatcher : public CreatePublicRoomPermissionWatcher
{
public:
    ClonePublicRoomPermissionWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_roomId;
};

// Deleting a room and clearing its history.
class DeleteRoomPermissionWatcher : public PermissionWatcher
{
public:
    DeleteRoomPermissionWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_roomId;
};

// Renaming a public room and changing its settings: its moderators and active administrators who are members.
class ModeratePublicRoomPermissionWatcher : public PermissionWatcher
{
public:
    ModeratePublicRoomPermissionWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine,
                                        QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_roomId;
};

// Members only; an administrator reads a room only as its member.
class ReadRoomContentPermissionWatcher : public PermissionWatcher
{
public:
    ReadRoomContentPermissionWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_roomId;
};

// Giving a member of a public room the moderator flag or taking it away; a room never loses its last moderator.
class SetPublicRoomModeratorPermissionWatcher : public PermissionWatcher
{
public:
    SetPublicRoomModeratorPermissionWatcher(qint64 roomId, qint64 targetUserId, bool isModerator,
                                            qint64 requesterUserId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_roomId;
    qint64 m_targetUserId;
    bool m_isModerator;
};

// A member's own pin, archive and mute flags. Re-decides only when a membership of its room changes.
class SetRoomPinnedOrArchivedOrMutedPermissionWatcher : public PermissionWatcher
{
public:
    SetRoomPinnedOrArchivedOrMutedPermissionWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine,
                                                    QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;
    void onEngineEvent(const EngineEvent &event) override;

private:
    qint64 m_roomId;
};

// The requester may add himself to the room: a public room that allows it, or any public room for an active
// administrator.
class CanUserSelfAddToRoomPermissionWatcher : public PermissionWatcher
{
public:
    CanUserSelfAddToRoomPermissionWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine,
                                          QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_roomId;
};

// The requester may leave the public room: a room that allows it, or any for its moderators and active
// administrators.
class CanUserSelfRemoveFromRoomPermissionWatcher : public PermissionWatcher
{
public:
    CanUserSelfRemoveFromRoomPermissionWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine,
                                               QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_roomId;
};

// Adding a user to a public room: moderators and active administrators add anybody; a user whom the room lets
// join by himself adds only himself. skipTargetUserCheck leaves out the test that the target user exists.
class AddUserToPublicRoomPermissionWatcher : public PermissionWatcher
{
public:
    AddUserToPublicRoomPermissionWatcher(qint64 targetUserId, qint64 roomId, qint64 requesterUserId, Engine *engine,
                                         bool skipTargetUserCheck, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_targetUserId;
    qint64 m_roomId;
    bool m_skipTargetUserCheck;
};

// Adding a user to several public rooms: the first room that refuses decides, with its explanation.
class AddUserToPublicRoomsPermissionWatcher : public PermissionWatcher
{
public:
    AddUserToPublicRoomsPermissionWatcher(qint64 targetUserId, const QList<qint64> &roomIds, qint64 requesterUserId,
                                          Engine *engine, bool skipTargetUserCheck, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_targetUserId;
    QList<qint64> m_roomIds;
    bool m_skipTargetUserCheck;
};

// Removing a member from a public room, the requester himself included; the last moderator stays.
class RemoveUserFromPublicRoomPermissionWatcher : public PermissionWatcher
{
public:
    RemoveUserFromPublicRoomPermissionWatcher(qint64 targetUserId, qint64 roomId, qint64 requesterUserId,
                                              Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_targetUserId;
    qint64 m_roomId;
};
