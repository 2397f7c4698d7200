#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QByteArray>

namespace client_server_protocol {

// Joins a further connection to an existing user session, named by the id the login gave.
class InitConnectionRequest : public Request
{
public:
    InitConnectionRequest(); // the null request
    InitConnectionRequest(quint32 requestId, const QByteArray &userSessionId);

    const QByteArray &userSessionId() const { return m_userSessionId; }

    static InitConnectionRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QByteArray m_userSessionId;
};

TESMAR_NETWORK_MESSAGE_CLASS(InitConnectionRequest)

} // namespace client_server_protocol
