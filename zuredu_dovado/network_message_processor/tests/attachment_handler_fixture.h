#pragma once

// Two members of a room, ann and bob, and carl, who is only in another room, over a real server with its
// attachment file storage and the processor attached. Handlers are made by the processor's own factory and
// started directly, as the processor starts them once a request has passed its permission check; clients send
// through the whole processor.

#include "room_members_fixture.h"

#include "request_handler.h"
#include "request_handler_factories.h"

#include "append_attachment_chunk_request.h"
#include "append_attachment_chunk_response.h"
#include "attachment.h"
#include "attachment_engine.h"
#include "attachment_file_storage.h"
#include "create_attachment_request.h"
#include "create_attachment_response.h"
#include "engine.h"
#include "set_attachment_file_checksum_request.h"
#include "tcp_connection.h"
#include "text_message.h"
#include "text_message_engine.h"

#include <QCryptographicHash>

#include <memory>

class AttachmentHandlerFixture : public RoomMembersFixture
{
protected:
    void SetUp() override
    {
        RoomMembersFixture::SetUp();
        m_otherRoom = insertRoom(QStringLiteral("two")).roomId();
        addMember(m_carl, m_otherRoom);
    }

    // The answer of the request's handler for the user; null when the handler answered nothing or another type.
    template <class ResponseType>
    std::shared_ptr<ResponseType> handle(qint64 userId, const client_server_protocol::Request &request)
    {
        return answerOf<ResponseType>(network_message_processor_impl::createRequestHandler(
            request, userId, QByteArray(), server(), QByteArray()));
    }

    AttachmentEngine *attachments() const { return engine()->attachmentEngine(); }
    Attachment stored(qint64 attachmentId) const { return attachments()->attachmentByAttachmentId(attachmentId); }
    AttachmentState::Value stateOf(qint64 attachmentId) const { return stored(attachmentId).attachmentState().value(); }
    AttachmentFileStorage *fileStorage() const { return server()->attachmentFileStorage(); }

    // A message of the user, written through the engine; its id.
    qint64 postMessage(qint64 userId, qint64 roomId, const QString &text = QString())
    {
        return engine()
            ->textMessageEngine()
            ->createTextMessageFromFields(userId, roomId, 0, TextMessageType::Regular, TextMarkupType::TextPlain, text,
                                          TextMessageProperties())
            .value();
    }

    // An attachment of the message created through the handler; null when refused.
    Attachment createAttachment(qint64 userId, qint64 textMessageId, qint64 fileSize,
                                const QString &fileName = QStringLiteral("report.pdf"))
    {
        const auto response = handle<client_server_protocol::CreateAttachmentResponse>(
            userId, client_server_protocol::CreateAttachmentRequest(1, m_room, textMessageId, fileName, fileSize));
        EXPECT_NE(response, nullptr);
        return response ? response->attachment() : Attachment();
    }

    // An attachment of ann's whose upload has begun with the checksum of content.
    Attachment uploadingAttachment(const QByteArray &content)
    {
        const Attachment attachment = createAttachment(m_ann, postMessage(m_ann, m_room), content.size());
        const auto response = handle<client_server_protocol::SetAttachmentFileChecksumResponse>(
            m_ann,
            client_server_protocol::SetAttachmentFileChecksumRequest(2, attachment.attachmentId(), sha1(content)));
        EXPECT_TRUE(response && response->error().errorCode() == 0);
        return stored(attachment.attachmentId());
    }

    AppendAttachmentChunkError::Value append(qint64 attachmentId, qint64 offset, const QByteArray &data)
    {
        const auto response = handle<client_server_protocol::AppendAttachmentChunkResponse>(
            m_ann, client_server_protocol::AppendAttachmentChunkRequest(3, attachmentId, offset, data));
        EXPECT_NE(response, nullptr);
        if (!response)
            return AppendAttachmentChunkError::UnknownError;
        EXPECT_EQ(response->requestId(), 3u);
        EXPECT_EQ(response->attachmentId(), attachmentId);
        return response->chunkError().value();
    }

    bool waitForState(qint64 attachmentId, AttachmentState::Value state)
    {
        return waitFor([&] { return stateOf(attachmentId) == state; });
    }

    static QByteArray sha1(const QByteArray &data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha1); }

    // Bytes that differ from chunk to chunk.
    static QByteArray content(qsizetype size)
    {
        QByteArray data(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            data[i] = char(i * 131 + i / 7);
        return data;
    }

    qint64 m_otherRoom = 0;
};
