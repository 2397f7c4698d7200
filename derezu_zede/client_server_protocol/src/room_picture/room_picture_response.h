#pragma once

#include "network_message_class.h"
#include "response.h"
#include "room_picture.h"
#include "value_enum.h"

namespace client_server_protocol {

struct RoomPictureResponseStatusTraits {
    enum Value : qint8 { StatusNotFound = 0, StatusNotModified = 1, CreatedOrUpdated = 2 };
    static constexpr ValueEnumName names[] = {{StatusNotFound, "StatusNotFound"},
                                              {StatusNotModified, "StatusNotModified"},
                                              {CreatedOrUpdated, "CreatedOrUpdated"}};
    static constexpr Value catchAll = StatusNotModified;
    static constexpr const char *fromIntText = "Unexpected statusValue:";
};

// What became of a room picture request: no stored picture, the client's copy is current, or the picture is sent.
class RoomPictureResponseStatus : public ValueEnum<RoomPictureResponseStatus, RoomPictureResponseStatusTraits>
{
    using ValueEnum::ValueEnum;
};

// A room's picture, or why none is sent. It carries no error.
class RoomPictureResponse : public Response
{
public:
    using Status = RoomPictureResponseStatus;

    RoomPictureResponse(); // the null response: StatusNotModified, room id -1, the null picture
    RoomPictureResponse(quint32 requestId, Status status, qint64 roomId, const RoomPicture &roomPicture);

    Status status() const { return m_status; }
    qint64 roomId() const { return m_roomId; }
    // The null picture unless the status is CreatedOrUpdated.
    const RoomPicture &roomPicture() const { return m_roomPicture; }

    // A status number outside the table fails the response.
    static RoomPictureResponse fromArgs(const ArgList &args);
    ArgList toArgs() const override;
    QString toString() const override;

private:
    static auto wireFields();

    Status m_status;
    qint64 m_roomId = -1;
    RoomPicture m_roomPicture;
};

TESMAR_NETWORK_MESSAGE_CLASS(RoomPictureResponse)

} // namespace client_server_protocol
