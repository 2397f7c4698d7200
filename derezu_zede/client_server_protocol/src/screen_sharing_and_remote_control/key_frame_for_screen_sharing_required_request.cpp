/*
 * Generates the codecs of the key frame request and its response, both with the default message
 * form.
 */
#include "key_frame_for_screen_sharing_required_request.h"

#include "message_fields.h"

namespace client_server_protocol {

TESMAR_MESSAGE_CODEC_FROM_FIELDS(KeyFrameForScreenSharingRequiredRequest)

TESMAR_MESSAGE_CODEC_FROM_FIELDS(KeyFrameForScreenSharingRequiredResponse)

} // namespace client_server_protocol
