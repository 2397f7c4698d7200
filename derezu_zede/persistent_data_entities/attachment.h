#pragma once

#include "attachment_properties.h"
#include "attachment_state.h"
#include "value_fields.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// One file attached to a text message: where its transfer and checksum check stand and what the file is. The
// content lives in the attachment file storage under the attachment's id.
class Attachment
{
#define Attachment_FIELDS(F)                                                                                           \
    F(qint64, attachmentId, {}, "m_attachmentId")                                                                      \
    F(qint64, textMessageId, {}, "m_textMessageId")                                                                    \
    F(qint64, roomId, {}, "m_roomId")                                                                                  \
    /* An attachment comes into being with its upload. */                                                              \
    F(AttachmentState, attachmentState, {AttachmentState::UploadFromClientToServerInProgress},                         \
      "m_attachmentState.name()")                                                                                      \
    F(QString, fileName, {}, "m_fileName")                                                                             \
    F(qint64, fileSize, {}, "m_fileSize")                                                                              \
    F(QByteArray, fileChecksum, {}, "QString(m_fileChecksum.toHex())")                                                 \
    F(AttachmentProperties, properties, {}, "m_properties.toString()")                                                 \
    F(qint64, createdUtcMillis, {}, "m_createdUtcMillis")                                                              \
    F(qint64, lastModifiedUtcMillis, {}, "m_lastModifiedUtcMillis")
    TESMAR_VALUE_FIELDS(Attachment)

public:
    // The three ids are equal; nothing else is compared.
    bool hasSameIds(const Attachment &other) const
    {
        return m_attachmentId == other.m_attachmentId && m_textMessageId == other.m_textMessageId
            && m_roomId == other.m_roomId;
    }

    void setLastModifiedUtcMillis(qint64 millis) { m_lastModifiedUtcMillis = millis; }
};

// Only implicitly shared Qt values and plain numbers inside: lists may move it by memory copy.
Q_DECLARE_TYPEINFO(Attachment, Q_RELOCATABLE_TYPE);
