#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "tesmar_audio_frame.h"

namespace client_server_protocol {

// A voice frame of the older form from a client, over UDP, for the rooms its sender talks to.
class TransmitAudioFrameCommand : public NetworkMessage
{
#define TransmitAudioFrameCommand_FIELDS(F)                                                                            \
    F(OldTesmarAudioFrame, audioFrame, {}, Text, Required, SerializedWire<OldTesmarAudioFrame, AudioFrameSerializer>)
    TESMAR_EVENT_FIELDS(TransmitAudioFrameCommand)
};

TESMAR_NETWORK_MESSAGE_CLASS(TransmitAudioFrameCommand)

} // namespace client_server_protocol
