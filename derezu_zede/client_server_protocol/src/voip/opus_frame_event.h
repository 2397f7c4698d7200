#pragma once

#include "network_message.h"
#include "network_message_class.h"
#include "tesmar_audio_frame.h"

namespace client_server_protocol {

// An Opus voice frame relayed to a listening session over UDP, with its sender and the RTP source number the
// server gave the sender's connection.
class OpusFrameEvent : public NetworkMessage
{
#define OpusFrameEvent_FIELDS(F)                                                                                       \
    F(qint64, senderUserId, {}, Value)                                                                                 \
    F(qint32, ssrc, {}, Value)                                                                                         \
    F(TesmarAudioFrame, audioFrame, {}, Text, Required, SerializedWire<TesmarAudioFrame, OpusFrameSerializer>)
    TESMAR_EVENT_FIELDS(OpusFrameEvent)
};

TESMAR_NETWORK_MESSAGE_CLASS(OpusFrameEvent)

} // namespace client_server_protocol
