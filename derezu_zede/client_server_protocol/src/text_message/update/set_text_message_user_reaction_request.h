#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

#include <QString>

namespace client_server_protocol {

// Records the requesting user's reaction to a text message, a short Unicode text; an empty text takes the
// user's reaction back.
class SetTextMessageUserReactionRequest : public Request
{
public:
    SetTextMessageUserReactionRequest(); // the null request: request id 0, message id -1, no reaction
    SetTextMessageUserReactionRequest(quint32 requestId, qint64 textMessageId, const QString &reactionUnicodeText);

    qint64 textMessageId() const { return m_textMessageId; }
    const QString &reactionUnicodeText() const { return m_reactionUnicodeText; }

    static SetTextMessageUserReactionRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_textMessageId = -1;
    QString m_reactionUnicodeText;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetTextMessageUserReactionRequest)

// Confirms a reaction; an error when the request was refused or the message is unknown.
class SetTextMessageUserReactionResponse : public Response
{
public:
    SetTextMessageUserReactionResponse(); // the null response
    SetTextMessageUserReactionResponse(quint32 requestId, const ResponseError &error);

    static SetTextMessageUserReactionResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetTextMessageUserReactionResponse)

} // namespace client_server_protocol
