#pragma once

#include "attachment_properties.h"
#include "attachment_state.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// One file attached to a text message: where its transfer and checksum check stand and what the file is. The
// content lives in the attachment file storage under the attachment's id.
class Attachment
{
public:
    Attachment() = default;
    Attachment(qint64 attachmentId, qint64 textMessageId, qint64 roomId, const AttachmentState &attachmentState,
               const QString &fileName, qint64 fileSize, const QByteArray &fileChecksum,
               const AttachmentProperties &properties, qint64 createdUtcMillis, qint64 lastModifiedUtcMillis);

    bool isNull() const { return m_isNull; }
    qint64 attachmentId() const { return m_attachmentId; }
    qint64 textMessageId() const { return m_textMessageId; }
    qint64 roomId() const { return m_roomId; }
    AttachmentState attachmentState() const { return m_attachmentState; }
    const QString &fileName() const { return m_fileName; }
    qint64 fileSize() const { return m_fileSize; }
    const QByteArray &fileChecksum() const { return m_fileChecksum; }
    const AttachmentProperties &properties() const { return m_properties; }
    qint64 createdUtcMillis() const { return m_createdUtcMillis; }
    qint64 lastModifiedUtcMillis() const { return m_lastModifiedUtcMillis; }

    // The three ids are equal; nothing else is compared.
    bool hasSameIds(const Attachment &other) const
    {
        return m_attachmentId == other.m_attachmentId && m_textMessageId == other.m_textMessageId
            && m_roomId == other.m_roomId;
    }

    void setLastModifiedUtcMillis(qint64 millis) { m_lastModifiedUtcMillis = millis; }

    QString toString() const;

private:
    bool m_isNull = true;
    qint64 m_attachmentId = 0;
    qint64 m_textMessageId = 0;
    qint64 m_roomId = 0;
    // An attachment comes into being with its upload.
    AttachmentState m_attachmentState = AttachmentState::UploadFromClientToServerInProgress;
    QString m_fileName;
    qint64 m_fileSize = 0;
    QByteArray m_fileChecksum;
    AttachmentProperties m_properties;
    qint64 m_createdUtcMillis = 0;
    qint64 m_lastModifiedUtcMillis = 0;
};

// Only implicitly shared Qt values and plain numbers inside: lists may move it by memory copy.
Q_DECLARE_TYPEINFO(Attachment, Q_RELOCATABLE_TYPE);
