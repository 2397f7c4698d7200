#pragma once

#include "network_message_class.h"
#include "request.h"

#include <QByteArray>

namespace client_server_protocol {

// Asks for the requester's users-to-rooms chart unless the client's copy is current.
class UsersToRoomsChartRequest : public Request
{
public:
    UsersToRoomsChartRequest(); // the null request
    UsersToRoomsChartRequest(quint32 requestId, const QByteArray &slaveChartChecksum);

    // The checksum of the client's copy; empty asks for the whole chart.
    const QByteArray &slaveChartChecksum() const { return m_slaveChartChecksum; }

    static UsersToRoomsChartRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QByteArray m_slaveChartChecksum;
};

TESMAR_NETWORK_MESSAGE_CLASS(UsersToRoomsChartRequest)

} // namespace client_server_protocol
