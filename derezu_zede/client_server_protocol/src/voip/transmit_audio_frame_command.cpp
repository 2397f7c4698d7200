/*
 * Generates the command's codec; the using declaration lets the header's unqualified serializer
 * name resolve when the field list expands here.
 */
#include "transmit_audio_frame_command.h"

#include "audio_frame_serializer.h"
#include "message_fields.h"

using client_server_protocol_impl::AudioFrameSerializer;

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(TransmitAudioFrameCommand)

} // namespace client_server_protocol
