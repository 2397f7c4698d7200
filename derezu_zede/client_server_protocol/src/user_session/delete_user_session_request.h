#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"

#include <QByteArray>

namespace client_server_protocol {

// Ends a session, named by its id hash: one of the requester's own, or any one for an administrator.
class DeleteUserSessionRequest : public Request
{
public:
    DeleteUserSessionRequest(); // the null request
    DeleteUserSessionRequest(quint32 requestId, const QByteArray &userSessionIdHash);

    const QByteArray &userSessionIdHash() const { return m_userSessionIdHash; }

    static DeleteUserSessionRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QByteArray m_userSessionIdHash;
};

TESMAR_NETWORK_MESSAGE_CLASS(DeleteUserSessionRequest)

// Confirms the end of a session (also when no session had the hash); an error when the session is another
// user's and the requester is no administrator.
class DeleteUserSessionResponse : public Response
{
public:
    DeleteUserSessionResponse(); // the null response
    DeleteUserSessionResponse(quint32 requestId, const ResponseError &error);

    static DeleteUserSessionResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(DeleteUserSessionResponse)

} // namespace client_server_protocol
