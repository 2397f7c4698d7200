/*
 * Builds the record of a file attached to a text message and renders it as text with its fields
 * labelled. The record holds plain values and refers to its message and room by id only.
 */
#include "attachment.h"

#include "to_string_builder.h"

// A record built here counts as not null whatever the values are, even with ids of 0; nothing is
// checked or converted.
Attachment::Attachment(qint64 attachmentId, qint64 textMessageId, qint64 roomId, const AttachmentState &attachmentState,
                       const QString &fileName, qint64 fileSize, const QByteArray &fileChecksum,
                       const AttachmentProperties &properties, qint64 createdUtcMillis, qint64 lastModifiedUtcMillis)
    : m_isNull(false)
    , m_attachmentId(attachmentId)
    , m_textMessageId(textMessageId)
    , m_roomId(roomId)
    , m_attachmentState(attachmentState)
    , m_fileName(fileName)
    , m_fileSize(fileSize)
    , m_fileChecksum(fileChecksum)
    , m_properties(properties)
    , m_createdUtcMillis(createdUtcMillis)
    , m_lastModifiedUtcMillis(lastModifiedUtcMillis)
{
}

// Does not look at m_isNull first: a null record is written out with all its fields too, and the
// flag at the front tells them apart.
QString Attachment::toString() const
{
    static const QString className = QStringLiteral("Attachment");
    ToStringBuilder builder(className);
    builder.addBool(QStringLiteral("m_isNull"), m_isNull);
    builder.add(QStringLiteral("m_attachmentId"), QString::number(m_attachmentId));
    builder.add(QStringLiteral("m_textMessageId"), QString::number(m_textMessageId));
    builder.add(QStringLiteral("m_roomId"), QString::number(m_roomId));
    builder.add(QStringLiteral("m_attachmentState.name()"), m_attachmentState.name());
    builder.add(QStringLiteral("m_fileName"), m_fileName);
    builder.add(QStringLiteral("m_fileSize"), QString::number(m_fileSize));
    // The checksum is raw bytes, not text, hence addHex() instead of add().
    builder.addHex(QStringLiteral("QString(m_fileChecksum.toHex())"), m_fileChecksum);
    builder.add(QStringLiteral("m_properties.toString()"), m_properties.toString());
    builder.add(QStringLiteral("m_createdUtcMillis"), QString::number(m_createdUtcMillis));
    builder.add(QStringLiteral("m_lastModifiedUtcMillis"), QString::number(m_lastModifiedUtcMillis));
    return builder.toString();
}
