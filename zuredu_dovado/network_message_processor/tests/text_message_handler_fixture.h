#pragma once

// Two members of a room, ann and bob, and carl, who is only in another room, over a real server with the
// processor attached. Handlers are made by the processor's own factory and started directly, as the processor
// starts them once a request has passed its permission check.

#include "room_members_fixture.h"

#include "request_handler_factories.h"
#include "request_handler.h"

#include "attachment.h"
#include "attachment_dao.h"
#include "engine.h"
#include "engine_event_handler.h"
#include "tcp_connection.h"
#include "text_message.h"
#include "text_message_engine.h"

#include <memory>

class TextMessageHandlerFixture : public RoomMembersFixture
{
protected:
    void SetUp() override
    {
        RoomMembersFixture::SetUp();
        // The server core's fan-out of engine changes to the members' clients (the server builds its own).
        if (!server()->engineEventHandler())
            new EngineEventHandler(server(), server());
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

    // An attachment of the message, stored behind the engine.
    Attachment insertAttachmentOf(const TextMessage &textMessage)
    {
        AttachmentDao *dao = storage()->attachmentDao();
        const qint64 id = dao->nextAttachmentId();
        const Attachment attachment(id, textMessage.textMessageId(), textMessage.roomId(),
                                    AttachmentState::ReadyForDownloadFromServerToClient,
                                    QStringLiteral("file%1.txt").arg(id), 10, QByteArray(), AttachmentProperties(), 100,
                                    200);
        dao->insertAttachment(attachment);
        return attachment;
    }

    TextMessageEngine *messages() const { return engine()->textMessageEngine(); }
    TextMessage stored(qint64 textMessageId) const { return messages()->textMessageByTextMessageId(textMessageId); }

    qint64 m_otherRoom = 0;
};
