#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "tesmar_audio_frame.h"

namespace client_server_protocol {

// An Opus voice frame from a client, over UDP, for one room, or for every room its sender talks to when the room
// id is -1.
class TransmitOpusFrameCommand : public NetworkMessage
{
#define TransmitOpusFrameCommand_FIELDS(F)                                                                             \
    F(qint64, roomId, {-1}, Value)                                                                                     \
    F(TesmarAudioFrame, audioFrame, {}, Text, Required, SerializedWire<TesmarAudioFrame, OpusFrameSerializer>)
    TESMAR_EVENT_FIELDS(TransmitOpusFrameCommand)
};

TESMAR_NETWORK_MESSAGE_CLASS(TransmitOpusFrameCommand)

} // namespace client_server_protocol
