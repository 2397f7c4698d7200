#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Moves an attachment to another text message.
class MoveAttachmentToAnotherTextMessageRequest : public Request
{
public:
    MoveAttachmentToAnotherTextMessageRequest(); // the null request
    MoveAttachmentToAnotherTextMessageRequest(quint32 requestId, qint64 attachmentIdToBeMoved,
                                              qint64 textMessageIdToMoveInto);

    qint64 attachmentIdToBeMoved() const { return m_attachmentIdToBeMoved; }
    qint64 textMessageIdToMoveInto() const { return m_textMessageIdToMoveInto; }

    static MoveAttachmentToAnotherTextMessageRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_attachmentIdToBeMoved = 0;
    qint64 m_textMessageIdToMoveInto = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(MoveAttachmentToAnotherTextMessageRequest)

// Confirms a move; the handler reports no failure.
class MoveAttachmentToAnotherTextMessageResponse : public Response
{
public:
    MoveAttachmentToAnotherTextMessageResponse(); // the null response
    MoveAttachmentToAnotherTextMessageResponse(quint32 requestId, const ResponseError &error);

    static MoveAttachmentToAnotherTextMessageResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(MoveAttachmentToAnotherTextMessageResponse)

} // namespace client_server_protocol
