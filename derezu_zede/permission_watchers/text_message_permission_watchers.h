#pragma once

// The watchers that guard text messages: writing into a room's main thread or into a discussion, editing and
// deleting messages, turning them into issues or meetings and changing the properties of issues. Most room
// permissions come in a main-thread and a discussion variant; each rule takes the variant of the message or of
// the request.
//
// Each watcher's rule is also offered as a static decide(), which rules of other watchers consult directly: a
// consulted decision lives only a moment, and a watcher object would cost a signal connection for it.

#include "permission_watcher.h"

#include "entity_enumerations.h"

#include <optional>

class TextMessage;

// Writing a message into a room, and the typing notice (main thread, Regular). Issues and meetings also need
// the right to create them there.
class CreateTextMessagePermissionWatcher : public PermissionWatcher
{
public:
    CreateTextMessagePermissionWatcher(qint64 roomId, bool isDiscussion, qint64 requesterUserId, Engine *engine,
                                       QObject *parent = nullptr);
    CreateTextMessagePermissionWatcher(qint64 roomId, bool isDiscussion, const TextMessageType &textMessageType,
                                       qint64 requesterUserId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

    static Permission decide(qint64 roomId, bool isDiscussion, const TextMessageType &textMessageType,
                             qint64 requesterUserId, Engine *engine);

protected:
    Permission determinePermission() const override;

private:
    qint64 m_roomId;
    bool m_isDiscussion;
    TextMessageType m_textMessageType;
};

// Changing a message: its text, its meeting time, or (the second constructor) its type. Moderators and active
// administrators change any message of the room, authors their own while the room lets them edit. A change of
// type needs the right to create a message of the new type, whoever asks.
class UpdateTextMessagePermissionWatcher : public PermissionWatcher
{
public:
    UpdateTextMessagePermissionWatcher(qint64 textMessageId, qint64 requesterUserId, Engine *engine,
                                       QObject *parent = nullptr);
    UpdateTextMessagePermissionWatcher(qint64 textMessageId, const TextMessageType &textMessageType,
                                       qint64 requesterUserId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

    // newType: the type the message is to take, or none when its type stays.
    static Permission decide(qint64 textMessageId, std::optional<TextMessageType> newType, qint64 requesterUserId,
                             Engine *engine);
    // The same over a message the caller has already read (not null).
    static Permission decide(const TextMessage &textMessage, std::optional<TextMessageType> newType,
                             qint64 requesterUserId, Engine *engine);

protected:
    Permission determinePermission() const override;

private:
    qint64 m_textMessageId;
    TextMessageType m_textMessageType;
    bool m_isTextMessageTypeChange;
};

class DeleteTextMessagePermissionWatcher : public PermissionWatcher
{
public:
    DeleteTextMessagePermissionWatcher(qint64 textMessageId, qint64 requesterUserId, Engine *engine,
                                       QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_textMessageId;
};

// An issue's assignees, priority, issue type and status: whoever may change the message, its author and its
// assignees, and members whom the room lets change unrelated issues.
class SetIssuePropertyPermissionWatcher : public PermissionWatcher
{
public:
    SetIssuePropertyPermissionWatcher(qint64 textMessageId, qint64 requesterUserId, Engine *engine,
                                      QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_textMessageId;
};

class CreateIssuesPermissionWatcher : public PermissionWatcher
{
public:
    CreateIssuesPermissionWatcher(qint64 roomId, qint64 requesterUserId, Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

    static Permission decide(qint64 roomId, qint64 requesterUserId, Engine *engine);

protected:
    Permission determinePermission() const override;

private:
    qint64 m_roomId;
};

// Meetings live only in a room's main thread.
class CreateMeetingsPermissionWatcher : public PermissionWatcher
{
public:
    CreateMeetingsPermissionWatcher(qint64 roomId, bool isDiscussion, qint64 requesterUserId, Engine *engine,
                                    QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

    static Permission decide(qint64 roomId, bool isDiscussion, qint64 requesterUserId, Engine *engine);

protected:
    Permission determinePermission() const override;

private:
    qint64 m_roomId;
    bool m_isDiscussion;
};
