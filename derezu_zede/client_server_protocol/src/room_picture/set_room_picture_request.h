#pragma once

#include "network_message_class.h"
#include "request.h"
#include "response.h"
#include "room_picture.h"

#include <QByteArray>

namespace client_server_protocol {

// Sets a room's picture; empty image data removes it.
class SetRoomPictureRequest : public Request
{
public:
    SetRoomPictureRequest(); // the null request
    SetRoomPictureRequest(quint32 requestId, qint64 roomId, const QByteArray &roomPictureData,
                          const RoomPictureProperties &roomPictureProperties);

    qint64 roomId() const { return m_roomId; }
    const QByteArray &roomPictureData() const { return m_roomPictureData; }
    const RoomPictureProperties &roomPictureProperties() const { return m_roomPictureProperties; }

    static SetRoomPictureRequest fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    qint64 m_roomId = -1;
    QByteArray m_roomPictureData;
    RoomPictureProperties m_roomPictureProperties;
};

TESMAR_NETWORK_MESSAGE_CLASS(SetRoomPictureRequest)

// Confirms a picture change, or carries why it was refused.
class SetRoomPictureResponse : public Response
{
public:
    SetRoomPictureResponse(); // the null response
    SetRoomPictureResponse(quint32 requestId, const ResponseError &error);

    static SetRoomPictureResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();
};

TESMAR_NETWORK_MESSAGE_CLASS(SetRoomPictureResponse)

} // namespace client_server_protocol
