#pragma once

// The watchers that guard attachments: attaching files to new and to existing text messages, uploading and
// downloading their content, renaming, deleting and moving them. The rules combine membership of the room,
// authorship of the text message, moderator and administrator rights and the room's file permissions, each in
// its main-thread and its discussion variant.

#include "permission_watcher.h"

#include <QList>

// A file for a message that is just being written: a message without text, one written moments ago, or (the
// room and thread form) one the requester is about to create with the file. Members whom the room lets send
// files into the message's thread; for a stored message, also only its author, a moderator of the room or an
// active administrator.
class CreateAttachmentWithNewTextMessagePermissionWatcher : public PermissionWatcher
{
public:
    // The message the requester is about to create in the room's main thread or in a discussion.
    CreateAttachmentWithNewTextMessagePermissionWatcher(qint64 roomId, bool isDiscussion, qint64 requesterUserId,
                                                        Engine *engine, QObject *parent = nullptr);
    // A stored message; its room and thread are read from it.
    CreateAttachmentWithNewTextMessagePermissionWatcher(qint64 textMessageId, qint64 requesterUserId, Engine *engine,
                                                        QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_roomId = 0;
    bool m_isDiscussion = false;
    // 0 for a message not yet created.
    qint64 m_textMessageId = 0;
};

// A file for a message written a while ago: moderators and active administrators of the room, and the author
// while he may still change the message and attach files to his own messages in its thread.
class CreateAttachmentForExistingTextMessagePermissionWatcher : public PermissionWatcher
{
public:
    CreateAttachmentForExistingTextMessagePermissionWatcher(qint64 textMessageId, qint64 requesterUserId,
                                                            Engine *engine, QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

    static Permission decide(qint64 textMessageId, qint64 requesterUserId, Engine *engine);

protected:
    Permission determinePermission() const override;

private:
    qint64 m_textMessageId;
};

// Appending chunks to an attachment, changing its state, setting its checksum or thumbnail: the author of its
// message, a moderator of the room or an active administrator, while the room lets him attach or send files in
// the message's thread.
class UploadAttachmentPermissionWatcher : public PermissionWatcher
{
public:
    UploadAttachmentPermissionWatcher(qint64 attachmentId, qint64 requesterUserId, Engine *engine,
                                      QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_attachmentId;
};

// Chunks, thumbnails and records of attachments: every one must exist and lie in a room of the requester;
// the first that does not decides. No exception for administrators.
class DownloadAttachmentPermissionWatcher : public PermissionWatcher
{
public:
    DownloadAttachmentPermissionWatcher(const QList<qint64> &attachmentIds, qint64 requesterUserId, Engine *engine,
                                        QObject *parent = nullptr);
    DownloadAttachmentPermissionWatcher(qint64 attachmentId, qint64 requesterUserId, Engine *engine,
                                        QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    QList<qint64> m_attachmentIds;
};

class RenameOrDeleteAttachmentPermissionWatcher : public PermissionWatcher
{
public:
    RenameOrDeleteAttachmentPermissionWatcher(qint64 attachmentId, qint64 requesterUserId, Engine *engine,
                                              QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

    static Permission decide(qint64 attachmentId, qint64 requesterUserId, Engine *engine);

protected:
    Permission determinePermission() const override;

private:
    qint64 m_attachmentId;
};

// Granted when the requester may rename the attachment and attach to the target message; a refusal does not
// say which of the two failed.
class MoveAttachmentToAnotherTextMessagePermissionWatcher : public PermissionWatcher
{
public:
    MoveAttachmentToAnotherTextMessagePermissionWatcher(qint64 attachmentId, qint64 textMessageId,
                                                        qint64 requesterUserId, Engine *engine,
                                                        QObject *parent = nullptr);

    PermissionWatcher *clone(QObject *parent) const override;

protected:
    Permission determinePermission() const override;

private:
    qint64 m_attachmentId;
    qint64 m_textMessageId;
};
