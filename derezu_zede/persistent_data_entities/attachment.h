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
    F(qint64, attachmentId, {}, Value)                                                                                 \
    F(qint64, textMessageId, {}, Value)                                                                                \
    F(qint64, roomId, {}, Value)                                                                                       \
    /* An attachment comes into being with its upload. */                                                              \
    F(AttachmentState, attachmentState, {AttachmentState::UploadFromClientToServerInProgress}, Name)                   \
    F(QString, fileName, {}, Value)                                                                                    \
    F(qint64, fileSize, {}, Value)                                                                                     \
    F(QByteArray, fileChecksum, {}, Labelled(Value, "QString(m_fileChecksum.toHex())"))                                \
    F(AttachmentProperties, properties, {}, Text)                                                                      \
    F(qint64, createdUtcMillis, {}, Value)                                                                             \
    F(qint64, lastModifiedUtcMillis, {}, Value)
    TESMAR_VALUE_FIELDS(Attachment)

public:
    // The three ids are equal; nothing else is compared.
    bool hasSameIds(const Attachment &other) const
    {
        return m_attachmentId == other.m_attachmentId && m_textMessageId == other.m_textMessageId
            && m_roomId == other.m_roomId;
    }

    void setLastModifiedUtcMillis(qint64 millis)
    {
        m_lastModifiedUtcMillis = millis;
    }
};

// Only implicitly shared Qt values and plain numbers inside: lists may move it by memory copy.
Q_DECLARE_TYPEINFO(Attachment, Q_RELOCATABLE_TYPE);
