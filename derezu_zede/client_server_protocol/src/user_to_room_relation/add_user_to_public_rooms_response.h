#pragma once

#include "network_message_class.h"
#include "response.h"

#include <QList>

namespace client_server_protocol {

// The public rooms the user was added to, or an error with none.
class AddUserToPublicRoomsResponse : public Response
{
public:
    AddUserToPublicRoomsResponse();                                              // the null response
    AddUserToPublicRoomsResponse(quint32 requestId, const ResponseError &error); // no rooms
    AddUserToPublicRoomsResponse(quint32 requestId, const ResponseError &error,
                                 const QList<qint64> &userAddedToRoomIds);

    const QList<qint64> &userAddedToRoomIds() const { return m_userAddedToRoomIds; }

    static AddUserToPublicRoomsResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    QList<qint64> m_userAddedToRoomIds;
};

TESMAR_NETWORK_MESSAGE_CLASS(AddUserToPublicRoomsResponse)

} // namespace client_server_protocol
