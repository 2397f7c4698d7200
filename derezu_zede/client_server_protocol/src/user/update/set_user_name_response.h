#pragma once

#include "network_message_class.h"
#include "response.h"

namespace client_server_protocol {

// Answers a new login name; the account's id also on error.
class SetUserNameResponse : public Response
{
public:
    SetUserNameResponse(); // the null response
    SetUserNameResponse(quint32 requestId, const ResponseError &error, qint64 userId);

    qint64 userId() const { return m_userId; }

    static SetUserNameResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_userId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetUserNameResponse)

} // namespace client_server_protocol
