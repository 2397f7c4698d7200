#pragma once

// A message with a file, uploaded whole by a desktop client, for the end-to-end tests that need a stored attachment.
#include "e2e_client.h"

#include "append_attachment_chunk_request.h"
#include "append_attachment_chunk_response.h"
#include "attachment_changed_event.h"
#include "create_attachment_request.h"
#include "create_attachment_response.h"
#include "create_text_message_request.h"
#include "create_text_message_response.h"
#include "set_attachment_file_checksum_request.h"

#include <QCryptographicHash>
#include <QString>
#include <QtEndian>

namespace e2e_post_file {

// The attachment's id once the server has the file, else -1.
inline qint64 postFile(E2eClient &client, qint64 roomId, const QByteArray &content)
{
    using namespace client_server_protocol;
    const auto message = client.call<CreateTextMessageResponse>(
        CreateTextMessageRequest(client.nextRequestId(), roomId, 0, TextMessageType::Regular, TextMarkupType::TextPlain,
                                 QStringLiteral("the figures"), QByteArray()));
    if (!message || message->error().errorCode() != 0)
        return -1;
    const auto attachment = client.call<CreateAttachmentResponse>(
        CreateAttachmentRequest(client.nextRequestId(), roomId, message->createdTextMessageId(),
                                QStringLiteral("figures.csv"), content.size()));
    if (!attachment || attachment->attachment().isNull())
        return -1;
    const qint64 attachmentId = attachment->attachment().attachmentId();
    const auto checksum = client.call<SetAttachmentFileChecksumResponse>(SetAttachmentFileChecksumRequest(
        client.nextRequestId(), attachmentId, QCryptographicHash::hash(content, QCryptographicHash::Sha1)));
    const auto appended = client.call<AppendAttachmentChunkResponse>(
        AppendAttachmentChunkRequest(client.nextRequestId(), attachmentId, 0, content));
    if (!checksum || !appended || appended->chunkError() != AppendAttachmentChunkError::NoError)
        return -1;
    const auto ready = client.waitForEvent<AttachmentChangedEvent>([&](const AttachmentChangedEvent &event) {
        return event.attachment().attachmentId() == attachmentId
            && event.attachment().attachmentState() == AttachmentState::ReadyForDownloadFromServerToClient;
    });
    return ready ? attachmentId : -1;
}

// Where the storage keeps the file of an attachment, relative to its attachments folder: the SHA-1 of the id's 8
// little-endian bytes, in two levels.
inline QString attachmentPlace(qint64 attachmentId)
{
    uchar idBytes[8];
    qToLittleEndian<qint64>(attachmentId, idBytes);
    const QString hex = QString::fromLatin1(
        QCryptographicHash::hash(QByteArrayView(idBytes, sizeof(idBytes)), QCryptographicHash::Sha1).toHex());
    return hex.left(2) + QLatin1Char('/') + hex.mid(2, 2) + QLatin1Char('/') + hex.mid(4);
}

} // namespace e2e_post_file
