#pragma once

#include "flat_set.h"
#include "network_message_class.h"
#include "request.h"
#include "response.h"

namespace client_server_protocol {

// Grants the users of the set control of the sender's shared screen in the room; an empty set withdraws the
// grant.
class SetRemoteControlEnabledRequest : public Request
{
public:
    SetRemoteControlEnabledRequest(); // the null request: room -1
    SetRemoteControlEnabledRequest(quint32 requestId, qint64 roomId, const FlatSet<qint64> &enabledUserIds);

    qint64 roomId() const { return m_roomId; }
    const FlatSet<qint64> &enabledUserIds() const { return m_enabledUserIds; }

    static SetRemoteControlEnabledRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = -1;
    FlatSet<qint64> m_enabledUserIds;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetRemoteControlEnabledRequest)

class SetRemoteControlEnabledResponse : public Response
{
public:
    SetRemoteControlEnabledResponse(); // the null response
    SetRemoteControlEnabledResponse(quint32 requestId, const ResponseError &error);

    static SetRemoteControlEnabledResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetRemoteControlEnabledResponse)

} // namespace client_server_protocol
