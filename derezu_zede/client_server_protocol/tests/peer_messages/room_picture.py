"""Room pictures: the checksum over the requester's room pictures, single pictures with their status, setting a
picture and the change event. A room picture has the form of a user picture, with the room's id."""
from .fields import Bytes, Const, Enum, Int64, request, response, response_without_error
from .user_picture import PICTURE

MESSAGES = {
    405: ("RoomPicturesChecksumRequest", request()),
    406: ("RoomPicturesChecksumResponse", response_without_error(Bytes(20))),
    407: ("RoomPictureRequest", request(Int64(), Int64())),
    408: ("RoomPictureResponse", response_without_error(Enum([0, 1, 2]), Int64(), PICTURE)),
    409: ("RoomPictureChangedEvent", [PICTURE]),
    410: ("SetRoomPictureRequest", request(Int64(), Bytes(300), Const(Bytes(), b""))),
    411: ("SetRoomPictureResponse", response()),
}
