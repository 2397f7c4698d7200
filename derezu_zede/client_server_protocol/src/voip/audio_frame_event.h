#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "tesmar_audio_frame.h"

namespace client_server_protocol {

// A voice frame of the older form relayed to a listening session over UDP, with its sender and the stream number
// the server gave the sender's connection.
class AudioFrameEvent : public NetworkMessage
{
#define AudioFrameEvent_FIELDS(F)                                                                                      \
    F(qint64, senderUserId, {}, Value)                                                                                 \
    F(qint32, audioChannelId, {}, Value)                                                                               \
    F(OldTesmarAudioFrame, audioFrame, {}, Text, Required, SerializedWire<OldTesmarAudioFrame, AudioFrameSerializer>)
    TESMAR_EVENT_FIELDS(AudioFrameEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(AudioFrameEvent)

} // namespace client_server_protocol
