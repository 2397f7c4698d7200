#pragma once

// The rows of the two attachment transfer-task tables: which file an upload or a download of an attachment works
// on, and whether it runs.

#include "value_enum.h"

#include <QString>
#include <QtGlobal>

struct AttachmentUploadTaskStateTraits {
    enum Value : qint8 { Active = 1, Paused = 2 };
    static constexpr ValueEnumName names[] = {{Active, "Active"}, {Paused, "Paused"}};
    static constexpr Value catchAll = Active;
    static constexpr const char *fromIntText = "Unexpected value:";
};

class AttachmentUploadTaskState : public ValueEnum<AttachmentUploadTaskState, AttachmentUploadTaskStateTraits> {
public:
    using ValueEnum::ValueEnum;
};

struct AttachmentDownloadTaskStateTraits {
    enum Value : qint8 { Active = 1, Paused = 2, Completed = 3 };
    static constexpr ValueEnumName names[] = {{Active, "Active"}, {Paused, "Paused"}, {Completed, "Completed"}};
    static constexpr Value catchAll = Active;
    static constexpr const char *fromIntText = "Unexpected value:";
};

class AttachmentDownloadTaskState
    : public ValueEnum<AttachmentDownloadTaskState, AttachmentDownloadTaskStateTraits> {
public:
    using ValueEnum::ValueEnum;
};

class AttachmentUploadTask
{
public:
    AttachmentUploadTask() = default;
    AttachmentUploadTask(qint64 attachmentId, const QString &filePathName, const AttachmentUploadTaskState &state);

    bool isNull() const { return m_isNull; }
    qint64 attachmentId() const { return m_attachmentId; }
    const QString &filePathName() const { return m_filePathName; }
    AttachmentUploadTaskState state() const { return m_state; }

    QString toString() const;

private:
    bool m_isNull = true;
    qint64 m_attachmentId = 0;
    QString m_filePathName;
    AttachmentUploadTaskState m_state = AttachmentUploadTaskState::Active;
};

class AttachmentDownloadTask
{
public:
    AttachmentDownloadTask() = default;
    AttachmentDownloadTask(qint64 attachmentId, const QString &filePathName, const AttachmentDownloadTaskState &state);

    bool isNull() const { return m_isNull; }
    qint64 attachmentId() const { return m_attachmentId; }
    const QString &filePathName() const { return m_filePathName; }
    AttachmentDownloadTaskState state() const { return m_state; }

    QString toString() const;

private:
    bool m_isNull = true;
    qint64 m_attachmentId = 0;
    QString m_filePathName;
    AttachmentDownloadTaskState m_state = AttachmentDownloadTaskState::Active;
};
