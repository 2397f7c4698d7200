#pragma once

#include "flat_set.h"
#include "network_message_class.h"
#include "request.h"

namespace client_server_protocol {

// Makes a user a member of several public rooms at once.
class AddUserToPublicRoomsRequest : public Request
{
public:
    AddUserToPublicRoomsRequest(); // the null request
    AddUserToPublicRoomsRequest(quint32 requestId, qint64 userId, const FlatSet<qint64> &roomIds);

    qint64 userId() const { return m_userId; }
    const FlatSet<qint64> &roomIds() const { return m_roomIds; }

    static AddUserToPublicRoomsRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_userId = 0;
    FlatSet<qint64> m_roomIds;
};

TESMAR_NETWORK_MESSAGE_CLASS(AddUserToPublicRoomsRequest)

} // namespace client_server_protocol
