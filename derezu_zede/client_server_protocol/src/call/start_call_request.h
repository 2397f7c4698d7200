#pragma once

#include "flat_set.h"
#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Starts a call in a room and names the users to ring.
class StartCallRequest : public Request
{
public:
    StartCallRequest(); // the null request
    StartCallRequest(quint32 requestId, qint64 roomId, const FlatSet<qint64> &calleeUserIds);

    qint64 roomId() const { return m_roomId; }
    const FlatSet<qint64> &calleeUserIds() const { return m_calleeUserIds; }

    static StartCallRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = 0;
    FlatSet<qint64> m_calleeUserIds;
};

TESMAR_NETWORK_MESSAGE_CLASS(StartCallRequest)

} // namespace client_server_protocol
