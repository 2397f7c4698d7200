/*
 * Spells out the command's constructors and field table by hand; the codec macro at the end works
 * from that table, in which the frame is packed by OpusFrameSerializer.
 */
#include "transmit_opus_frame_command.h"

#include "message_fields.h"
#include "opus_frame_serializer.h"

using client_server_protocol_impl::OpusFrameSerializer;

namespace client_server_protocol {

TransmitOpusFrameCommand::TransmitOpusFrameCommand()
    : NetworkMessage(NetworkMessageType::TransmitOpusFrameCommand, true)
{
}

TransmitOpusFrameCommand::TransmitOpusFrameCommand(qint64 roomId, const TesmarAudioFrame &audioFrame)
    : NetworkMessage(NetworkMessageType::TransmitOpusFrameCommand, false)
    , m_roomId(roomId)
    , m_audioFrame(audioFrame)
{
}

// The return type is deduced from the body, so this definition has to stand above any code that
// calls it, the codec included.
auto TransmitOpusFrameCommand::wireFields()
{
    return messageFields(field<"m_roomId">(&TransmitOpusFrameCommand::m_roomId),
                         field<"m_audioFrame.toString()", SerializedWire<TesmarAudioFrame, OpusFrameSerializer>>(
                             &TransmitOpusFrameCommand::m_audioFrame));
}

TESMAR_MESSAGE_CODEC(TransmitOpusFrameCommand)

} // namespace client_server_protocol
