#pragma once

#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Replaces an account's password by a temporary one that its user must change at the next login.
class ForceUserToChangeItsPasswordRequest : public Request
{
public:
    ForceUserToChangeItsPasswordRequest(); // the null request
    ForceUserToChangeItsPasswordRequest(quint32 requestId, qint64 userId);

    qint64 userId() const { return m_userId; }

    static ForceUserToChangeItsPasswordRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_userId = 0;
};

TESMAR_NETWORK_MESSAGE_CLASS(ForceUserToChangeItsPasswordRequest)

} // namespace client_server_protocol
