#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QList>
#include <QMultiMap>

namespace client_server_protocol {

// The newest ping times, oldest first, of every session of the users who share a room with the requester, keyed
// by the session's user id (one user may have several sessions). No error slot on the wire.
class PingTimesResponse : public Response
{
public:
    // Keys ascending; under one key the most recently inserted list first.
    using PingTimesByKey = QMultiMap<qint64, QList<qint16>>;

    PingTimesResponse(); // the null response
    PingTimesResponse(quint32 requestId, const PingTimesByKey &pingTimes);

    const PingTimesByKey &pingTimes() const { return m_pingTimes; }

    static PingTimesResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    PingTimesByKey m_pingTimes;
};

TESMAR_NETWORK_MESSAGE_CLASS(PingTimesResponse)

} // namespace client_server_protocol
